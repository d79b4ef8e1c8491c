-- a left-out constant in a value stored to a global that the value reads itself: the
-- name comes first in the source, as the target, so it is numbered before the method
Flags = Ready:Get() == nil and nil or Flags.tag >= 21 and Count ~= 6
Level = Ship.speed or 64 and Level[1] ~= 2, Count
function Update(unit)
  Total = unit:Speed() < Total or 91 and Total(unit) ~= Count
end
-- a nil of its own tested false is "not nil", its NOT and test one jump
if not nil or 19 and Ready then Count = 1 end
if Ready and not nil or 19 and Done then Count = 2 end
Level = Ready and (not nil or 19 and Done)
if not nil or nil then Count = 3 end
