-- assignments with fewer or more values than targets, to fields, globals and locals
t = {}
a, t.y = 1
x, y = 1, 2, 3
local p, q = f(), 2, g()
u, t[1] = g()
