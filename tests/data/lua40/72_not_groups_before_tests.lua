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
