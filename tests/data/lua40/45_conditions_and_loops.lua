-- Conditions and loops whose jumps the compiler shortened or sent on
while Level and nil and Spawn do
    Level = 1
end
repeat
    repeat
        break
    until Ships
until Stats
if Config then
    Level = 2
elseif (Spawn and Ships) or nil then
    Level = 3
end
if Config then
elseif not nil then
else
    Spawn()
end
while Level do
    if Config and 5.5 or nil then
    end
end
if Config then
    while Spawn do
    end
end
if Config or (nil or 45) then
    for name, ship in Ships do
        Level = name
    end
elseif nil then
end
while Level do
    if Spawn or 5000 then
        Level = 1
    else
        Level = 57
    end
end
