# Collector-heavy: many live small dicts and strings, replaced in waves.
live = [None]
n = 200000
for i in range(1, n + 1):
    live.append({"id": i, "name": "item" + str(i), "pos": [i, i + 1]})
s = 0
for wave in range(1, 6):
    for i in range(wave, n + 1, 5):
        old = live[i]
        live[i] = {"id": old["id"] + wave, "name": old["name"] + "/" + str(wave), "pos": [old["pos"][1], old["pos"][0]]}
    for i in range(1, n + 1, 1000):
        s = s + live[i]["id"] + len(live[i]["name"])
print(s)
