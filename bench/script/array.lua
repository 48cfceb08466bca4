-- Array tables: a sieve, then filling, reading and rewriting a large array.
local n = 2000000
local sieve = {}
for i = 1, n do
    sieve[i] = true
end
for i = 2, n do
    if sieve[i] and i * i <= n then
        for j = i * i, n, i do
            sieve[j] = false
        end
    end
end
local primes = 0
for i = 2, n do
    if sieve[i] then
        primes = primes + 1
    end
end
local a = {}
for i = 1, 1000000 do
    a[#a + 1] = i % 1000
end
local sum = 0
for round = 1, 3 do
    for i = 1, #a do
        a[i] = (a[i] + round) % 1000
        sum = sum + a[i]
    end
end
io.write(primes, " ", sum, "\n")
