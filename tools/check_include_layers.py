#!/usr/bin/env python3
"""Fails when an include in src/ points up a layer.

The rooms are layers: app -> bridge -> window -> config -> base. A file may
include its own room and the rooms below it, never one above. The platform
backends (window/gtk, window/win32) are reached only from themselves and the
entry points (app/main_*.cpp), so the portable core stays free of GTK and
Win32 and a backend cannot reach the bridge.

Usage: check_include_layers.py SRC_DIR
Prints each offending line as FILE:LINE: text and exits 1 when there is one.
"""
import os
import re
import sys

RANKS = {"base": 0, "config": 1, "window": 2, "bridge": 3, "app": 4}
BACKENDS = ("window/gtk/", "window/win32/")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def faults_of(path, relative):
    room = relative.split("/", 1)[0]
    if room not in RANKS:
        return
    entry_point = re.fullmatch(r"app/main_[a-z0-9]+\.cpp", relative) is not None
    own_backend = next((b for b in BACKENDS if relative.startswith(b)), None)
    with open(path, encoding="utf-8") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            target_room = target.split("/", 1)[0]
            if target_room not in RANKS:
                continue  # generated headers, third-party or same-folder includes
            if RANKS[target_room] > RANKS[room]:
                yield f"{relative}:{number}: {room}/ includes {target} from the {target_room}/ room above it"
            backend = next((b for b in BACKENDS if target.startswith(b)), None)
            if backend and backend != own_backend and not entry_point:
                yield f"{relative}:{number}: only {backend} itself and the entry points may include {target}"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    src = os.path.abspath(sys.argv[1])
    faults = []
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            if name.endswith((".h", ".cpp", ".in")):
                path = os.path.join(folder, name)
                faults.extend(faults_of(path, os.path.relpath(path, src).replace(os.sep, "/")))
    for fault in faults:
        print(fault)
    if faults:
        sys.exit(1)
    print("every include points down")


if __name__ == "__main__":
    main()
