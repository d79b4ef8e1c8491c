-- a nil's JMP right after a PUSHNIL: a constant left out stood between them
local d
repeat
  if nil and Ready then Count = 1 end
until 183
-- a JMP that a jump from before ends at is a nil's, never a break or the jump after a
-- then-block
if Done then elseif Ready then Count = 2 elseif nil then end
while Count do
  if Ready then
    while Done do Count = 3 end
    if nil then Count = 4 end
    break
  end
end
for i = 1, 2 do
  if Done then
  elseif Ready then
    if Count then
      for k = 1, 2 do Count = k end
    elseif nil then
    end
  end
end
-- loops that start at one place
repeat
  while Count ~= 630 or not (Done > "x") do end
  break
until nil
while not not Ready or 3800 do
  if Done then Count = 5 elseif "s" then end
end
while Count < Done or (not (Ready ~= 5) or nil ~= "") do
  repeat break until nil
  Count = 6
end
-- a test into the first of several values, whose names come first
function Store(y, e)
  y, Done = Ready.n <= y and nil or (Count and "v" and e >= y), 5
end
-- the NOT after a value tested as it is: "(x == nil) ~= nil"
if Done then Count = 7 else if not ((Ready and 0.3 > "x") == nil) then else if Store() or 62 <= Count then end end end
