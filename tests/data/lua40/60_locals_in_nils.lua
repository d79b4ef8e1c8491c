-- locals declared without values push nils that merge with the next ones: those of a
-- do-block right after, or the first nil of a value
function Check(n, ...)
  local pos
  do
    local value
    local c = ""
    Count = c
  end
  local data, k
  n = nil or Get(k)
  local d, e
  n = nil <= nil or n:Fire(e, nil).n < n
  local s, key = Base(), 6.5 and k or 7 and Other
end
-- without debug information, a call that keeps its results is no value beyond the names
-- (the compiler takes those away), and a call statement after values is none either
local data, total = Base, Other
do local a, b, c = data, 2, Next() end
for i = 1, 3 do
  local a, b, c = i, i()
  Fire(a)
end
