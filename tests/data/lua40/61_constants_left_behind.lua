-- constants the compiler tests and takes back still leave their lines behind: before
-- a condition, a list item, an argument and the right operand of "or"
repeat
  Count = Count + 1
until 56 and
Count > Limit
Items = { Count,
  2700 and
  Limit, Name }
Flag = Count or nil or
  ( 185
  and Limit ) or Name
if not ( 3e6 and
  Count > 57130.5) or
  Name then Flag = nil end
Report(
  9
  and Count == .37, Name)
