-- a number before "and", or nil before "or", compiles to nothing together with its test:
-- the jumps of the operands before it go to the operand after it
Fire(Ship or 1 and Target, Count)
Speed = {Max and nil or Min, Rate > 2 or 5 and Base.speed}
function Aim(u, v)
  local w = u, v and u or 0 and u:size(2)
  return w, (v or 1 and w) == u or 1 and v
end
