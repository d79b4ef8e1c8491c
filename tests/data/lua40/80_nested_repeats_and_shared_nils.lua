-- repeat loops inside repeat loops on one start: a nil's JMP in the inner condition goes
-- past a test back to that start, where a break of the body leaves both
function Walk(q)
  repeat
    repeat
      do q.f() break end
      q.v = 1
    until not (nil and "probe") and q.x
  until q.y
  repeat
    repeat
      if q.a then break end
      q.v = q.v + 1
    until not (nil and q.b) and not (q.x > 1 or q.y < 2)
  until q.z
end
