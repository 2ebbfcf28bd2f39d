#!/usr/bin/env python3
"""Start-up with a terminal that answers the ANSI probe at once: the time
from exec to the welcome box on the caller's screen, and from the answer to
the welcome box, over N runs (default 20).

    python3 bench/startup_probe.py BUILD/trakka [RUNS] [cp437|auto]

The door runs as a BBS host runs it: COM1 is its standard input and output,
a pty that is also its controlling terminal. This script is the caller's
terminal: it answers each ESC[6n the moment it arrives, as a UTF-8 terminal
would (in auto the second report says column 2), then waits for the welcome
box and hangs up. cp437 passes no option (the one-argument command line);
auto passes --charset auto."""
import os, select, shutil, statistics, sys, time

from _door_pty import drop_lines, make_work, start_door, write_drop

binary = os.path.abspath(sys.argv[1])
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 20
mode = sys.argv[3] if len(sys.argv) > 3 else "cp437"
if mode not in ("cp437", "auto"):
    sys.exit("mode is cp437 or auto")

drop = drop_lines()
work = make_work(drop=drop)
args = [binary] + (["--charset", "auto"] if mode == "auto" else []) + ["trakka.cfg"]

def one_run():
    write_drop(work, drop)  # the door rewrote it at its end
    started = time.monotonic()
    pid, fd = start_door(args, work)
    received, answered, probes = bytearray(), None, 0
    deadline = started + 10
    while time.monotonic() < deadline:
        r, _, _ = select.select([fd], [], [], 0.5)
        if not r:
            continue
        try:
            data = os.read(fd, 65536)
        except OSError:
            break
        if not data:
            break
        received.extend(data)
        while received.count(b"\x1b[6n") > probes:
            probes += 1
            os.write(fd, b"\x1b[1;1R" if probes == 1 else b"\x1b[1;2R")
            answered = time.monotonic()
        if b"Welcome to the Trakka Game!" in received:
            welcomed = time.monotonic()
            break
    else:
        sys.exit("no welcome box")
    os.close(fd)  # the caller hangs up
    os.waitpid(pid, 0)
    return welcomed - started, welcomed - answered

results = [one_run() for _ in range(runs)]
shutil.rmtree(work)
for name, values in (("exec to welcome", [r[0] for r in results]), ("answer to welcome", [r[1] for r in results])):
    ms = sorted(v * 1000 for v in values)
    print("%-18s median %7.1f ms  min %7.1f ms  max %7.1f ms  (%d runs, %s)" %
          (name, statistics.median(ms), ms[0], ms[-1], runs, mode))
