-- tokens that emit no code but decide a line: the ")" around an inner operator, a
-- function assigned in parentheses, the first operand of "or" read before the "or",
-- a name loaded before a ")", a call as the first item of a table, a loop that starts
-- with a function, a test against nil that the stack size remembers
Gap = -
(
- Base:Get()
)
Handler = ( function
(self) end
)
Ship.Fire = (function(self, x) return x end
)
while 5 and Ready
or Count < 5 do Count = Count + 1 end
Rest = Count - (nil or Limit
) .. Name
Flag = not (Ready and Fire
) or Count
Items = { Spawn (
( "ion" ), ""
) - Count }
function Loop()
  repeat
    function Step()
      Count = Count + 1
    end
  until nil
end
Items = { ( Count )
  ,; Name = Done }
function Twice()
  repeat
    repeat
      function Step()
        Count = Count + 1
      end
    until nil
  until nil
end
while (Ready and Count ~= nil) and Limit do
  function Step(a, b) Count = a + b end
end
