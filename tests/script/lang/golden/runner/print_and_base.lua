-- print joins its arguments without separators; the base library as the
-- runner opens it, next to every other library.
global total
print("a", 1, nil, true)
print()
print(tostring(12.5), " ", tonumber("0x10"), " ", tonumber("z", 36))
print(select("#", 1, nil, 3), " ", select(-1, "x", "y"))
total = 0
for _, v in ipairs({3, 4, 5}) do total = total + v end
print("total ", total)
local ok, msg = pcall(error, {code = 7})
print(ok, " ", type(msg), " ", msg.code)
print(type(string), type(table), type(io), type(os), type(math), type(debug), type(package), type(coroutine))
print(rawequal(_G, package.loaded._G), " ", _VERSION)
