# Many distinct live strings: the cost per string must not grow with their
# number. N comes from the environment (default 500000).
import os

n = int(os.environ.get("N", "500000"))
t = [None]
for i in range(1, n + 1):
    t.append("k" + str(i))
print(len(t) - 1, t[n])
