"""The floor program (floor_door.c), built static by the benchmark itself
into a cache folder the first time and whenever its source is newer."""
import os, subprocess, tempfile

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "floor_door.c")


def floor_binary():
    """The path of the built floor program."""
    folder = os.path.join(tempfile.gettempdir(), "trakka-bench-floor")
    os.makedirs(folder, exist_ok=True)
    binary = os.path.join(folder, "floor_door")
    if not os.path.exists(binary) or os.path.getmtime(binary) < os.path.getmtime(SOURCE):
        subprocess.run(["cc", "-static", "-O2", "-o", binary + ".new", SOURCE], check=True)
        os.replace(binary + ".new", binary)
    return binary
