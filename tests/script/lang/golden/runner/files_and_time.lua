-- The io, os and math libraries through the runner: writing to the standard
-- output, a temporary file written, read back and removed, dates in
-- universal time and a few mathematics.
local function show(...)
  local parts = {}
  for i = 1, select("#", ...) do parts[i] = tostring((select(i, ...))) end
  print(table.concat(parts, ", "))
end

-- io.write goes straight to the standard output, numbers as "%.14g"
show(io.write("written ", 1/3, " ", 0.1, " ", 42, "\n"))

-- a temporary file: write, read back by lines and by formats, then remove
local name = os.tmpname()
local f = assert(io.open(name, "w"))
show(io.type(f), f:write("first line\n", 12, " ", 3.5, "\nlast"))
show(f:close(), io.type(f), tostring(f))
show(pcall(f.read, f))

local lines = {}
for line in io.lines(name) do lines[#lines + 1] = line end
show(#lines, lines[1], lines[2], lines[3])

f = io.open(name)
show(f:read("*l", "*n", "*n"))
show(f:read("*l"), f:read(0), f:read("*a"), f:read(0), f:read("*l"))
show(f:seek("set", 6), f:read(4), f:seek(), f:seek("end"))
f:close()

io.input(name)
show(io.read(5), io.read())
io.input(io.stdin)
show(os.remove(name), io.open(name) == nil, select(3, os.remove(name)))

-- the standard files refuse to close; popen is not supported
show(io.close(io.stdout))
show(io.type(io.stdout), io.type(io.stdin), io.type(42))
show(pcall(io.popen, "ls"))

-- dates and times
show(os.date("!%Y-%m-%d %H:%M:%S", 0))
local t = os.date("!*t", 951782400)
show(t.year, t.month, t.day, t.hour, t.wday, t.yday, t.isdst)
show(os.time({year = 2001, month = 1, day = 10}) - os.time({year = 2001, month = 1, day = 10, hour = 0}))
show(os.difftime(100, 40), os.difftime(2^40), type(os.clock()), type(os.time()))
show(pcall(os.time, {year = 2001, month = 1}))

-- mathematics
show(math.floor(-2.5), math.ceil(-2.5), math.abs(-3), math.max(1, 7, 3), math.min(4, -2))
show(math.fmod(7, 3), math.mod == math.fmod, math.huge > 1e308, string.format("%.6f", math.pi))
show(math.sqrt(2) ^ 2 == 2, math.modf(5.25))
show(math.random(3, 3), pcall(math.random, 0))
