-- a for loop as the last statement of a while: the for's end meets the while's jump back
while c do
  for v = 1, n do
    x = v
  end
end
while c do
  for k, v in t do
    x = v
  end
end
