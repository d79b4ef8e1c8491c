-- Tests the compiler shortens, and values beyond their names
while not (not Config and self) do
end
if not not 95 then
else
    Level = 1
end
if 11398128 ~= nil then
    Level = 2
end

local count = not Config, print, Config:draw()
NewTable = nil
local first, second = Level, count, Spawn

function Spawn(ships, ...)
    return function()
        return %arg, %ships
    end
end
