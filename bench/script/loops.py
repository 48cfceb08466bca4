# Numeric loops: nested counting loops with arithmetic and a modulo.
total = 0
for i in range(1, 3001):
    row = 0
    for j in range(1, 3001):
        row = row + (i * j) % 7
    total = total + row
x = 0.5
for i in range(3000000):
    x = x * 0.999999 + 0.25
print(total, "%.6f" % x)
