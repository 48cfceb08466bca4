-- A full collection of a state holding 500,000 live strings in one table:
-- writes the best of five collections in milliseconds.
local t = {}
for i = 1, 500000 do
    t[i] = "k" .. i
end
collectgarbage("collect")
local best = math.huge
for round = 1, 5 do
    local start = os.clock()
    collectgarbage("collect")
    best = math.min(best, os.clock() - start)
end
io.write(string.format("%.1f", best * 1000), "\n")
