#!/usr/bin/env python3
"""The caller's echo while a console holding the keyboard floods the node
with key messages, against the same without the flood: the time from a
key typed at the main menu to its echo, median and worst of COUNT keys.

    python3 bench/console_flood.py BUILD/trakka [COUNT]

The door runs as a BBS host runs a native door (the caller's pty on its
standard input and output). The flooding console is a raw client of the
node's socket: it says its protocol version (3, or an older build's 2,
or none for a node from before versions), attaches, keeps reading what
the node shows it (on the pipe the node hands over, for 3), and then
sends F2 (a key the door ignores) without pause from four threads of its
own. An echo that does not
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
pipes = []  # the node's output, for protocol 3


def receive(sock):
    data, ancillary, _, _ = sock.recvmsg(65536, socket.CMSG_SPACE(4 * 4))
    for level, kind, fds in ancillary:
        if level == socket.SOL_SOCKET and kind == socket.SCM_RIGHTS:
            pipes.extend(struct.unpack("%di" % (len(fds) // 4), fds[:len(fds) // 4 * 4]))
    return data


for version in (b"3", b"2", None):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.connect(sock_path)
    s.sendall((message(b"V", version) if version else b"") + message(b"A"))
    s.settimeout(2)
    try:
        reply = receive(s)
    except socket.timeout:
        reply = b""
    if reply and (version is None or reply.startswith(message(b"V", version))):
        break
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
            for p in pipes:
                os.read(p, 65536)
        except BlockingIOError:
            pass
        except OSError:
            return
        try:
            if not receive(s):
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
