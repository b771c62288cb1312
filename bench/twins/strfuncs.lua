-- strfuncs: string functions (twin of bench/programs/strfuncs.cas).
local s = "the quick brown fox jumps over the lazy dog"
local n = 0
for i = 1, 300000 do
  local p = i % 40 + 1
  local t = string.upper(string.sub(s, p, p + 4))
  n = n + (string.find(t, "O", 1, true) or 0) + #t + tonumber(tostring(i % 1000))
end
print(string.format("strfuncs %d", n))
