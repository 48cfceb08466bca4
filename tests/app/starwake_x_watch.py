#!/usr/bin/env python3
# starwake_x_watch.py: watches the X server's screen ($DISPLAY) as a player's
# eyes do, for the runs driven with xdotool. Usage:
#   starwake_x_watch.py <seconds> <x> <y> <width> <height> <count>|none <test>
# reads the screen's rectangle (root window pixels) again and again until at
# least count pixels of it (or none) pass the test, a Python expression of r,
# g and b (0-255), and then exits 0; after the seconds have passed it exits 1
# and prints how many passed last. Reads through libX11 itself (ctypes), so it
# needs nothing beyond Python and the X client library.
import ctypes
import ctypes.util
import sys
import time


def main():
    if len(sys.argv) != 8 or not (sys.argv[6] == "none" or sys.argv[6].isdigit()):
        print("usage: starwake_x_watch.py <seconds> <x> <y> <width> <height> <count>|none <test>")
        return 2
    seconds = float(sys.argv[1])
    x, y, width, height = (int(v) for v in sys.argv[2:6])
    least = None if sys.argv[6] == "none" else max(1, int(sys.argv[6]))
    test = compile(sys.argv[7], "test", "eval")

    xlib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XGetImage.restype = ctypes.c_void_p
    xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                               ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    xlib.XGetPixel.restype = ctypes.c_ulong
    xlib.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
    xlib.XDestroyImage.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(None)
    if not display:
        print("cannot open the display")
        return 2
    root = xlib.XDefaultRootWindow(display)

    deadline = time.monotonic() + seconds
    while True:
        image = xlib.XGetImage(display, root, x, y, width, height, 0xFFFFFFFF, 2)   # ZPixmap
        pixels = []
        if image:
            for j in range(height):
                for i in range(width):
                    p = xlib.XGetPixel(image, i, j)
                    pixels.append(((p >> 16) & 255, (p >> 8) & 255, p & 255))
            xlib.XDestroyImage(image)
        passed = sum(1 for r, g, b in pixels if eval(test, {}, {"r": r, "g": g, "b": b}))
        if pixels and (passed == 0 if least is None else passed >= least):
            return 0
        if time.monotonic() > deadline:
            print("%d of %d pixels passed" % (passed, len(pixels)))
            return 1
        time.sleep(0.02)


sys.exit(main())
