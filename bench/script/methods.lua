-- Method calls through metatables: a small class with an inherited method.
local Point = {}
Point.__index = Point
function Point.new(x, y)
    return setmetatable({x = x, y = y}, Point)
end
function Point:move(dx, dy)
    self.x = self.x + dx
    self.y = self.y + dy
end
function Point:norm1()
    return math.abs(self.x) + math.abs(self.y)
end
local Tagged = setmetatable({}, {__index = Point})
Tagged.__index = Tagged
function Tagged.new(x, y, tag)
    local p = setmetatable({x = x, y = y}, Tagged)
    p.tag = tag
    return p
end
function Tagged:weight()
    return self:norm1() + self.tag
end
local objs = {}
for i = 1, 100 do
    objs[i] = Tagged.new(i, -i, i % 3)
end
local sum = 0
for round = 1, 20000 do
    for i = 1, 100 do
        local o = objs[i]
        o:move(1, -1)
        sum = sum + o:weight()
    end
end
io.write(string.format("%.0f", sum), "\n")
