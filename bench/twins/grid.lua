-- grid: a 2-D array of integers (twin of bench/programs/grid.cas).
local a = {}
for i = 0, 299 do
  local row = {}
  for j = 0, 299 do row[j] = 0 end
  a[i] = row
end
for r = 1, 30 do
  for i = 1, 299 do
    local up, here = a[i - 1], a[i]
    for j = 1, 299 do
      here[j] = (up[j] + here[j - 1] + r) % 1000
    end
  end
end
local total = 0
for i = 0, 299 do
  local row = a[i]
  for j = 0, 299 do total = total + row[j] end
end
print(string.format("grid %d", total))
