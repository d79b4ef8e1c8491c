-- a break that takes locals along pushes them back as nils after its jump; where the
-- condition before it compiles to nothing, the JMP after those nils ends the then-block
for k, v in List do
  if v then Count = k elseif 1 then Last = k break else Next = v end
end
for i = 1, 10 do
  local z = i
  if 7 then break elseif Ready and z then Go(i) end
end
-- a loop whose condition compiles to nothing has no jump back: its break alone shows it
repeat local t = Next() break until 466
-- a break that pops nothing pushes no nils: a nil after it is the next statement's
while Count do
  do Flags = List break end
  Count = nil
end
-- the nils of a break that share a PUSHNIL with the next statement's first ones
for k = Low, High do
  do break end
  Rate = nil, 236
end
while Ready do
  local c
  do break end
  if not (nil ~= "on") and c then Go() end
end
-- and one whose condition only jumps out of it
repeat local t = Next() break until Ready > 1 or 5
