#!/usr/bin/env python3
"""Checks what the setup program left in a Wine prefix (after `wineserver -w`).

  check_install.py installed PREFIX PROGRAM VERSION [--no-desktop-shortcut]
      the per-user install is complete: the install folder holds exactly
      PROGRAM's bytes as qovin.exe and the uninstaller, both shortcuts point at
      it with its icon, and the "Installed apps" entry has every value
  check_install.py removed PREFIX (--data-kept | --data-removed)
      nothing of ours is left but, with --data-kept, the user's data folder
      with what it held

Name, publisher and identifier are read from the sources the build takes
them from. Prints one "ok"/"FAIL" line per check; exit status 1 when any failed.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "windows"))
import pe_check  # noqa: E402
import setup_check  # noqa: E402
import wine_state  # noqa: E402

UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall" + "\\"


def app_identifier():
    text = open(os.path.join(pe_check.ROOT, "src", "app", "app_context.h"), encoding="utf-8").read()
    return re.search(r'kAppIdentifier = "([^"]+)"', text).group(1)


class Paths:
    def __init__(self, prefix):
        self.prefix = prefix
        name = pe_check.PRODUCT_NAME
        self.folder = os.path.join(prefix.local_appdata, "Programs", name)
        self.shortcuts = {"Start-menu": os.path.join(prefix.start_menu, name + ".lnk"),
                          "desktop": os.path.join(prefix.desktop, name + ".lnk")}
        self.data = os.path.join(prefix.local_appdata, app_identifier())
        self.key = UNINSTALL_KEY + app_identifier()


def check_installed(c, paths, program, version, desktop_shortcut):
    prefix = paths.prefix
    files = sorted(os.listdir(paths.folder)) if os.path.isdir(paths.folder) else None
    c.check("the install folder holds exactly qovin.exe and uninstall.exe", files == ["qovin.exe", "uninstall.exe"],
            repr(files))
    if files is None:
        return
    installed = os.path.join(paths.folder, "qovin.exe")
    c.check("qovin.exe is the built program, byte for byte",
            os.path.isfile(installed) and open(installed, "rb").read() == open(program, "rb").read())
    exe = prefix.windows_path(installed)
    for kind, link in paths.shortcuts.items():
        if kind == "desktop" and not desktop_shortcut:
            c.check("no desktop shortcut", not os.path.exists(link))
            continue
        if not c.check("%s shortcut present" % kind, os.path.isfile(link), link):
            continue
        facts = wine_state.read_shortcut(link)
        c.check("%s shortcut starts %s without arguments" % (kind, exe),
                (facts["target"], facts["arguments"]) == (exe, ""), repr(facts))
        c.check("%s shortcut shows the program's icon" % kind, facts["icon"] == exe, repr(facts["icon"]))

    values = prefix.user_key(paths.key)
    if not c.check("uninstall entry HKCU\\" + paths.key, values is not None):
        return
    folder = prefix.windows_path(paths.folder)
    uninstaller = '"%s\\uninstall.exe"' % folder
    kilobytes = sum(os.path.getsize(os.path.join(paths.folder, f)) for f in files) // 1024
    wanted = {"DisplayName": pe_check.PRODUCT_NAME, "DisplayIcon": exe + ",0", "DisplayVersion": version,
              "Publisher": setup_check.expected_publisher(), "InstallLocation": folder,
              "UninstallString": uninstaller, "QuietUninstallString": uninstaller + " /S",
              "NoModify": 1, "NoRepair": 1}
    for name, value in wanted.items():
        c.check("%s = %r" % (name, value), values.get(name) == value, repr(values.get(name)))
    size = values.get("EstimatedSize")
    c.check("EstimatedSize is the folder's size, %d KB" % kilobytes,
            isinstance(size, int) and abs(size - kilobytes) <= 1, repr(size))
    extra = sorted(set(values) - set(wanted) - {"EstimatedSize"})
    c.check("no other values in the entry", not extra, repr(extra))


def check_removed(c, paths, data_kept):
    c.check("the install folder is gone", not os.path.exists(paths.folder))
    for kind, link in paths.shortcuts.items():
        c.check("the %s shortcut is gone" % kind, not os.path.exists(link))
    c.check("the uninstall entry is gone", paths.prefix.user_key(paths.key) is None)
    programs = os.path.join(paths.prefix.local_appdata, "Programs")
    left = os.listdir(programs) if os.path.isdir(programs) else []
    c.check("nothing of ours left in the programs folder", pe_check.PRODUCT_NAME not in left, repr(left))
    if data_kept:
        held = os.listdir(paths.data) if os.path.isdir(paths.data) else None
        c.check("the data folder is kept with what it held", bool(held), repr(held))
    else:
        c.check("the data folder is removed", not os.path.exists(paths.data))


def main(argv):
    c = pe_check.Checks()
    if len(argv) >= 5 and argv[1] == "installed":
        paths = Paths(wine_state.Prefix(argv[2]))
        check_installed(c, paths, argv[3], argv[4], "--no-desktop-shortcut" not in argv[5:])
    elif len(argv) == 4 and argv[1] == "removed" and argv[3] in ("--data-kept", "--data-removed"):
        check_removed(c, Paths(wine_state.Prefix(argv[2])), argv[3] == "--data-kept")
    else:
        sys.exit(__doc__)
    return 1 if c.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
