-- a constant left out after a test ("x and nil or", "x or 1 and"), followed by a
-- comparison, by further operands, or by an operand that starts with a nil
Config = Flags and nil or ("beta" < nil)
Weapon = Ship or 825 and 5 or Spawn()
Level = Count or 7 and (nil and Total)
Level = Count or 7 and (nil and Total or Limit)
print("", Count or 7800 and (nil and Total))
function Store(unit)
  unit.x = Count or 7 and (nil and Total)
  local items = {unit, Count or 7 and (nil and Total)}
  print(unit, Count or 7 and (nil and Total or unit))
end
-- the two nils of a comparison in one PUSHNIL, and a nil after a left-out constant,
-- which keeps it out of the PUSHNIL before it
Level = Count or 7800 and (nil < nil)
Data = nil, 8645098 and nil
print(nil, 1 and nil, nil)
