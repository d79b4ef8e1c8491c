-- a value kept by a test that jumps when false, inside two "not (...)": read plainly,
-- the test after it would be "x ~= nil", whose nil the stack has no room for
function Both()
  Seen = not (not (Ready and Done) or Count)
end
function Inner()
  Mark = not (not (Ready and (nil and 2 or Done)) or "x")
end
function Last()
  Held = not (not (Count * Limit and (nil and .25 or (8600 or nil))) or "x")
end
function Number()
  Kept = not (not (Ready and (nil and 2 or 3)) or "x")
end
-- kept when true, the last operand's two NOTs those of both "not (...)"
function Many()
  Flag = not (not .147 and not (31e24 or Find))
end
-- no value kept: the reading inside the "not (...)" around the whole value
function Plain()
  Done = not (not (nil and 2 or 3) or "x")
end
