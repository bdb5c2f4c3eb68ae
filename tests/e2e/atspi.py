#!/usr/bin/python3
# The running game as a screen reader reads it, over AT-SPI: the window, its
# lists, check boxes, preview and order grid, the 3 x 3 board's tiles as
# buttons and the blank's mark, then a press (action 0) on a tile beside the
# blank, after which the grid, the tiles and the mark tell of the move and
# the move is told without the focus moving: from Qt 6.8 as an announcement,
# before it as a notification shown with the text. Prints "<pressed cell>
# <blank cell before>" for the caller to check on screen. Exit 1 with a
# message on the first thing that is not so.
#
#   atspi.py <application name> <window caption>
import re
import sys
import time

import pyatspi
from gi.repository import GLib

app_name, caption = sys.argv[1], sys.argv[2]


def fail(what):
    print(f"FAIL (AT-SPI): {what}", file=sys.stderr)
    sys.exit(1)


def showing(obj):
    return obj.getState().contains(pyatspi.STATE_SHOWING)


def wait_for(what, find, seconds=30):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            found = find()
        except Exception:  # the bus may drop a call while the tree is built
            found = None
        if found:
            return found
        time.sleep(0.1)
    fail(what)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == app_name:
            return app
    return None


app = wait_for(f"no application named {app_name} on the bus", application)
frame = wait_for(f"{app_name} shows no frame named {caption!r}",
                 lambda: next((c for c in app if c is not None and c.getRole() == pyatspi.ROLE_FRAME
                               and c.name == caption), None))
children = [c for c in frame if c is not None]


def of_role(role):
    return [c for c in children if c.getRole() == role]


lists = of_role(pyatspi.ROLE_COMBO_BOX)
described = sorted((c.description, c.name) for c in lists)
if described != [("切割數", "3 - Easy"), ("圖片", "Level1 -- 牽牛花")]:
    fail(f"the lists (description, item) are {described}")
boxes = [c.name for c in of_role(pyatspi.ROLE_CHECK_BOX)]
if boxes != ["提示", "預覽全圖", "自由移動", "自動縮放原圖"]:
    fail(f"the check boxes are named {boxes}")
images = of_role(pyatspi.ROLE_IMAGE)
if [c.name for c in images if showing(c)] != ["全圖預覽"]:
    fail(f"showing images: {[(c.name, showing(c)) for c in images]}; only the preview should show")

grids = [c for c in of_role(pyatspi.ROLE_LABEL) if c.description == "圖塊順序"]
if len(grids) != 1:
    fail("no label described as the order of the tiles")
grid = grids[0]


def rows():
    return [r.split() for r in grid.name.strip("\n").split("\n")]


if len(rows()) != 3 or any(len(r) != 3 for r in rows()):
    fail(f"the order grid reads {grid.name!r}, not three rows of three")

tiles = of_role(pyatspi.ROLE_PUSH_BUTTON)
if sorted(t.name for t in tiles) != [f"圖塊{n}" for n in range(1, 10)]:
    fail(f"the tiles are named {[t.name for t in tiles]}")
marks = [c for c in of_role(pyatspi.ROLE_LABEL) if c.name == "空格"]
if len(marks) != 1 or not showing(marks[0]):
    fail(f"{len(marks)} labels named 空格; one should show where the blank is")
mark = marks[0]


def extents(obj):
    e = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (e.x, e.y, e.width, e.height)


def cell_of(tile):
    m = re.match(r"第 (\d) 列第 (\d) 欄", tile.description)
    if not m:
        fail(f"{tile.name} is described as {tile.description!r}, without its row and column")
    return (int(m.group(1)) - 1) * 3 + int(m.group(2)) - 1


hidden = [t for t in tiles if not showing(t)]
if len(hidden) != 1:
    fail(f"{len(hidden)} tiles are not showing; the blank alone should not be")
blank = cell_of(hidden[0])
for t in tiles:
    label = t.name[2:] if showing(t) else "空格"
    if rows()[cell_of(t) // 3][cell_of(t) % 3] != label:
        fail(f"{t.name} says it is at cell {cell_of(t)}; the grid reads {grid.name!r}")
    action = t.queryAction()
    if action.nActions < 1 or action.getName(0) != "Press":
        fail(f"{t.name} has no press action")
beside = blank - 1 if blank % 3 > 0 else blank + 1
slides = sorted(cell_of(t) for t in tiles if showing(t) and "可滑入空格" in t.description)
expected = sorted(c for c in (blank - 3, blank + 3, blank - 1 if blank % 3 else -1,
                              blank + 1 if blank % 3 < 2 else -1) if 0 <= c < 9)
if slides != expected:
    fail(f"the tiles that say they slide are at {slides}; the blank at {blank} has {expected} beside it")

pressed = next(t for t in tiles if showing(t) and cell_of(t) == beside)
label = pressed.name[2:]
before = grid.name
place_before = extents(pressed)
x, y, w, h = place_before
if extents(mark) != (x + (blank - beside) * w, y, w, h):
    fail(f"the mark 空格 stands at {extents(mark)}; the blank at cell {blank} is beside {pressed.name} at {place_before}")

# What is told: Qt 6.8 announces; before it a notification object shows.
qt = tuple(int(n) for n in app.toolkitVersion.split(".")[:2])
told = []


def heard(event):
    if event.type.startswith("object:announcement"):
        told.append(("announcement", str(event.any_data)))
    elif event.detail1 and event.source.getRole() == pyatspi.ROLE_NOTIFICATION:
        told.append(("notification", event.source.name))


pyatspi.Registry.registerEventListener(heard, "object:announcement", "object:state-changed:showing")
if not pressed.queryAction().doAction(0):
    fail(f"the press on {pressed.name} was refused")
wait_for(f"pressed {pressed.name} at cell {beside} beside the blank at cell {blank}; the grid still reads {before!r}",
         lambda: grid.name != before, 10)
if rows()[blank // 3][blank % 3] != label or rows()[beside // 3][beside % 3] != "空格":
    fail(f"after the press on {pressed.name} the grid reads {grid.name!r}")
if cell_of(pressed) != blank:
    fail(f"after the press {pressed.name} says it is at cell {cell_of(pressed)}, not {blank}")
if extents(mark) != place_before:
    fail(f"after the press the mark 空格 stands at {extents(mark)}, not where {pressed.name} was")
channel = "announcement" if qt >= (6, 8) else "notification"
spoken = f"圖塊 {label} 滑到第 {blank // 3 + 1} 列第 {blank % 3 + 1} 欄"
context = GLib.MainContext.default()
end = time.monotonic() + 10
while time.monotonic() < end and not told:
    context.iteration(False)
    time.sleep(0.01)
pyatspi.Registry.deregisterEventListener(heard, "object:announcement", "object:state-changed:showing")
if len(told) != 1 or told[0][0] != channel or not told[0][1].startswith(spoken):
    fail(f"Qt {app.toolkitVersion}: told {told} after the press; one {channel} starting {spoken!r} expected")
print(beside, blank)
