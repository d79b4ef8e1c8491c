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
