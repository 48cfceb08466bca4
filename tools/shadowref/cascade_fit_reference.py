#!/usr/bin/env python3
"""Reference values for the shadow cascade fit, worked out in double precision
apart from the engine. The shadow tests hold the printed numbers.

Case: a camera at (10, 5, -20) turned 90 degrees about y (looking along +x),
a perspective projection of 60 degrees both ways, near 0.5 and far 1000, the
slice from 5 to 20 and the default light direction (5, 10, 5)."""
import math


def mat_mul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(4)) for j in range(4)] for i in range(4)]


def affine_inverse(m):
    # The upper 3 x 3 block inverted, -(translation row) x that inverse as the
    # new translation, last column (0, 0, 0, 1); the projective column is ignored.
    a = [row[:3] for row in m[:3]]
    det = (a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0])
           + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]))
    inv = [[0.0] * 3 for _ in range(3)]
    for i in range(3):
        for j in range(3):
            rows = [r for r in range(3) if r != j]
            cols = [c for c in range(3) if c != i]
            minor = a[rows[0]][cols[0]] * a[rows[1]][cols[1]] - a[rows[0]][cols[1]] * a[rows[1]][cols[0]]
            inv[i][j] = ((-1) ** (i + j)) * minor / det
    t = m[3][:3]
    nt = [-sum(t[k] * inv[k][j] for k in range(3)) for j in range(3)]
    return [inv[0] + [0.0], inv[1] + [0.0], inv[2] + [0.0], nt + [1.0]]


def transform(v, m):
    return [sum(v[k] * m[k][j] for k in range(4)) for j in range(4)]


def sub(a, b):
    return [a[i] - b[i] for i in range(3)]


def add(a, b):
    return [a[i] + b[i] for i in range(3)]


def scale(a, s):
    return [x * s for x in a]


def dot(a, b):
    return sum(a[i] * b[i] for i in range(3))


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def norm(a):
    length = math.sqrt(dot(a, a))
    return scale(a, 1.0 / length) if length > 1.1920929e-7 else a


# The camera's world matrix (rows right, up, forward, position) and its view.
world = [[0, 0, -1, 0], [0, 1, 0, 0], [1, 0, 0, 0], [10, 5, -20, 1]]
view = affine_inverse(world)
n_cam, f_cam = 0.5, 1000.0
t = 1.0 / math.tan(math.radians(30.0))
proj = [[t, 0, 0, 0], [0, t, 0, 0], [0, 0, (f_cam + n_cam) / (f_cam - n_cam), 1],
        [0, 0, -2 * n_cam * f_cam / (f_cam - n_cam), 0]]
split_n, split_f = 5.0, 20.0

pinv = affine_inverse(proj)
vinv = affine_inverse(view)
corners = []
for k in range(8):
    c = [1.0 if k & 1 else -1.0, 1.0 if k & 2 else -1.0, 1.0 if k & 4 else -1.0, 1.0]
    p = transform(c, pinv)
    corners.append([p[0] / p[3], p[1] / p[3], p[2] / p[3]])
pts = []
for k in range(4):
    e = norm(sub(corners[k + 4], corners[k]))
    pts.append(add(corners[k], scale(e, split_n)))
    pts.append(add(corners[k], scale(e, split_f)))
lo = [min(p[i] for p in pts) for i in range(3)]
hi = [max(p[i] for p in pts) for i in range(3)]
c = scale(add(lo, hi), 0.5)
radius = 3.0 * math.sqrt(dot(sub(hi, c), sub(hi, c)))
centre = transform(c + [1.0], vinv)[:3]

f = norm([5.0, 10.0, 5.0])
a = [0.0, 0.0, 1.0] if abs(f[1]) > 0.999 else [0.0, 1.0, 0.0]
r = norm(cross(a, f))
u = norm(cross(f, r))
F = norm(scale(f, -1.0))
X, U = r, u
x = math.ceil(dot(X, centre) * 512.0 / radius) * radius / 512.0
y = math.ceil(dot(U, centre) * 512.0 / radius) * radius / 512.0
z = dot(F, centre)
target = add(add(scale(X, x), scale(U, y)), scale(F, z))
eye = sub(target, scale(F, 50.0))

print("radius %.6f" % radius)
print("centre %.6f %.6f %.6f" % tuple(centre))
print("target %.6f %.6f %.6f" % tuple(target))
print("eye %.6f %.6f %.6f" % tuple(eye))
print("right %.6f %.6f %.6f" % tuple(r))
print("up %.6f %.6f %.6f" % tuple(u))
forward = norm(sub(target, eye))
up_candidate = [0.0, 0.0, 1.0] if abs(dot(forward, U)) > 0.999 else U
cam_right = norm(cross(up_candidate, forward))
cam_up = norm(cross(forward, cam_right))
print("camera right %.6f %.6f %.6f" % tuple(cam_right))
print("camera up %.6f %.6f %.6f" % tuple(cam_up))
print("camera forward %.6f %.6f %.6f" % tuple(forward))
