#!/usr/bin/env python3
"""The caller's echo while a console holding the keyboard floods the node
with key messages, against the same without the flood: the time from a
key typed at the main menu to its echo, median and worst of COUNT keys.

    python3 bench/console_flood.py BUILD/trakka [COUNT]

The door runs as a BBS host runs a native door (the caller's pty on its
standard input and output). The flooding console is a raw client of the
node's socket: it says its protocol version (a node from before versions
is asked again without it), attaches, and then sends F2 (a key the door
ignores) without pause from four threads of its own. An echo that does not
come within 5 s counts as 5 s."""
import os, socket, statistics, struct, sys, threading, time

from _door_pty import Caller, drop_lines, make_work, start_door

binary = os.path.abspath(sys.argv[1])
count = int(sys.argv[2]) if len(sys.argv) > 2 else 40

work = make_work("trakka-flood-", drop_lines({3: b"1"}))
pid, fd = start_door([binary, "trakka.cfg"], work)
caller = Caller(fd)


def answer_probe():
    caller.pump(b"\x1b[6n", 10)
    os.write(fd, b"\x1b[1;1R")


def message(kind, payload=b""):
    return kind + struct.pack("<I", len(payload)) + payload


answer_probe()
caller.pump(b"to Continue", 10)
os.write(fd, b"\r")
caller.pump(b"instructions", 10)
os.write(fd, b"n\r")
caller.pump(b"selection?", 10)
caller.pump(None, 1.0)


def echoes(label):
    times = []
    for _ in range(count):
        start = len(caller.received)
        t0 = time.time()
        os.write(fd, b"1")
        end = t0 + 5
        while time.time() < end and b"1" not in caller.received[start:]:
            caller.pump(None, 0.001)
        times.append(min(time.time() - t0, 5.0))
        os.write(fd, b"\b")
        caller.pump(None, 0.05)
    print("%-14s median %8.2f ms   worst %8.2f ms" % (label, statistics.median(times) * 1e3, max(times) * 1e3))


echoes("no console")

sock_path = os.path.join(work, "jambix-node1.sock")
for versioned in (True, False):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.connect(sock_path)
    s.sendall((message(b"V", b"2") if versioned else b"") + message(b"A"))
    s.settimeout(2)
    try:
        if s.recv(1):
            break
    except socket.timeout:
        pass
    s.close()
s.settimeout(None)
stop = False
# Several writers, each call one piece the socket takes whole (messages never
# interleave), so the socket never runs dry.
key = message(b"K", b"\x00<") * 2048
WRITERS = 4


def flood():
    while not stop:
        try:
            s.sendall(key)
        except OSError:
            return


def drain():
    s.setblocking(False)
    while not stop:
        try:
            if not s.recv(65536):
                return
        except BlockingIOError:
            time.sleep(0.01)
        except OSError:
            return


threads = [threading.Thread(target=flood, daemon=True) for _ in range(WRITERS)]
threads.append(threading.Thread(target=drain, daemon=True))
for t in threads:
    t.start()
time.sleep(0.5)
echoes("console flood")
stop = True
os.kill(pid, 15)
os.waitpid(pid, 0)
