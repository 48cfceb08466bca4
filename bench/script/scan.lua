-- String building and scanning: short strings made with string.format and
-- string.rep, joined with table.concat, then every number in the text found
-- with gmatch and summed.
local parts = {}
for i = 1, 300000 do
    parts[i] = string.format("%d:%s", i, string.rep("ab", i % 4 + 1))
end
local text = table.concat(parts, " ")
local count, total = 0, 0
for digits in string.gmatch(text, "%d+") do
    count = count + 1
    total = total + tonumber(digits)
end
io.write(#text, " ", count, " ", total, "\n")
