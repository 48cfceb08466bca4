-- Coroutine switches: a generator resumed for every value, and a pipeline.
local function range(n)
    return coroutine.wrap(function()
        for i = 1, n do
            coroutine.yield(i)
        end
    end)
end
local function squares(source)
    return coroutine.wrap(function()
        for v in source do
            coroutine.yield(v * v % 1000)
        end
    end)
end
local total = 0
for v in squares(range(1000000)) do
    total = total + v
end
local count = 0
for i = 1, 20000 do
    for v in range(5) do
        count = count + v
    end
end
io.write(total, " ", count, "\n")
