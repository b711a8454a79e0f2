"""python3 -m xsession xvfb [WIDTHxHEIGHTxDEPTH] -- COMMAND [ARG...]

Runs COMMAND with DISPLAY set to an Xvfb of its own, which ends with it: the one way the scripts
start a display."""

import os
import subprocess
import sys

from xsession.processes import Failure, Stop, stop_on_signals
from xsession.session import Session


def main(argv):
    if len(argv) < 3 or argv[0] != "xvfb" or "--" not in argv or argv.index("--") > 2 or argv[-1] == "--":
        print("usage: python3 -m xsession xvfb [WIDTHxHEIGHTxDEPTH] -- COMMAND [ARG...]", file=sys.stderr)
        return 2
    cut = argv.index("--")
    screen = argv[1] if cut == 2 else "1280x1024x24"
    stop_on_signals()
    session = Session(None, "dq-display-")  # no program: only its X server
    try:
        session.start_x(screen)
        return subprocess.run(argv[cut + 1:], env=dict(os.environ, DISPLAY=session.env["DISPLAY"])).returncode
    except Failure as f:
        print(f"xsession: {f}", file=sys.stderr)
        return 1
    except Stop:
        return 1
    finally:
        session.close()


sys.exit(main(sys.argv[1:]))
