-- Names are resolved when the script compiles: an undeclared global that
-- does not exist yet is a compile error, so nothing runs.
print("never printed")
undeclared = 1
