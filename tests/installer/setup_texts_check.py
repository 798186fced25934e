#!/usr/bin/env python3
"""Checks that the Windows setup program speaks each of its languages whole.

Usage: setup_texts_check.py [PACKAGING_WINDOWS_FOLDER]

Reads the NSIS sources (*.nsi, *.nsh) and fails when
  - the languages inserted are not English first (the fallback for any other
    system language), then SimpChinese;
  - a LangString is missing in one of them, or its two texts do not carry the
    same variables (a translation that drops $RuntimeProblem would show less);
  - a Chinese text has no Chinese in it (a copied English text);
  - a $(NAME) is used but never defined, or one is defined but never used;
  - a text the setup shows or writes to its details (a message box, a detail
    line, a section's name, a MUI text setting, a reason or a removal item)
    is written in place instead of through a LangString.
Prints each problem and a summary line; exit status 1 when there is one.
"""
import glob
import os
import re
import sys

LANGUAGES = ["ENGLISH", "SIMPCHINESE"]
MUI_LANGUAGES = ["English", "SimpChinese"]

LANG_STRING = re.compile(r'^\s*LangString\s+(\S+)\s+\$\{LANG_(\w+)\}\s+"(.*)"\s*$')
USE = re.compile(r'\$\((?!\^)([A-Za-z_][\w.]*)\)')
VARIABLE = re.compile(r'\$\{\w+\}|\$\([^)]*\)|\$\\.|\$R?\d|\$[A-Za-z_]\w*')
# Statements whose first quoted argument a user reads.
SHOWN = [
    re.compile(r'\bMessageBox\s+\S+\s+"([^"]*)"'),
    re.compile(r'\bDetailPrint\s+"([^"]*)"'),
    re.compile(r'^\s*Section\s+(?:/o\s+)?"(?!-)(?:un\.)?([^"]*)"'),
    re.compile(r'!define\s+MUI_\w*TEXT\w*\s+"([^"]*)"'),
    re.compile(r'\bStrCpy\s+\$RuntimeProblem\s+"([^"]*)"'),
    re.compile(r'!insertmacro\s+NoteRemovalFailure\s+"([^"]*)"'),
]


def variables(text):
    return sorted(v for v in VARIABLE.findall(text) if not v.startswith("$\\"))


def has_chinese(text):
    return any("\u4e00" <= ch <= "\u9fff" for ch in text)


def check(folder):
    problems = []
    texts = {}  # name -> {language: text}
    uses = set()
    mui = []
    files = sorted(glob.glob(os.path.join(folder, "*.nsi")) + glob.glob(os.path.join(folder, "*.nsh")))
    for path in files:
        name = os.path.basename(path)
        for number, line in enumerate(open(path, encoding="utf-8"), 1):
            where = "%s:%d" % (name, number)
            if line.lstrip().startswith(";"):
                continue
            defined = LANG_STRING.match(line)
            if defined:
                key, language, text = defined.groups()
                if language in texts.setdefault(key, {}):
                    problems.append("%s: %s defined twice for %s" % (where, key, language))
                texts[key][language] = text
                continue
            mui += re.findall(r'!insertmacro\s+MUI_LANGUAGE\s+"(\w+)"', line)
            uses.update(USE.findall(line))
            for pattern in SHOWN:
                shown = pattern.search(line)
                if shown and re.search(r"[A-Za-z]", VARIABLE.sub("", shown.group(1))):
                    problems.append("%s: a shown text is written in place, not as a LangString: %r"
                                    % (where, shown.group(1)))
    if mui != MUI_LANGUAGES:
        problems.append("languages inserted: %r, wanted %r" % (mui, MUI_LANGUAGES))
    for key, by_language in sorted(texts.items()):
        missing = [language for language in LANGUAGES if language not in by_language]
        if missing or len(by_language) != len(LANGUAGES):
            problems.append("%s: defined for %s, wanted %s" % (key, sorted(by_language), LANGUAGES))
            continue
        english, chinese = by_language["ENGLISH"], by_language["SIMPCHINESE"]
        if variables(english) != variables(chinese):
            problems.append("%s: English carries %s, Chinese %s" % (key, variables(english), variables(chinese)))
        if not has_chinese(chinese):
            problems.append("%s: the Chinese text has no Chinese: %r" % (key, chinese))
        if key not in uses:
            problems.append("%s: defined but never used" % key)
    for key in sorted(uses - set(texts)):
        problems.append("$(%s) is used but never defined" % key)
    return problems, len(texts)


def main(argv):
    folder = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                                         "packaging", "windows")
    problems, count = check(folder)
    for problem in problems:
        print("FAIL - " + problem)
    print("setup_texts: %d texts in %d languages, %d problems" % (count, len(LANGUAGES), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
