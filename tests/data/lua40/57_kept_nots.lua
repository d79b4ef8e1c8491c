-- a NOT that stays before its test, which jumps when the operand after the NOT is
-- true: "not not x" with an empty then part and an if in its else part
if not (not Ship) then else if Ship then Fire({Ready, Count}, Count) end end
