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
