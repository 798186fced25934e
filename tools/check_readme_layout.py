#!/usr/bin/env python3
"""Fails when README.md's layout table no longer matches the tree.

Each row names paths in its first column and may name files in its second.
Every backticked path in the first column must exist (relative to the
repository; `*` globs allowed). A backticked name in the second column that
looks like a file or folder (it has a `/`, or an extension after a name) must
exist relative to the repository or to one of the row's own paths; names
under build/ are build results and are skipped. The other way round, every
top-level folder and every folder directly under src/ and tests/ must have a
row of its own (src/ and tests/ themselves are covered by their rooms' rows).

Usage: check_readme_layout.py REPOSITORY
Prints each fault as README.md:LINE: text and exits 1 when there is one.
"""
import glob
import os
import re
import sys

TICKED = re.compile(r"`([^`]+)`")
PATH_LIKE = re.compile(r"^[\w.*/-]+$")
COVERED_BY_SUBROWS = {"src/", "tests/"}


def looks_like_path(token):
    if not PATH_LIKE.match(token) or token.startswith("build/"):
        return False
    return "/" in token or re.search(r"[\w*]\.[A-Za-z0-9*]+$", token) is not None


def exists(root, base, token):
    return bool(glob.glob(os.path.join(root, base, token)))


def table_rows(readme):
    """Yields (line number, first cell, second cell) of the Layout table."""
    in_section = False
    for number, line in enumerate(readme.split("\n"), 1):
        if line.startswith("## "):
            in_section = line.strip() == "## Layout"
            continue
        if in_section and line.startswith("|") and not line.startswith("|---"):
            cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
            if len(cells) >= 2 and cells[0] != "path":
                yield number, cells[0], " | ".join(cells[1:])


def folders_needing_rows(root):
    folders = set()
    for top in sorted(os.listdir(root)):
        if top in ("build", ".git") or not os.path.isdir(os.path.join(root, top)):
            continue
        folders.add(top + "/")
        if top + "/" in COVERED_BY_SUBROWS:
            for sub in sorted(os.listdir(os.path.join(root, top))):
                if os.path.isdir(os.path.join(root, top, sub)):
                    folders.add(f"{top}/{sub}/")
    return folders - COVERED_BY_SUBROWS


def faults_of(root):
    with open(os.path.join(root, "README.md"), encoding="utf-8") as source:
        readme = source.read()
    rows = list(table_rows(readme))
    if not rows:
        yield "README.md: no table under '## Layout'"
        return
    named = set()
    for number, first, second in rows:
        own = TICKED.findall(first)
        for path in own:
            named.add(path if path.endswith("/") or not os.path.isdir(os.path.join(root, path)) else path + "/")
            if not exists(root, "", path):
                yield f"README.md:{number}: the layout table names `{path}`, which does not exist"
        bases = [""] + [p if p.endswith("/") else os.path.dirname(p) for p in own]
        for token in TICKED.findall(second):
            if looks_like_path(token) and not any(exists(root, base, token) for base in bases):
                yield f"README.md:{number}: the row of {', '.join(own)} names `{token}`, which does not exist"
    for folder in sorted(folders_needing_rows(root) - named):
        yield f"README.md: the layout table has no row for `{folder}`"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    faults = list(faults_of(os.path.abspath(sys.argv[1])))
    for fault in faults:
        print(fault)
    if faults:
        sys.exit(1)
    print("every path the layout table names exists, and every folder has its row")


if __name__ == "__main__":
    main()
