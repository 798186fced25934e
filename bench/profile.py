#!/usr/bin/env python3
"""Instructions the core spends on one call, under callgrind.

    bench/profile.py --headless build/linux/tests/qovin-headless [--calls 5000]

Feeds CALLS greet texts (and, in a second run, one) to qovin-headless, the
real core with in-memory windows, under `valgrind --tool=callgrind`, and
prints the core's instructions per call: all of them, and the main steps'
inclusive shares. Instruction counts do not depend on what else the machine
is doing, unlike times. The headless host answers with scripts (it offers no
engine reply), so its figure is the script path's; the engine-reply path
differs only in building the short answer text instead of the script.

The engine's own work (JavaScriptCore, IPC) is not counted: the round trip's
wall-clock figures are bench/run.py's.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

STEPS = [
    ("receive (all of the core's work)", r"qovin::BridgeReceiver::receive\("),
    ("  JSON decode of the text", r"qovin::decodeInvokePayload\("),
    ("  origin check: address parse", r"qovin::Url::parse\("),
    ("  greet", r"qovin::handleOwnCommand\("),
    ("  answer script", r"qovin::buildReplyScriptFromText\("),
]


def run(headless, calls, out, changing):
    # With `changing`, the page's address differs on every call (a query
    # string), so no kept parse helps: what every call cost before the last
    # address's parse was kept.
    lines = [json.dumps({"window": "main", "url": f"https://localhost:8443/?{i}" if changing else "https://localhost:8443/",
                         "text": json.dumps({"cmd": "greet", "name": "bench", "callback": 2 * i + 1,
                                             "error": 2 * i + 2})})
             for i in range(calls)]
    subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", headless,
                    "--content-url", "https://localhost:8443/"],
                   input="\n".join(lines) + "\n", text=True, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    annotated = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", out],
                               capture_output=True, text=True, check=True).stdout
    figures = {}
    for name, pattern in STEPS:
        for line in annotated.splitlines():
            if re.search(pattern, line) and "=>" not in line:
                figures[name] = int(line.split()[0].replace(",", ""))
                break
        else:
            figures[name] = 0
    total = next(int(line.split()[0].replace(",", "")) for line in annotated.splitlines() if "PROGRAM TOTALS" in line)
    return total, figures


def main():
    parser = argparse.ArgumentParser(description="core instructions per call")
    parser.add_argument("--headless", required=True)
    parser.add_argument("--calls", type=int, default=5000)
    parser.add_argument("--changing-address", action="store_true", help="a new page address on every call")
    args = parser.parse_args()
    if not (os.path.isfile(args.headless) and os.access(args.headless, os.X_OK)):
        print(f"profile.py: no program at {os.path.abspath(args.headless)}; `make build` builds it", file=sys.stderr)
        return 2
    with tempfile.TemporaryDirectory() as folder:
        one_total, one = run(args.headless, 1, os.path.join(folder, "one"), args.changing_address)
        many_total, many = run(args.headless, args.calls, os.path.join(folder, "many"), args.changing_address)
    per_call = args.calls - 1
    address = "a new address each call" if args.changing_address else "one address"
    print(f"greet, {args.calls} calls, {address}: instructions per call (callgrind, inclusive)")
    print(f"  {'whole program':34} {(many_total - one_total) / per_call:10,.0f}")
    for name, _ in STEPS:
        print(f"  {name:34} {(many[name] - one[name]) / per_call:10,.0f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
