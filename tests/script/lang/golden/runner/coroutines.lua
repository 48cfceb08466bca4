-- Coroutines: generators, values passed both ways, status and errors.
local function range(n)
  return coroutine.wrap(function()
    for i = 1, n do coroutine.yield(i) end
  end)
end
local line = ""
for i in range(5) do line = line .. i end
print("range ", line)

local co = coroutine.create(function(a, b)
  local c = coroutine.yield(a + b)
  local d, e = coroutine.yield(c * 2)
  return d + e
end)
print(coroutine.resume(co, 1, 2))
print(coroutine.resume(co, 10))
print(coroutine.resume(co, 3, 4))
print(coroutine.status(co), " ", coroutine.resume(co))

local failing = coroutine.create(function() error("inside") end)
print(coroutine.resume(failing))
print(coroutine.running() == nil)
