-- "not (...)" around the first operands only: read round the whole condition, its last
-- test would be "not x", whose NOT the compiler keeps there
if not (nil and Ready) and (Active and Count) then
  Count = 1
end
while not (nil and Ready) and (Active and Count) do
  Count = Count - 1
end
if not (nil and Count == 33 or Total >= Limit) and (Speed == 0.5 and "fast") and Ready() then
  Total = 0
end
if not (Count ~= Total or nil and not "hello") or Active then
  Count = 2
end
while not (not nil and Active) or 2.5 do
end
-- a nil of its own tested for nil before a left-out constant, and nothing after it
-- that the test could skip: "not nil or 1"
function Reset()
  if (not nil) or 3e+7 then
    Count = 0
  end
end
-- a nil of a condition whose JMP goes where a break goes: the jumps of the leaves before
-- it go to that JMP itself, which a break would have taken along
while Active do
  repeat
    if not Ready or Speed == "fast" and (nil and Total) then
    end
    break
  until Done
end
-- "not nil" before a nil: read as "if nil then else", the nil would be tested as it is
if not nil or nil then
  Count = 1
end
-- a number tested by a JMPT inside "not (nil and ...)"
Total = not (Count or (not nil and (5 or Limit)))
if not (nil and (5.5 or Ready)) or Active then
  Count = 3
end
