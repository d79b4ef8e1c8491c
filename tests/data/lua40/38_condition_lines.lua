-- conditions whose last token stands apart from their code: a ")" on a line of its own,
-- and a "not" written as "== nil"
if ( 25625.5 * x
  ) then y = 1 end
while Spawn.count
  ~= nil
do break end
if not ( a / b ==
  nil) then y = 2 end
z = { not ( Game.x
  == nil) }
