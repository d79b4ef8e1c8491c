-- loops that end right before a JMP their skip goes to or goes past: "while nil" at the
-- end of a loop's body, its exit taken along by the jump back of the loop around; an
-- empty else part after a then-block that ends in a loop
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
