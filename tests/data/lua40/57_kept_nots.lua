-- a NOT that stays before its test, which jumps when the operand after the NOT is
-- true: "not not x" with an empty then part and an if in its else part
if not (not Ship) then else if Ship then Fire({Ready, Count}, Count) end end
-- and the NOT after and/or or a comparison taken as a value: "x == nil"
Flag = (Ready and Count) == nil
Mark = {(Ready < Count) == nil, Ship}
