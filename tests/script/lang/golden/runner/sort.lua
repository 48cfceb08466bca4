-- table.sort with the default order and with a comparison, and the other
-- table functions around it.
local t = {5, 2, 8, 1, 9, 3}
table.sort(t)
print(table.concat(t, " "))
table.sort(t, function(a, b) return a > b end)
print(table.concat(t, " "))
local names = {"pear", "apple", "fig"}
table.sort(names, function(a, b) return #a < #b end)
print(table.concat(names, ","))
table.insert(names, 1, "kiwi")
table.insert(names, "date")
print(table.concat(names, ","), " ", table.remove(names), " ", #names)
local words = {}
for w in ("the quick brown fox"):gmatch("%a+") do words[#words + 1] = w end
table.sort(words)
print(table.concat(words, " "))
