-- Loops and values whose code the compiler shortened
while nil do
    repeat
        Level = Level + 1
    until Spawn or ""
end
while Config do
    local ship = 1
    do
        local left, right = ship, 2
        Handler.speed = left
    end
    break
end
Stats = nil > not (nil >= 5)
local first, second = nil, nil == (nil < Level)
Research, Players, Flags = Level * 2, Spawn(Config), nil
if (Config and Level) == nil then
    Level = 3
end
if Spawn or 5000 then
    Level = 4
else
    Level = 5
end
if Level then
    while Config do
    end
end
