"""Whole 3 x 3 games played by ear through Orca's own keys, by hand (see
HACKING): flat review entered once, the review cursor moved by line and word
(KP_7, KP_9, KP_4, KP_6) and the tile pressed with KP_/. The board is
planned from the order grid read over AT-SPI, which stands for the player's
own reading of the grid; the keys are Orca's. Prints each move, what Orca
said and a summary; fails when a move, pick or exchange went unheard or did
nothing, or a win went unheard.

    play_by_ear.py slide|free GAMES     (inside session.sh)"""
import collections
import json
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from orca_driver import ORCA, app, key, pyatspi, size, spoken_since, start_game, start_orca, stop  # noqa: E402

mode, games = sys.argv[1], int(sys.argv[2])
NEXT_LINE, PREV_LINE, NEXT_WORD, PREV_WORD, CLICK = "KP_Page_Up", "KP_Home", "KP_Right", "KP_Left", "KP_Divide"
# Orca 43 clicks the place a flat review zone was read at; Orca 48 the
# object it was read from, wherever that tile has gone since.
BY_OBJECT = ORCA >= 48


def grid():
    frame = next(c for c in app() if c.getRole() == pyatspi.ROLE_FRAME)
    label = next(c for c in frame if c.getRole() == pyatspi.ROLE_LABEL and c.description == "圖塊順序")
    return [9 if w == "空格" else int(w) for w in label.name.split()]


def solvable(board):
    perm = [v for v in board if v != 9]
    return sum(1 for i in range(8) for j in range(i + 1, 8) if perm[i] > perm[j]) % 2 == 0


def slides(board):
    """The cells to press, fewest first (breadth-first over the 9! boards)."""
    start, goal = tuple(board), tuple(range(1, 10))
    prev = {start: None}
    queue = collections.deque([start])
    while queue:
        s = queue.popleft()
        if s == goal:
            break
        b = s.index(9)
        for d in (-1, 1, -3, 3):
            c = b + d
            if not 0 <= c < 9 or (d in (-1, 1) and c // 3 != b // 3):
                continue
            t = list(s)
            t[b], t[c] = t[c], t[b]
            t = tuple(t)
            if t not in prev:
                prev[t] = (s, c)
                queue.append(t)
    cells, s = [], goal
    while prev[s]:
        s, c = prev[s]
        cells.append(c)
    return cells[::-1]


def exchanges(board):
    b, out = list(board), []
    for i in range(9):
        if b[i] != i + 1:
            j = b.index(i + 1)
            out.append((j, i))
            b[i], b[j] = b[j], b[i]
    return out


def heard(offset, want, seconds=6):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        said = spoken_since(offset)
        if any(want in s for s in said):
            return said
        time.sleep(0.1)
    return spoken_since(offset)


start_orca()
start_game()
setup_keys = 0
if mode == "free":
    for _ in range(8):
        setup_keys += 1
        if any("自由移動" in s for s in key("Tab")):
            break
    setup_keys += 1
    key("space")
    for _ in range(8):  # back to the size list, where new games are dealt
        setup_keys += 1
        if any("切割數" in s or "3 - Easy" in s for s in key("Tab")):
            break

# Flat review entered once, its lines read once, back to the top left.
setup_keys += 2
key("KP_Subtract")
said = key("Insert+KP_Home")
lines = [said[-1] if said else ""]
for _ in range(14):
    setup_keys += 1
    said = key(NEXT_LINE)
    line = said[-1] if said else ""
    if not said or line == lines[0] or any("wrap" in s.lower() for s in said):
        break
    lines.append(line)
setup_keys += 1
key("Insert+KP_Home")
board_lines = [i for i, l in enumerate(lines) if re.fullmatch(r"((圖塊\d+|空格)\s*)+", l)]
print("lines:", lines, "board lines:", board_lines, flush=True)
if len(board_lines) != 3:
    stop()
    raise SystemExit("FAIL: flat review did not read three board rows")
cur = [0, 0]
read = grid()  # the board as flat review read it


def steps(frm, cell):
    line, zone = board_lines[cell // 3], cell % 3
    return abs(line - frm[0]) + zone if frm[0] != line else abs(zone - frm[1])


def go(cell):
    """The review cursor to a cell; returns the keys spent."""
    spent = 0
    line, zone = board_lines[cell // 3], cell % 3
    if cur[0] != line:
        for _ in range(abs(line - cur[0])):
            spent += 1
            key(NEXT_LINE if line > cur[0] else PREV_LINE)
        cur[0], cur[1] = line, 0
    for _ in range(abs(zone - cur[1])):
        spent += 1
        key(NEXT_WORD if zone > cur[1] else PREV_WORD)
    cur[1] = zone
    return spent


def go_to_tile(cell):
    """Orca 48: the player seeks the tile by the name flat review read; when
    that is far, flat review is left and entered again (at the focused size
    list, on the second line) to read the board as it is."""
    global read
    if not BY_OBJECT:
        return go(cell)
    there = read.index(grid()[cell])
    if 2 + steps([1, 1], cell) < steps(cur, there):
        key("KP_Subtract")
        key("KP_Subtract")
        read = grid()
        cur[0], cur[1] = 1, 1
        return 2 + go(cell)
    return go(there)


def deal(game):
    """A new deal from the size list (which has the focus): down and up again;
    flat review entered again at its top left."""
    global read
    key("KP_Subtract")
    offset = size()
    key("Down")
    key("Up")
    game["deal_said"].append(spoken_since(offset))
    key("KP_Subtract")
    key("Insert+KP_Home")
    game["deal_keys"] += 5
    cur[0], cur[1] = 0, 0
    read = grid()


report = {"mode": mode, "orca": ORCA, "lines": lines, "setup_keys": setup_keys, "games": []}
for g in range(games):
    game = {"moves": [], "deal_keys": 0, "deal_said": []}
    while mode == "slide" and not solvable(grid()):
        deal(game)
    game["start"] = grid()
    plan = slides(game["start"]) if mode == "slide" else exchanges(game["start"])
    offset = size()
    for step in plan:
        for n, cell in enumerate([step] if mode == "slide" else step):
            before = grid()
            offset = size()
            keys = go_to_tile(cell) + 1
            key(CLICK, settle=0.3)
            want = "滑到" if mode == "slide" else ("已選取" if n == 0 else "交換")
            said = heard(offset, want)
            game["moves"].append({"cell": cell, "keys": keys, "said": said,
                                  "told": any(want in s for s in said),
                                  "changed": grid() != before or (mode == "free" and n == 0)})
            print(json.dumps(game["moves"][-1], ensure_ascii=False), flush=True)
    heard(offset, "恭喜您", 8)
    time.sleep(2)
    game["win_said"] = spoken_since(offset)
    game["win"] = any("恭喜您" in s for s in game["win_said"])
    print("win:", game["win"], game["win_said"], flush=True)
    key("Return")  # the box closes
    time.sleep(1)
    report["games"].append(game)
    if g + 1 < games:
        deal(game)
        print("new game said:", game["deal_said"][-1], flush=True)
stop()

with open(os.path.join(os.environ["WORK"], "report.json"), "w") as f:
    json.dump(report, f, ensure_ascii=False, indent=1)
ok = True
print("Orca %d, %s mode, %d keys once to set up and read flat review" % (report["orca"], mode, setup_keys))
for g, game in enumerate(report["games"], 1):
    moves = game["moves"]
    told = sum(m["told"] for m in moves)
    lost = sum(not m["changed"] for m in moves)
    keys = sum(m["keys"] for m in moves)
    print("game %d: %d %s, %d spoken, %d did nothing, %.2f keys each, win spoken: %s"
          % (g, len(moves), "moves" if mode == "slide" else "presses", told, lost,
             keys / max(len(moves), 1), game["win"]))
    ok = ok and told == len(moves) and lost == 0 and game["win"]
sys.exit(0 if ok else 1)
