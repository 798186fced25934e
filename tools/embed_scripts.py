#!/usr/bin/env python3
"""Turns the page-side scripts into C++ string constants.

Each IN.js becomes `const std::string_view k<Name>Script` in namespace
qovin::script_sources, <Name> being the file name in PascalCase
(web_view_layer.js -> kWebViewLayerScript); src/bridge/script_sources.h
declares them. Lines that hold only a // comment are left out: they are notes
for us (placeholders are named there too, and must not be filled in a comment)
and need not travel into every page. Everything else is embedded byte for
byte. Only printable ASCII, tabs and line feeds are accepted, so the bytes need
no encoding decisions, and no template literals, whose lines could look like
comments.
Usage: embed_scripts.py OUT.cpp IN.js...
"""
import os
import sys


def fail(message):
    sys.exit("embed_scripts: " + message)


def constant_name(path):
    stem = os.path.splitext(os.path.basename(path))[0]
    parts = stem.split("_")
    if not all(part.isalnum() and part.isascii() for part in parts):
        fail("cannot derive a constant name from %s" % path)
    return "k" + "".join(part[:1].upper() + part[1:] for part in parts) + "Script"


def script_lines(path, text):
    kept = []
    for number, line in enumerate(text.split("\n"), start=1):
        for char in line:
            if not (char == "\t" or " " <= char <= "~"):
                fail("%s:%d: character U+%04X is not printable ASCII" % (path, number, ord(char)))
        if line.lstrip().startswith("//"):
            continue
        if "`" in line:
            fail("%s:%d: template literals are not accepted" % (path, number))
        kept.append(line)
    return kept


def cpp_literal_lines(path, text):
    lines = script_lines(path, text)
    out = []
    for index, line in enumerate(lines):
        last = index == len(lines) - 1
        if last and line == "":
            break
        escaped = (line.replace("\\", "\\\\").replace('"', '\\"')
                   .replace("?", "\\?").replace("\t", "\\t"))
        out.append('    "%s%s"' % (escaped, "" if last else "\\n"))
    return out or ['    ""']


def main():
    if len(sys.argv) < 3:
        fail("usage: embed_scripts.py OUT.cpp IN.js...")
    out_path, inputs = sys.argv[1], sys.argv[2:]
    lines = ["// Generated from src/bridge/scripts by tools/embed_scripts.py. Do not edit.",
             '#include "bridge/script_sources.h"', "", "namespace qovin::script_sources {", ""]
    for path in inputs:
        with open(path, "r", encoding="ascii", errors="strict", newline="") as f:
            try:
                text = f.read()
            except UnicodeDecodeError as error:
                fail("%s: %s" % (path, error))
        if "\r" in text:
            fail("%s: carriage returns are not accepted" % path)
        lines.append("const std::string_view %s =" % constant_name(path))
        lines += cpp_literal_lines(path, text)
        lines[-1] += ";"
        lines.append("")
    lines += ["}  // namespace qovin::script_sources", ""]
    with open(out_path, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
