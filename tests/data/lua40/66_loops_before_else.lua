-- a for loop that ends a then-block right before the jump over the else part: the
-- loop's skip goes where that jump goes, as an if with a constant condition compiles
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
