"""The demo program on a virtual X display, for the programs that drive it: the
end-to-end test and the soak (tests/e2e) and the whole-program figures (bench).

Where things are on Form1; starting Xvfb; xdotool; finding the program's window and
its geometry; screenshots and pixel comparisons. Each user puts this directory on
sys.path and imports what it needs by name.
"""

import os
import shutil
import struct
import subprocess
import time
import zlib

# Where things are on Form1, in client coordinates (the client area is 788 x 437).
CLIENT_SIZE = (788, 437)
FACE = (240, 240, 240)
BARE_FORM_POINT = (4, 432)          # form background below the memo, left of the buttons
MEMO_POINT = (8 + 10, 24 + 40)      # inside the white memo field
PAGE_POINT = (432 + 100, 64 + 250)  # inside the white report page
QUIT_BUTTON = (334, 386, 89, 33)    # Button5: left, top, width, height
EDIT1 = (232, 160, 121, 24)         # Edit1 (inside Panel1), in form client coordinates
MEMO1 = (8, 24, 201, 89)            # left, top, width, height
BUTTON2 = (8, 386, 89, 33)          # the first button in tab order after Memo1 ...
BUTTON3 = (112, 386, 89, 33)        # ... and the next
TYPED = "\u00e9\u20acx"             # typed into Memo1 with the keyboard alone
LABEL1 = (8, 128, 44, 16)           # left, top, width, height
LABEL1_GRAB = (26, 136)             # a point on Label1: (20, 10) on the handle around it
LABEL1_DROP = (43, 156)             # (37, 30) on that handle: snapped to the grid of 8 ...
LABEL1_MOVED = (24, 144)            # ... the label lands here
AROUND_LABEL1 = (0, 114, 210, 108)  # bare form around both places of Label1, below the memo
WAIT = 10.0                         # seconds before a awaited condition counts as failed


class Screenshot:
    """The whole virtual screen as RGB rows, read from ImageMagick's PPM output."""

    def __init__(self, env):
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=env,
                              check=True, capture_output=True, timeout=WAIT).stdout
        self._read_ppm(data)

    def _read_ppm(self, data):
        """Takes width, height and the RGB rows from a binary PPM (P6, maximum 255)."""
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


def private_config(env, folder):
    """Gives the program a configuration folder of its own in env, kept between runs (the
    remembered font answers note where configuration may be, so a new folder each run
    would make every start load fontconfig), with no arrangement kept in it."""
    env["XDG_CONFIG_HOME"] = folder
    forget_arrangement(env)


def forget_arrangement(env):
    """Removes the arrangement a run's Quit kept, so that the next start shows the
    built-in layout, as every measured start must: restoring one runs code of its own."""
    shutil.rmtree(os.path.join(env["XDG_CONFIG_HOME"], "runtime-layout"), ignore_errors=True)


def start_xvfb(log_path, screen="1280x1024x24"):
    """Starts Xvfb on a display number it picks itself; returns (process, ':N').
    Without -noreset the server starts afresh whenever its last client leaves, and
    refuses connections meanwhile: a program started right after another one ended
    would then find no display, like a desktop never does."""
    read_end, write_end = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen,
                             "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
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


def near(color, expected, tolerance=8):
    return all(abs(a - b) <= tolerance for a, b in zip(color, expected))


def is_dark(color):
    return max(color) < 110
