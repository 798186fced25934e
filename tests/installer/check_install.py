#!/usr/bin/env python3
"""Checks what the setup program left in a Wine prefix (after `wineserver -w`).

  check_install.py installed PREFIX PROGRAM VERSION [--no-desktop-shortcut] [--all-users]
      the install is complete: the install folder holds exactly PROGRAM's
      bytes as qovin.exe and the uninstaller, both shortcuts point at it with
      its icon, and the "Installed apps" entry has every value
  check_install.py removed PREFIX (--data-kept | --data-removed) [--all-users]
      nothing of ours is left but, with --data-kept, the user's data folder
      with what it held
Per user (the default): the user's programs folder, Start menu, desktop and
HKCU. --all-users: Program Files, the all-users Start menu and desktop, HKLM.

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
    text = open(os.path.join(pe_check.ROOT, "src", "config", "app_context.h"), encoding="utf-8").read()
    return re.search(r'kAppIdentifier = "([^"]+)"', text).group(1)


class Paths:
    def __init__(self, prefix, all_users):
        self.prefix = prefix
        self.all_users = all_users
        name = pe_check.PRODUCT_NAME
        drive = os.path.join(prefix.root, "drive_c")
        if all_users:
            self.programs = os.path.join(drive, "Program Files")
            start_menu = os.path.join(drive, "ProgramData", "Microsoft", "Windows", "Start Menu", "Programs")
            desktop = os.path.join(drive, "users", "Public", "Desktop")
        else:
            self.programs = os.path.join(prefix.local_appdata, "Programs")
            start_menu, desktop = prefix.start_menu, prefix.desktop
        self.folder = os.path.join(self.programs, name)
        self.shortcuts = {"Start-menu": os.path.join(start_menu, name + ".lnk"),
                          "desktop": os.path.join(desktop, name + ".lnk")}
        self.data = os.path.join(prefix.local_appdata, app_identifier())
        self.key = UNINSTALL_KEY + app_identifier()
        self.hive = "HKLM" if all_users else "HKCU"

    def entry(self):
        read = self.prefix.machine_key if self.all_users else self.prefix.user_key
        return read(self.key)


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

    values = paths.entry()
    if not c.check("uninstall entry %s\\%s" % (paths.hive, paths.key), values is not None):
        return
    folder = prefix.windows_path(paths.folder)
    uninstaller = '"%s\\uninstall.exe"' % folder + (" /ALLUSERS" if paths.all_users else "")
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
    c.check("the uninstall entry is gone", paths.entry() is None)
    left = os.listdir(paths.programs) if os.path.isdir(paths.programs) else []
    c.check("nothing of ours left in the programs folder", pe_check.PRODUCT_NAME not in left, repr(left))
    if data_kept:
        held = os.listdir(paths.data) if os.path.isdir(paths.data) else None
        c.check("the data folder is kept with what it held", bool(held), repr(held))
    else:
        c.check("the data folder is removed", not os.path.exists(paths.data))


def main(argv):
    c = pe_check.Checks()
    all_users = "--all-users" in argv[3:]
    if len(argv) >= 5 and argv[1] == "installed":
        paths = Paths(wine_state.Prefix(argv[2]), all_users)
        check_installed(c, paths, argv[3], argv[4], "--no-desktop-shortcut" not in argv[5:])
    elif len(argv) >= 4 and argv[1] == "removed" and argv[3] in ("--data-kept", "--data-removed"):
        check_removed(c, Paths(wine_state.Prefix(argv[2]), all_users), argv[3] == "--data-kept")
    else:
        sys.exit(__doc__)
    return 1 if c.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
