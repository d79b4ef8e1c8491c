-- a "return" without values, and lines without code after it: it takes no ";"
function Check(a)
  if a then
    local e = a
    do
      return
    end
  else
    x = 1
  end
end
do
  Check(2)
  return
end
