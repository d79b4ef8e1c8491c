-- Conditions that the first guess reads too long: the shorter ones whose
-- jumps fit are tried in turn, the longest first.
function chain(z, u, f, l)
  if z then
  elseif z > 55.6 then
    z = 1
  elseif 992 or nil and ("b" and u < 8) or f <= 0.3 then
  else if z > u or z then z = l.name end end
  return z
end

function group(key, count, obj)
  if key(count)() then
    if not (351e24 or nil) then
    else
      if "s" and ("speed" or obj) then
        local t = 45.4
      end
    end
  end
end
