#!/usr/bin/env python3
"""Writes frame-order.ld: the code a race frame runs, laid out together at
the start of the static door's text.

    python3 bench/make_frame_order.py BUILD [RACES] [--calls N] [--out FILE]

After each 50 ms sleep a frame's code runs with cold caches and TLB, and
every page of code it touches costs a page walk; scattered over the whole
program a frame touched about fifty. This runs one visit of RACES races
(default 3) of BUILD's door under callgrind (valgrind) through
bench/race_frame_cpu.py, takes every function called at least N times
(default 250: a race frame runs about 140 times a race), or calling
others as often (the race's own loop), finds the input
section each lies in from a link map of the door (BUILD's own link command
again, with -Map), and writes a linker script (default: frame-order.ld
beside CMakeLists.txt) that puts those sections first. The exception
unwinder's functions, run many times only at the visit's end, are left out.
The build picks the script up at its next link; patterns that match nothing
after the code changes are harmless (that code is laid out as before)."""
import collections, os, re, shlex, shutil, subprocess, sys, tempfile

from _compare import take_option

here = os.path.dirname(os.path.abspath(__file__))
args = sys.argv[1:]
calls_needed = take_option(args, "--calls", 250)
out_path = take_option(args, "--out", os.path.join(os.path.dirname(here), "frame-order.ld"))
races = args.pop() if args and args[-1].isdigit() else "3"
if len(args) != 1:
    sys.exit(__doc__)
build = os.path.abspath(args[0])
work = tempfile.mkdtemp(prefix="trakka-frame-order-")


def callgrind_visit():
    """Function name -> times called, over one visit of the races."""
    fake = os.path.join(work, "build")
    os.mkdir(fake)
    with open(os.path.join(fake, "trakka"), "w") as f:
        f.write("#!/bin/sh\nexec valgrind --tool=callgrind --callgrind-out-file=%s/callgrind.out "
                "%s \"$@\" 2>%s/valgrind.log\n" % (work, shlex.quote(os.path.join(build, "trakka")), work))
    os.chmod(os.path.join(fake, "trakka"), 0o755)
    subprocess.run([sys.executable, os.path.join(here, "race_frame_cpu.py"), fake, races, "--rounds", "1"],
                   check=True, stdout=subprocess.DEVNULL)
    names, calls, caller, callee = {}, collections.Counter(), None, None
    for line in open(os.path.join(work, "callgrind.out"), errors="replace"):
        m = re.match(r"^(c?fn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
        if m:
            if m.group(3):
                names[m.group(2)] = m.group(3)
            if m.group(1) == "cfn":
                callee = m.group(2)
            else:
                caller = m.group(2)
            continue
        m = re.match(r"^calls=(\d+)", line)
        if m and callee:
            calls[names.get(callee, callee)] += int(m.group(1))
            calls[names.get(caller, caller) + " (calling)"] += int(m.group(1))
    # A loop that runs every frame (the race's) is called once but calls often.
    for name in [n for n in calls if n.endswith(" (calling)")]:
        plain = name[: -len(" (calling)")]
        calls[plain] = max(calls[plain], calls.pop(name))
    return calls


def text_sections():
    """[(address, size, section, file)] of the door's text, from a link map."""
    with open(os.path.join(build, "CMakeFiles", "trakka.dir", "link.txt")) as f:
        command = shlex.split(f.read())
    i = command.index("-o")
    command[i + 1] = os.path.join(work, "trakka")
    subprocess.run(command + ["-Wl,-Map=" + os.path.join(work, "map")], cwd=build, check=True)
    sections, pending, in_text = [], None, False
    for line in open(os.path.join(work, "map")):
        line = line.rstrip("\n")
        if re.match(r"^\.\S", line):
            in_text = line.startswith(".text")
            continue
        if not in_text:
            continue
        m = re.match(r"^ (\.\S+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S+)$", line)
        if m:
            sections.append((int(m.group(2), 16), int(m.group(3), 16), m.group(1), m.group(4)))
            pending = None
            continue
        m = re.match(r"^ (\.\S+)$", line)
        if m:
            pending = m.group(1)
            continue
        m = re.match(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S+)$", line)
        if m and pending:
            sections.append((int(m.group(1), 16), int(m.group(2), 16), pending, m.group(3)))
            pending = None
    return sorted(s for s in sections if s[1] > 0)


def pattern(section, path):
    """An input-section pattern: a function's own section by its name alone
    (an inline function's copy is kept from whichever object comes first);
    otherwise archive:member (the archive's version left out of its name),
    or the object's file name."""
    if re.match(r"^\.text\._", section):
        return "*(%s)" % section
    m = re.match(r"^(.*)\((.*)\)$", path)
    if not m:
        return "*%s(%s)" % (os.path.basename(path), section)
    archive = re.sub(r"-[0-9.]+\.a$", "*.a", os.path.basename(m.group(1)))
    return "*%s:%s(%s)" % (archive, m.group(2), section)


def variants(path):
    """The C library picks a string function's variant for the processor at
    start (valgrind's may differ from the host's): all of that function's
    variants, laid out after the rest."""
    m = re.match(r"^.*libc\.a\(((?:mem|str|wmem|wcs)[a-z0-9]*)-[^)]*\.o\)$", path)
    return "*libc.a:%s-*.o(.text.*)" % m.group(1) if m else None


calls = callgrind_visit()
sections = text_sections()
symbols = {}
nm = subprocess.run(["nm", "-C", "--defined-only", os.path.join(work, "trakka")], capture_output=True, text=True)
for line in nm.stdout.splitlines():
    f = line.split(" ", 2)
    if len(f) == 3 and f[1] in "tTwW":
        symbols.setdefault(f[2], int(f[0], 16))
chosen, late, size = [], [], 0
for name, count in sorted(calls.items(), key=lambda kv: -kv[1]):
    address = symbols.get(name)
    if count < calls_needed or address is None:
        continue
    for start, length, section, path in sections:
        if start <= address < start + length:
            if re.search(r"unwind|eh_personality", path):
                break
            p = variants(path)
            if p and p not in late:
                late.append(p)
            elif not p and pattern(section, path) not in chosen:
                chosen.append(pattern(section, path))
                size += length
            break
chosen += late
with open(out_path, "w") as f:
    f.write("/* Made by bench/make_frame_order.py: the code a race frame runs, first in\n"
            "   the static door's text, so a frame touches few pages of code after its\n"
            "   sleep. Added to the default linker script. */\n"
            "SECTIONS\n{\n  .text.frame :\n  {\n")
    for p in chosen:
        f.write("    %s\n" % p)
    f.write("  }\n}\nINSERT BEFORE .text;\n")
print("%s: %d sections, %.1f kB" % (out_path, len(chosen), size / 1024))
shutil.rmtree(work, ignore_errors=True)
