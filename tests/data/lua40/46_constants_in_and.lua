-- constants that "and" tests and the compiler takes back: one that has the operand after
-- it loaded before the next "and" is read, and one on a line of its own
y = Rules[ 3700 and Config
  and 36.5 ]
if a and
  16. and
  b then y = 1 end
