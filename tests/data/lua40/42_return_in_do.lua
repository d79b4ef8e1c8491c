-- a return or break that code follows stands in a do-block of its own
function F(a)
  do return end
  a = 1
end
while a do
  do break end
  b = 2
end
do return end
x = 1
