#!/usr/bin/python3
"""Form1 as a screen reader hears it, on the desktop's real accessibility bus.

Run inside a private session bus (scripts/a11y does: dbus-run-session). Starts its own
virtual X display, says on the bus that a screen reader is there (as Orca does when it
starts), runs the program and reads it through AT-SPI with Debian's pyatspi: the tree
with roles, names, states and bounds; the focus moving on Tab; the announcements of
selecting Button1 and nudging it, with the bounds change; the handle's menu as a menu
of items; a button pressed through its accessible action. Input comes from a real X
client (xdotool), at the places the bus reports.

Ends with "N passed, M failed"; exits non-zero on any failure.
"""
import argparse
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, ok, what, detail=""):
        if ok:
            self.passed += 1
            print(f"pass: {what}")
        else:
            self.failed += 1
            print(f"FAIL: {what} {detail}")
        return ok


def pump(seconds, until=None):
    """Lets the bus deliver for up to `seconds`, or until `until()` holds."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        if until and until():
            return True
        time.sleep(0.02)
    return bool(until and until())


def find(node, role, name):
    if node is None:
        return None
    if node.getRoleName() == role and node.name == name:
        return node
    for i in range(node.childCount):
        hit = find(node.getChildAtIndex(i), role, name)
        if hit is not None:
            return hit
    return None


def extents(node):
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (e.x, e.y, e.width, e.height)


def states(node):
    return {pyatspi.stateToString(s) for s in node.getState().getStates()}


def centre(node):
    x, y, w, h = extents(node)
    return (x + w // 2, y + h // 2)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--config", required=True)
    args = parser.parse_args()
    checks = Checks()
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        print("desktop_a11y: run inside a session bus (dbus-run-session)")
        return 2

    display = ":%d" % (90 + os.getpid() % 400)
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    env = dict(os.environ, DISPLAY=display, XDG_CONFIG_HOME=args.config)
    program = None
    try:
        time.sleep(1)

        def xdotool(*words):
            subprocess.run(["xdotool", *words], env=env, check=True)

        # Nobody listening: without a session bus, or with one on which no screen reader
        # enabled accessibility, the program maps nothing of the accessibility stack
        # (the adapter, ATK, GLib) and runs as before, saying nothing.
        def nobody_listening(case, run_env):
            alone = subprocess.Popen([args.program, "--reset-layout"], env=run_env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE, text=True)
            subprocess.run(["xdotool", "search", "--sync", "--name", "^Form1$"], env=env, check=True,
                           stdout=subprocess.DEVNULL)
            with open(f"/proc/{alone.pid}/maps") as maps:
                mapped = maps.read()
            # (libdbus is SDL's own: it loads it for the screen saver and input methods.)
            loaded = [lib for lib in ("runtimelayout-atk", "libatk", "libglib", "libgobject", "libgio")
                      if lib in mapped]
            checks.check(not loaded, f"{case}: nothing of the accessibility stack is loaded", loaded)
            alone.terminate()
            _, err = alone.communicate(timeout=10)
            checks.check("ccessib" not in err and "bus" not in err.lower(), f"{case}: the program says nothing",
                         err)

        nobody_listening("no session bus", {k: v for k, v in env.items() if k != "DBUS_SESSION_BUS_ADDRESS"})
        nobody_listening("a session bus, accessibility not enabled", env)

        # A screen reader starting says so on the bus; the accessibility bus starts on demand.
        subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                        "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                        "variant:boolean:true"], check=True, stdout=subprocess.DEVNULL)
        events = []

        def heard(event):
            events.append((event.type, event.source.name if event.source else "", event.detail1, event.any_data))

        for kind in ("object:state-changed:focused", "object:announcement", "object:bounds-changed",
                     "object:property-change:accessible-name", "object:children-changed"):
            pyatspi.Registry.registerEventListener(heard, kind)

        program = subprocess.Popen([args.program, "--reset-layout"], env=env, stdout=subprocess.DEVNULL)

        desktop = pyatspi.Registry.getDesktop(0)
        app = None

        def app_listed():
            nonlocal app
            for i in range(desktop.childCount):
                child = desktop.getChildAtIndex(i)
                if child is not None and child.name == "Project1":
                    app = child
                    return True
            return False

        if not checks.check(pump(20, app_listed), "the program is on the accessibility bus as Project1"):
            return 1
        form = find(app, "frame", "Form1")
        if not checks.check(form is not None, "Form1 is a frame of the application"):
            return 1

        # The tree, as a reader lists it: role and name of each control.
        expected = [("label", "Label1"), ("image", "Shape1"), ("text", "Memo1"), ("push button", "Front"),
                    ("push button", "Back"), ("push button", "Lock"), ("push button", "Quit"),
                    ("panel", "Panel1"), ("entry", "Edit1"), ("push button", "Button1"),
                    ("grouping", "QuickRep1"), ("grouping", "QRBand1"), ("label", "QRLabel1")]
        for role, name in expected:
            checks.check(find(form, role, name) is not None, f"Form1 holds the {role} {name}")
        memo = find(form, "text", "Memo1")
        checks.check({"focused", "focusable", "editable", "multi line"} <= states(memo),
                     "Memo1 is focused, focusable, editable and multi-line", states(memo))
        checks.check(memo.queryText().getText(0, -1) == "Memo1", "Memo1's text is read")

        # Bounds: on the screen where the window really is, each control at its place.
        window = subprocess.run(["xdotool", "search", "--sync", "--name", "^Form1$"], env=env, check=True,
                                capture_output=True, text=True).stdout.split()[0]
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=env, check=True,
                                  capture_output=True, text=True).stdout
        real = dict(line.split("=") for line in geometry.split())
        fx, fy, fw, fh = extents(form)
        checks.check((fx, fy, fw, fh) == (int(real["X"]), int(real["Y"]), int(real["WIDTH"]), int(real["HEIGHT"])),
                     "Form1's bounds are the window's client area on the screen", (fx, fy, fw, fh, real))
        button1 = find(form, "push button", "Button1")
        bx, by, bw, bh = extents(button1)
        checks.check((bx - fx, by - fy, bw, bh) == (216, 24, 89, 33), "Button1 lies at 216, 24, 89 x 33",
                     (bx - fx, by - fy, bw, bh))

        # The focus follows Tab.
        xdotool("mousemove", str(fx + 760), str(fy + 420))
        xdotool("windowfocus", "--sync", window)
        pump(0.5)
        events.clear()
        xdotool("key", "Tab")
        checks.check(pump(5, lambda: ("object:state-changed:focused", "Front", 1, None) in
                          [(t, n, d, None) for t, n, d, _ in events]),
                     "Tab moves the reported focus to Front", events[-5:])
        checks.check("focused" in states(find(form, "push button", "Front")), "Front says it is focused")

        # Selecting Button1 says what is selected and where.
        events.clear()
        x, y = centre(button1)
        xdotool("mousemove", str(x), str(y), "click", "1")
        said = "Button1, selected, left 216, top 24, width 89, height 33"
        checks.check(pump(5, lambda: any(t.startswith("object:announcement") and said in str(a)
                                         for t, _, _, a in events)),
                     "selecting Button1 is announced with its bounds", [e for e in events if "announce" in e[0]])
        checks.check("selected" in states(button1), "Button1 says it is selected")

        # Control+Right: one step, one announcement, and the bounds change with the new left.
        events.clear()
        xdotool("key", "ctrl+Right")
        said = "Button1, left 217, top 24, width 89, height 33"
        checks.check(pump(5, lambda: any(t.startswith("object:announcement") and said in str(a)
                                         for t, _, _, a in events)),
                     "a nudge is announced with the new bounds", [e for e in events if "announce" in e[0]])
        moved = [a for t, n, _, a in events if t.startswith("object:bounds-changed") and n == "Button1"]
        checks.check(bool(moved) and moved[-1].x == fx + 217, "Button1's bounds change carries its new left",
                     [(r.x, r.y) for r in moved])
        checks.check(extents(button1)[0] - fx == 217, "Button1 now lies at left 217")
        checks.check(len([e for e in events if e[0].startswith("object:announcement")]) == 1,
                     "the nudge is said once")

        # The handle's menu is a menu of items; the highlight is the focus.
        events.clear()
        xdotool("key", "shift+F10")
        menu = None

        def menu_open():
            nonlocal menu
            for i in range(form.childCount):
                child = form.getChildAtIndex(i)
                if child is not None and child.getRoleName() == "menu":
                    menu = child
                    return True
            return False

        if checks.check(pump(5, menu_open), "Shift+F10 opens a menu in Form1"):
            items = [(menu.getChildAtIndex(i).getRoleName(), menu.getChildAtIndex(i).name)
                     for i in range(menu.childCount)]
            for item in [("check menu item", "Snap to controls"), ("check menu item", "Show size"),
                         ("menu", "Align"), ("menu", "Size"), ("menu item", "Reset layout")]:
                checks.check(item in items, f"the menu lists the {item[0]} {item[1]}", items)
            align = find(menu, "menu", "Align")
            checks.check(align is not None and align.childCount >= 10 and
                         find(align, "menu item", "Left edges") is not None,
                         "Align is a submenu of its commands")
            xdotool("key", "Down")
            checks.check(pump(5, lambda: any(t == "object:state-changed:focused" and d == 1 and n == items[0][1]
                                             for t, n, d, _ in events)),
                         "Down in the menu focuses its first item", events[-5:])
            xdotool("key", "Escape")
            checks.check(pump(5, lambda: not menu_open()), "Escape closes the menu and it leaves the tree")

        # A press through the accessible action: Quit ends the program.
        quit_button = find(form, "push button", "Quit")
        action = quit_button.queryAction()
        checks.check(action.nActions == 1 and action.getName(0) == "press", "Quit's action is press")
        action.doAction(0)
        try:
            code = program.wait(timeout=10)
        except subprocess.TimeoutExpired:
            code = None
        checks.check(code == 0, "pressing Quit through its action ends the program", code)
    finally:
        if program is not None and program.poll() is None:
            program.kill()
        xvfb.terminate()
    print(f"{checks.passed} passed, {checks.failed} failed")
    return 0 if checks.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
