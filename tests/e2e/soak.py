#!/usr/bin/env python3
"""Soak of the desktop program: a long seeded random stream of real X input.

Starts its own virtual X display, runs the program (built with the sanitizers) and
drives it through XTest (xtest_input, one long-lived process) with presses, drags,
right-clicks, Shift and Control combinations and keys. Command buttons can be picked
and dragged, so a click may land on Quit wherever it stands: an exit with status 0 is a
legitimate end, and a fresh program takes over. Any other end is a finding.

Runs alternate between a plain build of the program, when given, and the sanitized
one: the sanitizers' own bookkeeping (quarantine, allocation stacks) keeps growing the
resident set, so memory is judged on the plain runs only. The plain program goes first,
and each run lasts at most half of the soak (at least JUDGED_RUN_SECONDS), so that even
a short soak holds a plain run long enough to judge; until one has been judged, a plain
run that ended early (a click on Quit) is followed by another plain run once a
sanitized one has had its turn.

Checked at every checkpoint and at the end: no sanitizer report, the program alive,
its resident set (VmRSS) grown by less than 1 MiB since the warm-up of the same run
(plain runs that outlast the warm-up), and the window repainting: a window of a marker
colour laid over it and removed must leave it showing exactly what it showed before.
The summary says for each run whether its memory was judged, and the verdict names the
resident set steady only when some run's was; otherwise it says "not measured".

Usage: soak.py --program PATH [--plain-program PATH] --input PATH --artifacts DIR SECONDS [SEED]
Prints operations, runs and resident sets; exits non-zero on any finding.
"""

import argparse
import collections
import glob
import os
import random
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                "scripts", "lib"))
from demo_x11 import QUIT_BUTTON, Screenshot, find_window, start_xvfb, wait_for  # noqa: E402

VERBOSE = bool(os.environ.get("SOAK_VERBOSE"))  # a line per checkpoint
WARM_UP_SECONDS = 5.0    # of a plain run, before its resident set is taken as the base
CHECK_SECONDS = 5.0      # between checkpoints
# Between the checkpoints of a plain run: the plain program gets through operations
# quickly, and Quit, once dragged from its first place, is hit as often as anything, so
# a plain run seldom lives long; close checkpoints judge it before it ends.
PLAIN_CHECK_SECONDS = 2.5
# The least time a run is given: the warm-up, the checkpoint that takes the base and
# two that compare with it.
JUDGED_RUN_SECONDS = WARM_UP_SECONDS + 2 * CHECK_SECONDS
RSS_GROWTH_LIMIT_KB = 1024
SETTLE_TIMEOUT = 20.0    # the sanitized program may lag behind a burst of input
MARGIN = 24              # pointer targets reach this far outside the client area
QUIT_KEEP = 0.05         # share of points on Quit's first place that are kept
LSAN_SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
KEYS = ["Left", "Right", "Up", "Down", "Tab", "Escape", "Return", "space"] + \
       [chr(c) for c in range(ord("a"), ord("z") + 1)]
MODIFIERS = ["Shift_L", "Control_L"]


class Finding(Exception):
    pass


class Input:
    """The xtest_input process: writes commands, reads the one-line answers."""

    def __init__(self, path, env):
        self.env = env
        self.proc = subprocess.Popen([path], env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True, bufsize=1)
        self.events = 0
        self.recent = collections.deque(maxlen=80)  # shown with a finding

    def send(self, *words):
        line = " ".join(map(str, words))
        self.recent.append(line)
        self.proc.stdin.write(line + "\n")
        if words[0] in ("move", "button", "key"):
            self.events += 1

    def ask(self, *words):
        self.send(*words)
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline()
        if not answer:
            raise RuntimeError("xtest_input ended")
        return answer.split()

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=10)


class Run:
    """One start of the program, with its own sanitizer log directory."""

    def __init__(self, number, program, sanitized, env, artifacts):
        self.number = number
        self.sanitized = sanitized
        self.logs = os.path.join(artifacts, "run-%d" % number)
        os.makedirs(self.logs, exist_ok=True)
        env = dict(env,
                   ASAN_OPTIONS="detect_leaks=1:log_path=%s/asan:quarantine_size_mb=4" % self.logs,
                   LSAN_OPTIONS="suppressions=%s:print_suppressions=0" % LSAN_SUPPRESSIONS,
                   UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=%s/ubsan" % self.logs,
                   # A fresh folder per run: no run starts from another's arrangement,
                   # and the user's own is never touched.
                   XDG_CONFIG_HOME=os.path.join(self.logs, "config"))
        self.stderr_path = os.path.join(self.logs, "stderr.txt")
        self.proc = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                                     stderr=open(self.stderr_path, "wb"))
        self.started = time.monotonic()
        self.window = find_window(env, self.proc)
        self.warm_rss = None
        self.warm_at = None
        self.rss = None
        self.judged = 0          # checkpoints that compared the resident set with the base
        self.judged_until = None
        self.operations = 0

    def alive(self):
        return self.proc.poll() is None

    def vm_rss_kb(self):
        """The resident set in KiB; None once the process is past reading it."""
        try:
            with open("/proc/%d/status" % self.proc.pid) as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        return int(line.split()[1])
        except OSError:
            pass
        return None

    def sanitizer_reports(self):
        return [p for p in sorted(glob.glob(os.path.join(self.logs, "asan.*")) +
                                  glob.glob(os.path.join(self.logs, "ubsan.*")))
                if os.path.getsize(p) > 0]

    def describe(self):
        text = []
        for path in self.sanitizer_reports() + [self.stderr_path]:
            with open(path, errors="replace") as f:
                body = f.read().strip()
            if body:
                text.append("--- %s\n%s" % (path, body[-12000:]))
        return "\n".join(text) or "(no sanitizer log, nothing on stderr)"

    def stop(self):
        if self.alive():
            self.proc.kill()
        self.proc.wait()

    def memory(self):
        """What the run says about the resident set, for the summary."""
        if self.sanitized:
            return "VmRSS not measured (sanitized)"
        if not self.judged:
            return "VmRSS not measured (%s)" % (
                "ended within the warm-up" if self.warm_rss is None else "no checkpoint after the warm-up")
        return "VmRSS %d KiB after warm-up, %d KiB %.0f s later" % (
            self.warm_rss, self.rss, self.judged_until - self.warm_at)


class Stream:
    """The seeded random stream of user operations. Every operation leaves all buttons
    and keys up again, so that a checkpoint can come between any two of them."""

    def __init__(self, seed, inp):
        self.rng = random.Random(seed)
        self.inp = inp

    def point(self, size):
        """A pointer target, mostly inside the client area. Most points on the place the
        Quit button starts at are drawn again: otherwise a run would rarely outlast the
        warm-up. Once the button has moved, it is hit as often as any control."""
        w, h = size
        r = self.rng
        qx, qy, qw, qh = QUIT_BUTTON
        while True:
            if r.random() < 0.1:
                p = r.randint(-MARGIN, w + MARGIN), r.randint(-MARGIN, h + MARGIN)
            else:
                p = r.randrange(w), r.randrange(h)
            if not (qx <= p[0] < qx + qw and qy <= p[1] < qy + qh) or r.random() < QUIT_KEEP:
                return p

    def pause(self):
        self.inp.ask("sync")
        time.sleep(self.rng.choice((0, 0.001, 0.002, 0.005)))

    def operation(self, size):
        r, inp = self.rng, self.inp
        held = [m for m in MODIFIERS if r.random() < 0.2]
        for m in held:
            inp.send("key", m, 1)
        kind = r.choices(("click", "drag", "right", "key", "move"), (30, 30, 8, 25, 7))[0]
        if kind in ("click", "drag", "right"):
            button = 3 if kind == "right" else 1
            start = self.point(size)
            inp.send("move", *start)
            self.pause()
            inp.send("button", button, 1)
            if kind == "drag":
                end = self.point(size)
                steps = r.randint(1, 8)
                for i in range(1, steps + 1):
                    inp.send("move", *(a + (b - a) * i // steps for a, b in zip(start, end)))
                    self.pause()
            else:
                self.pause()
            inp.send("button", button, 0)
        elif kind == "key":
            for _ in range(r.randint(1, 4)):
                key = r.choice(KEYS)
                inp.send("key", key, 1)
                inp.send("key", key, 0)
                self.pause()
        else:
            inp.send("move", *self.point(size))
        for m in reversed(held):
            inp.send("key", m, 0)
        self.pause()


def settle(inp, run):
    """Waits until the window's pixels stop changing; returns (hash, marked, size), or
    None when they never do. An empty size means the window is gone."""
    last = None
    deadline = time.monotonic() + SETTLE_TIMEOUT
    while time.monotonic() < deadline and run.alive():
        hash_, marked, w, h = inp.ask("sum")
        now = (hash_, int(marked), (int(w), int(h)))
        if now == last or now[2] == (0, 0):
            return now
        last = now
        time.sleep(0.15)
    return None


def ending(run):
    """The window is gone: the program must be on its way out (the leak check at the
    exit takes a while, and its memory is no sign of a leak)."""
    try:
        run.proc.wait(timeout=60)
    except subprocess.TimeoutExpired:
        raise Finding("the window went away but the program did not end")
    return False


def checkpoint(inp, run, artifacts, calibrate=False):
    """Raises Finding on a breach; returns False when the program has ended normally."""
    if not run.alive():
        return False
    shown = settle(inp, run)
    if not run.alive():
        return False
    if shown is None:
        raise Finding("the window never stopped changing within %.0f s" % SETTLE_TIMEOUT)
    if shown[2] == (0, 0):
        return ending(run)
    rss = run.vm_rss_kb()
    if rss is None or inp.ask("sync")[0] == "gone":
        return ending(run)
    run.rss = rss
    now = time.monotonic()
    if not run.sanitized and run.warm_rss is None and now - run.started >= WARM_UP_SECONDS:
        run.warm_rss, run.warm_at = run.rss, now
    elif run.warm_rss is not None:
        if run.rss - run.warm_rss >= RSS_GROWTH_LIMIT_KB:
            raise Finding("resident set grew from %d to %d KiB after the warm-up" % (run.warm_rss, run.rss))
        run.judged += 1
        run.judged_until = now
    if run.sanitizer_reports():
        raise Finding("sanitizer report while running")
    if VERBOSE:
        print("  run %d at %.0f s: %d operations, VmRSS %d KiB" % (
            run.number, time.monotonic() - run.started, run.operations, run.rss), flush=True)

    # The expose: the program must repaint what the cover hid, and nothing else.
    before = Screenshot(inp.env)
    if calibrate:
        # Once per soak, with the program stopped: the server must leave the marker in
        # place, or its vanishing would prove nothing about the program.
        os.kill(run.proc.pid, signal.SIGSTOP)
        try:
            inp.ask("cover")
            time.sleep(0.3)
            kept = int(inp.ask("sum")[1])
        finally:
            os.kill(run.proc.pid, signal.SIGCONT)
        if kept == 0:
            raise Finding("the expose check cannot work here: the X server repaints the window itself")
    else:
        inp.ask("cover")
    repainted = wait_for(lambda: (lambda s: s if int(s[1]) == 0 else None)(inp.ask("sum")),
                         timeout=SETTLE_TIMEOUT, step=0.05)
    if not run.alive() or inp.ask("sync")[0] == "gone":
        return ending(run)
    if repainted is None:
        Screenshot(inp.env).save_png(os.path.join(artifacts, "soak-not-repainted.png"))
        raise Finding("the window did not repaint after an expose")
    # The marker can go before the program has drawn: the server fills an exposed area
    # with the window's background first. The program must bring back what it showed.
    final = repainted if repainted[0] == shown[0] else wait_for(
        lambda: (lambda s: s if s[0] == shown[0] else None)(inp.ask("sum")), timeout=SETTLE_TIMEOUT, step=0.05)
    if not run.alive() or inp.ask("sync")[0] == "gone":
        return ending(run)
    if final is None:
        after = Screenshot(inp.env)
        before.save_png(os.path.join(artifacts, "soak-before-expose.png"))
        after.save_png(os.path.join(artifacts, "soak-after-expose.png"))
        raise Finding("after an expose the window differs from what it showed before "
                      "(screens in %s)" % artifacts)
    return True


def next_is_sanitized(runs, have_plain):
    """Plain first: its memory needs the longest run. Then the two alternate, except
    that a plain run goes again, once a sanitized one has run, while no plain run has
    been judged."""
    if not have_plain:
        return True
    if not runs:
        return False
    if not any(r.judged for r in runs) and any(r.sanitized for r in runs):
        return False
    return not runs[-1].sanitized


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--plain-program")
    parser.add_argument("--input", required=True)
    parser.add_argument("--artifacts", required=True)
    parser.add_argument("seconds", type=float)
    parser.add_argument("seed", type=int, nargs="?")
    args = parser.parse_args()
    seed = args.seed if args.seed is not None else random.SystemRandom().randrange(1 << 31)
    os.makedirs(args.artifacts, exist_ok=True)
    for old in glob.glob(os.path.join(args.artifacts, "run-*")):
        subprocess.run(["rm", "-rf", old], check=True)
    print("soak: %.0f s, seed %d (scripts/soak SECONDS %d repeats the stream)" % (args.seconds, seed, seed),
          flush=True)

    bare = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    xvfb, display = start_xvfb(os.path.join(args.artifacts, "soak-xvfb.log"))
    env = dict(bare, DISPLAY=display)
    inp = Input(args.input, env)
    stream = Stream(seed, inp)
    runs, operations, finding, calibrated = [], 0, None, False
    run = None
    deadline = time.monotonic() + args.seconds
    share = max(JUDGED_RUN_SECONDS, args.seconds / 2)
    try:
        while True:
            sanitized = next_is_sanitized(runs, bool(args.plain_program))
            run = Run(len(runs) + 1, args.program if sanitized else args.plain_program, sanitized, env,
                      args.artifacts)
            runs.append(run)
            if run.window is None:
                raise Finding("the program opened no window")
            inp.send("window", run.window)
            size = tuple(map(int, inp.ask("sum")[2:4]))
            interval = CHECK_SECONDS if sanitized else PLAIN_CHECK_SECONDS
            next_check = time.monotonic() + interval
            run_deadline = min(deadline, run.started + share)
            while run.alive() and time.monotonic() < run_deadline:
                stream.operation(size)
                run.operations += 1
                operations += 1
                if time.monotonic() >= next_check:
                    if not checkpoint(inp, run, args.artifacts, calibrate=not calibrated):
                        break
                    calibrated = True
                    size = tuple(map(int, inp.ask("sum")[2:4]))
                    next_check = time.monotonic() + interval
            # Time is up, the run's share is, or the program ended. Alive, it passes the
            # last checkpoint, and the soak is over or the other program takes over;
            # ended normally, a fresh program goes on (and after the time is up, must at
            # least come up and pass that checkpoint).
            if checkpoint(inp, run, args.artifacts) and run.alive():
                if time.monotonic() >= deadline:
                    break
                run.stop()
                continue
            status = run.proc.wait(timeout=60)
            if status != 0 or run.sanitizer_reports():
                raise Finding("the program ended with status %d" % status)
            if VERBOSE:
                last = [c for c in inp.recent if c != "sync"][-12:]
                print("  run %d ended normally; the last commands: %s" % (run.number, "; ".join(last)),
                      flush=True)
    except Finding as error:
        finding = str(error)
    finally:
        if run is not None and finding is not None:
            print(run.describe(), flush=True)
            print("--- the last input commands, oldest first:\n" + "\n".join(inp.recent), flush=True)
        for r in runs:
            r.stop()
        inp.close()
        xvfb.terminate()
        xvfb.wait(timeout=10)

    for r in runs:
        print("run %d (%s): %d operations, %s" % (r.number, "sanitized" if r.sanitized else "plain", r.operations,
                                                  r.memory()))
    print("soak: %d operations (%d input events) in %d runs, seed %d" % (operations, inp.events, len(runs), seed))
    if finding:
        print("FAIL: %s (run %d, seed %d)" % (finding, runs[-1].number if runs else 0, seed))
        return 1
    judged = [r for r in runs if r.judged]
    memory = ("resident set steady over %.0f s of %d plain run(s) after their warm-up" % (
        sum(r.judged_until - r.warm_at for r in judged), len(judged)) if judged else
        "resident set not measured (no plain run outlasted its warm-up)")
    print("PASS: no sanitizer report, the program alive at the end, %s, window repainting" % memory)
    return 0


if __name__ == "__main__":
    sys.exit(main())
