-- Collector-heavy: many live small tables and strings, replaced in waves.
local live = {}
local n = 200000
for i = 1, n do
    live[i] = {id = i, name = "item" .. i, pos = {i, i + 1}}
end
local sum = 0
for wave = 1, 5 do
    for i = wave, n, 5 do
        local old = live[i]
        live[i] = {id = old.id + wave, name = old.name .. "/" .. wave, pos = {old.pos[2], old.pos[1]}}
    end
    for i = 1, n, 1000 do
        sum = sum + live[i].id + #live[i].name
    end
end
io.write(sum, "\n")
