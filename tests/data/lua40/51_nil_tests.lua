-- a test against nil compiles to the test of the value alone, but its nil was pushed
-- first: the stack size remembers it
function Wait(a)
  repeat a = Next until a ~= nil
  if a ~= nil then a = 1 end
end
if Ship ~= nil then Fire = 1 end
