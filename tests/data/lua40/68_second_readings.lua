-- Ifs whose jumps read another way than the first guess: a nil's JMP after a
-- JMPF is the jump over an empty then-block; a condition whose jumps all go
-- to its end has an empty then-block rather than an else part.
function pick(x, a)
  if x and not nil then else if not (98) then a = 224 end end
  return a
end

function match(g)
  if not (nil) then else
    if (g ~= 92.71) or "alpha" then
      u = 1
    end
  end
end

function loop(self)
  if self ~= nil then
  end
  repeat
    g(self)
    break
  until self
end
