-- a repeat loop that never jumps back: its condition compares a comparison's value
if Ready then
  repeat
    if Done then Count = 1 break elseif Busy then end
  until (Count == Limit) ~= Busy or 0
end
-- a number left out before "and", between locals: the first test jumps past it
local s, u, o, c = Ready, Done, Busy, Count
Count = s and (u or 80) and o or c
Count = (s and (u or 80)) and (not s) or c
-- a POP kept apart from a store that took the POP of the block it ended
do
  local item = 1
  if Check() or 8800 then local b = {} b.p, item = 1, 2 end
end
-- a comparison of nils after a number left out: its value is that of "not ... and"
Total = ("f" or 7) and (not (nil < nil) and Busy)
-- a nil after a number left out, pushed with the values after it
Count, Limit, Busy = Ready, (Done or 8400) and nil, nil
local d, n, t = Ready, 8 or 2 and nil
-- a nil left out before the key or number that the instruction after it holds
Count = Limit[Ready and nil or "f"] + (Done and nil or 70)
-- a break of a loop with no jump back inside a loop, through the jump back of that loop
while Ready do
  repeat if Done then local r = 1 break else Check() end until 73
end
-- the same code with a local begun by the nils after the JMP: "if nil" after a do-block
if Done then do local r = 1 end if nil then local q end else Check() end
-- a line left behind at the name of a field: written as a key in brackets
Count = {
  [nil
  or "ion"] = Ready }
-- a break ending a do-block in a loop with no jump back whose body goes on after it
repeat
  do local r = 1 break end
  Count = Limit
until Check() or 4
