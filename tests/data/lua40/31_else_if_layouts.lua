-- an if inside an else, on the next line or the same one (two ends), beside elseif
if a then
  x = 1
else
  if b then
    x = 2
  else
    x = 3
  end
end
if a then x = 1 elseif b then x = 2 end
if a then
  x = 1
else if b then
  x = 2
end end
