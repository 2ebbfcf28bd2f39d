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
import os, select, shutil, signal, subprocess, sys, tempfile, time

from _door_pty import drop_lines, prepare, start_on_device

binary = os.path.abspath(sys.argv[1])
nodes = int(sys.argv[2]) if len(sys.argv) > 2 else 200

work = tempfile.mkdtemp(prefix="trakka-memory-")
drop = drop_lines()


def kb(path, field):
    with open(path) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


doors = []  # (process, master fd, slave fd, bytes received, welcomed)
for n in range(nodes):
    node = os.path.join(work, "node%d" % n)
    os.mkdir(node)
    prepare(node, drop)
    proc, master, slave = start_on_device([binary, "trakka.cfg"], node)
    doors.append([proc, master, slave, bytearray(), False])

poller = select.poll()
byFd = {}
for d in doors:
    poller.register(d[1], select.POLLIN)
    byFd[d[1]] = d
deadline = time.time() + 60
waiting = nodes
while waiting and time.time() < deadline:
    for fd, _ in poller.poll(200):
        d = byFd[fd]
        try:
            data = os.read(fd, 65536)
        except OSError:
            data = b""
        if not data:
            poller.unregister(fd)
            continue
        d[3].extend(data)
        if b"\x1b[6n" in d[3]:
            os.write(fd, b"\x1b[1;1R")
            d[3] = d[3].replace(b"\x1b[6n", b"", 1)
        if not d[4] and b"to Continue" in d[3]:
            d[4] = True
            waiting -= 1
if waiting:
    sys.exit("%d of %d doors never showed the welcome box" % (waiting, nodes))
time.sleep(1)  # idle at the prompt

hwm = [kb("/proc/%d/status" % d[0].pid, "VmHWM") for d in doors]
rss = [kb("/proc/%d/status" % d[0].pid, "VmRSS") for d in doors]
pss = [kb("/proc/%d/smaps_rollup" % d[0].pid, "Pss") for d in doors]

for d in doors:
    d[0].send_signal(signal.SIGTERM)
for d in doors:
    try:
        d[0].wait(10)
    except subprocess.TimeoutExpired:
        d[0].kill()
        d[0].wait()
    os.close(d[1])
    os.close(d[2])
shutil.rmtree(work)

print("nodes                 %d" % nodes)
print("binary                %d bytes" % os.path.getsize(binary))
print("VmHWM per node        %.2f MB (max %.2f)" % (sum(hwm) / nodes / 1024, max(hwm) / 1024))
print("VmRSS per node        %.2f MB" % (sum(rss) / nodes / 1024))
print("Pss per node          %.3f MB" % (sum(pss) / nodes / 1024))
print("Pss of all nodes      %.1f MB" % (sum(pss) / 1024))
