#!/usr/bin/env python3
"""Memory of many idle nodes: N doors (default 200) each on a pty of its own,
every caller past the ANSI probe and idle at the welcome box; then each
door's peak resident set (VmHWM) and proportional set size (Pss, shared
pages split among the processes sharing them), per node and in all.

    python3 bench/idle_nodes_memory.py BUILD/trakka [NODES]

Each door runs as behind a virtual-modem bridge: COM1 is the pty's slave
path, the door has a session of its own and no terminal, so it draws no
local screen. The script is every caller: it answers each ANSI probe and
waits for the welcome box, then reads /proc. The doors are ended with
SIGTERM (a lost carrier to them) and reaped."""
import os, shutil, sys, tempfile, time

from _door_pty import start_idle_nodes, stop_nodes

binary = os.path.abspath(sys.argv[1])
nodes = int(sys.argv[2]) if len(sys.argv) > 2 else 200

work = tempfile.mkdtemp(prefix="trakka-memory-")


def kb(path, field):
    with open(path) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


doors, waiting = start_idle_nodes([binary, "trakka.cfg"], work, nodes)
if waiting:
    sys.exit("%d of %d doors never showed the welcome box" % (waiting, nodes))
time.sleep(1)  # idle at the prompt

hwm = [kb("/proc/%d/status" % d[0].pid, "VmHWM") for d in doors]
rss = [kb("/proc/%d/status" % d[0].pid, "VmRSS") for d in doors]
pss = [kb("/proc/%d/smaps_rollup" % d[0].pid, "Pss") for d in doors]

stop_nodes(doors)
shutil.rmtree(work)

print("nodes                 %d" % nodes)
print("binary                %d bytes" % os.path.getsize(binary))
print("VmHWM per node        %.2f MB (max %.2f)" % (sum(hwm) / nodes / 1024, max(hwm) / 1024))
print("VmRSS per node        %.2f MB" % (sum(rss) / nodes / 1024))
print("Pss per node          %.3f MB" % (sum(pss) / nodes / 1024))
print("Pss of all nodes      %.1f MB" % (sum(pss) / 1024))
