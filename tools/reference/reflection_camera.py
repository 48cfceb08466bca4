#!/usr/bin/env python3
"""Reference values for the planar reflector's reflection camera.

Computes, in double precision and independently of the engine, the virtual
eye K, the eye point T, the near distance and the shear F, G of a reflector
at a given place for a given eye, for the mirror and the refracting variant.
The reflector tests hold the printed values. Row vectors throughout; the
look-at frame is that of the engine's cameras (x to the picture's left, y up,
z forward).

    tools/reference/reflection_camera.py
"""
import math


def sub(a, b):
    return [a[i] - b[i] for i in range(3)]


def add(a, b):
    return [a[i] + b[i] for i in range(3)]


def mul(a, f):
    return [x * f for x in a]


def dot(a, b):
    return sum(a[i] * b[i] for i in range(3))


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def norm(a):
    return mul(a, 1.0 / math.sqrt(dot(a, a)))


def look_at_point(eye, target, up, p):
    """p in the view space of a camera at eye looking at target."""
    f = norm(sub(target, eye))
    u = norm(sub(up, mul(f, dot(f, up))))
    r = cross(u, f)
    v = cross(f, r)
    q = sub(p, eye)
    return [-dot(q, r), dot(q, v), dot(q, f)]


def reflection(centre, normal, up, eye, refract=False, ratio=1.0, depth_scale=(1.0, 1.0, 1.0), z_axis=(0.0, 0.0, 1.0)):
    """z_axis: the reflector's own z axis in the world (its mesh's normal is +z or -z along it)."""
    v = sub(centre, eye)
    if dot(v, v) > 0.00001:
        s = math.sqrt(dot(v, v))
        d = mul(v, 1.0 / s)
    else:
        s, d = 1.0, [0.0, 0.0, 0.0]
    ray = d
    if refract:
        c = -dot(normal, d)
        o = 1.0 - ratio * ratio * (1.0 - c * c)
        ray = add(mul(d, ratio), mul(normal, ratio * c - math.sqrt(abs(o)))) if o > 0 else [0.0, 0.0, 0.0]
    r = sub(mul(normal, 2.0 * dot(normal, ray)), ray)
    k = add(centre, mul(r, s))
    offset = mul(normal, dot(normal, sub(k, centre)))
    if refract:
        offset = [-offset[i] * depth_scale[i] for i in range(3)]
    if dot(offset, offset) < 0.00001:
        offset = [1.0, 1.0, 1.0]
    t = add(centre, offset)
    near = math.sqrt(dot(offset, offset))
    a = look_at_point(t, centre, up, k)
    b = look_at_point(t, centre, up, t)
    f = (a[0] - b[0]) / near
    # The y term's sign follows the side of the reflector T lies on, along its own z axis.
    side = -1.0 if dot(offset, list(z_axis)) < 0.0 else 1.0
    g = side * (a[1] - b[1]) / near
    return k, t, near, f, g


def show(title, *args, **kwargs):
    k, t, near, f, g = reflection(*args, **kwargs)
    print(title)
    print("  K    = (%.5f, %.5f, %.5f)" % tuple(k))
    print("  T    = (%.5f, %.5f, %.5f)" % tuple(t))
    print("  near = %.5f" % near)
    print("  F, G = %.5f, %.5f" % (f, g))


if __name__ == "__main__":
    up = [0.0, 1.0, 0.0]
    show("mirror at the origin, eye (0, 0, 10)", [0, 0, 0], [0, 0, 1], up, [0, 0, 10])
    show("mirror at the origin, eye (3, 0, 10)", [0, 0, 0], [0, 0, 1], up, [3, 0, 10])
    show("mirror at the origin, eye (-2, 4, 6)", [0, 0, 0], [0, 0, 1], up, [-2, 4, 6])
    show("mirror at the origin facing -z, eye (-2, 4, -6)", [0, 0, 0], [0, 0, -1], up, [-2, 4, -6])
    show("mirror at the origin, eye on its plane (5, 0, 0)", [0, 0, 0], [0, 0, 1], up, [5, 0, 0])
    show("pane at (1, 2, 0), ratio 0.75, depth scale (1, 1, 2), eye (4, 3, 6)", [1, 2, 0], [0, 0, 1], up,
         [4, 3, 6], refract=True, ratio=0.75, depth_scale=(1.0, 1.0, 2.0))
