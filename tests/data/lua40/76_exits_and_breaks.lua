-- a while that ends where a repeat's "until nil" jumps back: its exit goes to that
-- JMP itself, so a jump from its body to the start of the repeat is no exit of it
repeat
  while Active do
    if 1 then
      if Ready then Count = 1 end
    elseif Done then
      return Count
    end
  end
until nil
-- a break and the nils after it, then the JMP over the else part of "elseif 1 then"
for i = 1, 3 do
  if Ready then
    Count = i
  elseif 1 then
    Total.n, Count = nil, i
    break
  elseif Done then
    Count = 0
  end
end
for k, v in Table do
  if v then
    Count = k
  elseif 2 then
    Count = v break
  elseif Done(k) then
    Total = k
  else
  end
end
-- a JMP right after a for loop that took the loop's skip along is no nil: it ends a
-- then-block ("if 1 then else") or it is a break
for k, v in Table do end
repeat
  if 1 then else Count = 1 end
until Done
if Ready then
  for i = 1, 2 do end
  while 1 do break end
elseif Done then
  Count = 1
end
-- and a nil's JMP right after a for loop takes nothing along: it is no JMP over an else
-- part
for k, v in Table do
  repeat
    if Ready or 2 then for i, x in Done do end if nil then end end
  until nil
end
