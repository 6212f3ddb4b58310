#!/usr/bin/env python3
"""Checks that docs/code-path.md names only what exists: each step's file exists and holds its
function, every other file the page quotes exists, and every Class::Function it quotes is found
in a file of the same step. Usage: check-code-path.py SOURCE_DIR"""
import re
import sys
from pathlib import Path

SOURCE_EXTENSIONS = (".cpp", ".h")


def defines(text, name):
    # "A::B" is found when the file has the class A and B followed by "(" or by the end of a
    # member pointer; a plain name needs only the call form.
    parts = name.split("::")
    last = re.escape(parts[-1])
    if not re.search(r"\b" + last + r"\s*\(", text) and not re.search(
        re.escape(name) + r"\b", text
    ):
        return False
    return all(re.search(r"\b" + re.escape(p) + r"\b", text) for p in parts[:-1])


def main():
    root = Path(sys.argv[1])
    page = root / "docs" / "code-path.md"
    faults = []
    if "code-path.md" not in (root / "docs" / "README.md").read_text():
        faults.append("docs/README.md does not list code-path.md")
    steps = 0
    for line in page.read_text().splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 4 or not cells[0].isdigit():
            continue
        steps += 1
        quoted = [q for cell in cells[1:] for q in re.findall(r"`([^`]+)`", cell)]
        files = [q for q in quoted if q.endswith(SOURCE_EXTENSIONS)]
        texts = {}
        for f in files:
            if (root / f).is_file():
                texts[f] = (root / f).read_text(errors="replace")
            else:
                faults.append(f"step {cells[0]}: no file {f}")
        main_file = cells[1].strip("`")
        main_function = cells[2].strip("`")
        if main_file in texts and not defines(texts[main_file], main_function):
            faults.append(f"step {cells[0]}: {main_file} has no {main_function}")
        for name in quoted:
            if "::" in name and not name.startswith("/"):
                if not any(defines(t, name) for t in texts.values()):
                    faults.append(f"step {cells[0]}: {name} is in none of the step's files")
    if steps != 12:
        faults.append(f"the page has {steps} steps, not 12")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
