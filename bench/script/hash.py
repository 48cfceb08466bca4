# Hash tables with string keys: fill, look up, update, count and delete.
t = {}
n = 200000
for i in range(1, n + 1):
    t["key" + str(i)] = i
hits = 0
for rnd in range(5):
    for i in range(1, n + 1, 3):
        v = t.get("key" + str(i))
        if v:
            hits = hits + v % 10
words = ["alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"]
counts = {}
for i in range(1, 1000001):
    w = words[i % 8]
    counts[w] = counts.get(w, 0) + 1
for i in range(1, n + 1, 2):
    del t["key" + str(i)]
left = 0
for k in t:
    left = left + 1
print(hits, counts["alpha"], counts["theta"], left)
