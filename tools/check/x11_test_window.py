#!/usr/bin/env python3
"""Makes a plain X11 window for a program to draw into, as a screen saver host does.

Usage: x11_test_window.py WIDTHxHEIGHT+X+Y
Creates a black top-level window of that size and place on $DISPLAY, maps it, prints its id
(decimal) on a line of its own and keeps it open until killed or until its standard input
closes. Works without a window manager.
Exit status: 0 after its input closed or SIGTERM, 1 no display, 2 bad arguments.
"""
import ctypes
import ctypes.util
import re
import signal
import sys


def main():
    match = re.fullmatch(r"(\d+)x(\d+)\+(\d+)\+(\d+)", sys.argv[1]) if len(sys.argv) == 2 else None
    if not match:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    width, height, x, y = (int(v) for v in match.groups())
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XCreateSimpleWindow.restype = ctypes.c_ulong
    x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                        ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                        ctypes.c_ulong]
    x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    display = x11.XOpenDisplay(None)
    if not display:
        print("x11_test_window.py: no X display", file=sys.stderr)
        return 1
    window = x11.XCreateSimpleWindow(display, x11.XDefaultRootWindow(display), x, y, width, height,
                                     0, 0, 0)
    x11.XStoreName(display, window, b"screen saver host")
    x11.XMapWindow(display, window)
    x11.XSync(display, 0)
    print(window, flush=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    sys.stdin.read()
    return 0


if __name__ == "__main__":
    sys.exit(main())
