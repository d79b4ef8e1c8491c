-- constants taken back inside operands, twice before one value, and at the end of a
-- loop that never repeats; a name loaded before the ")" of a value
Speed = Base - (
  894
  and Step) / 1e9
Gap = -(
  4 and Width)
Flag = 18
and
(
nil or Count) and Limit
repeat
  Count = Count + 1
until Count > Limit or (
  65)
Done = 1
Done = 1
and ( 10 and Count
)
