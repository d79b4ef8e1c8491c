-- a loop that ends a then-block right before the jump over the else part: the loop's
-- skip, exits or breaks go where that jump goes, as an if with a constant condition
-- compiles
Count = 0
if 1 then
  for i = 1, 3 do Count = Count + i end
else
  Count = nil
end
while Count do
  if 1 then
    for k, v in Count do end
  elseif Ready then
    Count = nil
  end
end
function Fill(t)
  if 1 then for k, v in t do end elseif t.n then t.n = 0 else return end
  for i = 1, t.n do end
  repeat break until t
end
function Step(q)
  if 1 then while q.a do q.a = nil end else q.b = 1 end
  while q.n do
    if 1 then while q.a do q.a = nil end elseif q.b then q.n = nil end
  end
  if 1 then repeat if q.a then break end until nil else q.b = 1 end
end
