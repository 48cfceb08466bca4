# Method calls through classes: a small class with an inherited method.
class Point:
    def __init__(self, x, y):
        self.x = x
        self.y = y

    def move(self, dx, dy):
        self.x = self.x + dx
        self.y = self.y + dy

    def norm1(self):
        return abs(self.x) + abs(self.y)


class Tagged(Point):
    def __init__(self, x, y, tag):
        Point.__init__(self, x, y)
        self.tag = tag

    def weight(self):
        return self.norm1() + self.tag


objs = [Tagged(i, -i, i % 3) for i in range(1, 101)]
s = 0
for rnd in range(20000):
    for o in objs:
        o.move(1, -1)
        s = s + o.weight()
print("%.0f" % s)
