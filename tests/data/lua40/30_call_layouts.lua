-- calls whose arguments go over lines, with the ")" alone or after the last one
SetState(
  "ready",
  3
)
AddShip("fighter", {
  speed = 200,
})
print(
  format("%d ships", 3))
