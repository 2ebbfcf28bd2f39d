#!/usr/bin/env python3
"""What a node costs while its caller types nothing, with and without a
sysop's console attached: the door's CPU time and wake-ups (voluntary
context switches: each is one return from a blocking wait) per idle minute.

    python3 bench/console_idle.py BUILD/trakka [BUILD/trakka-console] [SECONDS]

The door runs as a BBS host runs a native door: the caller's pty on its
standard input and output (JAMBIX_COM1=stdio), no other terminal. This
script is the caller: it answers the ANSI probe and goes to the main menu,
then types nothing. First an idle spell with no console; then, when a
trakka-console is given, the same spell with it attached on a pty of its
own whose screen this script reads. SECONDS is each spell (default 50; under
60, so that no spell reaches the idle caller's line check at one minute: the
caller types a key and rubs it out before each spell). The door is then
stopped with SIGTERM."""
import os, pty, select, shutil, signal, sys, time

from _door_pty import drop_lines, make_work, start_door

binary = os.path.abspath(sys.argv[1])
console = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 and sys.argv[2] != "-" else None
spell = float(sys.argv[3]) if len(sys.argv) > 3 else 50.0

work = make_work("trakka-idle-", drop_lines({3: b"1"}))
pid, fd = start_door([binary, "trakka.cfg"], work)

def pump(fds, until=None, seconds=30.0):
    end = time.time() + seconds
    while time.time() < end:
        for f, buf in fds:
            if until is not None and until in buf:
                return True
        r, _, _ = select.select([f for f, _ in fds], [], [], 0.2)
        for f, buf in fds:
            if f in r:
                try:
                    buf.extend(os.read(f, 65536))
                except OSError:
                    pass
    return until is None

def costs():
    cpu = int(open(f"/proc/{pid}/schedstat").read().split()[0]) / 1e9  # nanoseconds on a CPU
    status = dict(l.split(":", 1) for l in open(f"/proc/{pid}/status") if ":" in l)
    return cpu, int(status["voluntary_ctxt_switches"]), int(status["nonvoluntary_ctxt_switches"])

def measure(name, fds):
    os.write(fd, b"x\b")  # the caller is not idle: the one-minute line check stays away
    pump(fds, None, 2.0)  # settle
    c0, v0, n0 = costs()
    pump(fds, None, spell)
    c1, v1, n1 = costs()
    per = 60.0 / spell
    print(f"{name}: cpu {1000 * (c1 - c0) * per:.2f} ms/min  wake-ups {(v1 - v0) * per:.1f}/min  "
          f"involuntary {(n1 - n0) * per:.1f}/min")

caller = bytearray()
if not pump([(fd, caller)], b"\x1b[6n", 10):
    sys.exit("no ANSI probe")
os.write(fd, b"\x1b[1;1R")
pump([(fd, caller)], b"to Continue", 10)
os.write(fd, b"\r")
pump([(fd, caller)], b"instructions", 10)
os.write(fd, b"n\r")
if not pump([(fd, caller)], b"Please make a selection?", 10):
    sys.exit("no main menu")
measure("no console", [(fd, caller)])

if console:
    cpid, cfd = pty.fork()
    if cpid == 0:
        os.environ["TERM"] = "xterm"
        os.execv(console, [console, "-d", work, "1"])
    import fcntl, struct, termios
    fcntl.ioctl(cfd, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
    shown = bytearray()
    if not pump([(fd, caller), (cfd, shown)], b"HOME=Help", 10):
        sys.exit("the console showed nothing")
    measure("console attached", [(fd, caller), (cfd, shown)])
    os.write(cfd, b"\x1d")
    os.waitpid(cpid, 0)

os.kill(pid, signal.SIGTERM)
pump([(fd, caller)], None, 1.0)
os.waitpid(pid, 0)
shutil.rmtree(work)
