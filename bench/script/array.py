# Array tables: a sieve, then filling, reading and rewriting a large array.
n = 2000000
sieve = [None]
for i in range(1, n + 1):
    sieve.append(True)
for i in range(2, n + 1):
    if sieve[i] and i * i <= n:
        for j in range(i * i, n + 1, i):
            sieve[j] = False
primes = 0
for i in range(2, n + 1):
    if sieve[i]:
        primes = primes + 1
a = []
for i in range(1, 1000001):
    a.append(i % 1000)
s = 0
for rnd in range(1, 4):
    for i in range(len(a)):
        a[i] = (a[i] + rnd) % 1000
        s = s + a[i]
print(primes, s)
