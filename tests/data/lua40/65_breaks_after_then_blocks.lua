-- a break right after an if's then-block takes its false jumps along; a nested if
-- whose condition is nil jumps there too, from inside the block
repeat
  do
    if not Ready then
      if nil then
        Count = 1
      end
    end
    break
  end
  return Count
until Done
while Active do
  if Count > 2 then
    if Count == 3 then Count = 0 end
    Total = Count
  end
  break
end
-- a while with an empty body ending a then-block: its false exit goes through the JMP
-- over the else part, its true jumps back to its start
if Ready then
  while Active or Count do end
else
  Count = 1
end
