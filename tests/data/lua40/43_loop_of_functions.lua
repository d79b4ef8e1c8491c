-- a loop that compiles as "while 1" and begins with a function: the constant that the
-- compiler takes back stands before the function's first line
x = 1
repeat
  function OnInit()
  end
  y = 2
until nil
