-- an empty then-block after a condition ending in nil, and an elseif whose condition
-- is nil: the JMP over the else part follows the nil's JMP, which goes just past it
if Ready and nil then
else
  if Count ~= 7 then Count = 7 end
end
if Ready then
  Start()
elseif nil then
elseif Mode ~= "fast" then
  Mode = "slow"
end
function Check(a, b)
  if a == b and nil then else if a then return b end end
  if a then return a elseif nil then elseif b < a then return nil end
end
-- the same before a break: the jumps out of the if go on to the loop's exit
while Running do
  if Count > 3 then Count = 0 elseif nil and Ready then Go() end
  break
end
