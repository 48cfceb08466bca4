-- require finds a module file on package.path, runs it once and caches it.
local greet = require("modules.greet")
print(greet.hello("runner"))
print(require("modules.greet") == greet, " ", package.loaded["modules.greet"] == greet)
local ok, msg = pcall(require, "modules.absent")
print(ok, " ", msg:match("^module 'modules.absent' not found:"), " ", msg:find("./modules/absent.lua", 1, true) ~= nil)
