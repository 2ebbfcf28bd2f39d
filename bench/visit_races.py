#!/usr/bin/env python3
"""A scripted remote visit of N races (default 50) on a pty: CPU time of the
door, bytes it sent to the caller, and its write() calls per screen (the
main menu, drawn again for an answer it does not know) and per race.

    python3 bench/visit_races.py BUILD/trakka [RACES] [stdio|device]

stdio (the default): COM1 is the door's standard input and output, a pty
that is also its controlling terminal, as a BBS host runs a door. device:
COM1 names the pty's slave path and the door runs in a session of its own
with no terminal, as behind a virtual-modem bridge; the script keeps a slave
descriptor open as such a bridge does.

This script is the caller: it answers the ANSI probe, waits for the welcome
box, then types the whole visit ahead (menu 2, horse 1, the four Enters of a
race, then Q and N at the top-ten offer), no faster than a line would take
it. The two seconds of the ANSI probe are start-up, not races: the figures
per race count from the welcome box on."""
import os, shutil, sys, time

from _door_pty import Caller, make_work, start_door

binary = os.path.abspath(sys.argv[1])
races = int(sys.argv[2]) if len(sys.argv) > 2 else 50
mode = sys.argv[3] if len(sys.argv) > 3 else "stdio"
if mode not in ("stdio", "device"):
    sys.exit("mode is stdio or device")

work = make_work()
pid, fd = start_door([binary, "trakka.cfg"], work, mode)
caller = Caller(fd)
received, pump = caller.received, caller.pump

def writes():
    """write() calls the door has made so far (the kernel's count)."""
    for line in open(f"/proc/{pid}/io"):
        if line.startswith("syscw:"):
            return int(line.split()[1])
    return 0

def quiet(seconds=0.3):
    """Reads until the door has sent nothing for a while (it waits for a key)."""
    while True:
        before = len(received)
        pump(None, seconds)
        if len(received) == before:
            return

started = time.time()
if not pump(b"\x1b[6n", 10):
    sys.exit("no ANSI probe")
os.write(fd, b"\x1b[1;1R")
if not pump(b"Welcome to the Trakka Game!", 10):
    sys.exit("no welcome box")
welcomed = time.time()
quiet()
os.write(fd, b"\r")   # the welcome's Enter
quiet()
os.write(fd, b"n\r")  # no instructions: the main menu
quiet()
menus = 5
w0 = writes()
for _ in range(menus):  # an answer the menu does not know draws it again
    os.write(fd, b"x\r")
    quiet()
perMenu = (writes() - w0) / menus
raceStart = time.time()
startBytes = len(received)
w0 = writes()
script = (b"2\r" b"1" b"\r\r\r\r") * races
for i in range(0, len(script), 64):  # no faster than a caller's line would take it
    os.write(fd, script[i:i + 64])
    pump(None, 0.01)
while received.count(b"You Picked Horse #") < races and pump(None, 1.0):
    pass
quiet()
raceWrites = writes() - w0
racesEnded = time.time()
os.write(fd, b"q\rn")
pump(b"reloads.", 300)
_, status, usage = os.wait4(pid, 0)
ended = time.time()
raced = received.count(b"You Picked Horse #")
cpu = usage.ru_utime + usage.ru_stime
print(f"{mode}: races {raced}  exit {os.waitstatus_to_exitcode(status)}  bytes sent {len(received)}  "
      f"per race {(len(received) - startBytes) // max(raced, 1)}  cpu user {usage.ru_utime:.3f} s  "
      f"sys {usage.ru_stime:.3f} s  per race {1000 * cpu / max(raced, 1):.2f} ms  "
      f"start-up {welcomed - started:.2f} s  races {racesEnded - raceStart:.2f} s\n"
      f"writes per main menu {perMenu:.1f}  writes per race {raceWrites / max(raced, 1):.1f}")
shutil.rmtree(work)
