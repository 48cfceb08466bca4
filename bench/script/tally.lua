-- Short strings made with string.format and string.rep, kept in a table,
-- joined, and the numbers in the text counted with gmatch: the matches are
-- only counted, so the walk itself is measured.
local parts = {}
for i = 1, 300000 do
    parts[i] = string.format("%d:%s", i, string.rep("x", i % 10))
end
local text = table.concat(parts, ",")
local count = 0
for digits in string.gmatch(text, "%d+") do
    count = count + 1
end
io.write(#text, " ", count, "\n")
