#!/usr/bin/env python3
"""Memory of many idle nodes: N doors (default 200) each on a pty of its own,
every caller past the ANSI probe and idle at the welcome box; then each
door's peak resident set (VmHWM) and proportional set size (Pss, shared
pages split among the processes sharing them), per node, and the private
memory per node (Private_Clean + Private_Dirty).

    python3 bench/idle_nodes_memory.py BUILD/trakka [OTHER/trakka ...] [NODES] [--rounds R]

Each program named, and the floor (bench/floor_door.c: a static C program
that only opens the line, asks the cursor position, shows a welcome and
waits), is measured in turn, R rounds (default 3) interleaved; each
figure's median and range is printed.

Each door runs as behind a virtual-modem bridge: COM1 is the pty's slave
path, the door has a session of its own and no terminal, so it draws no
local screen. The script is every caller: it answers each ANSI probe and
waits for the welcome box, then reads /proc. The doors are ended with
SIGTERM (a lost carrier to them) and reaped."""
import os, shutil, sys, tempfile, time

from _compare import interleaved, report, take_option
from _door_pty import start_idle_nodes, stop_nodes
from _floor import floor_binary

args = sys.argv[1:]
rounds = take_option(args, "--rounds", 3)
nodes = int(args.pop()) if args and args[-1].isdigit() else 200
if not args:
    sys.exit(__doc__)
programs = [(p, [os.path.abspath(p), "trakka.cfg"]) for p in args]
programs.append(("floor", [floor_binary(), "idle"]))


def kb(path, *fields):
    total = 0
    with open(path) as f:
        for line in f:
            if line.split(":")[0] in fields:
                total += int(line.split()[1])
    return total


def measure(command):
    work = tempfile.mkdtemp(prefix="trakka-memory-")
    try:
        doors, waiting = start_idle_nodes(command, work, nodes)
        if waiting:
            stop_nodes(doors)
            sys.exit("%d of %d doors never showed the welcome box" % (waiting, nodes))
        time.sleep(1)  # idle at the prompt
        pids = [d[0].pid for d in doors]
        hwm = [kb("/proc/%d/status" % p, "VmHWM") for p in pids]
        pss = [kb("/proc/%d/smaps_rollup" % p, "Pss") for p in pids]
        private = [kb("/proc/%d/smaps_rollup" % p, "Private_Clean", "Private_Dirty") for p in pids]
        stop_nodes(doors)
    finally:
        shutil.rmtree(work)
    return {"VmHWM per node": sum(hwm) / nodes / 1024,
            "Pss per node": sum(pss) / nodes / 1024,
            "private per node": sum(private) / nodes / 1024}


print("%d idle nodes" % nodes)
report(interleaved(programs, measure, rounds),
       {"VmHWM per node": ("MB", "%.2f"), "Pss per node": ("MB", "%.3f"),
        "private per node": ("MB", "%.3f")})
