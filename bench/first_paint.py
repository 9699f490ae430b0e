#!/usr/bin/python3
"""Instructions to the first paint of the program and of the bare window,
counted with valgrind's callgrind, on X11 (the Xvfb in $DISPLAY) or on
Wayland (a headless sway of its own, as the Wayland end-to-end test runs it).

Usage: first_paint.py x11|wayland PROGRAM BARE [RUNS]

Each run counts every instruction of the process from its first one until it
has handed its first frame of the window to the display server (the end of
the first QWidgetRepaintManager::flush()), then ends it. Runs alternate
program and bare window; callgrind counts the same on a busy machine, so a
few runs suffice, and their medians are printed with the ratio.
"""

import glob
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

FLUSH = "QWidgetRepaintManager::flush()"
TIMEOUT_S = 120


def instructions(start, program, out_dir):
    """Instructions from the start of `program` to its first flush; `start` runs a command list."""
    name = os.path.basename(program)
    for old in glob.glob(os.path.join(out_dir, name + ".*")):
        os.remove(old)
    out = os.path.join(out_dir, name + ".%p")
    proc = start(["valgrind", "--tool=callgrind", "--dump-after=" + FLUSH, "--callgrind-out-file=" + out,
                  program])
    deadline = time.monotonic() + TIMEOUT_S
    try:
        while True:
            dumps = glob.glob(os.path.join(out_dir, name + ".*.1"))
            # The dump is complete once callgrind has written its totals line.
            if dumps:
                with open(dumps[0]) as f:
                    text = f.read()
                totals = [line for line in text.splitlines() if line.startswith("totals:")]
                if totals:
                    return int(totals[0].split()[1])
            if proc.poll() is not None:
                sys.exit("first_paint.py: %s ended (status %d) before its first paint" % (program, proc.returncode))
            if time.monotonic() > deadline:
                sys.exit("first_paint.py: no paint of %s within %d s" % (program, TIMEOUT_S))
            time.sleep(0.05)
    finally:
        proc.terminate()
        proc.wait()


def measure(start, program, bare, runs, out_dir):
    counts = {program: [], bare: []}
    for _ in range(runs):
        for p in (program, bare):
            counts[p].append(instructions(start, p, out_dir))
    a, b = statistics.median(counts[program]), statistics.median(counts[bare])
    return a, b


def on_x11(program, bare, runs):
    with tempfile.TemporaryDirectory() as tmp:
        def start(command):
            return subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL, env=dict(os.environ, QT_QPA_PLATFORM="xcb"))
        return measure(start, program, bare, runs, tmp)


def on_wayland(program, bare, runs):
    import pwd
    from wayland import USER, Sway
    user = pwd.getpwnam(USER) if os.geteuid() == 0 else None
    with tempfile.TemporaryDirectory() as tmp:
        os.chmod(tmp, 0o755)
        out_dir = os.path.join(tmp, "counts")
        os.mkdir(out_dir, 0o777)
        os.chmod(out_dir, 0o777)
        sway = Sway(tmp, user)
        try:
            sway.wait_ready()

            def start(command):
                env = dict(sway.env, QT_QPA_PLATFORM="wayland")
                return sway.start(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            return measure(start, program, bare, runs, out_dir)
        finally:
            sway.stop()


def main():
    if len(sys.argv) not in (4, 5) or sys.argv[1] not in ("x11", "wayland"):
        sys.exit(__doc__)
    where, program, bare = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    runs = int(sys.argv[4]) if len(sys.argv) == 5 else 3
    a, b = (on_x11 if where == "x11" else on_wayland)(program, bare, runs)
    goal = 1.39 if where == "x11" else 1.24
    print("  %-8s program %6.1f M, bare window %6.1f M (medians of %d runs); ratio %.3fx (goal <= %.2fx)"
          % ("X11:" if where == "x11" else "Wayland:", a / 1e6, b / 1e6, runs, a / b, goal))


if __name__ == "__main__":
    main()
