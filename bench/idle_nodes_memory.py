#!/usr/bin/env python3
"""Memory of many idle nodes: N doors (default 200) each on a pty of its own,
every caller past the ANSI probe and idle at the welcome box; then each
door's peak resident set (VmHWM) and proportional set size (Pss, shared
pages split among the processes sharing them), per node, and the private
memory per node (Private_Clean + Private_Dirty), also split by where it
lies: the program's relocated read-only data (relro), its .data, its .bss,
the heap (which holds the static TLS block too) and the stack.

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


def private_by_mapping(pid):
    """kB of private memory in each part of the process: the program file's
    read-only mapping that was written (relro), its writable one (data), the
    anonymous mapping just after it (bss), [heap], [stack]; the rest other."""
    parts = dict.fromkeys(("relro", "data", "bss", "heap", "stack", "other"), 0)
    part, program, previous = "other", None, None
    with open("/proc/%d/smaps" % pid) as f:
        for line in f:
            fields = line.split()
            if "-" in fields[0] and not fields[0].endswith(":"):
                perms, path = fields[1], fields[5] if len(fields) > 5 else ""
                program = program or path
                if path == program and perms == "rw-p":
                    part = "data"
                elif path == program and perms == "r--p":
                    part = "relro"  # only its written pages are private
                elif path in ("[heap]", "[stack]"):
                    part = path[1:-1]
                elif not path and previous == (program, "rw-p"):
                    part = "bss"
                else:
                    part = "other"
                previous = (path, perms)
            elif fields[0] in ("Private_Clean:", "Private_Dirty:"):
                parts[part] += int(fields[1])
    return parts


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
        mappings = [private_by_mapping(p) for p in pids]
        stop_nodes(doors)
    finally:
        shutil.rmtree(work)
    figures = {"VmHWM per node": sum(hwm) / nodes / 1024,
               "Pss per node": sum(pss) / nodes / 1024,
               "private per node": sum(private) / nodes / 1024}
    for part in mappings[0]:
        figures["private: " + part] = sum(m[part] for m in mappings) / nodes
    return figures


print("%d idle nodes" % nodes)
report(interleaved(programs, measure, rounds),
       dict({"VmHWM per node": ("MB", "%.2f"), "Pss per node": ("MB", "%.4f"),
             "private per node": ("MB", "%.3f")},
            **{"private: " + part: ("kB", "%.1f") for part in ("relro", "data", "bss", "heap", "stack", "other")}))
