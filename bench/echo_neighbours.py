#!/usr/bin/env python3
"""How long a caller waits for the echo of a key at the main menu, alone on
the machine and then with N idle neighbour nodes (default 200) beside it.

    python3 bench/echo_neighbours.py BUILD/trakka [NODES] [KEYS]

The measured door runs as a BBS host runs it: its caller's pty on standard
input and output (JAMBIX_COM1=stdio). Each neighbour runs as behind a
virtual-modem bridge (COM1 its pty's slave, a session of its own) and waits
at the welcome box, its probe answered and nothing typed after. The script
types KEYS letters (default 20) one at a time, times each from the write to
the door's echo (its coloured piece), rubs it out and waits for quiet: every
key is a fresh short idle spell, far from the one-minute line check. The
neighbours are ended with SIGTERM and reaped."""
import os, select, shutil, statistics, sys, tempfile, time

from _door_pty import Caller, drop_lines, prepare, start_door, start_idle_nodes, stop_nodes

binary = os.path.abspath(sys.argv[1])
nodes = int(sys.argv[2]) if len(sys.argv) > 2 else 200
keys = int(sys.argv[3]) if len(sys.argv) > 3 else 20

work = tempfile.mkdtemp(prefix="trakka-echo-")
measured = os.path.join(work, "measured")
os.mkdir(measured)
prepare(measured, drop_lines())
pid, fd = start_door([binary, "trakka.cfg"], measured)
caller = Caller(fd)
screen = caller.received


def pump(until=None, seconds=10.0):
    return caller.pump(until, seconds)


if not pump(b"\x1b[6n"):
    sys.exit("no ANSI probe")
os.write(fd, b"\x1b[1;1R")
pump(b"to Continue")
os.write(fd, b"\r")
pump(b"instructions")
os.write(fd, b"n\r")
if not pump(b"Please make a selection? "):
    sys.exit("no main menu")
pump(None, 0.3)


def echoes():
    times = []
    for i in range(keys):
        key = b"abcdefghijklmnopqrstuvwxyz"[i % 26:i % 26 + 1]
        del screen[:]
        typed = time.perf_counter()
        os.write(fd, key)
        end = typed + 2.0
        while time.perf_counter() < end:
            r, _, _ = select.select([fd], [], [], 0.001)
            if r:
                screen.extend(os.read(fd, 65536))
                if b"\x1b[1;32;40m" + key in screen:
                    times.append(time.perf_counter() - typed)
                    break
        os.write(fd, b"\b")
        pump(None, 0.2)
    return times


def report(name, times):
    if not times:
        print("%-16s no echo" % name)
        return
    ms = sorted(t * 1000 for t in times)
    print("%-16s %2d of %d keys echoed  median %.2f ms  min %.2f ms  worst %.2f ms" %
          (name, len(ms), keys, statistics.median(ms), ms[0], ms[-1]), flush=True)


report("0 neighbours", echoes())

neighbours, waiting = start_idle_nodes([binary, "trakka.cfg"], work, nodes)
if waiting:
    sys.exit("%d of %d neighbours never showed the welcome box" % (waiting, nodes))
time.sleep(1)
# Idle at the welcome box a neighbour sends next to nothing, far less than
# its pty holds, so its line is left unread while the keys are timed.
report("%d neighbours" % nodes, echoes())

stop_nodes(neighbours)
os.write(fd, b"q\rn")
pump(b"reloads.", 30)
os.waitpid(pid, 0)
shutil.rmtree(work)
