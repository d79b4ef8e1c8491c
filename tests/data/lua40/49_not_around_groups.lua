-- "not (...)" around and/or groups that start with nil: the nil's JMP goes the way
-- only the outer "not" gives it
Flag = not (nil and Item)
Name = not (nil and Ships) .. Title
if not (nil and Ships or Level) then
    Level = 1
end
