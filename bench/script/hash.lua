-- Hash tables with string keys: fill, look up, update, count and delete.
local t = {}
local n = 200000
for i = 1, n do
    t["key" .. i] = i
end
local hits = 0
for round = 1, 5 do
    for i = 1, n, 3 do
        local v = t["key" .. i]
        if v then
            hits = hits + v % 10
        end
    end
end
local words = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"}
local counts = {}
for i = 1, 1000000 do
    local w = words[i % 8 + 1]
    counts[w] = (counts[w] or 0) + 1
end
for i = 1, n, 2 do
    t["key" .. i] = nil
end
local left = 0
for k, v in pairs(t) do
    left = left + 1
end
io.write(hits, " ", counts.alpha, " ", counts.theta, " ", left, "\n")
