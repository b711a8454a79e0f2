"""The command line of an end-to-end driver (app/*_e2e.py, app/e2e_test.py, desktop/desktop_e2e.py):
each is its cases and a call of main()."""

import os
import sys

from xsession.processes import Failure, Stop, log, stop_on_signals
from xsession.session import Session


def main(cases, run, params="PROGRAM CASE"):
    """Runs the case the command line names and returns the exit code for the test.

    params names the arguments after the script's name; one of them is CASE, a key of cases, and
    those in brackets may be left out. run(session, **args) starts what the case needs and runs
    it: session is a Session of PROGRAM, args the others, named in lower case. Everything the
    session started is ended however the case ends; a signal stops it as a failure.
    DRIVER --list-cases prints the names of the cases, one a line."""
    args = sys.argv[1:]
    if args == ["--list-cases"]:
        print("\n".join(cases))
        return 0
    names = params.split()
    required = [n for n in names if not n.startswith("[")]
    keys = [n.strip("[]") for n in names]
    if not len(required) <= len(args) <= len(names) or args[keys.index("CASE")] not in cases:
        print(f"usage: {sys.argv[0]} {params.replace('CASE', '|'.join(cases))}", file=sys.stderr)
        return 2
    values = {k.lower(): v for k, v in zip(keys, args)}
    driver = os.path.splitext(os.path.basename(sys.argv[0]))[0]
    try:
        session = Session(os.path.abspath(values.pop("program")), f"dq-{driver}-")
    except Failure as f:  # the designed layout cannot be read
        log(f"FAIL {values['case']}: {f}")
        return 1
    stop_on_signals()
    try:
        run(session, **values)
        log(f"PASS {values['case']}")
        return 0
    except (Failure, OSError) as f:
        log(f"FAIL {values['case']}: {f}")
        session.show_output()
        return 1
    except Stop as why:
        log(f"stopped by {why}")
        return 1
    finally:
        session.close()
