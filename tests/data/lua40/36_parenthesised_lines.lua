-- parentheses that only carry a line: the instruction after a ")" or a "(" takes its line
Level = { ( "a" ..
  "b"
  ), Flags }
if Ship ~= ( Rules
  ) then x = 1 end
y = not
  ( "mothership"
  < 0.5)
Data = {
  list,

  ({ 1 }),
}
z = Ship.speed < ( .649
)
Spawn = { x = 1; Flags,
}
