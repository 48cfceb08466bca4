-- Algorithms and idioms across the instruction set; print writes its
-- arguments with no separator and ends the line.
global fib, Account, results

function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
print("fib(20) = ", fib(20))

-- closures keep their own counters
local function counter(start)
  local n = start
  return function(step) n = n + (step or 1) return n end
end
local a, b = counter(0), counter(100)
a() a() b(5)
print("counters ", a(), " ", b())

-- a class through __index and a method call
Account = {}
Account.__index = Account
function Account.new(balance) return setmetatable({balance = balance}, Account) end
function Account:deposit(v) self.balance = self.balance + v return self end
local acc = Account.new(10):deposit(5):deposit(2.5)
print("balance ", acc.balance)

-- insertion sort on the array part
local t = {5, 3, 9, 1, 7, 2}
for i = 2, #t do
  local v, j = t[i], i - 1
  while j >= 1 and t[j] > v do t[j + 1] = t[j] j = j - 1 end
  t[j + 1] = v
end
local line = ""
for i = 1, #t do line = line .. t[i] .. (i < #t and "," or "") end
print("sorted ", line)

-- varargs and multiple results
local function pack(...) return {...} end
local function oldstyle(...) return arg.n end
local function swap(x, y) return y, x end
local p, q = swap(1, 2)
print("swap ", p, q, " ", #{swap(3, 4)}, " ", #pack(1, nil, 3), " ", oldstyle(nil, nil))

-- numeric edge cases
print("mod ", 7 % -3, " ", -7 % 3, " ", 5.5 % 2)
print("pow ", 2 ^ 0.5 > 1.41, " ", 10 / 4, " ", -(-3))
print("concat ", 1 .. 2, " ", 1.5 .. "", " ", "a" .. "b" .. "c")

-- generic for with a stateless iterator
local function evens(limit, i)
  i = i + 2
  if i <= limit then return i, i * i end
end
local sum = 0
for i, sq in evens, 10, 0 do sum = sum + sq end
print("squares ", sum)

-- errors caught by pcall keep their position
local ok, msg = pcall(function() return {} .. "x" end)
print(ok, " ", msg)
print(pcall(error, "plain"))
