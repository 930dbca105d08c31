"""The two desktops the end-to-end test drives the program on, behind one small
interface, so that the same scenarios run on both:

- X11Desktop: a virtual X display (Xvfb, no window manager), input through xdotool,
  screenshots through ImageMagick's import;
- SwayDesktop: a headless Wayland compositor (sway on its headless backend, software
  rendering, no input devices of its own), the pointer through sway's IPC (swaymsg seat
  cursor ...) on a virtual pointer, keys on a virtual keyboard of the test's own with
  an ordinary keymap (virtual_keyboard.c says why not wtype), screenshots through grim,
  at an output scale of 1 or 2.

Positions given to and read from a desktop are the desktop's logical pixels (the form's
client coordinates plus the window's origin); a screenshot's pixel(x, y) is the first
device pixel of that logical pixel, and device_pixel(x, y) reads device pixels
directly. Sections: screenshots; the X11 desktop; the sway desktop (starting it, a
cursor theme of transparent cursors, the desktop).
"""

import json
import os
import shutil
import signal
import struct
import subprocess
import tempfile
import time

from demo_x11 import WAIT, Screenshot, find_window, geometry, start_xvfb, wait_for, xdotool


# --- screenshots -----------------------------------------------------------------

class ScaledShot:
    """A picture of device pixels read in logical pixels: pixel(x, y) is the device pixel
    at floor(scale * x + 0.5), the first of the logical pixel's block."""

    def __init__(self, device, scale):
        self.device, self.scale = device, scale

    def device_pixel(self, x, y):
        return self.device.pixel(x, y)

    def pixel(self, x, y):
        return self.device.pixel(int(self.scale * x + 0.5), int(self.scale * y + 0.5))

    def region(self, left, top, width, height):
        return [self.pixel(x, y) for y in range(top, top + height) for x in range(left, left + width)]

    def save_png(self, path):
        self.device.save_png(path)


class _PpmShot(Screenshot):
    """A PPM picture read from bytes (grim writes one to standard output)."""

    def __init__(self, data):  # pylint: disable=super-init-not-called
        self._read_ppm(data)


# --- X11 --------------------------------------------------------------------------

class X11Desktop:
    """Xvfb and xdotool; the window is found by its title, sized and focused by xdotool
    (there is no window manager), closed through WM_DELETE_WINDOW (the wm_close tool)."""

    name = "X11"
    scale = 1

    def __init__(self, artifacts, wm_close, cursor_probe, base_env):
        self.xvfb, self.display = start_xvfb(os.path.join(artifacts, "e2e-xvfb.log"))
        self.env = dict(base_env, DISPLAY=self.display)
        self.wm_close, self.cursor_probe = wm_close, cursor_probe

    def stop(self):
        self.xvfb.terminate()
        try:
            self.xvfb.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.xvfb.kill()
            self.xvfb.wait()

    def shot(self):
        return Screenshot(self.env)

    def find_window(self, proc):
        return find_window(self.env, proc)

    def geometry(self, window):
        return geometry(self.env, window)

    def move(self, window, x, y):
        xdotool(self.env, "mousemove", "--window", window, str(x), str(y))

    def move_root(self, x, y):
        xdotool(self.env, "mousemove", str(x), str(y))

    def down(self, button):
        xdotool(self.env, "mousedown", str(button))

    def up(self, button):
        xdotool(self.env, "mouseup", str(button))

    def click(self, button):
        xdotool(self.env, "click", str(button))

    def key(self, *keys, delay=None):
        xdotool(self.env, "key", *(["--delay", str(delay)] if delay else []), *keys)

    def keydown(self, key):
        xdotool(self.env, "keydown", key)

    def keyup(self, key):
        xdotool(self.env, "keyup", key)

    def type(self, text):
        xdotool(self.env, "type", "--delay", "60", text)

    def focus(self, window):
        xdotool(self.env, "windowfocus", window)

    def resize(self, window, width, height):
        xdotool(self.env, "windowsize", window, str(width), str(height))

    def close(self, window):
        subprocess.run([self.wm_close, window], env=self.env, check=True, timeout=WAIT)

    def pointer_shape(self):
        """(width, height, hot x, hot y) of the cursor the server shows."""
        out = subprocess.run([self.cursor_probe], env=self.env, capture_output=True, text=True,
                             timeout=WAIT).stdout
        size, _, hot = out.strip().partition(" hot ")
        return tuple(int(v) for v in size.split("x") + hot.split(","))

    def cover(self, left, top, width, height):
        """Lays a black window over the given area; returns it, to be ended with kill()."""
        return subprocess.Popen(["xmessage", "-bg", "black", "-fg", "black", "-geometry",
                                 "%dx%d+%d+%d" % (width, height, left, top), "covering the form"],
                                env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


# --- sway ---------------------------------------------------------------------------

# The names SDL asks a Wayland cursor theme for (older and newer spellings).
CURSOR_NAMES = ("left_ptr default arrow xterm text watch wait tcross crosshair top_left_corner "
                "nwse-resize top_right_corner nesw-resize sb_h_double_arrow ew-resize "
                "sb_v_double_arrow ns-resize fleur move all-scroll pirate not-allowed hand2 "
                "pointer progress left_ptr_watch").split()


def write_transparent_cursor_theme(folder):
    """A cursor theme "invisible" under folder whose every cursor is one transparent
    pixel: a headless compositor draws the cursor into its output, and so into every
    screenshot, where it would lie over what the checks read."""
    cursors = os.path.join(folder, "invisible", "cursors")
    os.makedirs(cursors, exist_ok=True)
    with open(os.path.join(folder, "invisible", "index.theme"), "w") as f:
        f.write("[Icon Theme]\nName=invisible\n")
    image_type = 0xFFFD0002
    chunks = []
    for size in (24, 48):
        # An image chunk: header size, type, nominal size, version, width, height,
        # hot spot, delay, then ARGB pixels.
        chunks.append((size, struct.pack("<9I", 36, image_type, size, 1, 1, 1, 0, 0, 0) + struct.pack("<I", 0)))
    header = struct.pack("<4sIII", b"Xcur", 16, 0x10000, len(chunks))
    position = 16 + 12 * len(chunks)
    toc = b""
    for size, body in chunks:
        toc += struct.pack("<III", image_type, size, position)
        position += len(body)
    data = header + toc + b"".join(body for _, body in chunks)
    for name in CURSOR_NAMES:
        with open(os.path.join(cursors, name), "wb") as f:
            f.write(data)


class SwayDesktop:
    """sway on its headless backend with one output HEADLESS-1 at the given scale (a
    second one, HEADLESS-2 at scale 1 to its right, on request). sway refuses to run as
    root: as root it runs as the unprivileged user nobody, with its own runtime
    folder, which root's clients reach all the same."""

    name = "Wayland"
    OUTPUT = (2560, 1600)  # device pixels of HEADLESS-1

    def __init__(self, artifacts, virtual_pointer, virtual_keyboard, base_env, scale):
        self.scale = scale
        self.work = tempfile.mkdtemp(prefix="e2e-sway-")
        os.chmod(self.work, 0o755)
        runtime = os.path.join(self.work, "runtime")
        os.mkdir(runtime, 0o700)
        write_transparent_cursor_theme(os.path.join(self.work, "icons"))
        config = os.path.join(self.work, "config")
        with open(config, "w") as f:
            f.write("xwayland disable\n"
                    "output HEADLESS-1 resolution %dx%d position 0 0 scale %s\n"
                    "default_border none\ndefault_floating_border none\n"
                    "for_window [title=\"Form1\"] floating enable\n"
                    "seat seat0 xcursor_theme invisible 24\n" % (self.OUTPUT + (scale,)))
        os.chmod(config, 0o644)
        sway_env = {k: v for k, v in base_env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK")}
        sway_env.update(XDG_RUNTIME_DIR=runtime, WLR_BACKENDS="headless", WLR_RENDERER="pixman",
                        WLR_LIBINPUT_NO_DEVICES="1", HOME=self.work,
                        XCURSOR_PATH=os.path.join(self.work, "icons"))
        command = ["sway", "-c", config]
        if os.getuid() == 0:
            shutil.chown(runtime, "nobody", "nogroup")
            command = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"] + command
        self.log = open(os.path.join(artifacts, "e2e-sway-%s.log" % scale), "wb")
        self.sway = subprocess.Popen(command, env=sway_env, stdout=self.log, stderr=subprocess.STDOUT)
        self.pointer = self.keyboard = None
        self._root = None  # the layout's size, for the pointer's absolute moves

        def ready():
            if self.sway.poll() is not None:
                return "exited"
            names = os.listdir(runtime)
            sock = [n for n in names if n.startswith("sway-ipc.")]
            display = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
            return (sock[0], display[0]) if sock and display else None
        found = wait_for(ready)
        if found in (None, "exited"):
            self.stop()
            raise RuntimeError("sway did not start (see e2e-sway-%s.log)" % scale)
        self.env = dict(base_env, XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY=found[1],
                        SWAYSOCK=os.path.join(runtime, found[0]),
                        XCURSOR_PATH=os.path.join(self.work, "icons"), XCURSOR_THEME="invisible")
        self.env.pop("DISPLAY", None)
        # The seat gets a pointer only from a device; the virtual pointer is one.
        self.pointer = subprocess.Popen([virtual_pointer], env=self.env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if self.pointer.stdout.readline().strip() != "ready":
            error = self.pointer.stderr.read() if self.pointer.poll() is not None else ""
            self.stop()
            raise RuntimeError("no virtual pointer: %s" % error.strip())
        self.keyboard = subprocess.Popen([virtual_keyboard], env=self.env, stdin=subprocess.PIPE,
                                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if self.keyboard.stdout.readline().strip() != "ready":
            error = self.keyboard.stderr.read() if self.keyboard.poll() is not None else ""
            self.stop()
            raise RuntimeError("no virtual keyboard: %s" % error.strip())

    def stop(self):
        for helper in (self.keyboard, self.pointer):
            if helper is not None and helper.poll() is None:
                helper.stdin.close()
                try:
                    helper.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    helper.kill()
                    helper.wait()
        if self.sway.poll() is None:
            self.sway.send_signal(signal.SIGTERM)
            try:
                self.sway.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.sway.kill()
                self.sway.wait()
        self.log.close()
        shutil.rmtree(self.work, ignore_errors=True)

    def swaymsg(self, *args, check=False):
        result = subprocess.run(["swaymsg", *args], env=self.env, capture_output=True, text=True, timeout=WAIT)
        if check and result.returncode != 0:
            raise RuntimeError("swaymsg %s: %s" % (" ".join(args), (result.stdout + result.stderr).strip()))
        return result.stdout

    def _windows(self):
        """Every window in sway's tree: (node, output name)."""
        found = []

        def walk(node, output):
            if node.get("type") == "output":
                output = node.get("name")
            if node.get("pid"):
                found.append((node, output))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child, output)
        try:
            walk(json.loads(self.swaymsg("-t", "get_tree")), None)
        except ValueError:
            pass
        return found

    def _node(self, window):
        return next((n for n, _ in self._windows() if str(n["id"]) == str(window)), None)

    def output_of(self, window):
        return next((o for n, o in self._windows() if str(n["id"]) == str(window)), None)

    def shot(self, output="HEADLESS-1", scale=None):
        """The output's picture (HEADLESS-1 at the desktop's scale unless told)."""
        data = subprocess.run(["grim", "-o", output, "-t", "ppm", "-"], env=self.env, check=True,
                              capture_output=True, timeout=WAIT).stdout
        return ScaledShot(_PpmShot(data), self.scale if scale is None else scale)

    def find_window(self, proc):
        def search():
            if proc.poll() is not None:
                return "exited"
            return next((str(n["id"]) for n, _ in self._windows()
                         if n.get("name") == "Form1"), None)
        found = wait_for(search)
        if found in (None, "exited"):
            return None
        # Focused, with the pointer's enter and the keyboard's after it. A click within
        # the first moments of a new window, before it has settled in (its first frames,
        # the pointer's and keyboard's focus), was seen to take a stale pointer position;
        # no user is that fast.
        self.swaymsg("[con_id=%s]" % found, "focus")
        time.sleep(0.5)
        return found

    def geometry(self, window):
        node = self._node(window)
        if node is None:
            return {}
        r = node["rect"]
        return {"X": r["x"], "Y": r["y"], "WIDTH": r["width"], "HEIGHT": r["height"]}

    def move(self, window, x, y):
        # The middle of the logical pixel: its corner, passed through the compositor's
        # floating point, may come out a hair before it, in the pixel before.
        g = self.geometry(window)
        self.move_root(g.get("X", 0) + x + 0.5, g.get("Y", 0) + y + 0.5)

    def move_root(self, x, y):
        # In 1/256 of a pixel: fractions reach the window as they are (a device pixel
        # inside a logical one).
        if self._root is None:
            tree = json.loads(self.swaymsg("-t", "get_tree"))
            self._root = (tree["rect"]["width"], tree["rect"]["height"])
        w, h = self._root
        self.pointer.stdin.write("move %d %d %d %d\n" % (round(x * 256), round(y * 256), w * 256, h * 256))
        self.pointer.stdin.flush()
        answer = self.pointer.stdout.readline().strip()
        if answer != "ok":
            raise RuntimeError("virtual pointer: %s" % (answer or "no answer"))

    def down(self, button):
        self.swaymsg("seat", "seat0", "cursor", "press", "button%d" % button)

    def up(self, button):
        self.swaymsg("seat", "seat0", "cursor", "release", "button%d" % button)

    def click(self, button):
        self.down(button)
        self.up(button)

    MODIFIERS = {"ctrl": "Control_L", "shift": "Shift_L", "alt": "Alt_L"}

    def _keyboard(self, command):
        self.keyboard.stdin.write(command + "\n")
        self.keyboard.stdin.flush()
        answer = self.keyboard.stdout.readline().strip()
        if answer != "ok":
            raise RuntimeError("virtual keyboard, %r: %s" % (command, answer or "no answer"))

    def key(self, *keys, delay=None):
        """Keys as xdotool names them ("ctrl+Right", "Tab")."""
        for i, name in enumerate(keys):
            if i and delay:
                time.sleep(delay / 1000.0)
            parts = name.split("+")
            mods = [self.MODIFIERS[m.lower()] for m in parts[:-1]]
            for m in mods:
                self._keyboard("down " + m)
            self._keyboard("key " + parts[-1])
            for m in reversed(mods):
                self._keyboard("up " + m)

    def keydown(self, key):
        self._keyboard("down " + self.MODIFIERS.get(key, key))

    def keyup(self, key):
        self._keyboard("up " + self.MODIFIERS.get(key, key))

    def type(self, text):
        for c in text:
            self._keyboard("type " + c)
            time.sleep(0.06)

    def focus(self, window):
        self.swaymsg("[con_id=%s]" % window, "focus")

    def resize(self, window, width, height):
        # sway keeps a floating window's centre; the test, like X, its top-left corner.
        g = self.geometry(window)
        self.swaymsg("[con_id=%s]" % window, "resize", "set", "width", str(width), "px", "height", str(height), "px")
        if g:
            self.swaymsg("[con_id=%s]" % window, "move", "position", str(g["X"]), str(g["Y"]))

    def close(self, window):
        # The compositor's close request (xdg_toplevel.close), as its close key sends.
        self.swaymsg("[con_id=%s]" % window, "kill", check=True)

    def move_to_output(self, window, output):
        self.swaymsg("[con_id=%s]" % window, "move", "container", "to", "output", output, check=True)

    def add_output(self, scale):
        """HEADLESS-2 beside HEADLESS-1, at the given scale."""
        self.swaymsg("create_output", check=True)
        self.swaymsg("output", "HEADLESS-2", "resolution", "1600x1000", "position",
                     str(int(self.OUTPUT[0] / self.scale)), "0", "scale", str(scale), check=True)
        self._root = None
