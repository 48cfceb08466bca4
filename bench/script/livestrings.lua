-- Many distinct live strings: the cost per string must not grow with their
-- number. N comes from the environment (default 500000).
local n = tonumber(os.getenv("N")) or 500000
local t = {}
for i = 1, n do
    t[i] = "k" .. i
end
io.write(#t, " ", t[n], "\n")
