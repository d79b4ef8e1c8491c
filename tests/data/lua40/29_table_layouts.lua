-- tables laid out as game data lays them out: "{" on the line after "=", "}" alone,
-- several "}" on one line, blank lines and comments between items, trailing separators
Ship =
{
  name = "fighter",

  -- metres a second
  speed = 200,
  weapons = {
    { "ion", 2 },
    { "cannon", 4 }, },
  tags = { "light"; count = 1, },
}
