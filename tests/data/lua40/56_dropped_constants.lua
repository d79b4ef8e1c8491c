-- a constant tested into the next operand compiles to nothing: the test before it
-- jumps to the instruction after its own
Flag = Ready and (Count or 1 and Ship)
Mark = {Ready < 2 and (Count ~= Ship or 43) and Ship <= Spawn, Count}
Fire = Ready or not (Count and nil or Ship)
