-- Numeric loops: nested counting loops with arithmetic and a modulo.
local total = 0
for i = 1, 3000 do
    local row = 0
    for j = 1, 3000 do
        row = row + (i * j) % 7
    end
    total = total + row
end
local x = 0.5
for i = 1, 3000000 do
    x = x * 0.999999 + 0.25
end
io.write(total, " ", string.format("%.6f", x), "\n")
