#!/usr/bin/env python3
"""System calls per idle timer wake: the door waits at the main menu while
its caller types nothing, and every system call it makes over a spell is
traced (strace -p). A wake is what the door does from the return of one
blocking wait (a poll, ppoll, select or sleep with a timeout) to the next
such wait, that one counted: here the door's 30-second timer.

    python3 bench/idle_wake_syscalls.py BUILD/trakka [OTHER/trakka ...] [SECONDS] [--rounds R]

Each program named, and the floor (bench/floor_door.c: its idle wait is one
poll with a 30-second timeout), is traced in turn, R rounds (default 1)
interleaved, each over a spell of SECONDS (default 40: over the 30-second
timer, under 60 so that no spell reaches the idle caller's line check at
one minute: the caller types a key and rubs it out before each spell). The
calls of the last wake are printed for each program. The door runs as a BBS
host runs a native door: COM1 is its standard input and output, a pty that
is also its controlling terminal."""
import os, re, shutil, signal, subprocess, sys, tempfile, time

from _compare import interleaved, report, take_option
from _door_pty import Caller, drop_lines, make_work, start_door
from _floor import floor_binary

args = sys.argv[1:]
rounds = take_option(args, "--rounds", 1)
spell = float(args.pop()) if args and re.fullmatch(r"[0-9.]+", args[-1]) else 40.0
if not args or not shutil.which("strace"):
    sys.exit(__doc__ + "\n(strace is needed)")

WAITS = re.compile(r"^(poll|ppoll|select|pselect6|epoll_wait|epoll_pwait|clock_nanosleep|nanosleep|restart_syscall)\(")
last_wake = {}


def trace(pid, seconds):
    """Every system call pid makes over seconds: [(name, line)]."""
    out = tempfile.mktemp(prefix="trakka-strace-")
    tracer = subprocess.Popen(["strace", "-q", "-p", str(pid), "-o", out],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(seconds)
    tracer.send_signal(signal.SIGINT)
    tracer.wait()
    calls = []
    for line in open(out):
        if line.startswith(("---", "+++")) or line.startswith("<..."):
            continue
        name = line.split("(", 1)[0]
        calls.append((name, line.rstrip()))
    os.unlink(out)
    return calls


def per_wake(name, calls):
    waits = [i for i, (_, line) in enumerate(calls) if WAITS.match(line) and not re.search(r"\b0\)|, 0,|\{tv_sec=0, tv_nsec=0\}", line)]
    if len(waits) < 2:
        sys.exit("%s: no whole wake in the spell (make it longer than 30 s)" % name)
    last_wake[name] = [line for _, line in calls[waits[-2] + 1:waits[-1] + 1]]
    # From the return of one wait to the start of the next, that one counted.
    return (waits[-1] - waits[0]) / (len(waits) - 1)


def measure(program):
    name, command = program
    work = make_work("trakka-wake-", drop_lines({3: b"1"}))
    pid, fd = start_door(command, work)
    caller = Caller(fd)
    try:
        if not caller.pump(b"\x1b[6n", 10):
            sys.exit("no ANSI probe")
        os.write(fd, b"\x1b[1;1R")
        caller.pump(b"to Continue", 10)
        if name != "floor":
            os.write(fd, b"\r")
            caller.pump(b"instructions", 10)
            os.write(fd, b"n\r")
            if not caller.pump(b"Please make a selection?", 10):
                sys.exit("no main menu")
            os.write(fd, b"x\b")  # the caller is not idle: the one-minute line check stays away
        caller.pump(None, 2.0)
        calls = trace(pid, spell)
    finally:
        os.kill(pid, signal.SIGTERM)
        caller.pump(None, 0.5)
        os.waitpid(pid, 0)
        os.close(fd)
        shutil.rmtree(work)
    return {"calls per idle wake": per_wake(name, calls)}


programs = [(p, (p, [os.path.abspath(p), "trakka.cfg"])) for p in args]
programs.append(("floor", ("floor", [floor_binary(), "idle"])))
report(interleaved(programs, measure, rounds), {"calls per idle wake": ("", "%.1f")})
for name, lines in last_wake.items():
    print("\n%s, one wake:\n  %s" % (name, "\n  ".join(lines)))
