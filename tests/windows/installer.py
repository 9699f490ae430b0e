#!/usr/bin/python3
"""The Windows installer under Wine, as a user installs, starts, upgrades and
removes the program.

Usage: installer.py MSI FOLDER MAKE_MSI SCREENSHOTS
                    (on the X server in $DISPLAY, in a Wine prefix $WINEPREFIX
                     made afresh here, with Wine's home $HOME, with xdotool,
                     xwd and msiinfo)
MSI is romachika-1.00-win64.msi, FOLDER the zip's folder it was made from,
MAKE_MSI the script that made it, which makes a later version for the upgrade
here. In a fresh prefix at 120 dpi (125 %), as Windows' own desktop with its
taskbar on a 1366 x 768 screen, with Wine in a Japanese locale (code page
932: Wine keeps a shortcut's target in the code page only, so that one to a
folder named in Japanese works there alone; Windows keeps it in Unicode too):
the package installs for the user alone, with no administrator rights, in
Japanese; msiexec /i ... /qn installs every file of the zip into
%LOCALAPPDATA%\\Programs\\ロマチカ, a Start menu shortcut ロマチカ to the
program and an entry in Programs and Features (ロマチカ, 1.00, quelbrin) that
offers removal but no Change; the shortcut starts the installed program,
whose window, frame included, lies wholly on the screen, moved up to the
taskbar; Quit ends it with status 0.
Version 1.01 then replaces it in place; 1.00 is refused with a message box
saying why; removing 1.01 leaves nothing in the prefix or Wine's home that
was not there before the install. Keeps screenshots in SCREENSHOTS. Prints
one line per check and "N passed, N failed".
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "e2e"))
from checks import Checks  # noqa: E402
from design import CAPTION  # noqa: E402
from screen import Screenshot  # noqa: E402
from waiting import wait_until  # noqa: E402
from realwindow import registry_and_files, wineserver  # noqa: E402

NAME = "ロマチカ"
PUBLISHER = "quelbrin"
DOWNGRADE_MESSAGE = "より新しいバージョンのロマチカがインストールされています。"
SCREEN = (1366, 768)
SCALE = 1.25
OUTER = (622, 738)           # the window's outer rectangle at 125 %, frame included
FRAME = (4, 28)              # the frame's left and top at 125 %
QUIT = (412, 404)            # the centre of Quit in the window's inside at 100 %
CONTROLS = (176, 240, 457, 425)   # keypad, Start and Quit: left, top, right, bottom at 100 %
INSTALL_FAILURE = 1603       # ERROR_INSTALL_FAILURE
SETTLE_S = 60.0
UNINSTALL_KEY = "Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\"


def run(*args, env=None, **kw):
    return subprocess.run(args, env=env, capture_output=True, text=True, errors="replace", **kw)


def reg_string(raw):
    """A string value as Wine's registry files write it, decoded."""
    out, i = [], 0
    while i < len(raw):
        c = raw[i]
        if c == "\\" and i + 1 < len(raw):
            n = raw[i + 1]
            if n == "x":
                m = re.match(r"[0-9a-fA-F]{1,4}", raw[i + 2:])
                out.append(chr(int(m.group(0), 16)))
                i += 2 + len(m.group(0))
                continue
            out.append({"n": "\n", "r": "\r", "t": "\t", "0": "\0"}.get(n, n))
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def uninstall_entries(prefix):
    """Programs and Features as the registry holds it: {product code: {value: text or number}}."""
    entries = {}
    for hive in ("system.reg", "user.reg"):
        with open(os.path.join(prefix, hive), encoding="utf-8", errors="replace") as f:
            key = None
            for line in f.read().splitlines():
                if line.startswith("["):
                    name = line.rsplit("] ", 1)[0][1:]
                    key = name[len(UNINSTALL_KEY):] if name.startswith(UNINSTALL_KEY) else None
                    if key is not None and "\\" not in key:
                        entries.setdefault(key, {})
                    else:
                        key = None
                elif key is not None:
                    m = re.match(r'^"((?:[^"\\]|\\.)*)"=(?:str\(2\):)?"((?:[^"\\]|\\.)*)"$', line)
                    if m:
                        entries[key][reg_string(m.group(1))] = reg_string(m.group(2))
                    m = re.match(r'^"((?:[^"\\]|\\.)*)"=dword:([0-9a-fA-F]{8})$', line)
                    if m:
                        entries[key][reg_string(m.group(1))] = int(m.group(2), 16)
    return entries


def product_code(msi):
    table = run("msiinfo", "export", msi, "Property").stdout
    return dict(line.split("\t", 1) for line in table.splitlines() if "\t" in line)["ProductCode"]


def main():
    msi, folder, make_msi, screenshots = sys.argv[1:5]
    prefix = os.environ["WINEPREFIX"]
    os.makedirs(screenshots, exist_ok=True)
    check = Checks()
    finish = check.finish

    # A fresh prefix at 125 %, made as the other tests' prefixes are.
    wineserver("-k")
    wineserver("-w")
    shutil.rmtree(prefix, ignore_errors=True)
    made = run(os.path.join(here, "wine-prefix"), prefix, "120")
    if not check(made.returncode == 0, "a fresh Wine prefix at 120 dpi" + (": " + made.stderr if made.returncode else "")):
        finish()
    # Windows Installer's own folder, which every Windows has and Wine makes
    # at the first install.
    os.makedirs(os.path.join(prefix, "drive_c", "windows", "Installer"), exist_ok=True)
    # The Japanese locale, compiled for this test alone where the system has
    # none (LOCPATH): with none, Wine falls back to ASCII file names.
    locales = tempfile.TemporaryDirectory()
    made = run("localedef", "-i", "ja_JP", "-f", "UTF-8", os.path.join(locales.name, "ja_JP.UTF-8"))
    if not check(made.returncode == 0, "the ja_JP.UTF-8 locale compiled" + (": " + made.stderr if made.returncode
                                                                               else "")):
        finish()
    env = dict(os.environ, WINEDEBUG="-all", LC_ALL="ja_JP.UTF-8", LOCPATH=locales.name)
    env.pop("WINEPATH", None)
    xenv = dict(os.environ, LC_ALL="C.UTF-8")
    # Windows as a desktop of Wine's own the size of the screen, with its
    # taskbar along the bottom edge: Wine draws the windows' frames there, so
    # that an X window is a window's outer rectangle, and the taskbar takes
    # its strip off the work area.
    for key, value in (("Explorer", ["/v", "Desktop", "/d", "Default"]),
                       ("Explorer\\Desktops", ["/v", "Default", "/d", "%dx%d" % SCREEN]),
                       ("Explorer\\Desktops\\Default", ["/v", "EnableShell", "/t", "REG_DWORD", "/d", "1"])):
        run("wine", "reg", "add", "HKCU\\Software\\Wine\\" + key, *value, "/f", env=dict(env, DISPLAY=""))
    # Wine writes what a change of locale changes before the state is taken.
    run("wine", "cmd", "/c", "exit", env=env)
    wineserver("-w")
    users = [d for d in glob.glob(os.path.join(prefix, "drive_c", "users", "*")) if not d.endswith("/Public")]
    profile = users[0]
    local_programs = os.path.join(profile, "AppData", "Local", "Programs")
    installed = os.path.join(local_programs, NAME)
    shortcut = os.path.join(profile, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs",
                            NAME + ".lnk")

    def msiexec(*args):
        return run("wine", "msiexec", *args, env=env).returncode

    def windows_path(path):
        return "Z:" + os.path.abspath(path).replace("/", "\\")

    # The package itself.
    info = run("msiinfo", "suminfo", msi).stdout
    words = re.search(r"^Source: (\d+)", info, re.M)
    check(words and int(words.group(1)) & 8, "the package needs no administrator rights (word count %s)"
          % (words and words.group(1)))
    properties = dict(line.split("\t", 1) for line in run("msiinfo", "export", msi, "Property").stdout.splitlines()
                      if "\t" in line)
    check("ALLUSERS" not in properties and "MSIINSTALLPERUSER" not in properties,
          "it installs for the user who runs it (no ALLUSERS)")
    check(re.search(r"^Template: x64;1041$", info, re.M), "a 64-bit package in Japanese (template x64;1041)")
    codepage = run("msiinfo", "export", msi, "_ForceCodepage").stdout.split()
    check(codepage[:1] == ["932"], "its texts in code page 932 (%s)" % codepage[:1])

    before = registry_and_files(prefix, os.environ["HOME"])
    code100 = product_code(msi)

    # Installed as a user would, with no questions asked.
    status = msiexec("/i", windows_path(msi), "/qn")
    check(status == 0, "msiexec /i %s /qn ends with status %d" % (os.path.basename(msi), status))

    def same_files():
        wanted = sorted(os.path.relpath(os.path.join(d, f), folder) for d, _, fs in os.walk(folder) for f in fs)
        got = sorted(os.path.relpath(os.path.join(d, f), installed) for d, _, fs in os.walk(installed) for f in fs)
        differ = [p for p in wanted if p in got and open(os.path.join(folder, p), "rb").read()
                  != open(os.path.join(installed, p), "rb").read()]
        return wanted, got, differ

    wanted, got, differ = same_files()
    check(wanted == got and not differ and "romachika.exe" in got,
          "%%LOCALAPPDATA%%\\Programs\\%s holds the zip's %d files, the same bytes (%d there, %d differ)"
          % (NAME, len(wanted), len(got), len(differ)))
    link = open(shortcut, "rb").read() if os.path.exists(shortcut) else b""
    # The target's item list names each folder of its path in turn.
    at = 0
    for part in ("AppData", "Local", "Programs", NAME, "romachika.exe"):
        at = link.find(part.encode("utf-16-le"), at) if at >= 0 else -1
    check(link[:4] == b"L\0\0\0" and at > 0,
          "Start menu shortcut %s.lnk to %%LOCALAPPDATA%%\\Programs\\%s\\romachika.exe" % (NAME, NAME))
    entry = uninstall_entries(prefix).get(code100, {})
    check((entry.get("DisplayName"), entry.get("DisplayVersion"), entry.get("Publisher")) == (NAME, "1.00", PUBLISHER),
          "Programs and Features: %s, version %s, publisher %s"
          % (entry.get("DisplayName"), entry.get("DisplayVersion"), entry.get("Publisher")))
    # Programs and Features offers Uninstall alone, not Change: there is
    # nothing to change in the program's installation.
    check(entry.get("NoModify") == 1, "Programs and Features offers no Change (NoModify %s)" % entry.get("NoModify"))
    listed = run("wine", "uninstaller", "--list", env=env).stdout
    check(code100 in listed, "Wine's uninstaller lists %s" % code100)

    # Started from the shortcut, as from the Start menu.
    wineserver("-w")
    log = open(os.path.join(screenshots, "installed.log"), "w")
    proc = subprocess.Popen(["wine", "start", "/wait", "/unix", shortcut], env=env, stdout=log,
                            stderr=subprocess.STDOUT)
    try:
        def mapped():
            out = run("xdotool", "search", "--onlyvisible", "--name", NAME, env=xenv).stdout.split()
            return out[0] if out else None
        window = wait_until(mapped, SETTLE_S, 0.1)
        if check(window is not None, "the shortcut opens the window"):
            check(run("xdotool", "getwindowname", window, env=xenv).stdout.strip() == CAPTION, "caption %r" % CAPTION)
            pid = run("xdotool", "getwindowpid", window, env=xenv).stdout.strip()
            cmdline = open("/proc/%s/cmdline" % pid, "rb").read().decode("utf-8", "replace") if pid else ""
            check(("Programs\\%s\\romachika.exe" % NAME) in cmdline,
                  "the program runs from the installed folder (%s)" % cmdline.replace("\0", " ").strip())
            frame = outer_rect(window, xenv)
            x, y, w, h = frame or (0, 0, 0, 0)
            # 491 x 565 inside at 125 %, with Windows' frame: 622 x 738.
            check((w, h) == OUTER, "the window, frame included, is %dx%d at 125 %%" % (w, h))
            check(frame and x >= 0 and y >= 0 and x + w <= SCREEN[0] and y + h <= SCREEN[1],
                  "it lies wholly on the %dx%d screen (%d,%d %dx%d)" % (*SCREEN, x, y, w, h))
            taskbar = taskbar_top(Screenshot("-root"))
            # Its place at 125 %, 276, 142 (221, 114 at 100 %), would put its
            # foot 112 px under the taskbar: it moves up to the taskbar.
            # (Wine's taskbar, drawn 24 px high, takes 20 px off the work area.)
            check(y < round(114 * SCALE) and 0 <= y + h - taskbar <= 4 and abs(x - round(221 * SCALE)) <= 5,
                  "it moved up to the taskbar (its foot at %d, the taskbar's top at %d), its left edge kept"
                  % (y + h, taskbar))
            inside = (x + FRAME[0], y + FRAME[1])
            left, top, right, bottom = (round(v * SCALE) for v in CONTROLS)
            check(inside[1] + bottom <= taskbar and inside[0] + right <= SCREEN[0],
                  "keypad, Start and Quit on the screen, above the taskbar")
            shot = wait_until(lambda: drawn(window), 20, 0.2)
            Screenshot("-root").png(os.path.join(screenshots, "installed-shortcut-125.png"))
            check(shot, "the window is drawn")
            run("xdotool", "mousemove", "--sync", str(inside[0] + round(QUIT[0] * SCALE)),
                str(inside[1] + round(QUIT[1] * SCALE)),
                "click", "1", env=xenv)
        try:
            status = proc.wait(timeout=SETTLE_S)
        except subprocess.TimeoutExpired:
            status = None
        check(status == 0, "Quit ends the program with exit status %s" % status)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        log.close()
        wineserver("-k")
        wineserver("-w")

    # A later version replaces it in place.
    with tempfile.TemporaryDirectory() as tmp:
        later = os.path.join(tmp, "romachika-1.01-win64.msi")
        made = run(make_msi, folder, "1.01", later)
        if not check(made.returncode == 0, "version 1.01 of the installer made" + (": " + made.stderr if made.returncode
                                                                                  else "")):
            finish()
        code101 = product_code(later)
        status = msiexec("/i", windows_path(later), "/qn")
        check(status == 0, "msiexec /i romachika-1.01-win64.msi /qn ends with status %d" % status)
        entries = uninstall_entries(prefix)
        mine = {c: e for c, e in entries.items() if e.get("DisplayName") == NAME}
        check(list(mine) == [code101] and mine[code101].get("DisplayVersion") == "1.01",
              "Programs and Features: one ロマチカ, version 1.01 (%s)"
              % ", ".join("%s %s" % (c, e.get("DisplayVersion")) for c, e in mine.items()))
        wanted, got, differ = same_files()
        check(wanted == got and not differ, "the installed folder holds the same %d files" % len(wanted))

    # An earlier version is refused, with a message box that says why.
    trace = os.path.join(screenshots, "downgrade.log")
    with open(trace, "w") as out:
        proc = subprocess.Popen(["wine", "msiexec", "/i", windows_path(msi), "/qb"],
                                env=dict(env, WINEDEBUG="-all,trace+msgbox"), stdout=out, stderr=subprocess.STDOUT)
        try:
            box = wait_until(lambda: message_shown(trace), SETTLE_S, 0.1)
            check(box == DOWNGRADE_MESSAGE, "installing 1.00 over 1.01 shows %r" % box)
            if box:
                Screenshot("-root").png(os.path.join(screenshots, "downgrade-refused.png"))
                run("xdotool", "key", "Return", env=xenv)
            try:
                status = proc.wait(timeout=SETTLE_S)
            except subprocess.TimeoutExpired:
                status = None
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            wineserver("-k")
            wineserver("-w")
    check(status == INSTALL_FAILURE & 0xFF, "and ends with status %s, the install failed (1603)" % status)
    entry = uninstall_entries(prefix).get(code101, {})
    check(entry.get("DisplayVersion") == "1.01" and code100 not in uninstall_entries(prefix),
          "1.01 stays installed")

    # Removed: nothing of it is left.
    status = msiexec("/x", code101, "/qn")
    check(status == 0, "msiexec /x %s /qn ends with status %d" % (code101, status))
    wineserver("-w")
    check(not os.path.exists(installed) and not os.path.exists(local_programs),
          "%%LOCALAPPDATA%%\\Programs\\%s gone, and Programs, which it made" % NAME)
    check(not os.path.exists(shortcut), "the shortcut gone")
    check(not any(e.get("DisplayName") == NAME for e in uninstall_entries(prefix).values()),
          "no entry in Programs and Features")
    after = registry_and_files(prefix, os.environ["HOME"])
    changed = sorted(k for k in set(before) | set(after) if before.get(k) != after.get(k))
    check(not changed, "nothing else left in the prefix or Wine's home%s" % (": " + ", ".join(changed) if changed else ""))
    finish()


def taskbar_top(screen):
    """The top row of Wine's taskbar: the first row from the bottom up, at the
    screen's right end, in the desktop's own colour."""
    x = screen.width - 4
    desktop = screen(x, screen.height // 2)
    y = screen.height - 1
    while y > 0 and screen(x, y) != desktop:
        y -= 1
    return y + 1


def outer_rect(window, env):
    """The window's outer rectangle, frame included, as Wine draws it in its desktop: x, y, width, height."""
    out = run("xwininfo", "-id", window, env=env).stdout
    fields = dict(re.findall(r"^\s*(Absolute upper-left X|Absolute upper-left Y|Width|Height):\s+(-?\d+)", out, re.M))
    if len(fields) < 4:
        return None
    return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
            int(fields["Width"]), int(fields["Height"]))


def drawn(window):
    """True once the window shows the form's light grey near its inside's corner."""
    return Screenshot("-id", window)(FRAME[0] + 6, FRAME[1] + 10) == (192, 192, 192)


def message_shown(trace):
    """The text of the first message box Wine traced, or None."""
    with open(trace, encoding="utf-8", errors="replace") as f:
        m = re.search(r'trace:msgbox:MSGBOX_OnInit L"((?:[^"\\]|\\.)*)"', f.read())
    if not m:
        return None
    return re.sub(r"\\([0-9a-fA-F]{4})", lambda u: chr(int(u.group(1), 16)), m.group(1))


if __name__ == "__main__":
    main()
