-- The base library as scripts see it: print joins its arguments with no
-- separator, coroutines hand values both ways, errors carry positions.
global gen, results

-- a generator made with coroutine.wrap
function gen(n)
  return coroutine.wrap(function()
    for i = 1, n do coroutine.yield(i, i * i) end
  end)
end
local line = ""
for i, sq in gen(4) do line = line .. i .. "=" .. sq .. ";" end
print("gen ", line)

-- values go in with resume and out with yield
local co
co = coroutine.create(function(a)
  local b = coroutine.yield(a + 1, coroutine.status(co))
  return b * 2
end)
print("status ", coroutine.status(co))
local ok, v, s = coroutine.resume(co, 10)
print("first ", ok, " ", v, " ", s, " ", coroutine.status(co))
ok, v = coroutine.resume(co, 21)
print("second ", ok, " ", v, " ", coroutine.status(co))
print("third ", coroutine.resume(co))

-- errors and their positions
local msg
ok, msg = pcall(error, "plain", 0)
print("error ", msg)
ok, msg = pcall(function() error("where") end)
print("error ", msg)
print("assert ", select("#", assert(1, 2, 3)))
print("tonumber ", tonumber("ff", 16), " ", tonumber("z", 36), " ", tonumber("12"), " ", tonumber("x"))
print("unpack ", unpack({1, 2, 3}))

-- ipairs stops at the first hole; pairs sees every entry
local t = {1, 2, nil, 4, x = 5}
local n, m = 0, 0
for _ in ipairs(t) do n = n + 1 end
for _ in pairs(t) do m = m + 1 end
print("iterate ", n, " ", m)

-- protected metatables and environments
local prot = setmetatable({}, {__metatable = "locked", __tostring = function() return "<prot>" end})
print("meta ", getmetatable(prot), " ", tostring(prot), " ", pcall(setmetatable, prot, nil))
results = "global"
local function probe() return results end
setfenv(probe, {results = "private"})
print("env ", probe(), " ", results)
print(_VERSION)
