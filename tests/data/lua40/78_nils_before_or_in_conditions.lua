-- a nil tested into a nil left out before "or": the first nil's JMP goes to the
-- operand after the "or"
while nil and nil or Ready do
  Count = Count + 1
end
while nil and nil or "s" do
  break
end
if nil and nil or Ready then Count = 1 end
if Done and nil and nil or Ready then Count = 2 else Count = 3 end
repeat
  Count = Count - 1
until nil and nil or Count < 0
