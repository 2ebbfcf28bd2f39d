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
import os, pty, select, shutil, signal, statistics, subprocess, sys, tempfile, time, tty

here = os.path.dirname(os.path.abspath(__file__))
binary = os.path.abspath(sys.argv[1])
nodes = int(sys.argv[2]) if len(sys.argv) > 2 else 200
keys = int(sys.argv[3]) if len(sys.argv) > 3 else 20

work = tempfile.mkdtemp(prefix="trakka-echo-")
drop = open(os.path.join(here, "..", "examples", "local", "DOOR.SYS"), "rb").read().split(b"\r\n")
drop[0], drop[1] = b"COM1:", b"38400"
cfg = os.path.join(here, "..", "examples", "local", "trakka.cfg")


def node_dir(name):
    path = os.path.join(work, name)
    os.mkdir(path)
    open(os.path.join(path, "DOOR.SYS"), "wb").write(b"\r\n".join(drop))
    shutil.copy(cfg, path)
    return path


def pump(fd, buf, until=None, seconds=10.0):
    end = time.time() + seconds
    while time.time() < end:
        if until is not None and until in buf:
            return True
        r, _, _ = select.select([fd], [], [], min(0.05, max(end - time.time(), 0)))
        if r:
            try:
                data = os.read(fd, 65536)
            except OSError:
                return False
            if not data:
                return False
            buf.extend(data)
    return until is None


measured = node_dir("measured")
pid, fd = pty.fork()
if pid == 0:
    os.chdir(measured)
    os.environ["JAMBIX_COM1"] = "stdio"
    os.execv(binary, [binary, "trakka.cfg"])
screen = bytearray()
if not pump(fd, screen, b"\x1b[6n"):
    sys.exit("no ANSI probe")
os.write(fd, b"\x1b[1;1R")
pump(fd, screen, b"to Continue")
os.write(fd, b"\r")
pump(fd, screen, b"instructions")
os.write(fd, b"n\r")
if not pump(fd, screen, b"Please make a selection? "):
    sys.exit("no main menu")
pump(fd, screen, None, 0.3)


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
        pump(fd, screen, None, 0.2)
    return times


def report(name, times):
    if not times:
        print("%-16s no echo" % name)
        return
    ms = sorted(t * 1000 for t in times)
    print("%-16s %2d of %d keys echoed  median %.2f ms  min %.2f ms  worst %.2f ms" %
          (name, len(ms), keys, statistics.median(ms), ms[0], ms[-1]), flush=True)


report("0 neighbours", echoes())

neighbours = []
for n in range(nodes):
    path = node_dir("node%d" % n)
    master, slave = os.openpty()
    tty.setraw(slave)
    env = dict(os.environ, JAMBIX_COM1=os.ttyname(slave))
    proc = subprocess.Popen([binary, "trakka.cfg"], cwd=path, env=env, start_new_session=True,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    neighbours.append([proc, master, slave, bytearray(), False])
poller = select.poll()
byFd = {d[1]: d for d in neighbours}
for d in neighbours:
    poller.register(d[1], select.POLLIN)
waiting, deadline = nodes, time.time() + 60
while waiting and time.time() < deadline:
    for nfd, _ in poller.poll(200):
        d = byFd[nfd]
        try:
            data = os.read(nfd, 65536)
        except OSError:
            data = b""
        if not data:
            poller.unregister(nfd)
            continue
        d[3].extend(data)
        if b"\x1b[6n" in d[3]:
            os.write(nfd, b"\x1b[1;1R")
            d[3] = d[3].replace(b"\x1b[6n", b"", 1)
        if not d[4] and b"to Continue" in d[3]:
            d[4] = True
            waiting -= 1
if waiting:
    sys.exit("%d of %d neighbours never showed the welcome box" % (waiting, nodes))
time.sleep(1)
# Idle at the welcome box a neighbour sends next to nothing, far less than
# its pty holds, so its line is left unread while the keys are timed.
report("%d neighbours" % nodes, echoes())

for d in neighbours:
    d[0].send_signal(signal.SIGTERM)
for d in neighbours:
    try:
        d[0].wait(10)
    except subprocess.TimeoutExpired:
        d[0].kill()
        d[0].wait()
    os.close(d[1])
    os.close(d[2])
os.write(fd, b"q\rn")
pump(fd, screen, b"reloads.", 30)
os.waitpid(pid, 0)
shutil.rmtree(work)
