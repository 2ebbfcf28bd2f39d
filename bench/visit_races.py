#!/usr/bin/env python3
"""A scripted remote visit of N races (default 50) on a pty: CPU time of the
door and bytes it sent to the caller.

    python3 bench/visit_races.py BUILD/trakka [RACES]

The door runs with COM1 on its standard input and output (a pty); this
script is the caller: it answers the ANSI probe, waits for the welcome box,
then types the whole visit ahead (menu 2, horse 1, the four Enters of a race,
then Q and N at the top-ten offer)."""
import os, pty, resource, select, shutil, sys, tempfile, time

here = os.path.dirname(os.path.abspath(__file__))
binary = os.path.abspath(sys.argv[1])
races = int(sys.argv[2]) if len(sys.argv) > 2 else 50

work = tempfile.mkdtemp(prefix="trakka-bench-")
drop = open(os.path.join(here, "..", "examples", "local", "DOOR.SYS"), "rb").read().split(b"\r\n")
drop[0], drop[1] = b"COM1:", b"38400"
open(os.path.join(work, "DOOR.SYS"), "wb").write(b"\r\n".join(drop))
shutil.copy(os.path.join(here, "..", "examples", "local", "trakka.cfg"), work)

pid, fd = pty.fork()
if pid == 0:
    os.chdir(work)
    os.environ["JAMBIX_COM1"] = "stdio"
    os.execv(binary, [binary, "trakka.cfg"])

received = bytearray()
def pump(until=None, seconds=30.0):
    end = time.time() + seconds
    while time.time() < end:
        if until is not None and until in received:
            return True
        r, _, _ = select.select([fd], [], [], 0.05)
        if not r:
            continue
        try:
            data = os.read(fd, 65536)
        except OSError:
            return False
        if not data:
            return False
        received.extend(data)
    return until is None

if not pump(b"\x1b[6n", 10):
    sys.exit("no ANSI probe")
os.write(fd, b"\x1b[1;1R")
if not pump(b"Welcome to the Trakka Game!", 10):
    sys.exit("no welcome box")
script = b"\r" + b"n\r" + (b"2\r" b"1" b"\r\r\r\r") * races + b"q\r" b"n"
for i in range(0, len(script), 64):  # no faster than a caller's line would take it
    os.write(fd, script[i:i + 64])
    pump(None, 0.01)
pump(b"reloads.", 300)
_, status, usage = os.wait4(pid, 0)
raced = received.count(b"You Picked Horse #")
print(f"races {raced}  exit {os.waitstatus_to_exitcode(status)}  bytes sent {len(received)}  "
      f"per race {len(received) // max(raced, 1)}  cpu user {usage.ru_utime:.3f} s  "
      f"sys {usage.ru_stime:.3f} s  max rss {usage.ru_maxrss} KiB")
shutil.rmtree(work)
