-- loop bodies that end in "do ... end", and loops with a constant condition whose
-- constant the compiler takes back
for k = 1, 3 do
  do
    local i = k
  end
end
while x do
  do local t = {}
  end
end
function Run(a)


  repeat
    Players = Stats
  until nil
end
