#!/usr/bin/env python3
"""Reference values for the assembly maze's collision tests.

Computes, in double precision and independently of the engine, whether a
piece's move is blocked and where it is put, for a few boards, and the
answers of the smaller tests (ring crossing, contact point, push-out, sweep).
The maze tests hold the printed values. Layout units, maze centre (640, 360),
angles in degrees clockwise from straight up.

    tools/reference/assembly_geometry.py
"""
import math

C = (640.0, 360.0)
RINGS = [(247.0, 16, 16), (180.0, 16, 8), (114.0, 8, 4), (50.0, 4, 1)]


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1])


def add(a, b):
    return (a[0] + b[0], a[1] + b[1])


def mul(a, f):
    return (a[0] * f, a[1] * f)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1]


def length(a):
    return math.hypot(a[0], a[1])


def unit(a):
    n = length(a)
    return mul(a, 1.0 / n) if n > 1e-7 else a


def polar(angle, dist):
    a = math.radians(angle)
    return (C[0] + dist * math.sin(a), C[1] - dist * math.cos(a))


def angle_of(p):
    d = sub(p, C)
    a = math.degrees(math.atan2(d[0], -d[1]))
    return a + 360.0 if a < 0 else a


def cross(ax, ay, bx, by):
    return ax * by - ay * bx


def straddles(a, b):
    return (a > 0 and b < 0) or (a < 0 and b > 0)


def segments_cross(p1, p2, p3, p4):
    dx, dy = p2[0] - p1[0], p2[1] - p1[1]
    s3 = cross(dx, dy, p3[0] - p1[0], p3[1] - p1[1])
    s4 = cross(dx, dy, p4[0] - p1[0], p4[1] - p1[1])
    if s3 == 0 and s4 == 0:
        return True
    if not straddles(s3, s4):
        return False
    kx, ky = p4[0] - p3[0], p4[1] - p3[1]
    t1 = cross(kx, ky, p1[0] - p3[0], p1[1] - p3[1])
    t2 = cross(kx, ky, p2[0] - p3[0], p2[1] - p3[1])
    return straddles(t1, t2)


def ring_crossing(P, T, Cc, r, h, R):
    g = 0.75 * r + h
    dP, dT = length(sub(P, Cc)), length(sub(T, Cc))
    if dP - g < R and R <= dT + g and dP <= dT:
        return "out"
    if R < dP + g and R >= dT - g and dP > dT:
        return "in"
    return "none"


def contact_point(P, T, Q, R):
    u = unit(sub(Q, P))
    m = unit(sub(T, P))
    d = dot(m, u)
    phi = math.acos(min(1.0, max(-1.0, d))) if not math.isnan(d) else float("nan")
    B0 = sub(Q, mul(u, R))
    rest = math.pi / 2 - phi
    v = (length(sub(Q, P)) - R) * math.sin(phi) / math.sin(rest) if rest != 0 else 1.0
    if math.isnan(v) or math.isinf(v):
        return B0
    B1 = (B0[0] + v * u[1], B0[1] - v * u[0])
    B2 = (B0[0] - v * u[1], B0[1] + v * u[0])

    def s(X):
        return length(sub(X, T)) + length(sub(X, P))

    if s(B1) >= s(B2):
        return B2 if s(B2) < s(B0) else B0
    return B1 if s(B1) < s(B0) else B0


def push_out(P, T, Q, d):
    n = unit(sub(Q, T))
    a = sub(Q, mul(n, 1 + d))
    b = add(Q, mul(n, 1 + d))
    return a if length(sub(a, P)) < length(sub(b, P)) else b


def sweep_touches(P, T, Q, r1, r2):
    between = min(P[0], T[0]) <= Q[0] <= max(P[0], T[0]) and min(P[1], T[1]) <= Q[1] <= max(P[1], T[1])
    d = sub(T, P)
    if between and length(d) > 1e-7:
        dist = abs(cross(d[0], d[1], Q[0] - P[0], Q[1] - P[1])) / length(d)
    else:
        dist = min(length(sub(Q, T)), length(sub(Q, P)))
    return dist < r1 + r2


def wall_hit(P, T, Cc, r, h, R, i, M):
    m = unit(sub(T, P))
    a = math.radians(i * 360.0 / M)
    w = (math.sin(a), -math.cos(a))
    n = (-math.cos(a), -math.sin(a))
    if dot(m, n) < 0:
        m = mul(m, -1)
    b = unit(add(m, n))
    s = 0.75 * r
    D = [(sub(P, mul(b, s)), add(T, mul(b, s))), (add(P, mul(b, s)), sub(T, mul(b, s)))]
    E = [(add(Cc, mul(n, h)), add(add(Cc, mul(w, R)), mul(n, h))),
         (sub(Cc, mul(n, h)), sub(add(Cc, mul(w, R)), mul(n, h)))]
    diag = None
    for k in range(4):
        if segments_cross(D[k // 2][0], D[k // 2][1], E[k % 2][0], E[k % 2][1]):
            diag = D[k // 2]
            break
    if diag is None:
        return False, P
    d1 = sub(diag[1], diag[0])
    d2 = mul(w, R)
    den = cross(d1[0], d1[1], d2[0], d2[1])
    if den == 0:
        return False, P
    e = sub(Cc, diag[0])
    t = cross(e[0], e[1], d2[0], d2[1]) / den
    uu = cross(e[0], e[1], d1[0], d1[1]) / den
    if not (0 <= t <= 1 or 0 <= uu <= 1):
        return False, P
    I = add(diag[0], mul(d1, t))
    ahead, behind = add(I, mul(b, 1 + s)), sub(I, mul(b, 1 + s))
    return True, (behind if length(sub(behind, P)) <= length(sub(ahead, P)) else ahead)


def make_board(open_sections=None, walls=None, pulses=None):
    """open_sections / walls: {ring: set or 'all'}; default: all solid, all walls present."""
    board = []
    for k, (R, N, M) in enumerate(RINGS):
        os_ = (open_sections or {}).get(k, set())
        ws = (walls or {}).get(k, "all")
        board.append({
            "R": R, "N": N, "M": M,
            "solid": [not (os_ == "all" or i in os_) for i in range(N)],
            "wall": [ws == "all" or i in ws for i in range(M)],
            "pulse": (pulses or {}).get(k),
        })
    return board


def move_blocked(board, P, r, T):
    m = unit(sub(T, P))
    A, B = add(P, mul(m, r)), sub(T, mul(m, r))
    hit, last = False, P
    for k in range(3):
        R, Rin = board[k]["R"], board[k + 1]["R"]
        dA, dB = length(sub(A, C)), length(sub(B, C))
        if Rin <= dA < R or Rin <= dB < R:
            for i in range(board[k]["M"]):
                if not board[k]["wall"][i]:
                    continue
                h, last = wall_hit(P, T, C, r, 1.0, R, i, board[k]["M"])
                if h:
                    hit = True
                    break
    if hit:
        return True, last
    inward = length(sub(T, C)) < length(sub(P, C))
    order = [0, 1, 2, 3] if inward else [3, 2, 1, 0]
    for k in order:
        ring = board[k]
        R, N = ring["R"], ring["N"]
        if ring_crossing(P, T, C, r, 1.0, R) != ("in" if inward else "out"):
            continue
        X = contact_point(P, T, C, R)
        reach = r - 2 + 0.5 * R * (2 * math.pi / N)
        for i in range(N):
            S = polar((i + 0.5) * 360.0 / N, R)
            if not length(sub(X, S)) < reach:
                continue
            if ring["solid"][i]:
                return True, push_out(P, T, X, r)
            if ring["pulse"] is not None and abs(angle_of(X) - ring["pulse"]) <= 15.0:
                return True, push_out(P, T, X, r)
    return False, P


def fmt(p):
    return "{%.4f, %.4f}" % p


def main():
    no_walls = {0: set(), 1: set(), 2: set()}
    boards = {
        "Pulse10": make_board({0: "all", 1: "all", 2: "all", 3: "all"}, no_walls, {1: 10.0}),
        "Pulse355": make_board({0: "all", 1: "all", 2: "all", 3: "all"}, no_walls, {1: 355.0}),
        "Solid": make_board(),
    }
    cases = [
        ("Pulse10", polar(24, 150), polar(24, 210), "a crossing of ring 1 at 24 degrees, pulse at 10"),
        ("Pulse10", polar(26, 150), polar(26, 210), "at 26 degrees"),
        ("Pulse355", polar(5, 150), polar(5, 210), "pulse at 355, crossing at 5: no wrap"),
        ("Pulse10", polar(24, 185), polar(24, 185), "at rest across ring 1 at 24"),
        ("Pulse10", polar(26, 185), polar(26, 185), "at rest across ring 1 at 26"),
        ("Solid", polar(10, 147), polar(35, 147), "along ring 1's band, no wall between"),
        ("Solid", polar(30, 147), polar(60, 147), "along ring 1's band across the wall at 45"),
        ("Solid", polar(100, 213), polar(130, 213), "along ring 0's band across the wall at 112.5"),
        ("Solid", polar(24, 150), polar(24, 210), "out through ring 1's solid section"),
        ("Solid", polar(200, 230), polar(200, 160), "in through ring 0's band to ring 1"),
    ]
    print("// board, start, target, radius 16 -> blocked, point")
    for name, P, T, what in cases:
        b, pt = move_blocked(boards[name], P, 16.0, T)
        print("{\"%s\", %s, %s, %s, %s},   // %s" % (name, fmt(P), fmt(T), "true" if b else "false", fmt(pt), what))
    print("// ring crossing")
    for P, T in [(polar(0, 170), polar(0, 170)), (polar(0, 192), polar(0, 192)), (polar(0, 194), polar(0, 194)),
                 (polar(0, 200), polar(0, 160))]:
        print(fmt(P), fmt(T), ring_crossing(P, T, C, 16.0, 1.0, 180.0))
    print("// contact point")
    for P, T in [((640.0, 100.0), (700.0, 300.0)), ((500.0, 500.0), (520.0, 400.0))]:
        print(fmt(P), fmt(T), fmt(contact_point(P, T, C, 180.0)))
    print("// push out, two equally near: the second")
    print(fmt(push_out((0.0, 5.0), (10.0, 0.0), (0.0, 0.0), 32.0)))
    print("// two pieces of radius 16")
    P, T = (500.0, 500.0), (600.0, 600.0)
    side = (math.sqrt(0.5), -math.sqrt(0.5))
    for Q in [add((550.0, 550.0), mul(side, 31.9)), add((550.0, 550.0), mul(side, 32.1))]:
        out = push_out(P, T, Q, 32.0)
        print(fmt(Q), sweep_touches(P, T, Q, 16.0, 16.0), fmt(out), length(sub(out, Q)))
    print(sweep_touches((0.0, 0.0), (100.0, 100.0), (100.0, 60.0), 16.0, 16.0))


if __name__ == "__main__":
    main()
