#!/usr/bin/python3
"""Plants faults one at a time in scratch copies of the tree and tells which tests catch each.

Usage: scripts/mutants.py [--faults FILE] [--only NAME,...] [--slots N] [--jobs N] [--work DIR]
                          [--exclude REGEX] [--list]

Each fault of the faults file (scripts/mutants.toml unless given) names a file, an exact text that
occurs in it once, the text to put in its place, and what the change means. The tree is copied
(the files git knows, as they are on disk, and new ones it does not ignore) into N slots under
DIR (/tmp/dq-mutants-UID unless given), each with its own normal build, configured as ./test.sh
configures build/ but without the benchmarks. A slot takes the next fault, plants it, builds
incrementally, runs the whole CTest suite except the tests that install into the system with
dpkg, and puts the file back. A fault counts as caught when some test fails; one that does not
build is reported as such, and is no fault of the kind this looks for. The worktree itself is
never written to. A second run reuses the slots' builds: only what changed since is copied and
built again.

Before the faults, the untouched tree must build and pass in every slot, so that a test that
fails anyway is not taken for one that caught something.

Prints a table (Markdown) of every fault, caught or not and by which tests, and writes it to
DIR/report.md. Exit code 0 when every fault was caught, 1 when some was not, 2 when a fault
could not be planted or the untouched tree fails.
"""

import argparse
import os
import queue
import re
import shutil
import subprocess
import sys
import threading
import time
import tomllib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DPKG_TESTS = r"^desktop\.(package|leftover)$"


def log(message):
    print(f"mutants: {message}", file=sys.stderr, flush=True)


def load_faults(path):
    with open(path, "rb") as f:
        data = tomllib.load(f)
    faults = data.get("fault", [])
    names = set()
    for i, fault in enumerate(faults):
        for key in ("name", "file", "what", "find", "replace"):
            if not isinstance(fault.get(key), str):
                raise SystemExit(f"{path}: fault {i + 1} has no {key}")
        if fault["name"] in names:
            raise SystemExit(f"{path}: two faults are named {fault['name']}")
        if fault["find"] == fault["replace"]:
            raise SystemExit(f"{path}: fault {fault['name']} changes nothing")
        names.add(fault["name"])
    return faults


def tree_files():
    """The files of the worktree a build needs: those git tracks and new ones it does not ignore."""
    out = subprocess.run(["git", "-C", ROOT, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                         check=True, capture_output=True).stdout
    return [p for p in out.decode().split("\0") if p and os.path.isfile(os.path.join(ROOT, p))]


def sync(files, dest):
    """Makes dest hold exactly files as they are in the worktree, touching only those that differ,
    so that the slot's build stays incremental."""
    wanted = set(files)
    for rel in files:
        src, dst = os.path.join(ROOT, rel), os.path.join(dest, rel)
        with open(src, "rb") as f:
            content = f.read()
        try:
            with open(dst, "rb") as f:
                if f.read() == content:
                    continue
        except FileNotFoundError:
            os.makedirs(os.path.dirname(dst), exist_ok=True)
        # A new time, not the worktree's: the slot's build may be newer than the worktree's file.
        shutil.copyfile(src, dst)
        shutil.copymode(src, dst)
    for dirpath, _, names in os.walk(dest):
        for name in names:
            rel = os.path.relpath(os.path.join(dirpath, name), dest)
            if rel not in wanted:
                os.remove(os.path.join(dirpath, name))


def check_plantable(faults, files):
    """Every fault's text must occur exactly once in its file."""
    bad = []
    for fault in faults:
        path = os.path.join(ROOT, fault["file"])
        if fault["file"] not in files:
            bad.append(f"{fault['name']}: no file {fault['file']}")
            continue
        with open(path, encoding="utf-8") as f:
            n = f.read().count(fault["find"])
        if n != 1:
            bad.append(f"{fault['name']}: its text occurs {n} times in {fault['file']}, not once")
    return bad


class Slot:
    def __init__(self, index, work, args):
        self.index = index
        self.src = os.path.join(work, f"slot{index}", "src")
        self.build = os.path.join(work, f"slot{index}", "build")
        self.args = args

    def run(self, argv, timeout=None):
        # What a test needs of its environment is a property of the test (cmake/TestEnvironment.cmake).
        return subprocess.run(["nice", "-n", "10"] + argv, cwd=self.src, capture_output=True,
                              text=True, errors="replace", timeout=timeout)

    def configure(self):
        r = self.run(["cmake", "-S", self.src, "-B", self.build, "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                      "-DDQ_WERROR=ON", "-DBUILD_TESTING=ON", "-DDQ_BENCH=OFF"])
        if r.returncode != 0:
            raise SystemExit(f"slot {self.index}: cmake failed:\n{r.stdout[-3000:]}{r.stderr[-3000:]}")

    def make(self):
        r = self.run(["cmake", "--build", self.build, f"-j{self.args.jobs}"])
        return r.returncode == 0, r.stdout + r.stderr

    def test(self):
        """The names of the tests that failed, and ctest's own output."""
        argv = ["ctest", "--test-dir", self.build, f"-j{self.args.jobs}", "-E", self.args.exclude]
        r = self.run(argv)
        failed, in_list = [], False
        for line in r.stdout.splitlines():
            if line.startswith("The following tests FAILED:"):
                in_list = True
                continue
            m = re.match(r"^\s*\d+ - (.+?) \(([^()]+)\)$", line) if in_list else None
            if m:
                failed.append(f"{m.group(1)} ({m.group(2)})" if m.group(2) != "Failed" else m.group(1))
        if r.returncode != 0 and not failed:
            failed.append("ctest itself: " + (r.stdout + r.stderr).strip().splitlines()[-1])
        return failed, r.stdout

    def plant(self, fault):
        path = os.path.join(self.src, fault["file"])
        with open(path, encoding="utf-8") as f:
            original = f.read()
        with open(path, "w", encoding="utf-8") as f:
            f.write(original.replace(fault["find"], fault["replace"], 1))
        return path, original


def short_test(name):
    # A parameterised test's name ends with GoogleTest's description of its parameter.
    return name.split("  # GetParam()")[0]


def describe_catchers(failed):
    names = sorted({short_test(n) for n in failed})
    shown = ", ".join(f"`{n}`" for n in names[:2])
    return f"{len(names)}: " + shown + (f" and {len(names) - 2} more" if len(names) > 2 else "")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--faults", default=os.path.join(ROOT, "scripts", "mutants.toml"))
    parser.add_argument("--only", help="comma-separated fault names")
    parser.add_argument("--slots", type=int, default=3, help="faults tried at once (3 unless given)")
    parser.add_argument("--jobs", type=int, default=4, help="build and test jobs of each slot")
    parser.add_argument("--work", default=f"/tmp/dq-mutants-{os.getuid()}")
    parser.add_argument("--exclude", default=DPKG_TESTS, help="regex of tests not to run")
    parser.add_argument("--list", action="store_true", help="list the faults and stop")
    args = parser.parse_args()

    faults = load_faults(args.faults)
    if args.only:
        wanted = set(args.only.split(","))
        unknown = wanted - {f["name"] for f in faults}
        if unknown:
            raise SystemExit(f"no fault named {', '.join(sorted(unknown))}")
        faults = [f for f in faults if f["name"] in wanted]
    if args.list:
        for f in faults:
            print(f"{f['name']:28} {f['file']:24} {f['what']}")
        return 0
    if os.path.realpath(args.work).startswith(os.path.realpath(ROOT) + os.sep):
        raise SystemExit("the work folder must lie outside the worktree")

    files = tree_files()
    bad = check_plantable(faults, files)
    if bad:
        for b in bad:
            log(b)
        return 2

    started = time.monotonic()
    slots = [Slot(i, args.work, args) for i in range(max(1, min(args.slots, len(faults))))]

    def prepare(slot, problems):
        os.makedirs(slot.src, exist_ok=True)
        sync(files, slot.src)
        slot.configure()
        ok, out = slot.make()
        if not ok:
            problems.append(f"slot {slot.index}: the untouched tree does not build:\n{out[-3000:]}")
            return
        failed, _ = slot.test()
        if failed:
            problems.append(f"slot {slot.index}: the untouched tree fails: {', '.join(failed)}")

    problems = []
    threads = [threading.Thread(target=prepare, args=(s, problems)) for s in slots]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if problems:
        for p in problems:
            log(p)
        return 2
    log(f"{len(slots)} slots built and passing in {time.monotonic() - started:.0f} s; {len(faults)} faults")

    todo = queue.Queue()
    for i, fault in enumerate(faults):
        todo.put((i, fault))
    results = [None] * len(faults)

    def work(slot):
        while True:
            try:
                i, fault = todo.get_nowait()
            except queue.Empty:
                return
            t0 = time.monotonic()
            path, original = slot.plant(fault)
            try:
                built, out = slot.make()
                failed = slot.test()[0] if built else []
            finally:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(original)
            seconds = time.monotonic() - t0
            if not built:
                errors = [line for line in out.splitlines() if "error" in line] or [""]
                results[i] = ("does not build", errors[0].strip())
            elif failed:
                results[i] = ("caught", describe_catchers(failed))
            else:
                results[i] = ("MISSED", "")
            log(f"{fault['name']}: {results[i][0]} in {seconds:.0f} s {results[i][1]}")

    threads = [threading.Thread(target=work, args=(s,)) for s in slots]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    # The builds are left on the code as it is, for the next run.
    for slot in slots:
        slot.make()

    lines = ["| # | Fault | File | Caught | By (tests failing) |", "|---|---|---|---|---|"]
    for n, (fault, (verdict, by)) in enumerate(zip(faults, results), 1):
        lines.append(f"| {n} | {fault['what']} (`{fault['name']}`) | `{fault['file']}` | {verdict} | {by} |")
    caught = sum(1 for v, _ in results if v == "caught")
    lines.append("")
    lines.append(f"{caught} of {len(faults)} caught; {time.monotonic() - started:.0f} s in all, "
                 f"{len(slots)} at once, {args.jobs} jobs each.")
    report = "\n".join(lines)
    print(report)
    with open(os.path.join(args.work, "report.md"), "w", encoding="utf-8") as f:
        f.write(report + "\n")
    if any(v == "does not build" for v, _ in results):
        return 2
    return 0 if caught == len(faults) else 1


if __name__ == "__main__":
    sys.exit(main())
