#!/usr/bin/env python3
"""The door server beside a DOOR32.SYS socket visit: connection to welcome
(median and range over C calls one after another) and the memory of N
visits at once (default 200), idle at the welcome box.

    python3 bench/server_visits.py BUILD/trakka [N] [--calls C]

Server visits: the door started by systemd-socket-activate --inetd -a on a
listening socket of this script's (handed over as systemd hands its own),
one `trakka --server FILE` per connection; each caller sends the RLogin
handshake. DOOR32.SYS visits: this script is the host, accepting each
connection and starting the door with it as descriptor 7, named in the
node's DOOR32.SYS (comm type 2: telnet). Both kinds of caller answer the
cursor query at once; the welcome is the box's "Continue". Memory is each
door's peak resident set (VmHWM) and proportional set size (Pss) per visit,
read from /proc once all N are at the welcome."""
import os, select, shutil, signal, socket, statistics, subprocess, sys, tempfile, time

args = sys.argv[1:]
calls = 30
if "--calls" in args:
    i = args.index("--calls")
    calls = int(args[i + 1])
    del args[i : i + 2]
visits = int(args.pop()) if len(args) > 1 and args[-1].isdigit() else 200
if not args:
    sys.exit(__doc__)
trakka = os.path.abspath(args[0])
PROBE, ANSWER, WELCOME = b"\x1b[6n", b"\x1b[1;1R", b"Continue"


def listener():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(512)
    return s


class Caller:
    def __init__(self, port, handshake):
        self.start = time.monotonic()
        self.sock = socket.create_connection(("127.0.0.1", port))
        self.sock.setblocking(False)
        self.data = b""
        self.welcomed = None
        if handshake:
            self.sock.sendall(handshake)

    def read(self):
        try:
            got = self.sock.recv(65536)
        except BlockingIOError:
            return
        if not got:
            raise SystemExit("a caller was hung up on before the welcome")
        probes = (self.data[-3:] + got).count(PROBE)
        self.data += got
        for _ in range(probes):
            self.sock.sendall(ANSWER)
        if self.welcomed is None and WELCOME in self.data:
            self.welcomed = time.monotonic() - self.start


def wait_welcomed(callers, seconds=120):
    end = time.monotonic() + seconds
    while any(c.welcomed is None for c in callers):
        left = end - time.monotonic()
        if left <= 0:
            raise SystemExit("%d callers never saw the welcome" % sum(c.welcomed is None for c in callers))
        ready, _, _ = select.select([c.sock for c in callers if c.welcomed is None], [], [], left)
        for c in callers:
            if c.sock in ready:
                c.read()


def kb(path, field):
    with open(path) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


class ServerHost:
    """systemd-socket-activate --inetd -a with the script's listening socket."""

    def __init__(self, folder, nodes):
        with open(os.path.join(folder, "server.conf"), "w") as f:
            f.write("bbs_name = Bench\nsysop = Sam Sysop\ncharset = cp437\nnodes = 1-%d\n"
                    "system = BENCH s3cret\n" % nodes)
        self.sock = listener()
        self.port = self.sock.getsockname()[1]
        fd = self.sock.fileno()
        # LISTEN_PID is the launcher's own: the shell's pid, which exec keeps.
        env = dict(os.environ, LISTEN_FDS="1")
        self.proc = subprocess.Popen(
            ["sh", "-c", 'LISTEN_PID=$$ exec "$@"', "sh", "systemd-socket-activate", "--inetd", "-a",
             trakka, "--server", os.path.join(folder, "server.conf")],
            env=env, pass_fds=(fd,), preexec_fn=lambda: (os.dup2(fd, 3), os.setpgid(0, 0)),
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.3)

    def call(self):
        return Caller(self.port, b"\0s3cret\0[BENCH]Caller\0ansi/38400\0")

    def doors(self):
        with open("/proc/%d/task/%d/children" % (self.proc.pid, self.proc.pid)) as f:
            return [int(p) for p in f.read().split()]

    def close(self):
        os.killpg(self.proc.pid, signal.SIGKILL)
        self.proc.wait()
        self.sock.close()


class Door32Host:
    """A host that accepts each caller and starts the door on its socket."""

    def __init__(self, folder, nodes):
        self.folder = folder
        self.sock = listener()
        self.port = self.sock.getsockname()[1]
        self.procs = []

    def call(self):
        caller = Caller(self.port, None)
        conn, _ = self.sock.accept()
        node = os.path.join(self.folder, "node%d" % (len(self.procs) + 1))
        os.makedirs(node, exist_ok=True)
        with open(os.path.join(node, "trakka.cfg"), "w") as f:
            f.write("DOOR32.SYS\r\nBench\r\nSam\r\nSysop\r\n")
        with open(os.path.join(node, "DOOR32.SYS"), "w") as f:
            f.write("2\r\n7\r\n38400\r\nBench\r\n1\r\nCaller\r\nCaller\r\n10\r\n60\r\n1\r\n%d\r\n" % (len(self.procs) + 1))
        cfd = conn.fileno()
        self.procs.append(subprocess.Popen(
            [trakka, "trakka.cfg"], cwd=node, pass_fds=(7,), preexec_fn=lambda: (os.dup2(cfd, 7), os.setsid()),
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        conn.close()
        return caller

    def doors(self):
        return [p.pid for p in self.procs]

    def close(self):
        for p in self.procs:
            p.kill()
            p.wait()
        self.sock.close()


def measure(kind):
    work = tempfile.mkdtemp(prefix="trakka-server-bench-")
    host = kind(work, visits)
    try:
        times = []
        for _ in range(calls):
            c = host.call()
            wait_welcomed([c])
            times.append(c.welcomed * 1000)
            c.sock.close()
        # The callers above are gone; their doors end on the hang-up.
        time.sleep(1)
        if kind is Door32Host:
            host.close()
            host = kind(work, visits)
        callers = [host.call() for _ in range(visits)]
        wait_welcomed(callers)
        time.sleep(1)
        pids = host.doors()[-visits:]
        hwm = [kb("/proc/%d/status" % p, "VmHWM") for p in pids]
        pss = [kb("/proc/%d/smaps_rollup" % p, "Pss") for p in pids]
        for c in callers:
            c.sock.close()
    finally:
        host.close()
        shutil.rmtree(work)
    return times, sum(hwm) / len(pids) / 1024, sum(pss) / len(pids) / 1024


print("%d calls one after another; %d visits at once, idle at the welcome" % (calls, visits))
print("%-22s %28s %14s %12s" % ("visit", "connection to welcome, ms", "VmHWM/visit", "Pss/visit"))
for name, kind in (("door server (RLogin)", ServerHost), ("DOOR32.SYS socket", Door32Host)):
    times, hwm, pss = measure(kind)
    print("%-22s %10.1f (%.1f - %.1f) %11.2f MB %9.2f MB" % (
        name, statistics.median(times), min(times), max(times), hwm, pss))
