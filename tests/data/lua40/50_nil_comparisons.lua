-- a comparison with nil kept as a value compiles as "not" does, but its nil was pushed
-- first: the stack size remembers it
flag = (Weapon == nil)
function Check(a, b)
  local t = a
  b = t == nil
  return b
end
