-- a constant tested into the next operand compiles to nothing: the test before it
-- jumps to the instruction after its own
Flag = Ready and (Count or 1 and Ship)
Mark = {Ready < 2 and (Count ~= Ship or 43) and Ship <= Spawn, Count}
Fire = Ready or not (Count and nil or Ship)
-- a whole statement's value: the name stored to is numbered before the constants of the
-- test, so it was named first, as the target of an assignment
Config = (Flags and nil or (nil))
Score = Level or 1 and Count
Fire = not (Stats and nil or Level)
