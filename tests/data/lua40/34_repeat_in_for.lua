-- a repeat as the whole body of a for loop: its test jumps back where the body begins
for i = 1, n do
  repeat
    x = f(i)
  until x
end
for k, v in t do
  repeat
    x = f(k)
  until v
end
