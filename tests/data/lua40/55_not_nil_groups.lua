-- a nil can only jump when false: where its jump is taken when the value is true, it
-- stands in "not (nil and ...)" inside a longer and/or
Flag = Ready < 23 or not (nil and Ready <= "gamma") or Ready
Mark = {Ready and not (nil and Ship), Count}
Fire = Count or not (nil and Ship and Ready) or not Ship
-- "not x" tests x where x ends; a test on a later line is an operator's inside "not (...)"
Flag = not (Data and
  Ship
  or Players) and Count
if not (Ready
  and Ship
  or Count) then Fire = 1 end
-- and "not x" ending a value, x a name: x is loaded where its NOT is emitted
Mark = {[not (Count or
  Ship
)] = 12}
Flag = not (Ready and Count or Ship
  )
-- a nil ending the left operand of "and" inside the "not", and a value whose last
-- comparison the "not" turned round
Flag = not (Ready or nil and 5 > Count)
Mark = {not (Ready or nil and 5 > Count) and "beta" < Ship}
-- "not nil" tested: its NOT and the test are one jump, inside "not (...)" here
Flag = not (not nil and Count >= nil)
Mark = {Ready or not (not nil and Count) or Ship}
-- a jump to a left-out constant: "nil and x" is false, so "6 and" comes next
Mark = {Ready; Flag = nil and Count or 6 and (Ship == 328 or "s")}
