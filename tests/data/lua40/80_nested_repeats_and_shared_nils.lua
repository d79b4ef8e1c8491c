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
-- a nil tested where it was pushed in one PUSHNIL with the nils of the locals before it
-- (alone, the compiler leaves such a test out), then a nil's JMP
function Pick(q)
  local a, b = 1
  if (nil) or nil then q.f() elseif q.c then q.g() end
  local c, d = 2
  if (nil) or nil or nil then q.f() else q.g() end
end
-- repeat loops that never jump back, right before a JMP that takes their exits along: the
-- jump back of a while around them, or the jump over an else part after them; the bodies
-- declare locals first, which a break pops
function Scan(q)
  while q.c do
    repeat
      local t = q.t
      if t then q.x = t break end
    until 1
  end
  while q.d do
    repeat
      local t, u = q.f()
      if t then q.x = t break elseif u then q.g() end
    until 9900
  end
  while q.e do
    repeat
      local t
      if q.t then Last = t break end
    until q.u or 7
  end
  if q.c then
    repeat
      if q.a then q.x() break else q.y() end
    until q.z or 445
  elseif q.d then q.g() end
end
