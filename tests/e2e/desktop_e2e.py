#!/usr/bin/env python3
"""End-to-end check of the desktop program in a real X window.

Starts its own virtual X display (Xvfb, no window manager), runs the program, and
drives it the way a user would with a real X client (xdotool): reads the window's
title and size, checks pixels of screenshots, clicks, types, closes the window through
the window-manager protocol, and watches the process's CPU time while it sits idle.

Usage: desktop_e2e.py --program PATH --wm-close PATH --cursor-probe PATH --artifacts DIR
Prints one PASS/FAIL line per check and ends with "N passed, M failed".
"""

import argparse
import os
import subprocess
import sys
import time
import zlib
import struct

# Where things are on Form1, in client coordinates (the client area is 788 x 437).
CLIENT_SIZE = (788, 437)
FACE = (240, 240, 240)
BARE_FORM_POINT = (4, 432)          # form background below the memo, left of the buttons
MEMO_POINT = (8 + 10, 24 + 40)      # inside the white memo field
PAGE_POINT = (432 + 100, 64 + 250)  # inside the white report page
QUIT_BUTTON = (334, 386, 89, 33)    # Button5: left, top, width, height
EDIT1 = (232, 160, 121, 24)         # Edit1 (inside Panel1), in form client coordinates
WAIT = 10.0                         # seconds before a awaited condition counts as failed


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, ok, what, detail=""):
        line = ("PASS" if ok else "FAIL") + ": " + what
        if detail:
            line += " (" + detail + ")"
        print(line, flush=True)
        if ok:
            self.passed += 1
        else:
            self.failed += 1
        return ok


class Screenshot:
    """The whole virtual screen as RGB rows, read from ImageMagick's PPM output."""

    def __init__(self, env):
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=env,
                              check=True, capture_output=True, timeout=WAIT).stdout
        fields, pos = [], 0
        while len(fields) < 4:  # magic, width, height, maximum; '#' comments allowed
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos)
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        if fields[0] != b"P6" or int(fields[3]) != 255:
            raise RuntimeError("unexpected screenshot format %r" % fields)
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[pos + 1:pos + 1 + self.width * self.height * 3]

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            return (0, 0, 0)
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def region(self, left, top, width, height):
        return [self.pixel(x, y) for y in range(top, top + height)
                for x in range(left, left + width)]

    def save_png(self, path):
        rows = b"".join(b"\0" + self.pixels[y * self.width * 3:(y + 1) * self.width * 3]
                        for y in range(self.height))

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body +
                    struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(rows, 6)))
            f.write(chunk(b"IEND", b""))


def start_xvfb(log_path):
    """Starts Xvfb on a display number it picks itself; returns (process, ':N')."""
    read_end, write_end = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=open(log_path, "wb"))
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as r:
        while not number.endswith(b"\n"):
            byte = r.read(1)
            if not byte:
                break
            number += byte
    if not number.strip():
        proc.kill()
        raise RuntimeError("Xvfb did not start")
    return proc, ":" + number.decode().strip()


def xdotool(env, *args):
    return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True,
                          timeout=WAIT).stdout.strip()


def wait_for(condition, timeout=WAIT, step=0.05):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(step)


def find_window(env, proc):
    def search():
        if proc.poll() is not None:
            return "exited"
        ids = xdotool(env, "search", "--name", "^Form1$").split()
        return ids[0] if ids else None
    found = wait_for(search)
    return None if found in (None, "exited") else found


def geometry(env, window):
    values = {}
    for line in xdotool(env, "getwindowgeometry", "--shell", window).splitlines():
        key, _, value = line.partition("=")
        values[key] = int(value) if value.lstrip("-").isdigit() else value
    return values


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime (fields 14 and 15)


def near(color, expected, tolerance=8):
    return all(abs(a - b) <= tolerance for a, b in zip(color, expected))


def is_dark(color):
    return max(color) < 110


def solid(shot, left, top, width, height):
    return all(is_dark(c) for c in shot.region(left, top, width, height))


def grab_square_left(shot, at, x_from, mid_y, span):
    """Client x of the left edge of the 5x5 grab square on the row mid_y, scanning right
    from 20 pixels before x_from; None when there is none. Text has no solid 5x5 block."""
    for x in range(x_from - 20, x_from + span):
        if solid(shot, *at((x, mid_y - 1)), 5, 3):
            return x
    return None


def grab_square_bottom(shot, at, left, mid_y, span):
    """Client y of the last row of the grab square below mid_y in the column of left."""
    bottom = None
    for y in range(mid_y + 4, mid_y + span + 20):
        if solid(shot, *at((left, y)), 5, 1):
            bottom = y
    return bottom


def pointer_shape(probe, env):
    """(width, height, hot x, hot y) of the cursor the server shows."""
    out = subprocess.run([probe], env=env, capture_output=True, text=True, timeout=WAIT).stdout
    size, _, hot = out.strip().partition(" hot ")
    return tuple(int(v) for v in size.split("x") + hot.split(","))


def is_arrow(shape):
    return shape[2] < shape[0] / 4 and shape[3] < shape[1] / 4  # hot spot at the tip, top left


def click(env, window, x, y):
    xdotool(env, "mousemove", "--window", window, str(x), str(y))
    xdotool(env, "click", "1")


def exit_status(proc, timeout=WAIT):
    try:
        return proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def launch(program, env, checks):
    proc = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    window = find_window(env, proc)
    detail = "window id %s" % window if window else \
        "no window; stderr: %s" % (proc.stderr.read().strip() if proc.poll() is not None else "")
    checks.check(window is not None, "the program opens a window titled Form1", detail)
    return proc, window


def stop(proc):
    if proc.poll() is None:
        proc.kill()
        proc.wait()


def run(args, checks):
    os.makedirs(args.artifacts, exist_ok=True)

    # Without any display the program must say so in one line and fail.
    bare = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    result = subprocess.run([args.program], env=bare, capture_output=True, text=True, timeout=WAIT)
    lines = result.stderr.strip().splitlines()
    checks.check(result.returncode != 0 and len(lines) == 1 and "xvfb-run" in lines[0],
                 "without a display the program fails with one line naming xvfb-run",
                 "status %d, stderr %r" % (result.returncode, result.stderr.strip()))

    xvfb, display = start_xvfb(os.path.join(args.artifacts, "e2e-xvfb.log"))
    env = dict(bare, DISPLAY=display)
    proc = None
    try:
        proc, window = launch(args.program, env, checks)
        if window is None:
            return
        geo = geometry(env, window)
        size = (geo.get("WIDTH"), geo.get("HEIGHT"))
        checks.check(size == CLIENT_SIZE, "the client area is 788 x 437", "%s x %s at %s,%s" % (
            size[0], size[1], geo.get("X"), geo.get("Y")))
        ox, oy = geo.get("X", 0), geo.get("Y", 0)

        def at(point):
            return (ox + point[0], oy + point[1])

        # The first frame may lag the window's appearance by a moment.
        shot = wait_for(lambda: (lambda s: s if near(s.pixel(*at(MEMO_POINT)), (255, 255, 255)) and
                                 near(s.pixel(*at(BARE_FORM_POINT)), FACE) else None)(Screenshot(env)))
        shot = shot or Screenshot(env)
        shot.save_png(os.path.join(args.artifacts, "e2e-form.png"))
        for name, point, expected in (("form background", BARE_FORM_POINT, FACE),
                                      ("memo field", MEMO_POINT, (255, 255, 255)),
                                      ("report page", PAGE_POINT, (255, 255, 255))):
            color = shot.pixel(*at(point))
            checks.check(near(color, expected), "the %s is drawn" % name,
                         "client %d,%d is %s, expected %s" % (point + (color, expected)))
        qx, qy, qw, qh = QUIT_BUTTON
        edge = shot.pixel(*at((qx + qw - 1, qy + qh // 2)))
        checks.check(is_dark(edge), "the Quit button has its dark right edge",
                     "client %d,%d is %s" % (qx + qw - 1, qy + qh // 2, edge))
        caption = [c for c in shot.region(*at((qx + 8, qy + 6)), qw - 16, qh - 12) if is_dark(c)]
        checks.check(len(caption) > 10, "the Quit button shows a caption",
                     "%d dark pixels in its centre" % len(caption))

        # Exposure: another window over the form and gone again; what it covered must
        # come back without any input reaching the program.
        mx, my = MEMO_POINT
        cover = subprocess.Popen(["xmessage", "-bg", "black", "-fg", "black", "-geometry", "240x120+%d+%d" % at((mx - 10, my - 30)),
                                  "covering the form"], env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        covered = wait_for(lambda: not near(Screenshot(env).pixel(*at(MEMO_POINT)), (255, 255, 255)))
        cover.kill()
        cover.wait()
        restored = wait_for(lambda: near(Screenshot(env).pixel(*at(MEMO_POINT)), (255, 255, 255)))
        checks.check(covered and restored, "a window laid over the form and removed leaves it redrawn",
                     "covered: %s, redrawn: %s" % (bool(covered), bool(restored)))

        # Keyboard: clicking Edit1 puts the stretch handle around it with the keyboard
        # focus; Control+arrow then moves the selection and Shift+arrow resizes it, one
        # pixel per press, which needs the modifier state of each key event.
        ex, ey, ew, eh = EDIT1
        click(env, window, ex + ew // 2, ey + eh // 2)

        def squares(shot):
            left = grab_square_left(shot, at, ex, ey + eh // 2, ew)
            return (left, grab_square_bottom(shot, at, left, ey + eh // 2, eh)) if left else None

        def settled_on(expected):
            def probe():
                shot = Screenshot(env)
                found = squares(shot)
                return (shot, found) if found and (expected is None or found == expected) else None
            return wait_for(probe, timeout=3)

        start_shot = settled_on(None)
        checks.check(start_shot is not None, "clicking Edit1 frames it with grab squares",
                     "left square at client x %s, bottom at y %s" % (
                         start_shot[1] if start_shot else ("-", "-")))
        if start_shot is not None:
            (left0, bottom0) = start_shot[1]
            xdotool(env, "key", "--delay", "30", *["ctrl+Right"] * 5)
            moved = settled_on((left0 + 5, bottom0))
            found = moved[1] if moved else squares(Screenshot(env))
            checks.check(moved is not None, "Control+Right five times moves Edit1 5 pixels right",
                         "grab squares at %s, were at %s" % (found, (left0, bottom0)))
            xdotool(env, "key", "--delay", "30", *["shift+Down"] * 3)
            resized = settled_on((left0 + 5, bottom0 + 3))
            found = resized[1] if resized else squares(Screenshot(env))
            checks.check(resized is not None, "Shift+Down three times makes Edit1 3 pixels taller",
                         "grab squares at %s, were at %s" % (found, (left0 + 5, bottom0)))
            (resized or moved or start_shot)[0].save_png(os.path.join(args.artifacts, "e2e-keys.png"))

            # Pointer shapes: the form shows the arrow, the handle's bottom-right grab
            # square a sizing cursor (its hot spot lies inside it, not at a tip).
            left, bottom = (resized or moved or start_shot)[1]
            xdotool(env, "mousemove", "--window", window, *map(str, BARE_FORM_POINT))
            form_shape = wait_for(lambda: (lambda s: s if is_arrow(s) else None)(
                pointer_shape(args.cursor_probe, env)), timeout=3) or pointer_shape(args.cursor_probe, env)
            corner = (left + ew + 2, bottom - 2)
            xdotool(env, "mousemove", "--window", window, *map(str, corner))
            corner_shape = wait_for(lambda: (lambda s: s if not is_arrow(s) else None)(
                pointer_shape(args.cursor_probe, env)), timeout=3) or pointer_shape(args.cursor_probe, env)
            checks.check(is_arrow(form_shape) and not is_arrow(corner_shape),
                         "the pointer is an arrow on the form and a sizing cursor on the corner square",
                         "form %dx%d hot %d,%d; corner at client %d,%d: %dx%d hot %d,%d" % (
                             form_shape + corner + corner_shape))

        # Idle: nothing happens, so the process must sleep in the event wait.
        xdotool(env, "mousemove", str(ox + BARE_FORM_POINT[0]), str(oy + BARE_FORM_POINT[1]))
        time.sleep(0.5)
        hz = os.sysconf("SC_CLK_TCK")
        start = cpu_ticks(proc.pid)
        time.sleep(5)
        used = cpu_ticks(proc.pid) - start
        checks.check(used <= 2, "idle for 5 s the program uses (almost) no CPU",
                     "%d ticks = %.0f ms of CPU in 5 s" % (used, used * 1000.0 / hz))

        # The Quit button ends the program normally.
        click(env, window, qx + qw // 2, qy + qh // 2)
        status = exit_status(proc)
        checks.check(status == 0, "clicking Quit ends the program with status 0",
                     "status %s" % status)
        stop(proc)

        # The window's close box (WM_DELETE_WINDOW, as a window manager sends it).
        proc, window = launch(args.program, env, checks)
        if window is None:
            return
        subprocess.run([args.wm_close, window], env=env, check=True, timeout=WAIT)
        status = exit_status(proc)
        checks.check(status == 0, "closing the window ends the program with status 0",
                     "status %s" % status)
    finally:
        if proc is not None:
            stop(proc)
        xvfb.terminate()
        try:
            xvfb.wait(timeout=5)
        except subprocess.TimeoutExpired:
            xvfb.kill()
            xvfb.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--wm-close", required=True)
    parser.add_argument("--cursor-probe", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()
    checks = Checks()
    try:
        run(args, checks)
    except Exception as error:  # a broken harness is a failure too, not a crash
        checks.check(False, "the end-to-end run completes", repr(error))
    print("%d passed, %d failed" % (checks.passed, checks.failed))
    return 0 if checks.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
