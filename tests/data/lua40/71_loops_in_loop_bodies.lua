-- loops at the start of a loop's body or of a then-block inside it, whose exits are the
-- jump back of the loop around: a break first in a repeat, a nil first in a while's
-- condition, and a then-block that ends in the jump back right before an else part; a
-- break first in a repeat that took a condition's true jumps along; an empty if before a
-- repeat that ends in a break; a test to the start of an until that leaves out its nil;
-- repeat loops that never jump back, with a break inside ifs or first in a then-block
function Step(q)
  while q.w do
    if q.x then
      repeat
        break
      until (2.5) and nil
    end
  end
  while q.a do
    while not q.b and q.c ~= 1 or "s" do
      repeat
        break
      until q.d
    end
  end
end
function Turn(q)
  while 417 do
    q.f()
    if q.a == q.b then
      q.x = 1
    else
      q.y = 2
    end
  end
  while q.a do
    if q.b then
      repeat until q.c >= 12 and "p"
      while not not (nil and 8) do
        q.f()
      end
    end
  end
end
function Spin(q)
  while q.a == q.b or q.c do
    repeat
      break
    until q.d
    q.e = 1
  end
  if q.s ~= nil then
  end
  repeat
    q.g()
    break
  until q.s
  repeat
    q.f()
  until q.a or (q.p > q.n and nil) or q.d
end
function Once(q)
  repeat
    if q.a then
      if q.b then
        q.f()
        if q.c then
          break
        end
      end
    end
  until q.d or 1
  if q.g or (q.o and q.p) then
    repeat
      break
    until q.r or 2e2
    q.t()
  end
end
