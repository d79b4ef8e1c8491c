-- a number before "and", or nil before "or", compiles to nothing together with its test:
-- the jumps of the operands before it go to the operand after it
Fire(Ship or 1 and Target, Count)
Speed = {Max and nil or Min, Rate > 2 or 5 and Base.speed}
function Aim(u, v)
  local w = u, v and u or 0 and u:size(2)
  return w, (v or 1 and w) == u or 1 and v
end
Hit(Range, nil and nil or Target, Level or 2 and (Base.x == 5 or Data), Count)
for k, e in Ships do
  Rate = "beta", not e and nil or 1.5, 44
end
-- stripped, the SETTABLE after the left-out constant has its own table below the value
for i, c in Ships do
  for z = c(), -22 do c.speed = i, (Level or 79) and (2 ~= 1 and Players[0] < 7) break end
end
