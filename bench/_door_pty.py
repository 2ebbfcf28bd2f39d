"""What the benchmark scripts share: a folder with the example DOOR.SYS (COM1
at 38400) and trakka.cfg, the door started on a pty the two ways a host runs
it, and a caller that reads what the door sends.

stdio: the pty is the door's standard input and output and its controlling
terminal, as a BBS host runs a native door. device: COM1 names the pty's
slave, set raw, and the door has a session of its own and no terminal, as
behind a virtual-modem bridge; the slave descriptor stays open here as such
a bridge keeps it."""
import os, pty, select, shutil, signal, subprocess, tempfile, time, tty

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "local")


def drop_lines(changes=None):
    """The example DOOR.SYS as lines, COM1 at 38400; changes maps a line's
    index (0 the first) to its new text."""
    drop = open(os.path.join(EXAMPLES, "DOOR.SYS"), "rb").read().split(b"\r\n")
    drop[0], drop[1] = b"COM1:", b"38400"
    for index, text in (changes or {}).items():
        drop[index] = text
    return drop


def write_drop(folder, drop):
    open(os.path.join(folder, "DOOR.SYS"), "wb").write(b"\r\n".join(drop))


def prepare(folder, drop):
    """A node's folder: the drop file and the configuration."""
    write_drop(folder, drop)
    shutil.copy(os.path.join(EXAMPLES, "trakka.cfg"), folder)


def make_work(prefix="trakka-bench-", drop=None):
    """A fresh folder made ready for one door; the caller removes it."""
    work = tempfile.mkdtemp(prefix=prefix)
    prepare(work, drop if drop is not None else drop_lines())
    return work


def start_on_device(args, folder):
    """The door on a pty's raw slave in a session of its own: (process, master, slave)."""
    master, slave = os.openpty()
    tty.setraw(slave)
    env = dict(os.environ, JAMBIX_COM1=os.ttyname(slave))
    proc = subprocess.Popen(args, cwd=folder, env=env, start_new_session=True,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    return proc, master, slave


def start_door(args, folder, mode="stdio"):
    """The door (args[0] with its arguments) in folder: (pid, the caller's fd)."""
    if mode == "stdio":
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(folder)
            os.environ["JAMBIX_COM1"] = "stdio"
            os.execv(args[0], args)
        return pid, fd
    proc, fd, _ = start_on_device(args, folder)
    return proc.pid, fd


class Caller:
    """The caller's side of one door's pty: every byte received so far."""

    def __init__(self, fd):
        self.fd = fd
        self.received = bytearray()

    def pump(self, until=None, seconds=30.0):
        """Reads until `until` has arrived (True), or for the whole time when
        it is None (True); False at the deadline or when the door hung up."""
        end = time.time() + seconds
        while time.time() < end:
            if until is not None and until in self.received:
                return True
            r, _, _ = select.select([self.fd], [], [], min(0.05, max(end - time.time(), 0)))
            if not r:
                continue
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                return False
            if not data:
                return False
            self.received.extend(data)
        return until is None


def start_idle_nodes(args, work, count):
    """count doors, each in a folder of its own under work on a device pty,
    every caller past the ANSI probe and then idle at the welcome box (a
    minute at the most). Returns the nodes, each [process, master, slave],
    and how many never showed the welcome box."""
    drop = drop_lines()
    nodes, received, welcomed = [], {}, set()
    for n in range(count):
        folder = os.path.join(work, "node%d" % n)
        os.mkdir(folder)
        prepare(folder, drop)
        proc, master, slave = start_on_device(args, folder)
        nodes.append([proc, master, slave])
        received[master] = bytearray()
    poller = select.poll()
    for master in received:
        poller.register(master, select.POLLIN)
    deadline = time.time() + 60
    while len(welcomed) < count and time.time() < deadline:
        for fd, _ in poller.poll(200):
            try:
                data = os.read(fd, 65536)
            except OSError:
                data = b""
            if not data:
                poller.unregister(fd)
                continue
            got = received[fd]
            got.extend(data)
            if b"\x1b[6n" in got:
                os.write(fd, b"\x1b[1;1R")
                received[fd] = got = got.replace(b"\x1b[6n", b"", 1)
            if b"to Continue" in got:
                welcomed.add(fd)
    return nodes, count - len(welcomed)


def stop_nodes(nodes):
    """SIGTERM to each node (a lost carrier to it), then each reaped, killed
    after 10 s, and its pty closed."""
    for proc, _, _ in nodes:
        proc.send_signal(signal.SIGTERM)
    for proc, master, slave in nodes:
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        os.close(master)
        os.close(slave)
