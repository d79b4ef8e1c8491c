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
