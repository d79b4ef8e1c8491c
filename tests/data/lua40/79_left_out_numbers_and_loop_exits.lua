-- conditions whose last operand is a number the compiler tests by leaving the test
-- out, after operands that go false
if Ready or (Done and (Count ~= 1 or 16)) then
  Count = 0
end
while Ready or (Done and (Count or 2)) do
  Count = nil
end
repeat
  if Ready then break end
until Done and (Count or 90)
repeat
  Count = Count - 1
until Ready or (Done and (Count or 3))
-- a repeat that never jumps back: a break that pops a local inside an if, a body
-- ending in a return
repeat
  if Ready then
    local left = Count
    break
  end
until Done or 1
function Step()
  repeat
    if Ready then break else Count = 1 end
    return
  until 1
end
repeat
  local left = Count
  if left then Step() break end
until 1
-- nils whose jumps leave the loop
while Ready do
  if 7 or (nil and Done) then Count = 2 end
  break
end
while Ready do
  while nil and (2 or Done) do Count = 3 end
end
-- "not nil" first in a loop's condition, before a nil left out
while not nil and nil or Ready do
  Count = 4
end
-- an if whose condition has no code, ending where the if around it ends
if Ready then
  if 1 then Step()
  elseif Done then while Count do end
  elseif Count then Step()
  elseif Ready then end
end
