-- a test further on in a condition that jumps to the next one: the constant after it
-- ("and nil", "or 1") compiles to nothing
while Ready or (Count and nil) or Next do
    Count = 1
end
while Ready and (Count < 2 or 1) and Next do
    Count = 2
end
if Ready and (Count <= 3 or 1) and Next then
    Count = 3
else
    Count = nil
end
