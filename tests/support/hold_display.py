#!/usr/bin/env python3
"""Keeps one client connected to the X server while the window tests run.

An X server that is not started with -noreset (xvfb-run's default) resets itself
each time its last client disconnects, and a client that connects during the reset
is dropped: with every window test a process of its own, one test's toolkit then
fails to start now and then, more often on a loaded machine. Held open from before
the first window test to after the last, this connection keeps the server from
ever being left without clients.

    hold_display.py start PIDFILE   connects a holder in the background (once: a
                                    holder that PIDFILE names and that still runs
                                    is kept); fails when the display cannot be opened
    hold_display.py stop PIDFILE    ends the holder that PIDFILE names

The holder ends by itself when the X server goes away, and after six hours.
"""
import ctypes
import os
import select
import signal
import sys
import time

MAX_SECONDS = 6 * 3600


def running_holder(pidfile):
    """The pid of the holder that `pidfile` names, when it still runs."""
    try:
        with open(pidfile) as f:
            pid, display = f.read().split("\n")[:2]
        pid = int(pid)
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            if b"hold_display.py" not in f.read():
                return None  # the holder is gone, and its number taken again
    except (OSError, ValueError):
        return None
    return pid if display == os.environ.get("DISPLAY", "") else None


def hold(ready_fd):
    """In the holder: opens the display, says so on `ready_fd`, waits."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    os.write(ready_fd, b"1" if display else b"0")
    os.close(ready_fd)
    if not display:
        os._exit(1)
    fd = x11.XConnectionNumber(display)
    event = ctypes.create_string_buffer(256)  # larger than any XEvent
    end = time.monotonic() + MAX_SECONDS
    while time.monotonic() < end:
        readable, _, _ = select.select([fd], [], [], 60)
        if readable:
            # Xlib ends the process when the server has closed the connection.
            while x11.XPending(display):
                x11.XNextEvent(display, event)
    os._exit(0)


def start(pidfile):
    if running_holder(pidfile):
        return 0
    if not os.environ.get("DISPLAY"):
        print("no DISPLAY: run the window tests under xvfb-run", file=sys.stderr)
        return 1
    read_end, write_end = os.pipe()
    pid = os.fork()
    if pid == 0:
        # Detached from the test runner, which waits for its test's output to end.
        os.close(read_end)
        os.setsid()
        null = os.open(os.devnull, os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(null, fd)
        hold(write_end)
    os.close(write_end)
    ready = os.read(read_end, 1)
    os.close(read_end)
    if ready != b"1":
        os.waitpid(pid, 0)
        print("cannot open the display " + os.environ["DISPLAY"], file=sys.stderr)
        return 1
    with open(pidfile, "w") as f:
        f.write("%d\n%s\n" % (pid, os.environ["DISPLAY"]))
    print("holding the display %s (holder %d)" % (os.environ["DISPLAY"], pid))
    return 0


def stop(pidfile):
    pid = running_holder(pidfile)
    if pid:
        os.kill(pid, signal.SIGTERM)
        print("released the display (holder %d)" % pid)
    try:
        os.remove(pidfile)
    except FileNotFoundError:
        pass
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop"):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(start(sys.argv[2]) if sys.argv[1] == "start" else stop(sys.argv[2]))
