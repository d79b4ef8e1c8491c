-- values read inside "not (...)" where the stack size has no room for the nil of
-- "~= nil", a condition whose last test inside "not (...)" is "not (x ~= nil)", loops
-- that never jump back whose condition ends in a number, a constant that only the
-- stack size keeps, breaks whose POP merged into a store, and a break inside an if
-- of such a loop
function Kept(self, n)
  Ready = not (not not Event and %Count)
end
function Level(x)
  x = not (not "" or x)
end
function Total(i)
  return not (not i or (0.05 and 634))
end
for k, v in Items do
  while not ("beta" and nil and not (Format ~= nil)) do
    if k then Ship = v end
  end
end
repeat
  local Data = Base
  break
until Ready and Fire or Count or 20
function Stop(a, b, c)
  if 5 then return end
end
for i = First, Last do
  do
    function Ship:Run() end
    break
  end
  Total = nil, (i)
end
repeat
  local Data = Base
  do
    if Ready then end
    Data.next = Fire
  end
  break
until 4
repeat
  if Ready then
    local Left = 1
    do local Right = 2 end
    break
  else
    Fire()
  end
until 73
