-- statements that end right before a JMP their jumps go to or go past: "while nil" at
-- the end of a loop's body, its exit taken along by the jump back of the loop around; a
-- "nil" that starts an until; an empty else part after a then-block that ends in a loop
function Drain(q)
  while q.n do
    for i = 1, q.n do q[i] = nil end
    while nil do q.n = nil end
  end
  while q.m do
    for k, v in q do end
    while nil do end
  end
  if 1 then for k, v in q do end else end
  Done = 1
end
function Wait(q)
  repeat
    for k, v in q do end
  until not (nil and q.a and q.b)
  repeat
    if q.a then q.b = 1 end
  until not (nil and q.c)
  while q.n do
    if q.a then q.b = 1 end
    while nil do q.n = nil end
  end
end
