#!/usr/bin/env python3
"""Prints the Makefile's targets and settings from its own `## ` notes.

A rule line `target: prerequisites ## what it does` and the line
`## what it sets` right above a setting `NAME ?= default` carry their help
text, so `make help` cannot drift from the Makefile: there is no second list.
(A setting's note sits above it because make keeps the spaces before a
comment on the same line as part of the value.)

Usage: make_help.py MAKEFILE            print the help
       make_help.py --check MAKEFILE    exit 1, naming each fault, when a
                                        target or a `?=` setting has no note,
                                        or .PHONY and the rules disagree
"""
import re
import sys

RULE = re.compile(r"^([a-z][a-z0-9-]*)\s*:(?!=)([^#]*)(?:##\s*(.*))?$")
SETTING = re.compile(r"^([A-Z][A-Z0-9_]*)\s*\?=\s*(.*?)\s*$")


def read(path):
    """Returns (rules, settings, phony): rules and settings are lists of
    (name, extra, note, line number) in file order."""
    rules, settings, phony = [], [], set()
    with open(path, encoding="utf-8") as makefile:
        lines = makefile.read().split("\n")
    joined, number = [], 0
    while number < len(lines):  # join continued lines, keep the first number
        start, text = number + 1, lines[number]
        while text.endswith("\\") and number + 1 < len(lines):
            number += 1
            text = text[:-1] + " " + lines[number].strip()
        joined.append((start, text))
        number += 1
    previous = ""
    for line_number, text in joined:
        note_above, previous = previous, text
        if text.startswith(".PHONY:"):
            phony.update(text[len(".PHONY:"):].split())
            continue
        if text.startswith("\t"):
            continue
        match = RULE.match(text)
        if match:
            rules.append((match.group(1), match.group(2).strip(), (match.group(3) or "").strip(), line_number))
            continue
        match = SETTING.match(text)
        if match:
            note = note_above[3:].strip() if note_above.startswith("## ") else ""
            settings.append((match.group(1), match.group(2), note, line_number))
    return rules, settings, phony


def faults_of(path):
    rules, settings, phony = read(path)
    names = {name for name, _, _, _ in rules}
    for name, _, note, line in rules:
        if not note:
            yield f"{path}:{line}: target '{name}' has no '## ' note"
        if name not in phony:
            yield f"{path}:{line}: target '{name}' is not in .PHONY"
    for name in sorted(phony - names):
        yield f"{path}: .PHONY names '{name}', which no rule makes"
    for name, _, note, line in settings:
        if not note:
            yield f"{path}:{line}: setting '{name}' has no '## ' note"


def print_help(path):
    rules, settings, _ = read(path)
    width = max(len(name) for name, *_ in rules + settings)
    print("Targets (make TARGET):")
    for name, _, note, _ in rules:
        print(f"  {name:<{width}}  {note}")
    print("\nSettings (make TARGET NAME=value; default in brackets):")
    for name, default, note, _ in settings:
        print(f"  {name:<{width}}  {note}" + (f" [{default}]" if default else ""))


def main():
    arguments = sys.argv[1:]
    if arguments[:1] == ["--check"] and len(arguments) == 2:
        faults = list(faults_of(arguments[1]))
        for fault in faults:
            print(fault)
        if faults:
            sys.exit(1)
        print("every target and setting has its note")
    elif len(arguments) == 1:
        print_help(arguments[0])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
