"""Runs Debian's Orca with its debug log written line by line, and speech dropped, as a screen
reader of the test's own session only.

Usage: launch.py DEBUG_LOG PREFS_DIR

Orca opens its debug file block-buffered and never flushes it, so what it said shows up kilobytes
late, or at its exit; here the file is opened line-buffered instead. Orca's speech goes to
silentspeech beside this file (named in PREFS_DIR/user-settings.conf; the caller puts this
folder on PYTHONPATH).

Orca looks for other Orcas of the same user by process name, on the whole machine: it refuses to
start beside one, and with --replace kills them all. This one serves only the buses of its
session, so it neither looks nor takes the name "orca": the user's own screen reader and the other
tests' are left alone."""

import builtins
import runpy
import sys

log, prefs = sys.argv[1:3]
_open = builtins.open


def _line_buffered(file, mode="r", *args, **kw):
    if file == log and "w" in mode:
        return _open(file, mode, buffering=1, encoding="utf-8", errors="replace")
    return _open(file, mode, *args, **kw)


builtins.open = _line_buffered
sys.argv = ["orca", "--user-prefs", prefs, "--debug-file", log]
cli = runpy.run_path("/usr/bin/orca", run_name="orca_cli")  # defines main() without running it
cli["main"].__globals__["otherOrcas"] = lambda: []
cli["main"].__globals__["setProcessName"] = lambda name: None
sys.exit(cli["main"]())
