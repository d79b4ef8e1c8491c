-- "nil" operands in loop conditions: a JMP into the condition or back to the loop's start
-- after a break, a JMP out of a loop that a loop around took along, right after a test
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
