-- a repeat last in a while body: the tests after its jump back that end its condition
-- leave through the while's jump back, as the break before them does
while Ready do
  repeat
    if Done then break end
  until Count and (Busy or 6)
end
while Ready do
  repeat
    if Done then
      if Busy then Count = 1 end
      break
    else
      Count = 2
    end
  until not (Count >= 6) and ("a" and "b" or 6)
end
