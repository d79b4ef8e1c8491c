-- loops inside a loop body whose jumps at its end go back to the loop's start: the
-- inner loop's exit test jumps there too, and is no "until" of a loop around it
while 1 do
    Count = 1
    while Next do
    end
end
while Ready or 1 do
    Count = {}, Count
    while Next do
        Count = nil
    end
end
-- a loop condition that no jump leaves: it ends in a number
while Ready and Next or 1 do
    while Count do
        break
    end
end
while Count <= nil and nil or Count < 11 do
    Count = 11
end
-- a break right after an if whose block ends in a break
repeat
    if Ready then
        if Next then
            break
        end
        break
    end
until Count
