-- mixed: a function with a while-loop over locals, a histogram array and
-- string appends (twin of bench/programs/mixed.cas).
local function digits(n)
  local m, t = n, 0
  while m > 0 do
    t = t + m % 10
    m = math.floor(m / 10)
  end
  return t
end
local h = {}
for k = 0, 99 do h[k] = 0 end
local s = ""
for i = 1, 300000 do
  local d = digits(i)
  local k = i % 100
  h[k] = h[k] + d
  if i % 1000 == 0 then s = s .. string.char(65 + d % 26) end
end
local total = 0
for k = 0, 99 do total = total + h[k] * (k + 1) end
for k = 1, #s do total = total + string.byte(s, k) end
print(string.format("mixed %d %d", total, #s))
