# Short strings made with % formatting and repetition, joined, and the
# numbers in the text counted with finditer.
import re

parts = []
for i in range(1, 300001):
    parts.append("%d:%s" % (i, "x" * (i % 10)))
text = ",".join(parts)
count = sum(1 for _ in re.finditer(r"\d+", text))
print(len(text), count)
