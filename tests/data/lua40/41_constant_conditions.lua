-- conditions of a constant, which the compiler pushes and takes back: their lines stay
-- in the line information without an instruction of their own
x = 1
if
  5 then
  y = 2
end
while "go" do
  x = x + 1

  if x > 9 then break end
end
