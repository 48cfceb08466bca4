-- The string library through the runner: patterns, captures, gsub with each
-- kind of replacement, gmatch, format and string methods.
global words

-- print writes no separator: show puts ", " between the values.
local function show(...)
  local parts = {}
  for i = 1, select("#", ...) do parts[i] = tostring((select(i, ...))) end
  print(table.concat(parts, ", "))
end

local s = "The quick brown fox jumps over the lazy dog"

-- find and match
show(s:find("quick"))
show(s:find("o", 20))
show(s:find("(%a+) (%a+)$"))
show(s:match("(%a+) fox"))
show(("key = value"):match("^(%w+)%s*=%s*(%w+)$"))
show(("[[nested]]"):find("[[", 1, true))
show(("2024-06-01"):match("(%d+)-(%d+)-(%d+)"))

-- words with a frontier, counted in a table
words = {}
for w in s:gmatch("%f[%a]%a+") do
  words[#words + 1] = w:lower()
end
show(#words, words[#words])

-- gsub: string, table, function replacements and a limit
show(("hello world"):gsub("o", "0"))
show(("hello world"):gsub("(%w+) (%w+)", "%2 %1"))
show(("$name is $age"):gsub("%$(%w+)", {name = "Rovan", age = 30}))
show(("1 2 3"):gsub("%d", function(d) return d * 2 end))
show(("aaa"):gsub("a", "b", 2))
show(("abc"):gsub("", "-"))

-- balanced items and back-references
show(("f(a, g(b, c), d) + 1"):match("%b()"))
show(([[say "hi" to 'you']]):match("([\"'])(.-)%1"))

-- format
show(string.format("%5.2f|%-5d|%05d|%x|%X|%o", 3.14159, 42, 42, 255, 255, 8))
show(string.format("%d %d %u %x", 3e9, -7.9, -5, 1e10))
show(string.format("%q", 'line\nbreak "quoted" back\\slash'))
show(string.format("%s and %s|%%", "this", 12))
show(pcall(string.format, "%y", 1))
show(pcall(string.format, "%100d", 1))

-- methods through the shared string metatable
show(("ab"):rep(3), ("Hello"):upper(), ("Hello"):lower(), ("abc"):reverse(), ("abc"):len())
show(("hello"):byte(1, -1))
show(string.char(79, 114, 118, 97, 110, 101))
show(("abcdef"):sub(2, -2), ("abcdef"):sub(-3), ("abcdef"):sub(0))

-- the limits
show(select("#", string.rep("a", 32):match(string.rep("(a)", 32))))
show(pcall(string.match, string.rep("a", 33), string.rep("(a)", 33)))
