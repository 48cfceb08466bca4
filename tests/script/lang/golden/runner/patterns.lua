-- String patterns: find, match, gsub and gmatch, with captures and classes.
print(string.find("hello world", "o w"), " ", ("hello"):find("l+"))
print(string.match("key = value", "(%w+)%s*=%s*(%w+)"))
print(string.gsub("hello world", "o", "0"))
print(("abc"):gsub("%w", "%0%0"))
local words = {}
for w in string.gmatch("one two  three", "%a+") do words[#words + 1] = w end
print(table.concat(words, ","))
print(string.match("(a(b)c)", "%b()"), " ", string.match("  trim  ", "^%s*(.-)%s*$"), "|")
print(string.format("%5.2f|%-4d|%s|%q", 3.14159, 42, "x", "a\nb"))
print(("x"):rep(3), " ", string.upper("abc"), " ", #string.rep("ab", 4, ""))
