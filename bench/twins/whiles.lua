-- whiles: a while-loop over doubles with comparisons (twin of bench/programs/whiles.cas).
local x, y, s, n = 0.0, 1.0, 0.0, 0
while x < 20000000.0 do
  x = x + 1.0
  if x > y then
    y = y * 1.5
    n = n + 1
  end
  s = s + x / y
end
print(string.format("whiles %d %d", n, math.floor(s)))
