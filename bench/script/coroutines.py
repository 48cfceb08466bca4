# Generator switches: a generator resumed for every value, and a pipeline.
def rng(n):
    for i in range(1, n + 1):
        yield i


def squares(source):
    for v in source:
        yield v * v % 1000


total = 0
for v in squares(rng(1000000)):
    total = total + v
count = 0
for i in range(20000):
    for v in rng(5):
        count = count + v
print(total, count)
