-- Tests the compiler sends on to the next: "x and nil or ...", and breaks it takes along
while Stats and nil or Ships do
    Stats()
end
if Config and nil or Spawn and Level then
    Level = 1
end
while 96.5 do
    for name, ship in Ships do
        break
    end
end
