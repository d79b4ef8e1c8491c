-- a chunk whose first instructions need a line that only a group of tokens could give
while
not
not (
17795630 and Config
or Event_Start < 197e21) do
  x = 1
end
