# String building and scanning: % formatting, repetition, join, finditer.
import re

parts = []
for i in range(1, 300001):
    parts.append("%d:%s" % (i, "ab" * (i % 4 + 1)))
text = " ".join(parts)
count, total = 0, 0
for m in re.finditer(r"\d+", text):
    count = count + 1
    total = total + int(m.group())
print(len(text), count, total)
