#!/usr/bin/env python3
"""A key typed inside the idle check's window (60-65 s of an idle caller):
how many times the caller sees it and how long the door's echo takes.

    python3 bench/reopen_echo.py BUILD/trakka [KEYS] [stdio|device] [MINUTES]

The door waits at the main menu; the caller stays idle until a point inside
the window, types one letter, and the script times the door's echo (its
positioned, coloured piece) and counts every copy of the letter that came
back (a line left cooked for a moment echoes it itself). Each key starts a
new idle spell, so each sample costs a minute; the points move through the
window's seconds. MINUTES (default 1) is the last idle minute whose window
is visited: with 4 the keys go in turn into the windows at 1, 2, 3 and 4
idle minutes (each such key costs that many minutes). stdio: the pty is the door's standard input and output;
device: COM1 names the pty's slave, the door in a session of its own."""
import os, select, shutil, sys, time

from _door_pty import Caller, make_work, start_door

binary = os.path.abspath(sys.argv[1])
keys = int(sys.argv[2]) if len(sys.argv) > 2 else 3
mode = sys.argv[3] if len(sys.argv) > 3 else "stdio"
minutes = int(sys.argv[4]) if len(sys.argv) > 4 else 1

work = make_work()
pid, fd = start_door([binary, "trakka.cfg"], work, mode)
caller = Caller(fd)
received, pump = caller.received, caller.pump

if not pump(b"\x1b[6n", 10):
    sys.exit("no ANSI probe")
os.write(fd, b"\x1b[1;1R")
pump(b"Welcome to the Trakka Game!", 10)
pump(None, 0.5)
os.write(fd, b"\r")
pump(None, 0.5)
os.write(fd, b"n\r")
pump(b"Please make a selection? ", 10)
pump(None, 0.3)

letters = "abcdefghijklmnopqrstuvwxyz"
results = []
for i in range(keys):
    idleFrom = time.time()  # the door's last key was just taken
    minute = 1 + i % minutes
    turn = i // minutes
    offset = 60.0 * minute + 0.2 + (turn * 0.3) % 1.0 + (turn // 4)
    pump(None, offset - (time.time() - idleFrom))
    del received[:]
    key = letters[i % 26].encode()
    typed = time.perf_counter()
    os.write(fd, key)
    echoed = None
    end = time.perf_counter() + 1.5
    while time.perf_counter() < end:
        r, _, _ = select.select([fd], [], [], 0.001)
        if r:
            received.extend(os.read(fd, 65536))
            if echoed is None and b"\x1b[1;32;40m" + key in received:
                echoed = time.perf_counter() - typed
    copies = received.count(key)
    results.append((offset, echoed, copies))
    print(f"key at {offset:5.1f} s idle: echo {'none' if echoed is None else f'{echoed * 1000:.2f} ms'}  "
          f"copies seen {copies}", flush=True)

os.write(fd, b"\bq\rn")
pump(b"reloads.", 30)
os.waitpid(pid, 0)
shutil.rmtree(work)
times = sorted(e for _, e, _ in results if e is not None)
if times:
    print(f"{mode}: {len(results)} keys, echoed once {sum(c == 1 for _, _, c in results)}, "
          f"median echo {times[len(times) // 2] * 1000:.2f} ms, worst {times[-1] * 1000:.2f} ms")
