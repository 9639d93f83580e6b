#!/usr/bin/env python3
"""The Windows installer under Wine, in two steps around a game played from the installed folder.

    installer_check.py install WINE SETUP_EXE ZIP_FOLDER STATE_FILE [--all-users]
        Installs silently (for the player, or for everyone), checks the installed files against
        the zip's (ZIP_FOLDER: the zip freshly unpacked), the Start-menu shortcut (the game, started in its own folder) and the
        "Apps and features" entry, and prints the installed folder (a Linux path).
    installer_check.py uninstall WINE STATE_FILE
        Uninstalls silently and checks that no file and no registry key of ours is left.
    installer_check.py two-folders WINE SETUP_EXE
        Installs for the player into a folder that already holds files of theirs, then again
        into a second folder, and uninstalls both: each uninstall takes its own files only, the
        player's stay, and the first leaves the entry and shortcut of the second.

The state file keeps what was there before the install. WINEPREFIX comes from the environment."""

import filecmp
import json
import os
import shutil
import struct
import subprocess
import sys
import time

NAME = "Veerbird"
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall" + "\\" + NAME
# Where a silent install puts things, by Windows' own folders: (install folder, Start menu).
PLACES = {
    False: (r"%LOCALAPPDATA%\Programs", r"%APPDATA%\Microsoft\Windows\Start Menu\Programs"),
    True: (r"%ProgramFiles%", r"%ProgramData%\Microsoft\Windows\Start Menu\Programs"),
}
# The registry trees an install may touch, as reg query lists them.
TREES = [r"HKCU\Software", r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"]


def fail(message):
    print(f"installer_check: {message}", file=sys.stderr)
    sys.exit(1)


def run(wine, *args, check=True):
    result = subprocess.run([wine, *args], capture_output=True, timeout=300)
    out = result.stdout.decode("utf-8", "replace").replace("\r", "")
    if check and result.returncode != 0:
        fail(f"{' '.join(args)} exited with {result.returncode}: {out.strip()}")
    return result.returncode, out


def expand(wine, text):
    return run(wine, "cmd", "/c", f"echo {text}")[1].strip()


def linux_path(wine, windows_path):
    return run(wine, "winepath", "-u", windows_path)[1].strip()


def registry(wine):
    return "\n".join(run(wine, "reg", "query", tree, "/s", check=False)[1] for tree in TREES)


def drive_files(wine):
    root = linux_path(wine, "C:\\")
    listed = set()
    for folder, dirs, files in os.walk(root):
        relative = os.path.relpath(folder, root)
        if relative == "windows":
            dirs.clear()  # the system's own churn
            continue
        for name in dirs + files:
            listed.add(os.path.normpath(os.path.join(relative, name)))
    return listed


def files_under(root):
    return {os.path.relpath(os.path.join(folder, name), root)
            for folder, _, names in os.walk(root) for name in names}


def shell_link(path):
    """(target, working folder) of a .lnk, read as the Shell Link format lays it out."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"\x4c\x00\x00\x00":
        fail(f"{path}: not a shell link")
    flags = struct.unpack_from("<I", data, 0x14)[0]
    has_id_list, has_link_info, unicode = flags & 0x1, flags & 0x2, flags & 0x80
    at = 0x4C
    if has_id_list:
        at += 2 + struct.unpack_from("<H", data, at)[0]
    target = None
    if has_link_info:
        size, _header, info_flags, _volume, base, _net, suffix = struct.unpack_from("<7I", data, at)
        if info_flags & 0x1:  # VolumeIDAndLocalBasePath
            def ansi(offset):
                return data[at + offset:data.index(b"\0", at + offset)].decode("latin-1")
            target = ansi(base) + ansi(suffix)
        at += size
    strings = []
    for bit in (0x4, 0x8, 0x10, 0x20, 0x40):  # name, relative path, working folder, arguments, icon
        if not flags & bit:
            strings.append(None)
            continue
        count = struct.unpack_from("<H", data, at)[0]
        width = 2 if unicode else 1
        raw = data[at + 2:at + 2 + count * width]
        strings.append(raw.decode("utf-16-le" if unicode else "latin-1").rstrip("\0"))
        at += 2 + count * width
    return target, strings[2]


def nsis_temporary_copy(path):
    # The uninstaller runs from a copy of itself in the temporary folder (~nsuN.tmp), as a
    # running program cannot delete itself; Windows empties that folder in its own time.
    parts = path.split(os.sep)
    return len(parts) >= 4 and parts[0] == "users" and parts[2] == "Temp" and parts[3].startswith("~nsu")


def wait_until_gone(path, seconds=60):
    # The uninstaller starts again from a copy in the temporary folder and returns at once.
    deadline = time.monotonic() + seconds
    while os.path.exists(path) and time.monotonic() < deadline:
        time.sleep(0.2)
    return not os.path.exists(path)


def install(wine, setup, zip_folder, state_file, all_users):
    before_files, before_registry = drive_files(wine), registry(wine)
    if NAME.lower() in before_registry.lower():
        fail("the registry names the game before it is installed")
    programs, menu = (expand(wine, p) for p in PLACES[all_users])
    folder = f"{programs}\\{NAME}"
    run(wine, setup, "/S", *(["/AllUsers"] if all_users else []))
    installed = linux_path(wine, folder)
    # Kept before any check, so that the uninstall runs (and cleans up) even when one fails.
    with open(state_file, "w") as f:
        json.dump({"files": sorted(before_files), "folder": folder, "installed": installed}, f)
    if not os.path.isdir(installed):
        fail(f"nothing installed in {folder}")

    expected = files_under(zip_folder) | {"uninstall.exe"}
    found = files_under(installed)
    if found != expected:
        fail(f"{folder} holds {sorted(found - expected)} too and lacks {sorted(expected - found)}")
    _, differ, _ = filecmp.cmpfiles(zip_folder, installed, sorted(expected - {"uninstall.exe"}),
                                       shallow=False)
    if differ:
        fail(f"installed files differ from the zip's: {differ}")

    root = "HKLM" if all_users else "HKCU"
    entry = run(wine, "reg", "query", f"{root}\\{UNINSTALL_KEY}")[1]
    for value in ("DisplayName    REG_SZ    " + NAME,
                  f"InstallLocation    REG_SZ    {folder}\n",
                  f'UninstallString    REG_SZ    "{folder}\\uninstall.exe"\n',
                  f'QuietUninstallString    REG_SZ    "{folder}\\uninstall.exe" /S\n'):
        if value not in entry:
            fail(f"{root}\\{UNINSTALL_KEY} lacks {value.strip()!r}:\n{entry}")

    link = linux_path(wine, f"{menu}\\{NAME}.lnk")
    if not os.path.isfile(link):
        fail(f"no shortcut {menu}\\{NAME}.lnk")
    target, working = shell_link(link)
    if target != f"{folder}\\veerbird.exe" or working != folder:
        fail(f"the shortcut starts {target!r} in {working!r}, not the game in {folder!r}")
    print(installed)


def uninstall(wine, state_file):
    with open(state_file) as f:
        state = json.load(f)
    run(wine, f"{state['folder']}\\uninstall.exe", "/S")
    if not wait_until_gone(state["installed"]):
        fail(f"{state['folder']} is still there after the uninstall")
    # The folder that holds the installed one is Windows' own (%LOCALAPPDATA%\Programs, made by
    # the first program installed there): it stays.
    programs = os.path.relpath(os.path.dirname(state["installed"]), linux_path(wine, "C:\\"))
    left = {path for path in drive_files(wine) - set(state["files"])
            if path != programs and not nsis_temporary_copy(path)}
    if left:
        fail(f"left behind: {sorted(left)}")
    named = [line for line in registry(wine).splitlines() if NAME.lower() in line.lower()]
    if named:
        fail("left in the registry:\n" + "\n".join(named))


def wait_for_wine(wine):
    # The uninstaller goes on in its temporary copy after uninstall.exe is gone: wait until
    # every process of the prefix has ended.
    subprocess.run([os.path.join(os.path.dirname(wine), "wineserver"), "-w"], timeout=300)


def entry_folder(wine):
    code, out = run(wine, "reg", "query", f"HKCU\\{UNINSTALL_KEY}", "/v", "InstallLocation",
                    check=False)
    if code != 0:
        return None
    return out.split("REG_SZ", 1)[1].strip() if "REG_SZ" in out else ""


def two_folders(wine, setup):
    before_files = drive_files(wine)
    if NAME.lower() in registry(wine).lower():
        fail("the registry names the game before it is installed")
    menu = expand(wine, PLACES[False][1])
    link = linux_path(wine, f"{menu}\\{NAME}.lnk")
    # No blanks: /D= takes the rest of the line unquoted, and Wine quotes an argument with one.
    chosen, other = r"C:\Games", r"C:\VeerbirdOther"
    chosen_linux = linux_path(wine, chosen)
    theirs = {"notes.txt", os.path.join("fonts", "mine.ttf")}
    for name in theirs:
        os.makedirs(os.path.dirname(os.path.join(chosen_linux, name)), exist_ok=True)
        with open(os.path.join(chosen_linux, name), "w") as f:
            f.write("the player's\n")
    try:
        for folder in (chosen, other):
            run(wine, setup, "/S", f"/D={folder}")
        if entry_folder(wine) != other:
            fail(f"the entry names {entry_folder(wine)!r}, not the latest install {other!r}")

        run(wine, f"{chosen}\\uninstall.exe", "/S")
        wait_for_wine(wine)
        if files_under(chosen_linux) != theirs:
            fail(f"{chosen} holds {sorted(files_under(chosen_linux))}, not the player's "
                 f"{sorted(theirs)} alone")
        if entry_folder(wine) != other:
            fail(f"uninstalling {chosen} took the entry of {other} (now {entry_folder(wine)!r})")
        if not os.path.isfile(link) or shell_link(link)[0] != f"{other}\\veerbird.exe":
            fail(f"uninstalling {chosen} took the shortcut to {other}")

        run(wine, f"{other}\\uninstall.exe", "/S")
        wait_for_wine(wine)
        if entry_folder(wine) is not None or os.path.exists(link):
            fail(f"uninstalling {other} left its entry or its shortcut")
        kept = os.path.relpath(chosen_linux, linux_path(wine, "C:\\"))
        players = {kept} | {os.path.join(kept, path) for path in theirs | {"fonts"}}
        left = {path for path in drive_files(wine) - before_files - players
                if not nsis_temporary_copy(path)}
        if left:
            fail(f"left behind: {sorted(left)}")
    finally:
        shutil.rmtree(chosen_linux, ignore_errors=True)


def main(args):
    if len(args) >= 5 and args[0] == "install":
        install(args[1], args[2], args[3], args[4], "--all-users" in args[5:])
    elif len(args) == 3 and args[0] == "uninstall":
        uninstall(args[1], args[2])
    elif len(args) == 3 and args[0] == "two-folders":
        two_folders(args[1], args[2])
    else:
        fail(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
