#!/usr/bin/env python3
"""Where a race frame's CPU goes, the door against the floor: each frame's
time on the CPU split at its system calls, from the kernel's own trace
(tracefs: sched_switch and every system call's entry and exit, in the
machine's monotonic clock).

    python3 bench/race_frame_segments.py BUILD [RACES] [--rounds R]

Needs root (tracefs is mounted at /sys/kernel/tracing if it is not). Runs
bench/race_frame_cpu.py on BUILD with the floor (same races and rounds,
default 2 and 3) while only that script and its children are traced, then
takes each frame of the door and the floor: switched in by the timer, the
poll's return, the code up to the frame's write, the write, the code up to
the next poll, and that poll until switched out. Each part's median over
all frames is printed (tracing adds a little to every system call, alike
for both). Frames that do anything else (a key read, a second poll) are
left out."""
import collections, os, re, statistics, subprocess, sys

from _compare import take_option

TRACING = "/sys/kernel/tracing"
POLL, WRITE = 7, 1  # x86-64 system call numbers
PARTS = ("switched in -> poll returns", "code before the write", "write",
         "code after the write", "poll -> switched out", "frame on the CPU")

args = sys.argv[1:]
rounds = take_option(args, "--rounds", 3)
races = args.pop() if args and args[-1].isdigit() else "2"
if len(args) != 1:
    sys.exit(__doc__)


def put(name, text):
    with open(os.path.join(TRACING, name), "w") as f:
        f.write(text)


def get(name):
    with open(os.path.join(TRACING, name)) as f:
        return f.read().strip()


def trace_run():
    if not os.path.exists(os.path.join(TRACING, "set_event")):
        subprocess.run(["mount", "-t", "tracefs", "nodev", TRACING], check=True)
    put("tracing_on", "0")
    put("trace", "")
    saved = {"options/event-fork": get("options/event-fork")}
    # A buffer never yet used reads "7 (expanded: 1408)": its size is the second.
    saved["buffer_size_kb"] = re.findall(r"\d+", get("buffer_size_kb"))[-1]
    saved["trace_clock"] = re.search(r"\[(\S+)\]", get("trace_clock")).group(1)
    # Given back as found however the run ends (a failed visit, ^C).
    try:
        put("buffer_size_kb", "32768")
        put("trace_clock", "mono")
        put("options/event-fork", "1")
        put("set_event", "sched:sched_switch\nraw_syscalls:sys_enter\nraw_syscalls:sys_exit\n")
        here = os.path.dirname(os.path.abspath(__file__))
        child = subprocess.Popen(["sh", "-c", 'echo $$ > %s/set_event_pid; exec "$@"' % TRACING, "sh",
                                  sys.executable, os.path.join(here, "race_frame_cpu.py"), args[0], races,
                                  "--rounds", str(rounds)])
        put("tracing_on", "1")
        child.wait()
        put("tracing_on", "0")
        with open(os.path.join(TRACING, "trace")) as f:
            return f.read()
    finally:
        put("tracing_on", "0")
        put("set_event", "")
        put("set_event_pid", "")
        put("trace", "")
        for name, value in saved.items():
            put(name, value)


LINE = re.compile(r"^\s*(.+)-(\d+)\s+\[\d+\]\s+\S+\s+([\d.]+): (\w+): (.*)$")


def frames(text):
    """{program: {part: [us]}}, one value a frame, for trakka and floor_door."""
    events, names = collections.defaultdict(list), {}
    for line in text.splitlines():
        m = LINE.match(line)
        if not m:
            continue
        comm, pid, ts, name, rest = m.group(1).strip(), int(m.group(2)), float(m.group(3)) * 1e6, m.group(4), m.group(5)
        names[pid] = comm
        if name == "sched_switch":
            events[pid].append((ts, "out", 0))
            nxt = re.search(r"next_comm=(\S+) next_pid=(\d+)", rest)
            events[int(nxt.group(2))].append((ts, "in", 0))
            names.setdefault(int(nxt.group(2)), nxt.group(1))
        elif name in ("sys_enter", "sys_exit"):
            events[pid].append((ts, name, int(rest.split()[1])))
    shape = [("in", 0), ("sys_exit", POLL), ("sys_enter", WRITE), ("sys_exit", WRITE), ("sys_enter", POLL), ("out", 0)]
    result = {}
    for pid, evs in events.items():
        program = names.get(pid)
        if program not in ("trakka", "floor_door"):
            continue
        parts = result.setdefault(program, {p: [] for p in PARTS})
        evs.sort()
        for i in range(len(evs) - 5):
            run = evs[i:i + 6]
            if [(kind, nr) for _, kind, nr in run] != shape:
                continue
            t = [ts for ts, _, _ in run]
            for n, part in enumerate(PARTS[:5]):
                parts[part].append(t[n + 1] - t[n])
            parts[PARTS[5]].append(t[5] - t[0])
    return result


if os.geteuid() != 0:
    sys.exit("race_frame_segments.py: tracefs needs root")
measured = frames(trace_run())
for program, parts in measured.items():
    label = args[0] if program == "trakka" else "floor"
    print("%s: %d frames" % (label, len(parts[PARTS[0]])))
    for part in PARTS:
        if parts[part]:
            print("  %-30s median %6.1f us" % (part, statistics.median(parts[part])))
