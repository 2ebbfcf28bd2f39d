#!/usr/bin/env python3
"""CPU time of the door per race frame (a write of about 110 bytes on a 50 ms
schedule), and what an attached sysop's console adds to it.

    python3 bench/race_frame_cpu.py BUILD [OTHER_BUILD ...] [RACES] [--rounds R] [--watched]

BUILD is a build folder holding trakka (and trakka-console for --watched).
Each build, and the floor (bench/floor_door.c: a static C program writing
110-byte frames on a 50 ms schedule, polling for a key until each frame's
deadline), is measured in turn, R rounds (default 5) interleaved; each
figure's median and range is printed, and each round's CPU per frame over
the floor's of the same round. A round of a door is one visit of
RACES races (default 3); with --watched a second visit follows with a
trakka-console attached on a pty of its own (100 x 30), whose screen this
script reads, and the difference per frame is printed too, with the
console's own CPU per frame (its process, not the door's).

The door runs as a BBS host runs a native door: COM1 is its standard input
and output, a pty that is also its controlling terminal. This script is the
caller: it answers the ANSI probe, goes to the main menu, and for each race
picks horse 1 and stops at the last Enter before the start. The door's CPU
(/proc/PID/schedstat) and its write() calls (/proc/PID/io) are read there
and again when the winner's marker and the prompt after it have arrived;
frames are the writes between (a race's last write, the marker with the
prompt, counts as a frame: about one in a hundred)."""
import fcntl, os, pty, select, shutil, signal, struct, sys, termios, time

from _compare import interleaved, report, take_option
from _door_pty import drop_lines, make_work, start_door
from _floor import floor_binary

args = sys.argv[1:]
rounds = take_option(args, "--rounds", 5)
watched = False
if "--watched" in args:
    args.remove("--watched")
    watched = True
races = int(args.pop()) if args and args[-1].isdigit() else 3
if not args:
    sys.exit(__doc__)


def cpu_ns(pid):
    return int(open("/proc/%d/schedstat" % pid).read().split()[0])


def writes(pid):
    for line in open("/proc/%d/io" % pid):
        if line.startswith("syscw:"):
            return int(line.split()[1])
    return 0


class Reader:
    """Every byte each of several descriptors has sent so far."""

    def __init__(self, *fds):
        self.got = {fd: bytearray() for fd in fds}

    def pump(self, fd, until=None, seconds=30.0):
        end = time.time() + seconds
        while time.time() < end:
            if until is not None and until in self.got[fd]:
                return True
            r, _, _ = select.select(list(self.got), [], [], 0.05)
            for f in r:
                try:
                    data = os.read(f, 65536)
                except OSError:
                    data = b""
                if not data and f == fd:
                    return False
                self.got[f].extend(data)
        return until is None

    def quiet(self, fd, seconds=0.3):
        while True:
            before = len(self.got[fd])
            self.pump(fd, None, seconds)
            if len(self.got[fd]) == before:
                return

    def take(self, fd):
        data = bytes(self.got[fd])
        self.got[fd].clear()
        return data


def attach_console(console, work, reader):
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["TERM"] = "xterm"
        os.execv(console, [console, "-d", work, "1"])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
    reader.got[fd] = bytearray()
    if not reader.pump(fd, b"HOME=Help", 10):
        sys.exit("the console showed nothing")
    return pid, fd


def door_visit(build, with_console):
    binary = os.path.join(os.path.abspath(build), "trakka")
    work = make_work("trakka-frames-", drop_lines({3: b"1"}))
    pid, fd = start_door([binary, "trakka.cfg"], work)
    reader = Reader(fd)
    if not reader.pump(fd, b"\x1b[6n", 10):
        sys.exit("no ANSI probe")
    os.write(fd, b"\x1b[1;1R")
    if not reader.pump(fd, b"to Continue", 10):
        sys.exit("no welcome box")
    reader.quiet(fd)
    os.write(fd, b"\r")
    reader.quiet(fd)
    os.write(fd, b"n\r")
    if not reader.pump(fd, b"Please make a selection?", 10):
        sys.exit("no main menu")
    console = None
    if with_console:
        console = attach_console(os.path.join(os.path.abspath(build), "trakka-console"), work, reader)
    cpu = frames = console_cpu = 0
    for _ in range(races):
        reader.take(fd)
        os.write(fd, b"2\r")
        reader.pump(fd, b"(Q) for menu!")
        reader.quiet(fd)
        os.write(fd, b"1")
        reader.pump(fd, b"<Enter=N>")
        reader.quiet(fd)
        os.write(fd, b"\r")
        reader.pump(fd, b"to Continue")
        reader.quiet(fd)
        reader.take(fd)
        c0, w0 = cpu_ns(pid), writes(pid)
        k0 = cpu_ns(console[0]) if console else 0
        os.write(fd, b"\r")  # the race starts
        if not reader.pump(fd, b"to Continue", 60):
            sys.exit("the race did not end")
        reader.quiet(fd)
        cpu += cpu_ns(pid) - c0
        frames += writes(pid) - w0
        if console:
            console_cpu += cpu_ns(console[0]) - k0
        os.write(fd, b"\r")  # the result box
        reader.pump(fd, b"to Continue")
        reader.quiet(fd)
        os.write(fd, b"\r")
        reader.pump(fd, b"Please make a selection?")
        reader.quiet(fd)
    if console:
        os.write(console[1], b"\x1d")
        os.waitpid(console[0], 0)
        os.close(console[1])
    os.kill(pid, signal.SIGTERM)
    os.waitpid(pid, 0)
    os.close(fd)
    shutil.rmtree(work)
    return cpu / 1000.0 / frames, console_cpu / 1000.0 / frames


def floor_visit():
    count = 100 * races
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(floor_binary(), ["floor_door", "frames", str(count)])
    reader = Reader(fd)
    time.sleep(0.2)
    c0, w0 = cpu_ns(pid), writes(pid)
    os.write(fd, b"\r")
    reader.pump(fd, b"END", 60)
    c1, w1 = cpu_ns(pid), writes(pid)
    os.kill(pid, signal.SIGTERM)
    os.waitpid(pid, 0)
    os.close(fd)
    return (c1 - c0) / 1000.0 / (w1 - w0)


def measure(build):
    if build is None:
        return {"cpu per frame": floor_visit()}
    alone = door_visit(build, False)[0]
    figures = {"cpu per frame": alone}
    if watched:
        with_console, console_cpu = door_visit(build, True)
        figures["cpu per frame, watched"] = with_console
        figures["added by the console"] = with_console - alone
        figures["the console's own, per frame"] = console_cpu
    return figures


programs = [(b, b) for b in args] + [("floor", None)]
print("%d races a visit" % races)
report(interleaved(programs, measure, rounds),
       {f: ("us", "%.1f") for f in ("cpu per frame", "cpu per frame, watched", "added by the console",
                                     "the console's own, per frame")},
       against_floor=("cpu per frame",))
