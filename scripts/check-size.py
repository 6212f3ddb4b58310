#!/usr/bin/env python3
"""The size and complexity gate: clang-tidy's readability-function-size (over LINE_LIMIT lines)
and readability-function-cognitive-complexity (over COMPLEXITY_LIMIT) over every tracked source
file of the build's compile commands that is not a test (tests/ counts nothing), with the
functions that offend today in scripts/size-gate-list.txt.

The list only shrinks. The gate fails on a function that offends and is not listed, on a listed
function that offends more than the list says, and on a listed function that no longer offends
(the one who mended it takes it off the list: --update does that, and lowers the figures of
the listed functions that shrank, and never adds one). --rebuild writes the list afresh, for
files that moved or functions that were renamed only; its diff must add no function.

Usage: check-size.py [BUILD_DIR] [--jobs N] [--update | --rebuild] [--root DIR --list FILE]
BUILD_DIR (default build) holds compile_commands.json of a finished build (the generated headers
are needed). --root and --list name another source tree (a git work tree) and its list.
"""
import argparse
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

LINE_LIMIT = 80
COMPLEXITY_LIMIT = 35
ROOT = Path(__file__).resolve().parent.parent
LIST = ROOT / "scripts" / "size-gate-list.txt"
CHECKS = "-*,readability-function-size,readability-function-cognitive-complexity"
CONFIG = (
    "{CheckOptions: ["
    f"{{key: readability-function-size.LineThreshold, value: {LINE_LIMIT}}}, "
    f"{{key: readability-function-cognitive-complexity.Threshold, value: {COMPLEXITY_LIMIT}}}]}}"
)
KINDS = {"readability-function-size": "lines", "readability-function-cognitive-complexity": "complexity"}

WARNING = re.compile(
    r"^(?P<file>/[^:]+):(?P<line>\d+):(?P<col>\d+): warning: function '(?P<name>[^']+)' "
    r"(?:has cognitive complexity of (?P<complexity>\d+) .*)?.*\[(?P<check>readability-function-[a-z-]+)\]$"
)
LINES_NOTE = re.compile(r"^/[^:]+:\d+:\d+: note: (?P<lines>\d+) lines including whitespace")
ERROR = re.compile(r"^(?P<file>/[^:]+):\d+:\d+: error: (?P<text>.*)$")


def clang_tidy():
    for name in ("clang-tidy", "clang-tidy-14"):
        if shutil.which(name):
            return name
    sys.exit("clang-tidy is not installed (scripts/install-deps.sh installs it)")


def production_files(build):
    commands = build / "compile_commands.json"
    if not commands.is_file():
        sys.exit(f"{commands} is missing: configure and build {build} first")
    tracked = set(
        subprocess.run(["git", "ls-files"], cwd=ROOT, check=True, capture_output=True, text=True)
        .stdout.split("\n")
    )
    files = set()
    for entry in json.loads(commands.read_text()):
        path = Path(entry["directory"], entry["file"]).resolve()
        try:
            rel = path.relative_to(ROOT).as_posix()
        except ValueError:
            continue
        if rel in tracked and not rel.startswith("tests/"):
            files.add(rel)
    return sorted(files)


def run_tidy(build, files, jobs):
    tidy = clang_tidy()

    def one(rel):
        result = subprocess.run(
            [tidy, "-p", str(build), "--quiet", f"-checks={CHECKS}", f"-config={CONFIG}",
             "--header-filter=.*", "--extra-arg=-Wno-unknown-warning-option",
             "--extra-arg=-Wno-error", rel],
            cwd=ROOT, capture_output=True, text=True)
        return result.stdout + result.stderr

    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        return "\n".join(pool.map(one, files))


def qualified_name(rel, line, col, name):
    # The name as the definition writes it ("CUrlTable::BuildIndex" where the message says
    # "BuildIndex"); a member defined in its class keeps the plain name.
    try:
        text = (ROOT / rel).read_text(errors="replace").splitlines()[line - 1]
    except (OSError, IndexError):
        return name
    start = col - 1
    while start > 0 and (text[start - 1].isalnum() or text[start - 1] in "_:~"):
        start -= 1
    written = text[start:col - 1 + len(name)].lstrip(":")
    return written if written.endswith(name) else name


def offences(output):
    """{(key, kind): (figure, where)} of production code, and the errors that hid code."""
    found, errors = {}, set()
    lines = output.splitlines()
    for i, raw in enumerate(lines):
        if m := ERROR.match(raw):
            errors.add(f"{os.path.relpath(m['file'], ROOT)}: {m['text']}")
            continue
        m = WARNING.match(raw)
        if not m or m["check"] not in KINDS:
            continue
        try:
            rel = Path(m["file"]).resolve().relative_to(ROOT).as_posix()
        except ValueError:
            continue
        if rel.startswith("tests/"):
            continue
        kind = KINDS[m["check"]]
        if kind == "complexity":
            figure = int(m["complexity"])
        else:
            note = next((LINES_NOTE.match(n) for n in lines[i + 1:i + 6] if LINES_NOTE.match(n)), None)
            if not note:
                continue  # over another of the check's thresholds (statements), not ours
            figure = int(note["lines"])
        name = qualified_name(rel, int(m["line"]), int(m["col"]), m["name"])
        found[(rel, name, kind)] = (figure, f"{rel}:{m['line']}")
    # A name with "::" is the key; a plain one (main, a member defined in its class) or one
    # defined in two files is keyed by file and name.
    files_of = {}
    for rel, name, _ in found:
        files_of.setdefault(name, set()).add(rel)
    keyed = {}
    for (rel, name, kind), value in found.items():
        key = name if "::" in name and len(files_of[name]) == 1 else f"{rel}:{name}"
        keyed[(key, kind)] = value
    return keyed, sorted(errors)


def read_list():
    listed = {}
    if LIST.exists():
        for raw in LIST.read_text().splitlines():
            if raw.strip() and not raw.startswith("#"):
                kind, figure, key = raw.split(None, 2)
                listed[(key, kind)] = int(figure)
    return listed


def write_list(entries):
    header = [l for l in LIST.read_text().splitlines() if l.startswith("#")] if LIST.exists() else []
    body = [f"{kind:<10} {figure:>4} {key}" for (key, kind), figure in
            sorted(entries.items(), key=lambda e: (e[0][1], e[0][0]))]
    LIST.write_text("\n".join(header + body) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--root")
    parser.add_argument("--list")
    group = parser.add_mutually_exclusive_group()
    group.add_argument("--update", action="store_true")
    group.add_argument("--rebuild", action="store_true")
    args = parser.parse_args()
    global ROOT, LIST
    if args.root:
        ROOT = Path(args.root).resolve()
    if args.list:
        LIST = Path(args.list).resolve()

    build = (ROOT / args.build).resolve()
    files = production_files(build)
    print(f"clang-tidy over {len(files)} files, {args.jobs} at a time")
    output = run_tidy(build, files, args.jobs)
    found, errors = offences(output)
    listed = read_list()

    for error in errors:
        print(f"clang-tidy could not read: {error}", file=sys.stderr)
    new = {k: v for k, v in found.items() if k not in listed}
    grown = {k: v for k, v in found.items() if k in listed and v[0] > listed[k]}
    shrunk = {k: v for k, v in found.items() if k in listed and v[0] < listed[k]}
    gone = {k: f for k, f in listed.items() if k not in found}

    if args.rebuild:
        write_list({k: v[0] for k, v in found.items()})
        print(f"{LIST.name} rebuilt: {len(found)} entries")
        return 1 if errors else 0
    if args.update:
        kept = {k: min(f, found[k][0]) for k, f in listed.items() if k in found}
        write_list(kept)
        print(f"{LIST.name}: {len(gone)} removed, {len(shrunk)} lowered")
        gone, shrunk = {}, {}

    limit = {"lines": f"{LINE_LIMIT} lines", "complexity": f"cognitive complexity {COMPLEXITY_LIMIT}"}
    for (key, kind), (figure, where) in sorted(new.items()):
        print(f"new: {key} ({where}) is over {limit[kind]}: {kind} {figure}; split it", file=sys.stderr)
    for (key, kind), (figure, where) in sorted(grown.items()):
        print(f"grown: {key} ({where}): {kind} {figure}, the list allows {listed[(key, kind)]}",
              file=sys.stderr)
    for (key, kind), figure in sorted(gone.items()):
        print(f"mended: {key} is no longer over {limit[kind]}: take it off the list "
              f"(check-size.py --update)", file=sys.stderr)
    for (key, kind), (figure, where) in sorted(shrunk.items()):
        print(f"shrunk: {key} ({where}): {kind} {figure}, listed {listed[(key, kind)]} "
              "(check-size.py --update lowers it)")
    if new or grown or gone or errors:
        print(f"size gate failed ({LIST.name} holds the functions allowed over the limits)",
              file=sys.stderr)
        return 1
    print(f"size gate passed: no function over {LINE_LIMIT} lines or cognitive complexity "
          f"{COMPLEXITY_LIMIT} but the {len(listed)} listed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
