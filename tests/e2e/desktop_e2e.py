#!/usr/bin/env python3
"""End-to-end check of the desktop program in a real window, on X11 or on Wayland.

Starts a desktop of its own (a virtual X display without a window manager, or a
headless sway at output scale 1 and then 2), runs the program, and drives it the way
a user would: reads the window's title and size, checks pixels of screenshots, clicks,
drags, types (into the memo that has the focus from the start, and Tab through the
buttons), closes the window as a window manager or compositor does, and watches the
process's CPU time while it sits idle. The same scenarios run on both desktops; what
only one desktop can do is skipped on the other by name, with the reason printed.

Where things are on Form1 comes from scripts/lib/demo_x11.py, which the soak and the
figures share; each desktop's input and pictures from tests/e2e/desktops.py. Sections
here, in order: pixel readers; the grab squares and ghost; the scenarios (label1_drag,
keyboard_alone, window_sizes, escape_and_undo, arrange_from_menus, reframed_drag,
button1_one_pixel); launching and stopping; the kept arrangement; the command line;
run and run_on, which call the scenarios in order; the device-scale checks
(device_pictures, grab_square_device_press, other_output, fixed_scale,
wayland_cursor_size) and the X11-only ones
(x11_cursor_size, display_fallback); main.

Usage: desktop_e2e.py --program PATH --artifacts DIR
         [--desktop x11 --wm-close PATH --cursor-probe PATH]
         [--desktop wayland --virtual-pointer PATH --virtual-keyboard PATH --scales 1,2]
Prints one PASS/FAIL/SKIP line per check and ends with "N passed, M failed".
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                "scripts", "lib"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from demo_x11 import (AROUND_LABEL1, BARE_FORM_POINT, BUTTON2, BUTTON3, CLIENT_SIZE, EDIT1,  # noqa: E402
                      FACE, LABEL1, LABEL1_DROP, LABEL1_GRAB, LABEL1_MOVED, MEMO1, MEMO_POINT, PAGE_POINT,
                      QUIT_BUTTON, TYPED, WAIT, is_dark, near, wait_for)
from desktops import SwayDesktop, X11Desktop  # noqa: E402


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


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime (fields 14 and 15)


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


def grab_squares(left, top, width, height):
    """Top-left corners of the eight 5x5 grab squares around a single selected control
    (corners, then the middles of the sides), client coordinates."""
    fl, ft, fr, fb = left - 2, top - 2, left + width + 2, top + height + 2
    hw, hh = (width + 4) // 2, (height + 4) // 2
    return [(fl, ft), (fr - 5, ft), (fr - 5, fb - 5), (fl, fb - 5),
            (fl + hw - 2, ft), (fl + hw - 2, fb - 5), (fl, ft + hh - 2), (fr - 5, ft + hh - 2)]


def in_squares(point, squares):
    return any(sx <= point[0] < sx + 5 and sy <= point[1] < sy + 5 for sx, sy in squares)


def black_squares(shot, at, squares):
    """The squares of the list that are drawn solid black."""
    return [s for s in squares if all(near(c, (0, 0, 0)) for c in shot.region(*at(s), 5, 5))]


def label_mismatches(before, after, at, old, new, squares):
    """Pixels of Label1 at client place new in after that differ from the same pixel of it
    at place old in before; pixels under the grab squares of after are not compared."""
    bad = []
    for dy in range(LABEL1[3]):
        for dx in range(LABEL1[2]):
            p = (new[0] + dx, new[1] + dy)
            if not in_squares(p, squares) and not near(
                    before.pixel(*at((old[0] + dx, old[1] + dy))), after.pixel(*at(p))):
                bad.append(p)
    return bad


def stray_pixels(shot, at, keep, squares):
    """Pixels of the bare form around Label1 that are not the face colour, leaving out the
    label's rectangle keep (left, top) and the grab squares."""
    left, top, width, height = AROUND_LABEL1
    return [(x, y) for y in range(top, top + height) for x in range(left, left + width)
            if not (keep[0] <= x < keep[0] + LABEL1[2] and keep[1] <= y < keep[1] + LABEL1[3])
            and not in_squares((x, y), squares) and not near(shot.pixel(*at((x, y))), FACE)]


def ghost_outline(shot, at, left, top):
    """Dark pixels on the outline of a label-sized rectangle at (left, top): the bottom row
    and both side columns below the label's old place, where nothing else is dark."""
    right, bottom = left + LABEL1[2] - 1, top + LABEL1[3] - 1
    points = [(x, bottom) for x in range(left, right + 1)] + \
             [(x, y) for x in (left, right) for y in range(top + 2, bottom)]
    return sum(1 for p in points if is_dark(shot.pixel(*at(p)))), len(points)


def label1_drag(desk, window, at, checks, artifacts):
    """A press on Label1 selects it; a second press on the selection and a drag in steps
    move it, snapped to the grid, with a ghost outline while dragging and none after."""
    def move(point):
        desk.move(window, *point)

    def settled(probe):
        return wait_for(lambda: (lambda s: s if probe(s) else None)(desk.shot()), timeout=3)

    left, top = LABEL1[:2]
    old_squares, new_squares = grab_squares(*LABEL1), grab_squares(*LABEL1_MOVED, *LABEL1[2:])
    move(LABEL1_GRAB)
    before = desk.shot()
    caption = sum(1 for c in before.region(*at((left, top)), *LABEL1[2:]) if is_dark(c))
    checks.check(caption > 20 and not black_squares(before, at, old_squares) and
                 not stray_pixels(before, at, (left, top), []),
                 "Label1 shows its caption on the bare form, unselected",
                 "%d dark caption pixels, %d grab squares" % (
                     caption, len(black_squares(before, at, old_squares))))

    # (a) The press alone selects it: the eight grab squares appear around it.
    desk.down(1)
    pressed = settled(lambda s: len(black_squares(s, at, old_squares)) == 8)
    shot = pressed or desk.shot()
    shot.save_png(os.path.join(artifacts, "e2e-label-pressed.png"))
    checks.check(pressed is not None, "pressing Label1 frames it with eight black grab squares",
                 "squares at client %s of %s" % (black_squares(shot, at, old_squares), old_squares))
    desk.up(1)
    time.sleep(0.2)

    # (b) Pressing the selection again starts a drag at handle point (20, 10); nothing
    # moves until the release, only a ghost shows where the label would go.
    desk.down(1)
    time.sleep(0.1)
    steps = 5
    for i in range(1, steps + 1):
        move(tuple(a + (b - a) * i // steps for a, b in zip(LABEL1_GRAB, LABEL1_DROP)))
        time.sleep(0.05)
    dragging = settled(lambda s: ghost_outline(s, at, *LABEL1_MOVED)[0] >= 20)
    shot = dragging or desk.shot()
    shot.save_png(os.path.join(artifacts, "e2e-label-dragging.png"))
    dark, total = ghost_outline(shot, at, *LABEL1_MOVED)
    still = label_mismatches(before, shot, at, (left, top), (left, top), old_squares)
    checks.check(dragging is not None and not still,
                 "while dragging Label1 a dotted ghost shows where it will land and it stays put",
                 "%d of %d outline pixels dark; %d label pixels changed" % (dark, total, len(still)))
    desk.up(1)

    # (b) After the release the label and its squares stand at (24, 144).
    def landed(s):
        return (len(black_squares(s, at, new_squares)) == 8 and
                not label_mismatches(before, s, at, (left, top), LABEL1_MOVED, new_squares))
    dropped = settled(landed)
    shot = dropped or desk.shot()
    shot.save_png(os.path.join(artifacts, "e2e-label-dropped.png"))
    moved = label_mismatches(before, shot, at, (left, top), LABEL1_MOVED, new_squares)
    checks.check(dropped is not None,
                 "dragging Label1 from client 26,136 to 43,156 puts it and its grab squares at 24,144",
                 "%d label pixels differ there; squares at %s" % (
                     len(moved), black_squares(shot, at, new_squares)))

    # (c) Nothing else is left on the form: not the label at its old place, not the old
    # squares, and no ghost, neither the last one nor one from a step on the way.
    stray = stray_pixels(shot, at, LABEL1_MOVED, new_squares)
    checks.check(not stray, "after the drag the form around Label1 is bare: no ghost, no old label",
                 "%d stray pixels%s" % (len(stray), ", first at client %d,%d" % stray[0] if stray else ""))


def memo_ink_end(shot, at):
    """The rightmost client column with dark ink on Memo1's first line."""
    mx, my, mw, _ = MEMO1
    for x in range(mx + mw - 4, mx + 3, -1):
        if any(is_dark(shot.pixel(*at((x, y)))) for y in range(my + 3, my + 20)):
            return x
    return None


def focus_dots(shot, at, button):
    """Dark dots on the row four pixels inside a button's top edge: its focus
    rectangle, which inverts every other pixel of the face."""
    bx, by, bw, _ = button
    return sum(1 for x in range(bx + 4, bx + bw - 4) if is_dark(shot.pixel(*at((x, by + 4)))))


def keyboard_alone(desk, window, at, checks, artifacts):
    """Right after start Memo1 has the focus: its caret stands before its text and
    typing reaches it without a click. Tab then moves the dotted focus rectangle from
    button to button."""
    mx, my = MEMO1[:2]
    # No window manager here: give the window the X input focus as one would.
    desk.move(window, *BARE_FORM_POINT)
    desk.focus(window)
    before = desk.shot()
    caret = sum(1 for y in range(my + 4, my + 16) if is_dark(before.pixel(*at((mx + 4, y)))))
    checks.check(caret == 12, "at start Memo1 shows its caret before its text",
                 "%d of 12 dark pixels in client column %d" % (caret, mx + 4))
    end0 = memo_ink_end(before, at)
    desk.type(TYPED)
    typed = wait_for(lambda: (lambda s: s if (memo_ink_end(s, at) or 0) > (end0 or 0) + 12 else None)(
        desk.shot()), timeout=3)
    shot = typed or desk.shot()
    shot.save_png(os.path.join(artifacts, "e2e-typed.png"))
    checks.check(typed is not None, "typing \"%s\" right after start writes it into Memo1" % TYPED,
                 "ink on the memo's first line ends at client x %s, was %s" % (memo_ink_end(shot, at), end0))

    dots0 = (focus_dots(shot, at, BUTTON2), focus_dots(shot, at, BUTTON3))
    desk.key("Tab")
    first = wait_for(lambda: (lambda s: s if focus_dots(s, at, BUTTON2) > 30 else None)(desk.shot()),
                     timeout=3)
    shot = first or desk.shot()
    dots1 = (focus_dots(shot, at, BUTTON2), focus_dots(shot, at, BUTTON3))
    desk.key("Tab")
    second = wait_for(lambda: (lambda s: s if focus_dots(s, at, BUTTON3) > 30 else None)(desk.shot()),
                      timeout=3)
    shot = second or desk.shot()
    shot.save_png(os.path.join(artifacts, "e2e-tab.png"))
    dots2 = (focus_dots(shot, at, BUTTON2), focus_dots(shot, at, BUTTON3))
    checks.check(dots0 == (0, 0) and dots1[0] > 30 and dots1[1] == 0 and dots2[0] == 0 and dots2[1] > 30,
                 "Tab moves the dotted focus rectangle from Front to Back",
                 "dots on Front/Back: before %s, one Tab %s, two %s" % (dots0, dots1, dots2))


def window_sizes(desk, window, at, checks, artifacts):
    """The window is sizeable: a larger one shows more bare form, and Label1 (selected,
    back at its first place after escape_and_undo) can be dragged into the new area; a smaller one clips; back at
    the first size, what was clipped is drawn again. Xvfb has no window manager, so
    xdotool sizes the window itself."""
    def resized(width, height):
        desk.resize(window, width, height)
        return wait_for(lambda: (lambda g: g if (g.get("WIDTH"), g.get("HEIGHT")) == (width, height)
                                 else None)(desk.geometry(window)), timeout=3)

    def move(point):
        desk.move(window, *point)

    grown = resized(1000, 600)
    bare = ((950, 550), (900, 40), (40, 580))
    shot = wait_for(lambda: (lambda s: s if all(near(s.pixel(*at(p)), FACE) for p in bare) and
                             near(s.pixel(*at(MEMO_POINT)), (255, 255, 255)) else None)(desk.shot()),
                    timeout=3) or desk.shot()
    checks.check(grown is not None and all(near(shot.pixel(*at(p)), FACE) for p in bare),
                 "a window sized to 1000 x 600 shows bare form in the area it gained",
                 "geometry %s; %s" % (grown, [(p, shot.pixel(*at(p))) for p in bare]))

    # Label1 (selected, at its first place) dragged by its handle into the new area.
    start = (LABEL1[0] + 20, LABEL1[1] + 10)
    end = (start[0] + 880, start[1] + 360)
    move(start)
    desk.down(1)
    time.sleep(0.1)
    for i in range(1, 9):
        move(tuple(a + (b - a) * i // 8 for a, b in zip(start, end)))
        time.sleep(0.05)
    desk.up(1)
    area = (LABEL1[0] + 880 - 8, LABEL1[1] + 360 - 8, LABEL1[2] + 16, LABEL1[3] + 16)

    def caption_pixels(s):
        return sum(1 for c in s.region(*at(area[:2]), *area[2:]) if is_dark(c))
    shot = wait_for(lambda: (lambda s: s if caption_pixels(s) > 20 else None)(desk.shot()),
                    timeout=3) or desk.shot()
    shot.save_png(os.path.join(artifacts, "e2e-window-grown.png"))
    checks.check(caption_pixels(shot) > 20,
                 "Label1 dragged into the gained area is drawn there",
                 "%d dark pixels around client %d,%d" % ((caption_pixels(shot),) + area[:2]))

    shrunk = resized(500, 300)
    shot = wait_for(lambda: (lambda s: s if near(s.pixel(*at(MEMO_POINT)), (255, 255, 255)) else None)(
        desk.shot()), timeout=3) or desk.shot()
    checks.check(shrunk is not None and near(shot.pixel(*at(MEMO_POINT)), (255, 255, 255)),
                 "a window sized to 500 x 300 still shows the memo", "geometry %s" % shrunk)

    # PAGE_POINT lies outside 500 x 300: only a repaint makes it white again.
    back = resized(*CLIENT_SIZE)
    shot = wait_for(lambda: (lambda s: s if near(s.pixel(*at(PAGE_POINT)), (255, 255, 255)) else None)(
        desk.shot()), timeout=3) or desk.shot()
    shot.save_png(os.path.join(artifacts, "e2e-window-restored.png"))
    checks.check(back is not None and near(shot.pixel(*at(PAGE_POINT)), (255, 255, 255)),
                 "back at 788 x 437 the report page clipped before is drawn again",
                 "geometry %s; client %d,%d is %s" % ((back,) + PAGE_POINT + (shot.pixel(*at(PAGE_POINT)),)))


def escape_and_undo(desk, window, at, checks, artifacts):
    """After label1_drag: Control+Z puts Label1 back at its first place, selected; then a
    drag of it cancelled with Escape shows a ghost, takes it off and moves nothing."""
    def settled(probe):
        return wait_for(lambda: (lambda s: s if probe(s) else None)(desk.shot()), timeout=3)

    home = LABEL1[:2]
    old_squares, new_squares = grab_squares(*LABEL1), grab_squares(*LABEL1_MOVED, *LABEL1[2:])

    def at_home(s):
        return len(black_squares(s, at, old_squares)) == 8 and not stray_pixels(s, at, home, old_squares)

    desk.key("ctrl+z")
    undone = settled(at_home)
    shot = undone or desk.shot()
    shot.save_png(os.path.join(artifacts, "e2e-undo.png"))
    stray = stray_pixels(shot, at, home, old_squares)
    checks.check(undone is not None, "Control+Z puts Label1 back at 8,128, selected, and nothing is left at 24,144",
                 "squares at %s; %d stray pixels; squares at the moved place %s" % (
                     black_squares(shot, at, old_squares), len(stray), black_squares(shot, at, new_squares)))

    desk.move(window, *LABEL1_GRAB)
    time.sleep(0.1)
    desk.down(1)
    time.sleep(0.1)
    for i in range(1, 6):
        point = tuple(a + (b - a) * i // 5 for a, b in zip(LABEL1_GRAB, LABEL1_DROP))
        desk.move(window, *point)
        time.sleep(0.05)
    ghost = settled(lambda s: ghost_outline(s, at, *LABEL1_MOVED)[0] >= 20)
    desk.key("Escape")
    gone = settled(at_home)
    shot = gone or desk.shot()
    shot.save_png(os.path.join(artifacts, "e2e-escape.png"))
    checks.check(ghost is not None and gone is not None,
                 "Escape during a drag of Label1 takes its ghost off the screen",
                 "ghost shown: %s; %d stray pixels after Escape" % (
                     ghost is not None, len(stray_pixels(shot, at, home, old_squares))))
    desk.up(1)
    time.sleep(0.3)
    shot = desk.shot()
    checks.check(at_home(shot), "the release after Escape leaves Label1 where it was, selected",
                 "squares at %s; %d stray pixels" % (
                     black_squares(shot, at, old_squares), len(stray_pixels(shot, at, home, old_squares))))


def arrange_from_menus(desk, window, at, checks, artifacts):
    """Label1 and Shape1 picked, their left edges aligned through the handle's menu: with
    the pointer (right-click, "Align", then "Left edges" in the submenu beside it), and
    from the keyboard (Shift+F10, Down to "Align", Right, Enter); Control+Z after each."""
    shadow, highlight = (160, 160, 160), (0, 120, 215)
    probe_y = 224 + 8                  # Shape1's left edge, clear of the grab squares
    grab = LABEL1_GRAB

    def settled(probe):
        return wait_for(lambda: (lambda s: s if probe(s) else None)(desk.shot()), timeout=3)

    def shape_left_at(x, other):
        return lambda s: is_dark(s.pixel(*at((x, probe_y)))) and not is_dark(s.pixel(*at((other, probe_y))))

    def move(point):
        desk.move(window, *point)
        time.sleep(0.1)

    def select_both():
        click(desk, window, *grab)
        move((grab[0] + 1, grab[1]))
        move((100, 234))
        desk.keydown("shift")
        desk.click(1)
        desk.keyup("shift")
        move((101, 234))

    select_both()
    move(grab)
    desk.click(3)
    menu = settled(lambda s: near(s.pixel(*at(grab)), shadow) and near(s.pixel(*at((grab[0] + 60, grab[1]))), shadow))
    aligned = None
    if menu is not None:
        right = grab[0]
        while near(menu.pixel(*at((right + 1, grab[1]))), shadow):
            right += 1
        move((grab[0] + 30, grab[1] + 5))  # the first row lights up: its height is a row's
        lit = settled(lambda s: near(s.pixel(*at((right - 6, grab[1] + 5))), highlight))
        row = 0
        while lit is not None and near(lit.pixel(*at((right - 6, grab[1] + 3 + row))), highlight):
            row += 1
        align_y = grab[1] + 3 + 3 * row + row // 2      # "Align" is the fourth item
        move((grab[0] + 30, align_y))
        sub = settled(lambda s: near(s.pixel(*at((right + 20, align_y - row // 2 - 3))), shadow))
        if sub is not None:
            move((right + 10, align_y))
            click(desk, window, right + 40, align_y)     # "Left edges", level with "Align"
            aligned = settled(shape_left_at(8, 80))
    shot = aligned or desk.shot()
    shot.save_png(os.path.join(artifacts, "e2e-align-pointer.png"))
    checks.check(aligned is not None, "Align > Left edges with the pointer puts Shape1's left edge at x 8",
                 "menu shown: %s; client 8,%d is %s, 80,%d is %s" % (
                     menu is not None, probe_y, shot.pixel(*at((8, probe_y))), probe_y,
                     shot.pixel(*at((80, probe_y)))))
    desk.key("ctrl+z")
    undone = settled(shape_left_at(80, 8))
    checks.check(undone is not None, "Control+Z puts Shape1 back at x 80")

    select_both()
    desk.key("shift+F10")
    opened = settled(lambda s: near(s.pixel(*at((LABEL1[0] + 60, LABEL1[1]))), shadow))
    desk.key("Down", "Down", "Down", "Down", "Right", "Return", delay=60)
    aligned = settled(shape_left_at(8, 80))
    shot = aligned or desk.shot()
    shot.save_png(os.path.join(artifacts, "e2e-align-keys.png"))
    checks.check(opened is not None and aligned is not None,
                 "Shift+F10, Down to Align, Right, Enter puts Shape1's left edge at x 8",
                 "menu at the selection's corner: %s" % (opened is not None))
    desk.key("ctrl+z")
    settled(shape_left_at(80, 8))
    click(desk, window, *grab)  # Label1 alone selected again, as the next scenario expects
    move((grab[0] + 1, grab[1]))


def reframed_drag(desk, window, at, checks, artifacts):
    """After arrange_from_menus (Label1 alone selected): a drag of Label1 during which a
    Shift+right-press on Memo1 adds it to the selection; moving on and releasing the
    left button moves both by the same travel, and no menu opens over the drag. Then
    Control+Z puts both back and Label1 is picked alone again."""
    def settled(probe):
        return wait_for(lambda: (lambda s: s if probe(s) else None)(desk.shot()), timeout=3)

    def move(point):
        desk.move(window, *point)
        time.sleep(0.05)

    def memo_corner(s):
        """Client (left, top) of Memo1's white field: the first white pixel scanning right
        along a row below its text, then down a column inside it."""
        y = MEMO1[1] + 70
        left = next((x for x in range(0, MEMO1[0] + 80) if near(s.pixel(*at((x, y))), (255, 255, 255))), None)
        if left is None:
            return None
        top = next((t for t in range(0, y) if near(s.pixel(*at((left + 40, t))), (255, 255, 255))), None)
        return None if top is None else (left, top)

    before = desk.shot()
    home = memo_corner(before)
    grab, travel = LABEL1_GRAB, (16, 16)
    move(grab)
    desk.down(1)
    time.sleep(0.1)
    for i in range(1, 5):
        move((grab[0] + travel[0] * i // 4, grab[1] + travel[1] * i // 4))
    there = (grab[0] + travel[0], grab[1] + travel[1])
    desk.keydown("shift")
    move((MEMO1[0] + 60, MEMO1[1] + 40))
    desk.down(3)
    time.sleep(0.1)
    desk.up(3)
    desk.keyup("shift")
    move((there[0] + 1, there[1]))
    move(there)
    desk.up(1)

    def moved(s):
        corner = memo_corner(s)
        return corner is not None and home is not None and corner[0] > home[0] and corner[1] > home[1]
    shot = settled(moved) or desk.shot()
    shot.save_png(os.path.join(artifacts, "e2e-reframed-drag.png"))
    corner = memo_corner(shot)
    d = (corner[0] - home[0], corner[1] - home[1]) if corner and home else (0, 0)
    label_at = (LABEL1[0] + d[0], LABEL1[1] + d[1])
    off = label_mismatches(before, shot, at, LABEL1[:2], label_at, grab_squares(*label_at, *LABEL1[2:]))
    checks.check(d[0] > 0 and d[1] > 0 and not off,
                 "Memo1 added by Shift+right-press mid-drag moves with Label1 by the same travel on release",
                 "Memo1's field at %s, was %s; %d of Label1's pixels differ at client %s" % (
                     corner, home, len(off), label_at))

    desk.key("ctrl+z")
    back = settled(lambda s: memo_corner(s) == home and not label_mismatches(
        before, s, at, LABEL1[:2], LABEL1[:2], grab_squares(*LABEL1)))
    checks.check(back is not None, "Control+Z puts Memo1 and Label1 back as one step")
    # Undo leaves both selected: the bare form clears that, and Label1 is picked alone
    # again, as the next scenario expects.
    click(desk, window, *BARE_FORM_POINT)
    click(desk, window, *grab)
    move((grab[0] + 1, grab[1]))


def button1_one_pixel(desk, window, at, checks, artifacts):
    """Button1 picked, then dragged one pixel to the right: on the grid of 8 it stays where
    it is until the pointer reaches the next line, and never steps left against it."""
    button1 = (216, 24, 89, 33)
    grab = (button1[0] + 44, button1[1] + 16)
    area = (button1[0] - 16, button1[1] - 16, button1[2] + 32, button1[3] + 32)

    def settled(probe):
        return wait_for(lambda: (lambda s: s if probe(s) else None)(desk.shot()), timeout=3)

    click(desk, window, *grab)
    picked = settled(lambda s: len(black_squares(s, at, grab_squares(*button1))) == 8)
    shot = picked or desk.shot()
    before = shot.region(*at(area[:2]), *area[2:])
    desk.down(1)
    time.sleep(0.1)
    desk.move(window, grab[0] + 1, grab[1])
    time.sleep(0.1)
    desk.up(1)
    time.sleep(0.5)
    after = desk.shot()
    after.save_png(os.path.join(artifacts, "e2e-button1-one-pixel.png"))
    changed = sum(1 for a, b in zip(before, after.region(*at(area[:2]), *area[2:])) if not near(a, b))
    checks.check(picked is not None and changed == 0,
                 "a one-pixel drag of Button1 to the right leaves it where it was, never moving it left",
                 "picked: %s; %d pixels around Button1 changed" % (picked is not None, changed))
    click(desk, window, *LABEL1_GRAB)  # Label1 alone selected again, as the next scenario expects
    desk.move(window, LABEL1_GRAB[0] + 1, LABEL1_GRAB[1])
    time.sleep(0.1)


def is_arrow(shape):
    return shape[2] < shape[0] / 4 and shape[3] < shape[1] / 4  # hot spot at the tip, top left


def click(desk, window, x, y):
    desk.move(window, x, y)
    desk.click(1)


def exit_status(proc, timeout=WAIT):
    try:
        return proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def launch(desk, program, env, checks):
    proc = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    window = desk.find_window(proc)
    detail = "window id %s" % window if window else \
        "no window; stderr: %s" % (proc.stderr.read().strip() if proc.poll() is not None else "")
    checks.check(window is not None, "the program opens a window titled Form1", detail)
    return proc, window


def stop(proc):
    if proc.poll() is None:
        proc.kill()
        proc.wait()


def kept_file(config):
    return os.path.join(config, "runtime-layout", "Form1.layout")


def read_text(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return None


def label_left(text):
    """Label1's Left in a saved arrangement, or None."""
    if not text or "TLabel Label1 {" not in text:
        return None
    rest = text.split("TLabel Label1 {", 1)[1]
    for line in rest.splitlines():
        if line.strip().startswith("Left = "):
            return int(line.strip()[len("Left = "):])
    return None


def keep_arrangement(args, desk, checks, artifacts):
    """The arrangement kept between runs, each scenario with a configuration folder of
    its own: a moved Label1 found again after Quit and after the close box, a damaged
    file set aside with its message, --reset-layout, "Reset layout" and its undo."""
    result = subprocess.run([args.program, "--bogus"], env=desk.env, capture_output=True, text=True, timeout=WAIT)
    lines = result.stderr.strip().splitlines()
    checks.check(result.returncode == 2 and len(lines) == 1 and "--bogus" in lines[0] and "--reset-layout" in lines[0],
                 "an unknown option gets one line naming it and the options there are, and status 2",
                 "status %d, stderr %r" % (result.returncode, result.stderr.strip()))

    config = tempfile.mkdtemp(prefix="e2e-keep-")
    env = dict(desk.env, XDG_CONFIG_HOME=config)
    path = kept_file(config)
    procs = []

    def start(*extra):
        log = open(os.path.join(artifacts, "e2e-keep-stderr-%d.txt" % len(procs)), "w+")
        proc = subprocess.Popen([args.program, *extra], env=env, stdout=subprocess.DEVNULL, stderr=log, text=True)
        procs.append((proc, log))
        window = desk.find_window(proc)
        if window is None:
            return proc, None, None, log
        geo = desk.geometry(window)
        ox, oy = geo.get("X", 0), geo.get("Y", 0)
        return proc, window, (lambda point: (ox + point[0], oy + point[1])), log

    def ink(shot, at, left, top):
        # Dark pixels inside Label1's rectangle at (left, top), its frame left out.
        return sum(1 for c in shot.region(*at((left + 3, top + 3)), LABEL1[2] - 6, LABEL1[3] - 6) if is_dark(c))

    def label_shown_at(at, place, other):
        def probe():
            shot = desk.shot()
            return shot if ink(shot, at, *place) > 20 and ink(shot, at, *other) < 3 else None
        return wait_for(probe, timeout=5) is not None

    def quit_program(proc, window):
        qx, qy, qw, qh = QUIT_BUTTON
        click(desk, window, qx + qw // 2, qy + qh // 2)
        return exit_status(proc)

    def drag_label(window):
        def move(point):
            desk.move(window, *point)
        move(LABEL1_GRAB)
        desk.click(1)
        time.sleep(0.2)
        desk.down(1)
        time.sleep(0.1)
        for i in range(1, 6):
            move(tuple(a + (b - a) * i // 5 for a, b in zip(LABEL1_GRAB, LABEL1_DROP)))
            time.sleep(0.05)
        desk.up(1)
        time.sleep(0.3)

    try:
        # Move Label1, Quit, start again: it is where it was left.
        proc, window, at, _ = start()
        if window is None:
            checks.check(False, "the program starts for the arrangement checks", "no window")
            return
        drag_label(window)
        status = quit_program(proc, window)
        saved = read_text(path)
        mode = os.stat(path).st_mode & 0o777 if saved is not None else None
        folder = os.stat(os.path.dirname(path)).st_mode & 0o777 if saved is not None else None
        checks.check(status == 0 and label_left(saved) == LABEL1_MOVED[0] and mode == 0o600 and folder == 0o700,
                     "Quit saves the arrangement to $XDG_CONFIG_HOME/runtime-layout/Form1.layout (0600 in 0700)",
                     "status %s, Label1 Left %s, modes %s %s" % (status, label_left(saved), mode and oct(mode),
                                                                 folder and oct(folder)))
        proc, window, at, _ = start()
        found = window is not None and label_shown_at(at, LABEL1_MOVED, LABEL1[:2])
        checks.check(found, "started again, the form shows Label1 where it was moved", "")

        # The same through the close box: nudged one pixel right, then closed.
        if window is not None:
            desk.move(window, LABEL1_MOVED[0] + 10, LABEL1_MOVED[1] + 8)
            desk.click(1)
            time.sleep(0.2)
            desk.key("ctrl+Right")
            time.sleep(0.3)
            desk.close(window)
            status = exit_status(proc)
            checks.check(status == 0 and label_left(read_text(path)) == LABEL1_MOVED[0] + 1,
                         "closing the window saves the arrangement too",
                         "status %s, Label1 Left %s" % (status, label_left(read_text(path))))

        # --reset-layout: the built-in arrangement; the file is left alone until the end,
        # and the program says so. The first frame's report: milliseconds since start.
        before = read_text(path)
        env["TK_REPORT_FIRST_FRAME"] = "1"
        proc, window, at, log = start("--reset-layout")
        del env["TK_REPORT_FIRST_FRAME"]
        if window is not None:
            shown = label_shown_at(at, LABEL1[:2], LABEL1_MOVED)
            untouched = read_text(path) == before
            status = quit_program(proc, window)
            checks.check(shown and untouched and status == 0 and label_left(read_text(path)) == LABEL1[0],
                         "--reset-layout starts with Label1 at its built-in place, the file kept until Quit saves",
                         "shown %s, untouched while running %s, status %s, Left then %s" % (
                             shown, untouched, status, label_left(read_text(path))))
            log.seek(0)
            said = log.read()
            checks.check("built-in arrangement" in said and path in said and "replaces it" in said,
                         "--reset-layout says that it starts from the built-in arrangement and Quit replaces the file",
                         "stderr %r" % said)
            frame = re.search(r"^first frame: ([0-9]+\.[0-9]) ms after the program started \(monotonic clock", said, re.M)
            checks.check(frame is not None and 0 < float(frame.group(1)) < 60000,
                         "TK_REPORT_FIRST_FRAME=1 prints the milliseconds from the start to the first frame",
                         "stderr %r" % said)

        # "Reset layout" from the handle's menu, then Control+Z.
        with open(path, "w") as f:
            f.write(before)
        proc, window, at, _ = start()
        if window is not None:
            mx, my = LABEL1_MOVED[0] + 1 + 10, LABEL1_MOVED[1] + 8
            desk.move(window, mx, my)
            desk.click(1)
            time.sleep(0.2)
            desk.click(3)
            time.sleep(0.3)
            # Rows of 21 pixels below a 3-pixel frame; "Reset layout" is the sixth.
            desk.move(window, mx + 30, my + 3 + 5 * 21 + 10)
            time.sleep(0.1)
            desk.click(1)
            time.sleep(0.3)
            click(desk, window, *BARE_FORM_POINT)
            reset = label_shown_at(at, LABEL1[:2], (LABEL1_MOVED[0] + 1, LABEL1_MOVED[1]))
            desk.key("ctrl+z")
            undone = label_shown_at(at, (LABEL1_MOVED[0] + 1, LABEL1_MOVED[1]), LABEL1[:2])
            desk.shot().save_png(os.path.join(artifacts, "e2e-keep-reset-undone.png"))
            status = quit_program(proc, window)
            checks.check(reset and undone and status == 0,
                         "\"Reset layout\" puts Label1 back at its built-in place and Control+Z undoes it",
                         "reset %s, undone %s, status %s" % (reset, undone, status))

        # A damaged file: set aside, one line naming it, the built-in arrangement shown.
        with open(path, "w") as f:
            f.write("TForm1 Form1 {\n  TLabel Label1 {\n    Left = \n")
        with open(path + ".bad", "w") as f:
            f.write("an older damaged file")
        proc, window, at, log = start()
        if window is not None:
            shown = label_shown_at(at, LABEL1[:2], LABEL1_MOVED)
            status = quit_program(proc, window)
            log.seek(0)
            said = log.read().strip().splitlines()
            older = read_text(path + ".bad")
            aside = read_text(path + ".bad.1")
            checks.check(shown and status == 0 and len(said) == 1 and path + ":4:1:" in said[0] and
                         "Form1.layout.bad.1" in said[0] and aside is not None and aside.startswith("TForm1 Form1 {") and
                         older == "an older damaged file" and label_left(read_text(path)) == LABEL1[0],
                         "a damaged file is set aside as Form1.layout.bad.1 beside an older Form1.layout.bad, with one "
                         "line (file, line, column, reason); the form starts built-in and the next end writes a fresh file",
                         "shown %s, status %s, stderr %r, .bad %r, .bad.1 %r" % (
                             shown, status, said, (older or "")[:40], (aside or "")[:40]))
    finally:
        for proc, log in procs:
            stop(proc)
            log.close()
        shutil.rmtree(config, ignore_errors=True)


def command_line(args, bare_env, checks):
    """--help and --version answer without a display, on standard output, status 0."""
    result = subprocess.run([args.program, "--help"], env=bare_env, capture_output=True, text=True, timeout=WAIT)
    checks.check(result.returncode == 0 and result.stdout.startswith("Usage: Project1") and
                 all(o in result.stdout for o in ("--reset-layout", "--help", "--version")) and not result.stderr,
                 "--help prints the usage on standard output and exits 0",
                 "status %d, stdout %r, stderr %r" % (result.returncode, result.stdout, result.stderr))
    result = subprocess.run([args.program, "--version"], env=bare_env, capture_output=True, text=True, timeout=WAIT)
    checks.check(result.returncode == 0 and re.fullmatch(r"Project1 [0-9]+\.[0-9]+\.[0-9]+\n", result.stdout) is not None,
                 "--version prints the version and exits 0",
                 "status %d, stdout %r, stderr %r" % (result.returncode, result.stdout, result.stderr))


def run(args, checks):
    os.makedirs(args.artifacts, exist_ok=True)

    # Without any display the program must say so in one line and fail.
    bare = {k: v for k, v in os.environ.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XCURSOR_SIZE")}
    result = subprocess.run([args.program], env=bare, capture_output=True, text=True, timeout=WAIT)
    lines = result.stderr.strip().splitlines()
    checks.check(result.returncode != 0 and len(lines) == 1 and "xvfb-run -a" in lines[0] and
                 "DISPLAY" in lines[0] and "WAYLAND_DISPLAY" in lines[0] and "scripts/" not in lines[0],
                 "without a display the program fails with one line naming DISPLAY, WAYLAND_DISPLAY and xvfb-run",
                 "status %d, stderr %r" % (result.returncode, result.stderr.strip()))
    command_line(args, bare, checks)
    # A Wayland display that cannot be reached, and no X display to fall back to.
    runtime = tempfile.mkdtemp(prefix="e2e-runtime-")
    result = subprocess.run([args.program], env=dict(bare, WAYLAND_DISPLAY="wayland-none-here", XDG_RUNTIME_DIR=runtime),
                            capture_output=True, text=True, timeout=WAIT)
    shutil.rmtree(runtime, ignore_errors=True)
    lines = result.stderr.strip().splitlines()
    checks.check(result.returncode == 1 and len(lines) == 1 and "(Wayland: " in lines[0] and "xvfb-run -a" in lines[0],
                 "with only an unreachable Wayland display the program fails with one line giving Wayland's reason",
                 "status %d, stderr %r" % (result.returncode, result.stderr.strip()))

    if args.desktop == "x11":
        desk = X11Desktop(args.artifacts, args.wm_close, args.cursor_probe, bare)
        try:
            run_on(args, desk, checks, {})
            x11_cursor_size(args, desk, checks)
            display_fallback(args, desk, checks)
        finally:
            desk.stop()
        return
    # Wayland at scale 1, then at 2: the second compares its pictures with the first's.
    references = {}
    for scale in args.scales:
        print("--- Wayland at scale %s" % scale, flush=True)
        desk = SwayDesktop(args.artifacts, args.virtual_pointer, args.virtual_keyboard, bare, scale)
        try:
            run_on(args, desk, checks, references)
        finally:
            desk.stop()


def skip(what, reason):
    """A check that cannot run on this desktop, said by name, never silently."""
    print("SKIP: %s (%s)" % (what, reason), flush=True)


def run_on(args, desk, checks, references):
    """Every scenario on one desktop, in order, in one configuration folder of the run's
    own: it starts with no saved arrangement, and the user's own is never read or
    written."""
    config = tempfile.mkdtemp(prefix="e2e-config-")
    env = dict(desk.env, XDG_CONFIG_HOME=config, TK_REPORT_DISPLAY="1")
    tag = "" if desk.name == "X11" else "-wayland-%s" % desk.scale
    artifacts = os.path.join(args.artifacts, tag.strip("-")) if tag else args.artifacts
    os.makedirs(artifacts, exist_ok=True)
    proc = None
    try:
        proc, window = launch(desk, args.program, env, checks)
        if window is None:
            return
        geo = desk.geometry(window)
        size = (geo.get("WIDTH"), geo.get("HEIGHT"))
        checks.check(size == CLIENT_SIZE, "the client area is 788 x 437", "%s x %s at %s,%s" % (
            size[0], size[1], geo.get("X"), geo.get("Y")))
        ox, oy = geo.get("X", 0), geo.get("Y", 0)

        def at(point):
            return (ox + point[0], oy + point[1])

        # The first frame may lag the window's appearance by a moment.
        shot = wait_for(lambda: (lambda s: s if near(s.pixel(*at(MEMO_POINT)), (255, 255, 255)) and
                                 near(s.pixel(*at(BARE_FORM_POINT)), FACE) else None)(desk.shot()))
        shot = shot or desk.shot()
        shot.save_png(os.path.join(artifacts, "e2e-form.png"))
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

        if desk.name == "Wayland":
            device_pictures(desk, window, at, checks, artifacts, references, shot)

        # Exposure: another window over the form and gone again; what it covered must
        # come back without any input reaching the program.
        mx, my = MEMO_POINT
        if desk.name == "X11":
            cover = desk.cover(*at((mx - 10, my - 30)), 240, 120)
            covered = wait_for(lambda: not near(desk.shot().pixel(*at(MEMO_POINT)), (255, 255, 255)))
            cover.kill()
            cover.wait()
            restored = wait_for(lambda: near(desk.shot().pixel(*at(MEMO_POINT)), (255, 255, 255)))
            checks.check(covered and restored, "a window laid over the form and removed leaves it redrawn",
                         "covered: %s, redrawn: %s" % (bool(covered), bool(restored)))
        else:
            skip("a window laid over the form and removed leaves it redrawn",
                 "a compositor keeps every window's picture itself: nothing is exposed")

        keyboard_alone(desk, window, at, checks, artifacts)

        # Keyboard: clicking Edit1 puts the stretch handle around it with the keyboard
        # focus; Control+arrow then moves the selection and Shift+arrow resizes it, one
        # pixel per press, which needs the modifier state of each key event.
        ex, ey, ew, eh = EDIT1
        click(desk, window, ex + ew // 2, ey + eh // 2)

        def squares(shot):
            left = grab_square_left(shot, at, ex, ey + eh // 2, ew)
            return (left, grab_square_bottom(shot, at, left, ey + eh // 2, eh)) if left else None

        def settled_on(expected):
            def probe():
                shot = desk.shot()
                found = squares(shot)
                return (shot, found) if found and (expected is None or found == expected) else None
            return wait_for(probe, timeout=3)

        start_shot = settled_on(None)
        checks.check(start_shot is not None, "clicking Edit1 frames it with grab squares",
                     "left square at client x %s, bottom at y %s" % (
                         start_shot[1] if start_shot else ("-", "-")))
        if start_shot is not None:
            (left0, bottom0) = start_shot[1]
            desk.key(*["ctrl+Right"] * 5, delay=30)
            moved = settled_on((left0 + 5, bottom0))
            found = moved[1] if moved else squares(desk.shot())
            checks.check(moved is not None, "Control+Right five times moves Edit1 5 pixels right",
                         "grab squares at %s, were at %s" % (found, (left0, bottom0)))
            desk.key(*["shift+Down"] * 3, delay=30)
            resized = settled_on((left0 + 5, bottom0 + 3))
            found = resized[1] if resized else squares(desk.shot())
            checks.check(resized is not None, "Shift+Down three times makes Edit1 3 pixels taller",
                         "grab squares at %s, were at %s" % (found, (left0 + 5, bottom0)))
            (resized or moved or start_shot)[0].save_png(os.path.join(artifacts, "e2e-keys.png"))

            # Pointer shapes: the form shows the arrow, the handle's bottom-right grab
            # square a sizing cursor (its hot spot lies inside it, not at a tip).
            left, bottom = (resized or moved or start_shot)[1]
        if start_shot is not None and desk.name != "X11":
            skip("the pointer is an arrow on the form and a sizing cursor on the corner square",
                 "the shape is read through XFixes, an X server's; here the cursors are transparent")
        elif start_shot is not None:
            desk.move(window, *BARE_FORM_POINT)
            form_shape = wait_for(lambda: (lambda s: s if is_arrow(s) else None)(
                desk.pointer_shape()), timeout=3) or desk.pointer_shape()
            corner = (left + ew + 2, bottom - 2)
            desk.move(window, *corner)
            corner_shape = wait_for(lambda: (lambda s: s if not is_arrow(s) else None)(
                desk.pointer_shape()), timeout=3) or desk.pointer_shape()
            checks.check(is_arrow(form_shape) and not is_arrow(corner_shape),
                         "the pointer is an arrow on the form and a sizing cursor on the corner square",
                         "form %dx%d hot %d,%d; corner at client %d,%d: %dx%d hot %d,%d" % (
                             form_shape + corner + corner_shape))

        label1_drag(desk, window, at, checks, artifacts)
        escape_and_undo(desk, window, at, checks, artifacts)
        arrange_from_menus(desk, window, at, checks, artifacts)
        reframed_drag(desk, window, at, checks, artifacts)
        button1_one_pixel(desk, window, at, checks, artifacts)
        window_sizes(desk, window, at, checks, artifacts)
        if desk.name == "Wayland":
            grab_square_device_press(desk, window, at, checks, artifacts)
            if desk.scale != 1:
                other_output(desk, window, checks, artifacts, references)

        # Idle: nothing happens, so the process must sleep in the event wait.
        desk.move_root(ox + BARE_FORM_POINT[0], oy + BARE_FORM_POINT[1])
        time.sleep(0.5)
        hz = os.sysconf("SC_CLK_TCK")
        start = cpu_ticks(proc.pid)
        time.sleep(5)
        used = cpu_ticks(proc.pid) - start
        checks.check(used <= 2, "idle for 5 s the program uses (almost) no CPU",
                     "%d ticks = %.0f ms of CPU in 5 s" % (used, used * 1000.0 / hz))

        # The Quit button ends the program normally.
        click(desk, window, qx + qw // 2, qy + qh // 2)
        status = exit_status(proc)
        checks.check(status == 0, "clicking Quit ends the program with status 0",
                     "status %s" % status)
        said = proc.stderr.read() if status is not None else ""
        driver = "on Wayland (native" if desk.name == "Wayland" else "on X11"
        checks.check(said.startswith("Project1: " + driver) and len(said.splitlines()) == 1,
                     "TK_REPORT_DISPLAY=1 says in one line that the window is shown %s" % driver.split(" (")[0],
                     "stderr %r" % said)
        stop(proc)

        # The window's close box (WM_DELETE_WINDOW from a window manager, a Wayland
        # compositor's close request).
        proc, window = launch(desk, args.program, env, checks)
        if window is None:
            return
        desk.close(window)
        status = exit_status(proc)
        checks.check(status == 0, "closing the window ends the program with status 0",
                     "status %s" % status)

        keep_arrangement(args, desk, checks, artifacts)
        if desk.name == "Wayland":
            wayland_cursor_size(args, desk, checks, artifacts, references)
        if desk.name == "Wayland" and desk.scale == 2:
            fixed_scale(args, desk, checks, artifacts)
    finally:
        if proc is not None:
            stop(proc)
        shutil.rmtree(config, ignore_errors=True)


BUTTON1 = (216, 24, 89, 33)


def device_edges(shot, at, rect, scale):
    """Whether a control's drawn rectangle (left, top, width, height in client pixels)
    stands at its edges scaled in the device picture: its first and last device pixels
    across and down its middle are not the form's colour, and those just outside are."""
    left, top, width, height = rect
    x0, y0 = at((left, top))
    x1, y1 = at((left + width, top + height))
    mx, my = at((left + width // 2, top + height // 2))

    def edge(v):
        return int(scale * v + 0.5)
    d = shot.device_pixel
    dmx, dmy = edge(mx), edge(my)
    inside = [d(edge(x0), dmy), d(edge(x1) - 1, dmy), d(dmx, edge(y0)), d(dmx, edge(y1) - 1)]
    outside = [d(edge(x0) - 1, dmy), d(edge(x1), dmy), d(dmx, edge(y0) - 1), d(dmx, edge(y1))]
    return all(not near(c, FACE) for c in inside) and all(near(c, FACE) for c in outside), inside, outside


def dark_run(shot, x, y, scale):
    """Device pixels of the dark run across that starts at device pixel (x, y)."""
    n = 0
    while is_dark(shot.device_pixel(x + n, y)) and n < 10 * scale:
        n += 1
    return n


def device_pictures(desk, window, at, checks, artifacts, references, shot):
    """The pixels come out at the output's scale: Memo1 and the Quit button at their
    logical rectangles times the scale, the button's one-pixel dark edge floor(scale)
    device pixels wide; at scale 1 the Quit button's picture is kept for the run at 2."""
    s = desk.scale
    ok, inside, outside = device_edges(shot, at, MEMO1, s)
    checks.check(ok, "at scale %s Memo1's device rectangle is its logical one times %s" % (s, s),
                 "edge pixels %s, just outside %s" % (inside, outside))
    ok, inside, outside = device_edges(shot, at, QUIT_BUTTON, s)
    qx, qy, qw, qh = QUIT_BUTTON
    rx, ry = at((qx + qw - 1, qy + qh // 2))
    width = 0
    while is_dark(shot.device_pixel(int(s * (rx + 1) + 0.5) - 1 - width, int(s * ry + 0.5))) and width < 8:
        width += 1
    checks.check(ok and width == max(1, int(s)),
                 "at scale %s the Quit button stands at its edges times %s, its dark right edge %d device "
                 "pixel(s) wide" % (s, s, max(1, int(s))),
                 "edge pixels %s, outside %s, right edge %d wide" % (inside, outside, width))
    if s == 1:
        references["quit"] = shot.region(*at((qx, qy)), qw, qh)


def grab_square_device_press(desk, window, at, checks, artifacts):
    """Button1 picked: its grab squares are round(5 * scale) device pixels, and a press
    on the last device pixel of its bottom-right square (a fraction of a logical pixel
    into it) takes that square: a drag from there resizes Button1 (its top-left square
    stays), and Control+Z puts it back."""
    s = desk.scale
    squares = grab_squares(*BUTTON1)

    def settled(probe):
        return wait_for(lambda: (lambda shot: shot if probe(shot) else None)(desk.shot()), timeout=3)
    click(desk, window, BUTTON1[0] + 44, BUTTON1[1] + 16)
    picked = settled(lambda shot: len(black_squares(shot, at, squares)) == 8)
    shot = picked or desk.shot()
    corner = squares[2]
    cx, cy = at(corner)
    first = (int(s * cx + 0.5), int(s * cy + 0.5))
    side = int(s * (cx + 5) + 0.5) - first[0]
    run = dark_run(shot, first[0], first[1] + side // 2, s)
    checks.check(picked is not None and run == side == int(5 * s + 0.5),
                 "at scale %s Button1's grab squares are %d device pixels across" % (s, int(5 * s + 0.5)),
                 "picked %s; the bottom-right square's dark run is %d device pixels" % (picked is not None, run))
    # The last device pixel of the square, as a position of the desktop's.
    last = ((first[0] + side - 1 + 0.5) / s, (first[1] + side - 1 + 0.5) / s)
    desk.move_root(*last)
    time.sleep(0.1)
    desk.down(1)
    time.sleep(0.1)
    for i in range(1, 5):
        desk.move_root(last[0] + 4 * i, last[1] + 4 * i)
        time.sleep(0.05)
    desk.up(1)
    resized = settled(lambda shot: squares[0] in black_squares(shot, at, [squares[0]]) and
                      not black_squares(shot, at, [corner]) and
                      any(near(shot.pixel(*at((corner[0] + d, corner[1] + d))), (0, 0, 0)) for d in range(8, 20)))
    shot = resized or desk.shot()
    shot.save_png(os.path.join(artifacts, "e2e-device-press.png"))
    checks.check(resized is not None,
                 "a press on the last device pixel of Button1's bottom-right square and a drag resize it",
                 "top-left square kept: %s; the bottom-right one left its place: %s" % (
                     bool(black_squares(shot, at, [squares[0]])), not black_squares(shot, at, [corner])))
    desk.key("ctrl+z")
    back = settled(lambda shot: len(black_squares(shot, at, squares)) == 8)
    checks.check(back is not None, "Control+Z puts Button1 back at its size", "")


def other_output(desk, window, checks, artifacts, references):
    """The window moved to an output of scale 1 beside this one and back: the program
    follows each output's scale at once, keeping its state (Button1 stays picked). On
    the scale-1 output the Quit button is pixel for pixel what the run at scale 1 drew
    (a picture drawn at 2 and shrunk by the compositor would differ)."""
    desk.add_output(1)
    desk.move_to_output(window, "HEADLESS-2")
    origin = (int(desk.OUTPUT[0] / desk.scale), 0)
    qx, qy, qw, qh = QUIT_BUTTON
    squares = grab_squares(*BUTTON1)

    def there():
        g = desk.geometry(window)
        if desk.output_of(window) != "HEADLESS-2" or not g:
            return None
        ox, oy = g["X"] - origin[0], g["Y"] - origin[1]

        def at(p):
            return (ox + p[0], oy + p[1])
        shot = desk.shot("HEADLESS-2", 1)
        reference = references.get("quit")
        same = reference is None or shot.region(*at((qx, qy)), qw, qh) == reference
        squares_there = len(black_squares(shot, at, squares))
        return (shot, same, squares_there) if same and (reference is not None or squares_there == 8) else None
    if "quit" not in references:
        skip("the Quit button on the scale-1 output as the run at 1 drew it", "no run at scale 1 came before")
    moved = wait_for(there, timeout=5)
    detail = "no picture on HEADLESS-2" if moved is None else ""
    if moved is not None:
        moved[0].save_png(os.path.join(artifacts, "e2e-other-output.png"))
    checks.check(moved is not None and moved[2] == 8,
                 "moved to an output of scale 1 the form is drawn at 1 (the Quit button as the run at 1 drew it), "
                 "Button1 still picked",
                 detail or "%d of Button1's squares" % moved[2])
    desk.move_to_output(window, "HEADLESS-1")

    def back():
        g = desk.geometry(window)
        if desk.output_of(window) != "HEADLESS-1" or not g:
            return None

        def at(p):
            return (g["X"] + p[0], g["Y"] + p[1])
        shot = desk.shot()
        ok = device_edges(shot, at, QUIT_BUTTON, desk.scale)[0]
        return shot if ok and len(black_squares(shot, at, squares)) == 8 else None
    returned = wait_for(back, timeout=5)
    checks.check(returned is not None, "moved back the form is drawn at scale %s again, Button1 still picked" % desk.scale)
    click(desk, window, *BARE_FORM_POINT)


def fixed_scale(args, desk, checks, artifacts):
    """On an output of scale 2, --scale 1 (the user's scale against the output's): the
    window keeps the form's size in the desktop's units, the picture drawn at 1 is
    stretched over its pixels (Memo1's edges at twice its logical ones), and a press on
    Label1 picks it (the pointer mapped at the user's scale)."""
    env = dict(desk.env, XDG_CONFIG_HOME=tempfile.mkdtemp(prefix="e2e-fixed-"))
    proc = subprocess.Popen([args.program, "--scale", "1"], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    window = desk.find_window(proc)
    geo = desk.geometry(window) if window is not None else {}
    ok = picked = None
    if window is not None:
        def at(p):
            return (geo["X"] + p[0], geo["Y"] + p[1])
        shot = wait_for(lambda: (lambda s: s if device_edges(s, at, MEMO1, desk.scale)[0] else None)(desk.shot()))
        ok = shot is not None
        (shot or desk.shot()).save_png(os.path.join(artifacts, "e2e-fixed-scale.png"))
        click(desk, window, *LABEL1_GRAB)
        picked = wait_for(lambda: (lambda s: s if len(black_squares(s, at, grab_squares(*LABEL1))) == 8 else None)(
            desk.shot()), timeout=3)
        desk.close(window)
        exit_status(proc)
    stop(proc)
    shutil.rmtree(env["XDG_CONFIG_HOME"], ignore_errors=True)
    checks.check(geo.get("WIDTH") == CLIENT_SIZE[0] and geo.get("HEIGHT") == CLIENT_SIZE[1] and ok and picked is not None,
                 "--scale 1 on an output of scale 2: the form's size, stretched to the window's pixels, "
                 "and a press on Label1 picks it",
                 "geometry %s, Memo1's edges at twice its own: %s, picked: %s" % (geo, ok, picked is not None))


def wayland_cursor_size(args, desk, checks, artifacts, references):
    """The arrow on the bare form, from a visible theme (Adwaita), is drawn at the
    output's scale: its height in device pixels at scale 2 is twice that at scale 1
    (within a pixel a side). The cursor lies in the compositor's pictures."""
    env = dict(desk.env, XDG_CONFIG_HOME=tempfile.mkdtemp(prefix="e2e-cursor-"), XCURSOR_THEME="Adwaita")
    env.pop("XCURSOR_PATH", None)
    proc = subprocess.Popen([args.program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window = desk.find_window(proc)
    height = None
    if window is not None:
        g = desk.geometry(window)
        spot = (740, 400)  # bare form with room below and to the right
        desk.move(window, *spot)
        x0, y0 = int(desk.scale * (g["X"] + spot[0]) + 0.5), int(desk.scale * (g["Y"] + spot[1]) + 0.5)

        def measured():
            shot = desk.shot()
            rows = [y for y in range(y0 - 4, y0 + int(36 * desk.scale))
                    if any(not near(shot.device_pixel(x, y), FACE) for x in range(x0 - 4, x0 + int(30 * desk.scale)))]
            return (shot, rows[-1] - rows[0] + 1) if rows else None
        found = wait_for(measured, timeout=3)
        if found:
            found[0].save_png(os.path.join(artifacts, "e2e-cursor.png"))
            height = found[1]
        desk.close(window)
        exit_status(proc)
    stop(proc)
    shutil.rmtree(env["XDG_CONFIG_HOME"], ignore_errors=True)
    if desk.scale == 1:
        references["cursor"] = height
        checks.check(height is not None and height >= 10, "at scale 1 the arrow shows on the form",
                     "%s device pixels high" % height)
        return
    base = references.get("cursor")
    if not base:
        skip("the arrow at scale %s is that many times the one at 1" % desk.scale, "no run at scale 1 came before")
        return
    checks.check(height is not None and abs(height - desk.scale * base) <= 2,
                 "at scale %s the arrow is %s times as high in device pixels as at 1" % (desk.scale, desk.scale),
                 "%s device pixels, %s at scale 1" % (height, base))


def x11_cursor_size(args, desk, checks):
    """At --scale 2 on X11 the cursors come from the theme at twice its usual 24 pixels
    (the program sets XCURSOR_SIZE, which the user had not)."""
    env = dict(desk.env, XDG_CONFIG_HOME=tempfile.mkdtemp(prefix="e2e-cursor-"))
    proc = subprocess.Popen([args.program, "--scale", "2"], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    window = desk.find_window(proc)
    shape = None
    if window is not None:
        desk.move(window, *(2 * v for v in BARE_FORM_POINT))
        shape = wait_for(lambda: (lambda s: s if s[0] == 48 else None)(desk.pointer_shape()), timeout=3) or \
            desk.pointer_shape()
        desk.close(window)
        exit_status(proc)
    stop(proc)
    shutil.rmtree(env["XDG_CONFIG_HOME"], ignore_errors=True)
    checks.check(shape is not None and shape[:2] == (48, 48) and is_arrow(shape),
                 "at --scale 2 the arrow on the form is the theme's 48-pixel one",
                 "shape %s" % (shape,))


def display_fallback(args, desk, checks):
    """With WAYLAND_DISPLAY naming no compositor beside a working DISPLAY, the program
    falls back to X11 and says why in one line. (A runtime folder as a session has one:
    without it the Wayland library adds a line of its own.)"""
    env = dict(desk.env, WAYLAND_DISPLAY="wayland-none-here", TK_REPORT_DISPLAY="1",
               XDG_CONFIG_HOME=tempfile.mkdtemp(prefix="e2e-fallback-"),
               XDG_RUNTIME_DIR=tempfile.mkdtemp(prefix="e2e-runtime-"))
    proc = subprocess.Popen([args.program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    window = desk.find_window(proc)
    if window is not None:
        desk.close(window)
    status = exit_status(proc)
    said = proc.stderr.read() if status is not None else ""
    stop(proc)
    shutil.rmtree(env["XDG_CONFIG_HOME"], ignore_errors=True)
    shutil.rmtree(env["XDG_RUNTIME_DIR"], ignore_errors=True)
    checks.check(window is not None and status == 0 and len(said.splitlines()) == 1 and
                 said.startswith("Project1: on X11") and "Wayland could not be used" in said,
                 "a Wayland display that cannot be reached falls back to X11, saying so in one line",
                 "window %s, status %s, stderr %r" % (window, status, said))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--desktop", choices=("x11", "wayland"), default="x11")
    parser.add_argument("--wm-close", help="X11: the tool that closes a window as a window manager does")
    parser.add_argument("--cursor-probe", help="X11: the tool that reads the pointer's shape")
    parser.add_argument("--virtual-pointer", help="Wayland: the tool that gives the seat a pointer")
    parser.add_argument("--virtual-keyboard", help="Wayland: the keyboard the test types on")
    parser.add_argument("--scales", default="1,2", help="Wayland: the output scales to run at, in order")
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()
    args.scales = [float(v) if "." in v else int(v) for v in args.scales.split(",")]
    needed = ("wm_close", "cursor_probe") if args.desktop == "x11" else ("virtual_pointer", "virtual_keyboard")
    missing = [n for n in needed if not getattr(args, n)]
    if missing:
        parser.error("--desktop %s needs %s" % (args.desktop, ", ".join("--" + n.replace("_", "-") for n in missing)))
    checks = Checks()
    try:
        run(args, checks)
    except Exception as error:  # a broken harness is a failure too, not a crash
        checks.check(False, "the end-to-end run completes", repr(error))
    print("%d passed, %d failed" % (checks.passed, checks.failed))
    return 0 if checks.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
