-- String building: format, concatenation, table.concat and gmatch.
local parts = {}
for i = 1, 200000 do
    parts[#parts + 1] = string.format("%d:%s;", i, "v" .. (i % 97))
end
local text = table.concat(parts)
local fields, total = 0, 0
for key, value in string.gmatch(text, "(%d+):v(%d+);") do
    fields = fields + 1
    total = total + value
end
-- Kept short: CPython appends in place to a string it holds the only
-- reference to, so a long accumulation would compare different work.
local s = ""
for i = 1, 2000 do
    s = s .. (i % 10)
end
local lines = {}
for i = 1, 100000 do
    lines[i] = "line " .. i .. " of " .. 100000
end
io.write(#text, " ", fields, " ", total, " ", #s, " ", #table.concat(lines, "\n"), "\n")
