-- "nil" operands in loop conditions: a JMP into the condition or back to the loop's start
-- after a break, a JMP out of a loop that a loop around took along, right after a test;
-- tests back to the start of an endless loop's body that end ifs there, not repeat loops
function Poll(q)
  repeat until nil and q.a or q.b
  repeat until (q.n or nil) and q.m > nil or (nil)
  repeat
    q.n = q.n + 1
    break
  until q.n ~= q.m and nil
  repeat
    q.f = function() end
    break
  until nil and {}
  repeat q.g() until q.n < q.m or (nil and q.a < q.b) and q.c > q.d
end
function Drain(q)
  while q.n > nil do
    while q.m > 1 and (nil and q.a) do
      q.f = nil
    end
  end
end
function Watch(q)
  while 1 do
    if q.s then
    elseif q.r ~= 2.7 and 4.9 or not q.q then
      q.c = q.o
    else
      if q.t then
      end
    end
  end
end
function Wait(q)
  while 17488308 do
    if q.v then
      if "probe" then
        q.x()
      else
        if q.y() then
          if q.n then
          end
        end
      end
    end
  end
end
