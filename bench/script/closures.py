# Closures and upvalues: counters made and called in a loop.
def counter(step):
    n = 0

    def inc():
        nonlocal n
        n = n + step
        return n
    return inc


total = 0
for i in range(1, 200001):
    c = counter(i % 5)
    total = total + c() + c()
acc = 0


def add(x):
    global acc
    acc = acc + x


for i in range(1, 3000001):
    add(i % 3)
print(total, acc)
