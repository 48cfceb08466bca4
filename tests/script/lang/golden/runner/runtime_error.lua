-- A run-time error: what was printed before it stays, the message goes to
-- the error stream and the runner exits with status 1.
print("before")
local t = nil
print(t.field)
print("never")
