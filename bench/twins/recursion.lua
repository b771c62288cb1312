-- recursion: a recursive function keeping its results in locals (twin of
-- bench/programs/recursion.cas).
local function rec(n)
  if n < 2 then return n end
  local a = rec(n - 1)
  local b = rec(n - 2)
  return a + b + 1
end
print(string.format("recursion %d", rec(30)))
