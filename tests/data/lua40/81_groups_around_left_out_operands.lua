-- the last jump of a value inside "not (...)": "x ~= nil", the test it compiles to
Seen = not (Count <= 2) or not (nil and Find("cannon", nil) ~= nil)
Kept = not (nil and Ready ~= nil)
-- and a jump of a value before its last operand
Held = not (not nil or not (Store.z ~= nil)) and (Count or Find() < "V")
-- read plainly these have no shape: one "not (...)" around the whole value, with a
-- "not (nil ...)" of its own inside where a nil jumps when true
Flag = not (not nil and (not "" and Ready))
Mark = not (not (nil and 2 or nil) or "x")
-- an empty then-block whose JMP over the else part took the true jumps along, the
-- condition ending in a constant left out
function Other()
  if not (Ready or nil) or 64 then else Count = 2 end
end
-- a while with an empty body whose condition leaves the loop: not a repeat
function Wait()
  while Ready or 1 and not nil do end
end
-- a comparison before a left-out constant: "x and nil or"
function Count()
  while Ready and (Count or (Limit < Count and nil)) or (7 and Done) do
    Count = 1
  end
end
-- "not nil or 1" as the last until of a repeat that never jumps back, inside a
-- then-block: the JMP over the else part took its jump along
function Find()
  if Ready then
    repeat Find() until Done or (not nil or 34)
  else
    Count = 3
  end
end
-- every jump to where both exits are: each reads the way its operand does
function Both()
  if Ready or (not nil or nil) then end
end
-- "not not x or 1": the second NOT and the test are one jump, to the next instruction;
-- read as an empty if, the test would be "x ~= nil", whose nil the stack has no room for
if not not Ready or 38 then Find() end
function Loop()
  while not not Ready or 38 do
    if Done then Find() elseif "H" then end
  end
end
-- the nil's JMP of an "if nil" that ends an else part: the false jump of the if before
-- it lands on that JMP, which as the jump over an else part would have taken it along
if Ready then else if Done then Count = 1 else if nil then end end end
