# String building: format, concatenation, join and findall.
import re

parts = []
for i in range(1, 200001):
    parts.append("%d:%s;" % (i, "v" + str(i % 97)))
text = "".join(parts)
fields, total = 0, 0
for key, value in re.findall(r"(\d+):v(\d+);", text):
    fields = fields + 1
    total = total + int(value)
# Kept short, as in strings.lua.
s = ""
for i in range(1, 2001):
    s = s + str(i % 10)
lines = []
for i in range(1, 100001):
    lines.append("line " + str(i) + " of " + str(100000))
print(len(text), fields, total, len(s), len("\n".join(lines)))
