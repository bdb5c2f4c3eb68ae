# Loaded into Orca (PYTHONPATH): its debug log written a line at a time, so
# that the player reads what Orca said as soon as it is said.
import builtins
import os

_open = builtins.open
_log = os.environ.get("ORCA_DEBUG_FILE")


def _line_buffered(file, mode="r", *args, **kwargs):
    if _log and str(file) == _log and "w" in mode and not args:
        kwargs["buffering"] = 1
    return _open(file, mode, *args, **kwargs)


builtins.open = _line_buffered
