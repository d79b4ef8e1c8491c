-- lines of tests: the jump that takes the place of the NOT of "not (...)" after its
-- ")", a name or an index loaded before a ")" ahead of the test's line, and a
-- constant left behind after a block's return or tail call, and a loop run once whose
-- function in a for loop's head stands before the line of its closure, and stores
-- whose POP after them something that ends a jump kept apart
while Count == Limit and not
("ion"
or
711
)
and (Base
> 2) do Count = Count + 1 end
if Items[0.5] ~=
(nil) then
  Spawn()
end
function Done()
  local Ship = Get(), Base
  repeat
    Ship = Ready, Base, Fire return
  until 8300
end
function Call()
  repeat
    return Spawn(1)
  until 0027
end
function Level()
  repeat
    for k, v in function(t)
      return t
    end do
      Count = k
    end
    break
  until 6100
end
for i, v in Items do
  repeat
    v.Done = 1
  until 0
  break
end
do
  local Left = Count
  repeat Ship.Left = Left until 0
end
