-- conditions whose constants the compiler folds into the jumps: a first test that
-- jumps to the next one, a nil kept as "not nil", a nil's JMP that the outer "not"
-- makes mean "true"
while Ready or 1 and Next do
    Ready = nil
end
while not (not nil or Name) do
end
while not (Name or nil and Count == 2) do
    Count = 2
end
if not (nil and Ships) then
    Ships = 1
end
-- a nil tested right after the nils of a local statement shares their PUSHNIL, as
-- does a for loop's first value
function Check(a)
    local b, c
    if nil and a then
        b = a
    end
end
function Count(a)
    local b
    for i = nil, b, 4 do
        a = i
    end
end
