#!/usr/bin/env python3
"""The score update's row: one UpdateTopTen alone and with 20 nodes
released together, on tmpfs, beside its floor (bench_score_update_floor:
only the calls an update cannot do without), and the system calls of one
update (from a trace of a process that makes just that one).

    python3 bench/score_update.py [--runs N] [--processes P] [--rounds R] [--under DIR] BUILD [BUILD ...]

Each BUILD is a build folder holding bench_top_ten_contention (say, one of
the commit before a change and one after). The runs are interleaved: each
of the N runs (default 7) times every build once, then the floor, each on a
fresh folder under /dev/shm (tmpfs; --under picks another file system). Printed per build: the median of the runs'
medians and their range, alone and contended, in ms, their ratio to the
floor's, and the system calls of one update (strace -f, the calls between
the two getppid() marks of --one, the node's ending included), with the
calls that occur most."""
import argparse, collections, os, re, shutil, statistics, subprocess, sys, tempfile

parser = argparse.ArgumentParser()
parser.add_argument("--runs", type=int, default=7)
parser.add_argument("--processes", type=int, default=20)
parser.add_argument("--rounds", type=int, default=10)
parser.add_argument("--under", default="/dev/shm" if os.path.isdir("/dev/shm") else tempfile.gettempdir(),
                    help="the folder the stores are made under (its file system is measured)")
parser.add_argument("builds", nargs="+")
options = parser.parse_args()

shm = options.under
benches = [(b, os.path.join(os.path.abspath(b), "bench_top_ten_contention")) for b in options.builds]
floor = os.path.join(os.path.abspath(options.builds[-1]), "bench_score_update_floor")
for _, path in benches + [("floor", floor)]:
    if not os.access(path, os.X_OK):
        sys.exit(f"{path}: not built")

MEDIAN = re.compile(r"^(one node alone|all nodes released together)\s+\d+ updates\s+median\s+([\d.]+) us")


def fresh_folder():
    return tempfile.mkdtemp(prefix="score-update-", dir=shm)


def run_once(binary):
    folder = fresh_folder()
    try:
        out = subprocess.run([binary, str(options.processes), str(options.rounds), folder],
                             capture_output=True, text=True, check=True).stdout
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    found = {m.group(1): float(m.group(2)) / 1000 for m in map(MEDIAN.match, out.splitlines()) if m}
    return found["one node alone"], found["all nodes released together"]


def calls_of_one(binary):
    """System calls between the two getppid() marks of a --one run, on a
    store an earlier update left (as a visit finds it)."""
    if shutil.which("strace") is None:
        return None, None
    folder = fresh_folder()
    trace = os.path.join(folder, "..", os.path.basename(folder) + ".trace")
    try:
        subprocess.run([binary, "--one", folder], check=True)  # the store and bulletins exist
        subprocess.run(["strace", "-f", "-qq", "-o", trace, binary, "--one", folder], check=True,
                       stdout=subprocess.DEVNULL)
        with open(trace) as f:
            lines = f.read().splitlines()
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        if os.path.exists(trace):
            os.remove(trace)
    names = [re.sub(r"^\d+\s+", "", l).split("(", 1)[0] for l in lines]
    marks = [i for i, n in enumerate(names) if n == "getppid"]
    if len(marks) < 2:
        return None, None
    between = [n for n in names[marks[0] + 1:marks[1]] if n and not n.startswith(("---", "+++"))]
    return len(between), collections.Counter(between).most_common(4)


results = collections.defaultdict(lambda: ([], []))
for run in range(options.runs):
    for name, binary in benches + [("floor", floor)]:
        alone, contended = run_once(binary)
        results[name][0].append(alone)
        results[name][1].append(contended)

floor_alone = statistics.median(results["floor"][0])
floor_contended = statistics.median(results["floor"][1])
print(f"{options.runs} interleaved runs on {shm}; alone: {options.processes * options.rounds} updates "
      f"in one process; contended: {options.processes} processes released together x {options.rounds} rounds")
print(f"{'':24} {'alone ms (range)':>24} {'x floor':>8} {'contended ms (range)':>26} {'x floor':>8}  calls")
for name, binary in benches + [("floor", floor)]:
    alone, contended = results[name]
    calls, most = calls_of_one(binary)
    a, c = statistics.median(alone), statistics.median(contended)
    print(f"{name[-24:]:24} {a:8.3f} ({min(alone):.3f}-{max(alone):.3f}) {a / floor_alone:8.2f}"
          f" {c:10.3f} ({min(contended):.3f}-{max(contended):.3f}) {c / floor_contended:8.2f}"
          f"  {calls if calls is not None else '?'}  {' '.join(f'{n}:{k}' for n, k in most or [])}")
