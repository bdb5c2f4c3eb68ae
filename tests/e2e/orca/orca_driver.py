"""Orca, the game and the keys a player presses, for play_by_ear.py.

What Orca says is read from its debug log ("SPEECH OUTPUT: '...'"); keys go
to the X server through XTest, held as a player holds them."""
import ctypes
import os
import re
import subprocess
import time

import pyatspi

# Keys by keycode through XTest itself: xdotool adds the modifier of any
# other level that lists the keysym (Alt with KP_/ on testing's keymap).
_x11 = ctypes.CDLL("libX11.so.6")
_xtst = ctypes.CDLL("libXtst.so.6")
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XStringToKeysym.restype = ctypes.c_ulong
_x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
_x11.XKeysymToKeycode.restype = ctypes.c_ubyte
_x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
_display = _x11.XOpenDisplay(None)


def _press(name, down):
    code = _x11.XKeysymToKeycode(_display, _x11.XStringToKeysym(name.encode()))
    if not code:
        raise SystemExit("FAIL: no key for %s" % name)
    _xtst.XTestFakeKeyEvent(_display, code, 1 if down else 0, 0)
    _x11.XFlush(_display)

HERE = os.path.dirname(os.path.abspath(__file__))
WORK = os.environ["WORK"]
GAME = os.environ["GAME"]
LOG = os.path.join(WORK, "orca.log")
SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*?)'\s?[\[{]", re.S)
procs = []


def orca_major():
    out = subprocess.run(["orca", "--version"], capture_output=True, text=True).stdout
    m = re.search(r"(\d+)\.", out)
    return int(m.group(1)) if m else 0


ORCA = orca_major()


def size():
    try:
        return os.path.getsize(LOG)
    except OSError:
        return 0


def log_since(offset):
    with open(LOG, "rb") as f:
        f.seek(offset)
        return f.read().decode("utf-8", "replace")


def spoken_since(offset):
    return [m.group(1) for m in SPOKEN.finditer(log_since(offset))]


def wait(cond, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            if cond():
                return True
        except Exception:  # the tree is read while it changes
            pass
        time.sleep(0.1)
    return False


def start_orca():
    env = dict(os.environ, PYTHONPATH=os.path.join(HERE, "line_buffered"), ORCA_DEBUG_FILE=LOG)
    out = open(os.path.join(WORK, "orca.out"), "w")
    procs.append(subprocess.Popen(["orca", "--replace", "--debug-file=" + LOG], env=env,
                                  stdout=out, stderr=subprocess.STDOUT))
    if not wait(lambda: size() > 1000, 30):
        raise SystemExit("FAIL: Orca did not start (see %s)" % os.path.join(WORK, "orca.out"))
    time.sleep(4)


def start_game():
    out = open(os.path.join(WORK, "game.out"), "w")
    procs.append(subprocess.Popen([GAME], cwd=os.path.dirname(GAME), stdout=out,
                                  stderr=subprocess.STDOUT))
    if not wait(lambda: app() is not None, 30):
        raise SystemExit("FAIL: the game did not appear to assistive technology")
    time.sleep(3)


def app(name="picture-puzzle"):
    for a in pyatspi.Registry.getDesktop(0):
        if a is not None and a.name == name:
            return a
    return None


def key(k, settle=0.5):
    """Presses one key ("KP_Divide", or "Insert+KP_Home" with Orca's
    modifier) and returns what Orca said for it, once it has said it."""
    name = k.split("+")[-1]
    before = size()
    # Held for a tenth of a second, as a player does: with an instant
    # release Orca 43's click now and then timed out (libatspi's 800 ms) and
    # clicked a second time.
    keys = (["Insert"] if k.startswith("Insert+") else []) + [name]
    for n in keys:
        _press(n, True)
    time.sleep(0.1)
    for n in reversed(keys):
        _press(n, False)
    if name.startswith("KP_"):
        # Orca's own keys: it logs the end of their handling (Orca 51 in
        # one block, earlier ones in a second, "CONSUME", after "PROCESS").
        block = "PROCESS ATSPI_KEY_PRESSED_EVENT:" if ORCA >= 51 else "CONSUME ATSPI_KEY_PRESSED_EVENT: "
        done = re.compile(r"\^{5} %s'%s'" % (re.escape(block), re.escape(name)))
        wait(lambda: done.search(log_since(before)), 20)
    else:
        time.sleep(1.0)
    said, since = spoken_since(before), time.monotonic()
    end = time.monotonic() + 5
    while time.monotonic() < end and time.monotonic() - since < settle:
        time.sleep(0.05)
        now = spoken_since(before)
        if now != said:
            said, since = now, time.monotonic()
    return said


def stop():
    for p in procs:
        p.terminate()
    for p in procs:
        try:
            p.wait(5)
        except subprocess.TimeoutExpired:
            p.kill()
