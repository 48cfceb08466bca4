-- A module found on the default path ("./?.lua") from the runner's folder.
local name = ...
local greet = {}
function greet.hello(who) return "hello " .. who .. " from " .. name end
return greet
