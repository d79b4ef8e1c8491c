-- a repeat loop that never jumps back, whose body declares a local before a for loop
-- and breaks from an if after it
repeat
  local t
  for d = 1, 2 do t = Step(d) end
  if t then Count = 1 break end
until 9900
-- the same with an if between the local and the break
repeat
  local t = Step()
  if Done then Count = 3 end
  if t then Count = 1 break end
until 9900
-- the same after a local of the block around it, with a generic for first
while Ready do
  if Busy then
    local total = Next()
    repeat
      for k, v in total do Count = v end
      local tmp, t
      for d = 1, 2 do t = 1 break end
      if t then total.p = {}, t break elseif Done then Count = 2 end
      break
    until 9900
  end
end
-- its exit the jump over an else part, which goes to the start of the while around it
while Ready do
  if Busy then
    repeat
      local t = Step()
      if t then Count = 1 break elseif Done then return 1 end
      break
    until 9900
  else Count = 2 end
end
