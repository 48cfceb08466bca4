-- Closures and upvalues: counters made and called in a loop.
local function counter(step)
    local n = 0
    return function()
        n = n + step
        return n
    end
end
local total = 0
for i = 1, 200000 do
    local c = counter(i % 5)
    total = total + c() + c()
end
local acc = 0
local function add(x)
    acc = acc + x
end
for i = 1, 3000000 do
    add(i % 3)
end
io.write(total, " ", acc, "\n")
