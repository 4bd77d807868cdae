#!/usr/bin/env python3
"""End to end on Windows, under Wine: archives made by real tools become self-extractors
with the Windows stub, and `setup.exe /AUTO <folder>` must unzip every file byte for byte
with its date, give flagged UTF-8 names their real characters, and pass over the names
that Windows would read as devices or streams.

Encrypted archives get their password typed into the password dialog (xdotool); the main
dialog is driven from the keyboard: About, Help, Unzip with the overwrite question and the
report box, Close.
A signed self-extractor (a test certificate from openssl, osslsigncode) must pass its
own check and unzip the same, and a signed stub is refused by mksfx.
Given mksfx.exe, it packs a folder and a zip archive under Wine, the same bytes for any
number of workers, and what it makes unzips the same.

usage: wine_e2e.py <sfxstub.exe> <native mksfx> [<mksfx.exe>]
Needs wine64 (or /usr/lib/wine/wine64), Xvfb, xdotool, xwd, ImageMagick, zip, 7zz, bsdtar, openssl,
osslsigncode.
Exits 0 when all pass."""
import io
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zipfile

STUB, MKSFX = sys.argv[1], sys.argv[2]
MKSFX_EXE = sys.argv[3] if len(sys.argv) > 3 else None
WINE = shutil.which("wine64") or "/usr/lib/wine/wine64"
# Wine turns the Unix command line into the Windows one by the Unix locale: a UTF-8 one, so
# that names outside ASCII arrive whatever the caller's environment says.
os.environ["LC_ALL"] = "C.UTF-8"
work = tempfile.mkdtemp(prefix="sfx-wine-")
failures = []
# mksfx --windows takes sfxstub.exe from beside itself: both are copied into one folder.
TOOLS = os.path.join(work, "tools")
os.makedirs(TOOLS)
TOOLS_MKSFX = os.path.join(TOOLS, "mksfx")
shutil.copy2(MKSFX, TOOLS_MKSFX)
shutil.copy2(STUB, os.path.join(TOOLS, "sfxstub.exe"))
# A fixed local time, on an even second (DOS dates count in two-second steps).
STAMP = (2021, 6, 15, 13, 45, 20)
OEM_PLACEHOLDER = "na?ve.txt"


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


def payload(root):
    """A small tree: text, an incompressible file, a compressible one, an empty one."""
    files = {
        "readme.txt": b"hello from the archive\r\n",
        "data/random.bin": os.urandom(70000),
        "data/repeat.txt": b"the same line again\n" * 5000,
        "data/deeper/empty.txt": b"",
    }
    return write_files(root, files)


def write_files(root, files):
    """Writes name -> bytes below root, each dated STAMP; gives name -> (bytes, STAMP)."""
    for name, data in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        stamp = time.mktime(STAMP + (0, 0, -1))
        os.utime(path, (stamp, stamp))
    return {name: (data, STAMP) for name, data in files.items()}


def run(cmd, cwd=None):
    return subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


def tool_archive(kind, src, zpath):
    names = sorted(os.listdir(src))
    if kind == "zip-deflated":
        return run(["zip", "-q", "-r", zpath] + names, cwd=src)
    if kind == "zip-stored":
        return run(["zip", "-q", "-0", "-r", zpath] + names, cwd=src)
    if kind == "7zz":
        return run(["7zz", "a", "-tzip", "-bd", zpath] + names, cwd=src)
    if kind == "bsdtar":
        return run(["bsdtar", "--format", "zip", "-cf", zpath] + names, cwd=src)
    raise ValueError(kind)


class Unseekable(io.RawIOBase):
    """Makes zipfile write data descriptors (general purpose bit 3)."""

    def __init__(self, f):
        self.f = f

    def writable(self):
        return True

    def write(self, b):
        return self.f.write(b)


def python_archive(kind, zpath, files, extra_names=()):
    method = zipfile.ZIP_STORED if kind == "python-stored" else zipfile.ZIP_DEFLATED
    with open(zpath, "wb") as raw:
        target = Unseekable(raw) if kind == "python-descriptors" else raw
        with zipfile.ZipFile(target, "w", method) as z:
            for name, (data, stamp) in files.items():
                z.writestr(zipfile.ZipInfo(name, stamp), data, compress_type=method)
            for name in extra_names:
                z.writestr(zipfile.ZipInfo(name, STAMP), b"extra entry\n", compress_type=method)


def extract(exe, out):
    env = dict(os.environ, WINEPREFIX=os.path.join(work, "prefix"), WINEDEBUG="-all")
    target = "Z:" + out.replace("/", "\\")
    try:
        r = subprocess.run([WINE, exe, "/AUTO", target], env=env, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=120)
        return r.returncode
    except subprocess.TimeoutExpired:
        return "timeout"


def end_status(process, timeout):
    """The program's exit status, or "timeout" (and the program killed) when it does not end."""
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        return "timeout"


def box_texts(log):
    """The texts of the message boxes that Wine's +msgbox trace in log shows, in order."""
    log.seek(0)
    shown = [line.split("MSGBOX_OnInit ", 1)[1].strip() for line in log if "MSGBOX_OnInit" in line]
    return [t[2:-1] if t.startswith('L"') else t for t in shown]


def extract_typing(exe, out, password):
    """/AUTO with the password typed into the password dialog, as a user would: once the
    dialog is shown and has the keyboard focus."""
    env = dict(os.environ, WINEPREFIX=os.path.join(work, "prefix"), WINEDEBUG="-all")
    target = "Z:" + out.replace("/", "\\")
    p = subprocess.Popen([WINE, exe, "/AUTO", target], env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if focus_window(PASSWORD_TITLE, 60):
        subprocess.run(["xdotool", "type", "--delay", "50", password])
        subprocess.run(["xdotool", "key", "Return"])
    return end_status(p, 60)


def encrypted():
    for kind in ["zip", "7zz"]:
        label = "encrypted-" + kind
        d = os.path.join(work, label)
        src = os.path.join(d, "src")
        files = payload(src)
        zpath, exe, out = os.path.join(d, "a.zip"), os.path.join(d, "setup.exe"), os.path.join(d, "out")
        os.makedirs(out)
        names = sorted(os.listdir(src))
        cmd = (["zip", "-q", "-r", "-P", "open sesame", zpath] if kind == "zip"
               else ["7zz", "a", "-tzip", "-bd", "-mem=ZipCrypto", "-popen sesame", zpath])
        check(run(cmd + names, cwd=src).returncode == 0, f"{kind} made the encrypted archive")
        if not self_extractor(zpath, exe, "open sesame"):
            continue
        rc = extract_typing(exe, out, "open sesame")
        check(rc == 0, f"{label}: setup.exe /AUTO with the password typed ends with 0 (got {rc})")
        compare(label, out, files)


def run_answering_box(exe, out):
    """/AUTO when a message box is expected: the box's text is read from Wine's
    message-box trace and Enter answers it (the box has the keyboard focus). Gives the
    exit status and the texts of the boxes shown."""
    env = dict(os.environ, WINEPREFIX=os.path.join(work, "prefix"), WINEDEBUG="-all,+msgbox")
    target = "Z:" + out.replace("/", "\\")
    log = open(os.path.join(work, "msgbox.log"), "w+")
    p = subprocess.Popen([WINE, exe, "/AUTO", target], env=env, stdout=log, stderr=log)
    texts = []
    deadline = time.time() + 60
    while p.poll() is None and time.time() < deadline:
        texts = box_texts(log)
        if texts and box_windows():  # a box is up: answer it, then wait for the next one
            subprocess.run(["xdotool", "key", "Return"])
            wait_until(lambda: p.poll() is not None or not box_windows(), 10)
        else:
            time.sleep(0.2)
    return end_status(p, 10), texts


def about_and_close():
    """The main dialog driven from the keyboard: About shows its box, Close ends the program
    with status 1, as no pass ran."""
    d = os.path.join(work, "dialog")
    os.makedirs(d)
    zpath, exe = os.path.join(d, "a.zip"), os.path.join(d, "setup.exe")
    python_archive("python-deflated", zpath, {"a.txt": (b"a\n", STAMP)})
    if not self_extractor(zpath, exe):
        return
    env = dict(os.environ, WINEPREFIX=os.path.join(work, "prefix"), WINEDEBUG="-all,+msgbox")
    log = open(os.path.join(d, "msgbox.log"), "w+")
    p = subprocess.Popen([WINE, exe], env=env, stdout=log, stderr=log)
    check(wait_for_main_dialog(), "the main dialog is shown")
    subprocess.run(["xdotool", "key", "alt+a"])
    check(wait_until(lambda: box_windows() and box_texts(log)), "the About box is shown")
    subprocess.run(["xdotool", "key", "Return"])
    check(wait_until(lambda: not box_windows()), "Enter closes the About box")
    subprocess.run(["xdotool", "key", "alt+c"])
    rc = end_status(p, 30)
    shown = box_texts(log)
    check(len(shown) == 1 and "This self-extracting Zip file was created by" in shown[0],
          f"About shows its box ({shown})")
    check(rc == 1, f"Close ends the program with 1 (got {rc})")


MAIN_TITLE = r"^Ferrox Self-Extractor \[setup\.exe\]$"
BOX_TITLE = r"^Ferrox Self-Extractor$"
PASSWORD_TITLE = r"^Ferrox Self-Extractor - Password$"


def wait_until(condition, timeout=30):
    """Polls condition until it holds, for at most timeout seconds; whether it came to hold."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        if condition():
            return True
        time.sleep(0.2)
    return bool(condition())


def box_windows():
    """The ids of the message-box windows shown now (Wine maps each once it is up)."""
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", BOX_TITLE],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return r.stdout.decode().split()


def focus_window(title, timeout=40):
    """Waits until a window of that title is shown, then gives it the keyboard focus and the
    pointer: without a window manager the keys otherwise go where the pointer happens to be,
    and a key sent before the window is up is lost."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        ids = r.stdout.decode().split()
        if ids:
            subprocess.run(["xdotool", "mousemove", "--window", ids[0], "10", "10"], stderr=subprocess.DEVNULL)
            subprocess.run(["xdotool", "windowfocus", "--sync", ids[0]], stderr=subprocess.DEVNULL)
            focus = ["xdotool", "getwindowfocus"]
            return wait_until(lambda: subprocess.run(focus, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
                              .stdout.decode().strip() == ids[0], 10)
        time.sleep(0.5)
    return False


def wait_for_main_dialog(timeout=40):
    """Waits until the main dialog is shown and has the keyboard focus."""
    return focus_window(MAIN_TITLE, timeout)


class BoxWatch:
    """The main dialog run plainly, its message boxes followed through Wine's trace."""

    def __init__(self, exe, folder):
        env = dict(os.environ, WINEPREFIX=os.path.join(work, "prefix"), WINEDEBUG="-all,+msgbox")
        self.log = open(os.path.join(folder, "msgbox.log"), "w+")
        self.process = subprocess.Popen([WINE, exe], env=env, stdout=self.log, stderr=self.log)

    def texts(self):
        return box_texts(self.log)

    def wait_for_box(self, count, timeout=30):
        """The texts once count boxes have been shown, the last one mapped (it takes the keys)."""
        wait_until(lambda: self.process.poll() is not None or (len(self.texts()) >= count and box_windows()),
                   timeout)
        return self.texts()

    def wait_for_no_box(self, timeout=30):
        """Waits until the box shown has gone (the dialog takes the keys again)."""
        return wait_until(lambda: self.process.poll() is not None or not box_windows(), timeout)

    def end(self):
        return end_status(self.process, 30)


def dialog_flows():
    """The main dialog from the keyboard: Help shows its text; Unzip asks about a file that
    is there already, No keeps it and the rest is unzipped; the report box counts the files
    written; Close then ends with 0, as the pass ran to its end."""
    d = os.path.join(work, "dialog-unzip")
    out = os.path.join(d, "out")
    os.makedirs(out)
    zpath, exe = os.path.join(d, "a.zip"), os.path.join(d, "setup.exe")
    files = {"kept.txt": (b"from the archive\n", STAMP), "new.txt": (b"new file\n", STAMP),
             "sub/deeper.txt": (b"deeper\n", STAMP)}
    python_archive("python-deflated", zpath, files)
    r = run([TOOLS_MKSFX, "-o", exe, "--windows", "--folder", windows_path(out), zpath])
    check(r.returncode == 0, f"mksfx --folder: {r.stdout.decode(errors='replace').strip()}")
    if r.returncode != 0:
        return
    with open(os.path.join(out, "kept.txt"), "wb") as f:
        f.write(b"already here\n")
    run_ = BoxWatch(exe, d)
    check(wait_for_main_dialog(), "the main dialog is shown")
    subprocess.run(["xdotool", "key", "alt+h"])
    texts = run_.wait_for_box(1)
    check(len(texts) == 1 and texts[0].startswith("To unzip all files in setup.exe press the \\\"Unzip\\\" button."),
          f"Help shows its text ({texts[-1:]})")
    subprocess.run(["xdotool", "key", "Return"])
    check(run_.wait_for_no_box(), "Enter closes the Help box")
    subprocess.run(["xdotool", "key", "alt+u"])
    texts = run_.wait_for_box(2)
    check(len(texts) == 2 and "kept.txt already exists.  Overwrite file?" in texts[-1],
          f"Unzip asks before it replaces kept.txt ({texts[-1:]})")
    subprocess.run(["xdotool", "key", "n"])
    texts = run_.wait_for_box(3)
    check(len(texts) == 3 and texts[-1] == "2 file(s) unzipped successfully",
          f"the report box counts the files written ({texts[-1:]})")
    subprocess.run(["xdotool", "key", "Return"])
    check(run_.wait_for_no_box(), "Enter closes the report box")
    subprocess.run(["xdotool", "key", "alt+c"])
    rc = run_.end()
    check(rc == 0, f"Close after the pass ends with 0 (got {rc})")
    check(open(os.path.join(out, "kept.txt"), "rb").read() == b"already here\n", "No keeps the file that was there")
    del files["kept.txt"]
    compare("dialog unzip", out, files)


# The meter paints in the system's highlight colour: Wine's default one.
HIGHLIGHT = "#3096FA"


def highlight_pixels():
    """Pixels of the meter's colour on the whole screen."""
    shot = subprocess.run(["xwd", "-root", "-silent", "-display", os.environ["DISPLAY"]], stdout=subprocess.PIPE)
    r = subprocess.run(["convert", "xwd:-", "-fill", "black", "+opaque", HIGHLIGHT, "-fill", "white",
                        "-opaque", HIGHLIGHT, "-format", "%[fx:round(mean*w*h)]", "info:"],
                       input=shot.stdout, stdout=subprocess.PIPE)
    try:
        return int(r.stdout.decode().strip())
    except ValueError:
        return -1


def meter_and_abort():
    """A long pass (a short file, then 2 GiB of zeros): the meter fills in the dialog, a key
    pressed meanwhile asks whether to abort, Yes stops the pass; Close then ends with 1."""
    d = os.path.join(work, "meter")
    src = os.path.join(d, "src")
    os.makedirs(src)
    with open(os.path.join(src, "a-small.txt"), "wb") as f:
        f.write(b"small\n")
    with open(os.path.join(src, "b-zeros.bin"), "wb") as f:
        f.truncate(2 << 30)  # sparse: nothing of it is on the disk
    zpath, exe = os.path.join(d, "big.zip"), os.path.join(d, "setup.exe")
    r = run(["zip", "-q", "-r", zpath, "a-small.txt", "b-zeros.bin"], cwd=src)
    check(r.returncode == 0, "zip made the long archive")
    os.remove(os.path.join(src, "b-zeros.bin"))
    # The pass writes into memory where there is a tmpfs, so that a small disk does not fail it.
    scratch = tempfile.mkdtemp(prefix="sfx-wine-meter-", dir="/dev/shm" if os.path.isdir("/dev/shm") else d)
    out = os.path.join(scratch, "out")
    try:
        r = run([TOOLS_MKSFX, "-o", exe, "--windows", "--folder", windows_path(out), zpath])
        check(r.returncode == 0, f"mksfx of the long archive: {r.stdout.decode(errors='replace').strip()}")
        if r.returncode != 0:
            return
        watch = BoxWatch(exe, d)
        check(wait_for_main_dialog(), "the main dialog is shown")
        before = highlight_pixels()
        subprocess.run(["xdotool", "key", "Return"])
        during = before
        def meter_filled():
            nonlocal during
            during = highlight_pixels()
            return during > before + 100
        wait_until(meter_filled, 60)
        check(during > before + 100, f"the meter fills during the pass ({before} pixels of its colour before, {during} during)")
        check(watch.texts() == [], f"the pass is still running ({watch.texts()})")
        subprocess.run(["xdotool", "key", "space"])
        texts = watch.wait_for_box(1)
        check(texts[-1:] == ["Abort unzip operation?"], f"a key during the pass asks to abort ({texts})")
        subprocess.run(["xdotool", "key", "y"])
        check(watch.wait_for_no_box(), "Yes closes the question")
        subprocess.run(["xdotool", "key", "alt+c"])
        rc = watch.end()
        check(rc == 1, f"Close after the aborted pass ends with 1 (got {rc})")
        small = os.path.join(out, "a-small.txt")
        check(os.path.isfile(small) and open(small, "rb").read() == b"small\n", "the file before the abort is unzipped")
        zeros = os.path.join(out, "b-zeros.bin")
        size = os.path.getsize(zeros) if os.path.exists(zeros) else 0
        check(size < 2 << 30, f"the large file is not complete ({size} bytes)")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def damaged():
    """A damaged file reports its fault in the stop box and ends with status 1."""
    marker = b"MARKER-DATA-" + b"x" * 200
    files = {"sub/data.txt": (marker, STAMP)}
    for damage, message in [("data", "ZIP damaged: file "),
                            ("truncated", "Zip file is damaged, truncated, or has been changed"),
                            ("stub", "Ferrox Self-Extractor header corrupt.")]:
        label = "damaged-" + damage
        d = os.path.join(work, label)
        os.makedirs(d)
        zpath, exe, out = os.path.join(d, "a.zip"), os.path.join(d, "setup.exe"), os.path.join(d, "out")
        os.makedirs(out)
        python_archive("python-stored", zpath, files)
        if not self_extractor(zpath, exe):
            continue
        data = bytearray(open(exe, "rb").read())
        if damage == "data":
            data[data.index(marker)] ^= 0x01
        elif damage == "truncated":
            del data[-40:]
        else:
            # A byte of the version resource: covered by the check, read by nobody at start.
            at = data.index("self-extracting Zip file".encode("utf-16-le"))
            data[at] ^= 0x01
        open(exe, "wb").write(bytes(data))
        rc, texts = run_answering_box(exe, out)
        check(rc == 1, f"{label}: ends with 1 (got {rc})")
        check(any(t.startswith(message) for t in texts), f"{label}: the box says '{message}...' (shown: {texts})")
        written = os.path.join(out, "sub", "data.txt")
        check(not (os.path.exists(written) and open(written, "rb").read() == marker), f"{label}: no good copy made")


def compare(label, out, files):
    for name, (data, stamp) in files.items():
        path = os.path.join(out, *name.split("/"))
        if not os.path.isfile(path):
            check(False, f"{label}: {name} unzipped")
            continue
        with open(path, "rb") as f:
            same = f.read() == data
        check(same, f"{label}: {name} byte for byte")
        want = time.mktime(stamp + (0, 0, -1))
        got = os.stat(path).st_mtime
        check(abs(got - want) < 1, f"{label}: {name} dated {time.ctime(want)} (got {time.ctime(got)})")


def self_extractor(zpath, exe, password=None):
    r = run([TOOLS_MKSFX, "-o", exe, "--windows", zpath])
    check(r.returncode == 0, f"mksfx {os.path.basename(zpath)}: {r.stdout.decode(errors='replace').strip()}")
    t = run(["unzip", "-tq"] + (["-P", password] if password else []) + [exe])
    check(t.returncode == 0 or (password and opens_with(exe, password)),
          f"{os.path.basename(exe)} passes unzip -t (AES entries: bsdtar)")
    return r.returncode == 0


def opens_with(exe, password):
    """Whether bsdtar, which reads AES entries, unzips every entry of exe with password."""
    return run(["bsdtar", "-x", "-O", "--passphrase", password, "-f", exe]).returncode == 0


def aes_encrypted():
    """AES archives of 7-Zip (AES-128, -192, -256, stored and deflated), bsdtar (AES-128,
    AES-256) and mksfx's own AES-256, each unzipped by setup.exe with the password typed."""
    makers = {
        "7zz-aes128": ["7zz", "a", "-tzip", "-bd", "-mem=AES128", "-popen sesame"],
        "7zz-aes192-stored": ["7zz", "a", "-tzip", "-bd", "-mem=AES192", "-mx=0", "-popen sesame"],
        "7zz-aes256": ["7zz", "a", "-tzip", "-bd", "-mem=AES256", "-popen sesame"],
        "bsdtar-aes128": ["bsdtar", "--format", "zip", "--options", "zip:encryption=aes128",
                          "--passphrase", "open sesame", "-cf"],
        "bsdtar-aes256": ["bsdtar", "--format", "zip", "--options", "zip:encryption=aes256",
                          "--passphrase", "open sesame", "-cf"],
        "mksfx-aes256": None,
    }
    for kind, cmd in makers.items():
        label = "aes-" + kind
        d = os.path.join(work, label)
        src = os.path.join(d, "src")
        files = payload(src)
        zpath, exe, out = os.path.join(d, "a.zip"), os.path.join(d, "setup.exe"), os.path.join(d, "out")
        os.makedirs(out)
        names = sorted(os.listdir(src))
        if cmd is None:
            r = run([TOOLS_MKSFX, "-o", exe, "--windows", "--password", "open sesame"] + names, cwd=src)
            check(r.returncode == 0, f"{label}: mksfx encrypts: {r.stdout.decode(errors='replace').strip()}")
            check(opens_with(exe, "open sesame"), f"{label}: bsdtar unzips it with the password")
        else:
            check(run(cmd + [zpath] + names, cwd=src).returncode == 0, f"{kind} made the AES archive")
            if not self_extractor(zpath, exe, "open sesame"):
                continue
        rc = extract_typing(exe, out, "open sesame")
        check(rc == 0, f"{label}: setup.exe /AUTO with the password typed ends with 0 (got {rc})")
        compare(label, out, files)


def case(label, make):
    d = os.path.join(work, label)
    os.makedirs(d)
    zpath, exe, out = os.path.join(d, "a.zip"), os.path.join(d, "setup.exe"), os.path.join(d, "out")
    os.makedirs(out)
    files = make(d, zpath)
    if not self_extractor(zpath, exe):
        return None
    rc = extract(exe, out)
    check(rc == 0, f"{label}: setup.exe /AUTO ends with 0 (got {rc})")
    compare(label, out, files)
    return out


def signing():
    d = os.path.join(work, "signed")
    os.makedirs(d)
    key, cert = os.path.join(d, "key.pem"), os.path.join(d, "cert.pem")
    r = run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
             "-days", "2", "-subj", "/CN=Self-extractor test signer", "-addext", "extendedKeyUsage=codeSigning"])
    check(r.returncode == 0, "openssl made a test certificate")
    src = os.path.join(d, "src")
    files = payload(src)
    zpath, exe, signed = os.path.join(d, "a.zip"), os.path.join(d, "setup.exe"), os.path.join(d, "signed.exe")
    check(tool_archive("zip-deflated", src, zpath).returncode == 0, "zip made the archive to sign")
    if not self_extractor(zpath, exe):
        return
    r = run(["osslsigncode", "sign", "-certs", cert, "-key", key, "-n", "Test setup", "-h", "sha256",
             "-in", exe, "-out", signed])
    check(r.returncode == 0, "osslsigncode signed setup.exe")
    r = run(["osslsigncode", "verify", "-CAfile", cert, "-in", signed])
    check(r.returncode == 0 and b"Signature verification: ok" in r.stdout, "osslsigncode verifies the signature")
    for tester in (["unzip", "-tq"], ["7zz", "t", "-bd"]):
        check(run(tester + [signed]).returncode == 0, f"the signed file passes {' '.join(tester[:2])}")
    out = os.path.join(d, "out")
    os.makedirs(out)
    rc = extract(signed, out)
    check(rc == 0, f"signed: setup.exe /AUTO ends with 0 (got {rc})")
    compare("signed", out, files)
    # A signed stub would carry its certificate into the middle of the new file.
    r = run([MKSFX, "-o", os.path.join(d, "again.exe"), "--stub", signed, zpath])
    text = r.stdout.decode(errors="replace")
    check(r.returncode == 1 and "the stub is signed" in text, f"mksfx refuses a signed stub ({text.strip()})")


def version_block(data, at=0):
    """One block of a version resource: (key, value bytes, children), read as Windows lays
    it out (length, value length, kind, UTF-16 key, then value and children on 4-byte
    boundaries)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    end, p = at + length, at + 6
    key_end = p
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[p:key_end].decode("utf-16-le")
    p = (key_end + 2 + 3) & ~3
    size = value_length * 2 if kind == 1 else value_length
    value = data[p:p + size]
    p = (p + size + 3) & ~3
    children = []
    while p + 6 <= end and struct.unpack_from("<H", data, p)[0]:
        children.append(version_block(data, p))
        p = (p + struct.unpack_from("<H", data, p)[0] + 3) & ~3
    return key, value, children


def version_info(exe):
    """The strings of the version resource and the fixed product version, as wrestool reads
    the resource from the file."""
    raw = subprocess.run(["wrestool", "-x", "--raw", "--type=16", exe], stdout=subprocess.PIPE).stdout
    if not raw:
        return {}, None
    key, fixed, children = version_block(raw)
    strings = {}
    for info_key, _, tables in children:
        if info_key == "StringFileInfo":
            for _, _, entries in tables:
                for name, value, _ in entries:
                    strings[name] = value.decode("utf-16-le").rstrip("\0")
    ms, ls = struct.unpack_from("<II", fixed, 16)
    return strings, (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)


def icon_images(ico):
    """The images of an icon file: (width, height, bits per pixel, bytes) each."""
    count = struct.unpack_from("<H", ico, 4)[0]
    images = []
    for i in range(count):
        w, h, _, _, _, bits, size, offset = struct.unpack_from("<BBBBHHII", ico, 6 + 16 * i)
        images.append((w or 256, h or 256, bits, ico[offset:offset + size]))
    return images


def program_icon(exe, d):
    """The icon group of the program as an icon file, extracted by wrestool."""
    path = os.path.join(d, os.path.basename(exe) + ".ico")
    subprocess.run(["wrestool", "-x", "--type=14", "-o", path, exe], stdout=subprocess.DEVNULL)
    return open(path, "rb").read() if os.path.exists(path) else b""


def pe_sections(exe):
    """Section names in address order, and the DLL characteristics, as objdump reads them."""
    head = subprocess.run(["x86_64-w64-mingw32-objdump", "-h", exe], stdout=subprocess.PIPE).stdout.decode()
    names = [words[1] for words in map(str.split, head.splitlines()) if len(words) > 1 and words[0].isdigit()]
    private = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe], stdout=subprocess.PIPE).stdout.decode()
    flags = next((int(line.split()[1], 16) for line in private.splitlines()
                  if line.startswith("DllCharacteristics")), 0)
    return names, flags


def sign_and_verify(exe, signed, d, label):
    key, cert = os.path.join(d, "key.pem"), os.path.join(d, "cert.pem")
    r = run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
             "-days", "2", "-subj", "/CN=Self-extractor test signer", "-addext", "extendedKeyUsage=codeSigning"])
    check(r.returncode == 0, f"{label}: openssl made a test certificate")
    r = run(["osslsigncode", "sign", "-certs", cert, "-key", key, "-n", "Branded setup", "-h", "sha256",
             "-in", exe, "-out", signed])
    check(r.returncode == 0, f"{label}: osslsigncode signed it ({r.stdout.decode(errors='replace').strip()[-200:]})")
    r = run(["osslsigncode", "verify", "-CAfile", cert, "-in", signed])
    check(r.returncode == 0 and b"Signature verification: ok" in r.stdout, f"{label}: osslsigncode verifies the signature")


def branding():
    """The stub's own icon and version; mksfx --icon, --product, --product-version and
    --company put the author's in their place, read back by wrestool and objdump. The file
    still passes its own check (a changed byte of the new icon fails it), unzips, signs and
    unzips signed; the options are refused for a program that is not a Windows one."""
    d = os.path.join(work, "branding")
    os.makedirs(d)
    size = os.path.getsize(STUB)
    check(size <= 96 * 1024, f"sfxstub.exe, icon included, stays within 96 KiB ({size} bytes)")
    names, flags = pe_sections(STUB)
    check(flags & 0x8000 != 0, f"sfxstub.exe is marked terminal-server aware (DllCharacteristics {flags:#x})")
    if MKSFX_EXE:
        check(pe_sections(MKSFX_EXE)[1] & 0x8000 != 0, "mksfx.exe is marked terminal-server aware")
    own = icon_images(program_icon(STUB, d))
    check(sorted((w, h) for w, h, _, _ in own) == [(16, 16), (32, 32), (48, 48)],
          f"the stub has an icon of its own in 16, 32 and 48 pixels (found {[(w, h) for w, h, _, _ in own]})")
    own_strings, _ = version_info(STUB)
    check(own_strings.get("ProductName") == "Ferrox Self-Extractor", f"the stub's own product name ({own_strings})")

    src = os.path.join(d, "src")
    files = payload(src)
    zpath = os.path.join(d, "a.zip")
    check(tool_archive("zip-deflated", src, zpath).returncode == 0, "zip made the archive to brand")
    # The author's icon, made by ImageMagick: a red disc in four sizes.
    author_ico = os.path.join(d, "author.ico")
    r = run(["convert", "-size", "256x256", "xc:none", "-fill", "#c03020", "-draw", "circle 128,128 128,16",
             "-define", "icon:auto-resize=256,48,32,16", author_ico])
    check(r.returncode == 0, "ImageMagick made the author's icon")
    exe = os.path.join(d, "setup.exe")
    product, company = "Acme Widget \u00c9dition", "Acme Ltd."
    r = run([TOOLS_MKSFX, "-o", exe, "--windows", "--icon", author_ico, "--product", product,
             "--product-version", "1.2.3", "--company", company, zpath])
    check(r.returncode == 0, f"mksfx brands setup.exe ({r.stdout.decode(errors='replace').strip()})")
    if r.returncode != 0:
        return
    wanted = icon_images(open(author_ico, "rb").read())
    got = icon_images(program_icon(exe, d))
    check(got == wanted, f"setup.exe's icon is the author's, every image byte for byte "
                         f"({[(w, h, len(b)) for w, h, _, b in got]})")
    strings, fixed = version_info(exe)
    for key, value in [("ProductName", product), ("FileDescription", product), ("ProductVersion", "1.2.3"),
                       ("CompanyName", company), ("FileVersion", own_strings.get("FileVersion")),
                       ("OriginalFilename", "sfxstub.exe")]:
        check(strings.get(key) == value, f"setup.exe's {key} is {value!r} (got {strings.get(key)!r})")
    check(fixed == (1, 2, 3, 0), f"setup.exe's fixed product version is 1.2.3.0 (got {fixed})")
    manifest = ["wrestool", "-x", "--raw", "--type=24"]
    same = run(manifest + [exe]).stdout == run(manifest + [STUB]).stdout
    check(same and b"asInvoker" in run(manifest + [exe]).stdout, "setup.exe keeps the stub's manifest")
    names, _ = pe_sections(exe)
    check(names[-1] == ".rsrc", f"the resources are setup.exe's last section ({names})")
    check(run(["unzip", "-tq", exe]).returncode == 0, "the branded setup.exe passes unzip -t")
    out = os.path.join(d, "out")
    os.makedirs(out)
    rc = extract(exe, out)
    check(rc == 0, f"branded: setup.exe /AUTO ends with 0 (got {rc})")
    compare("branded", out, files)

    # The stack guard of the stub's functions is seeded from the system's random source
    # when the program starts (Wine's trace of the calls into advapi32).
    guard_out = os.path.join(d, "guard-out")
    os.makedirs(guard_out)
    env = dict(os.environ, WINEPREFIX=os.path.join(work, "prefix"), WINEDEBUG="-all,+relay")
    trace = subprocess.run([WINE, exe, "/AUTO", "Z:" + guard_out.replace("/", "\\")], env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=300).stderr
    check(b"Ret  advapi32.CryptGenRandom() retval=00000001" in trace,
          "the stub seeds its stack guard from CryptGenRandom at start")

    signed = os.path.join(d, "signed.exe")
    sign_and_verify(exe, signed, d, "branded")
    signed_out = os.path.join(d, "signed-out")
    os.makedirs(signed_out)
    rc = extract(signed, signed_out)
    check(rc == 0, f"branded and signed: setup.exe /AUTO ends with 0 (got {rc})")
    compare("branded and signed", signed_out, files)

    # The stub's check covers the new resources: one byte of the author's icon changed.
    data = bytearray(open(exe, "rb").read())
    largest = max(wanted, key=lambda image: len(image[3]))[3]
    data[data.index(largest) + len(largest) // 2] ^= 0x01
    damaged_exe = os.path.join(d, "damaged.exe")
    open(damaged_exe, "wb").write(bytes(data))
    damaged_out = os.path.join(d, "damaged-out")
    os.makedirs(damaged_out)
    rc, texts = run_answering_box(damaged_exe, damaged_out)
    check(rc == 1 and any(t.startswith("Ferrox Self-Extractor header corrupt.") for t in texts),
          f"a changed byte of the new icon fails the stub's check (status {rc}, boxes {texts})")

    # Refused, in one line each: branding a Linux program, and what the resource cannot take.
    not_an_icon = os.path.join(d, "not.ico")
    open(not_an_icon, "wb").write(b"\x89PNG\r\n\x1a\n" + b"\0" * 40)
    cut_icon = os.path.join(d, "cut.ico")
    open(cut_icon, "wb").write(open(author_ico, "rb").read()[:2000])
    native_stub = os.path.join(os.path.dirname(MKSFX), "sfxstub")
    for args, status, words in [
            (["--stub", native_stub, "--icon", author_ico], 2, "brands a Windows program"),
            (["--stub", native_stub, "--company", company], 2, "brands a Windows program"),
            (["--windows", "--product-version", "1.2.x"], 1, "one to four numbers"),
            (["--windows", "--product-version", "1.2.3.4.5"], 1, "one to four numbers"),
            (["--windows", "--product-version", "70000"], 1, "one to four numbers"),
            (["--windows", "--company", ""], 1, "must not be empty"),
            (["--windows", "--product", "x" * 257], 1, "longer than 256"),
            (["--windows", "--icon", not_an_icon], 1, "not an icon file"),
            (["--windows", "--icon", cut_icon], 1, "lies beyond its end"),
            (["--windows", "--icon", os.path.join(d, "missing.ico")], 1, "cannot open")]:
        refused = os.path.join(d, "refused.exe")
        r = run([TOOLS_MKSFX, "-o", refused] + args + [zpath])
        text = r.stdout.decode(errors="replace").strip()
        check(r.returncode == status and words in text and "\n" not in text and not os.path.exists(refused),
              f"mksfx {' '.join(os.path.basename(a)[:20] for a in args)}: refused with {status} in one line ({text})")


def ctl3d():
    """The 3D-controls library: found in the system folder, loaded and called in the order
    register, subclass, unregister; without --3d it is not touched."""
    d = os.path.join(work, "ctl3d")
    os.makedirs(d)
    dll = os.path.join(d, "CTL3DV2.DLL")
    r = run(["x86_64-w64-mingw32-gcc", "-shared", "-O2", "-o", dll,
             os.path.join(os.path.dirname(os.path.abspath(__file__)), "ctl3d_standin.c")])
    check(r.returncode == 0, "the stand-in 3D-controls library builds: " + r.stdout.decode(errors="replace")[-300:])
    # Libraries load from the system folder only (planted_library shows one beside it is not).
    system32 = os.path.join(work, "prefix", "drive_c", "windows", "system32")
    os.makedirs(system32, exist_ok=True)
    shutil.move(dll, os.path.join(system32, "ctl3dv2.dll"))
    src = os.path.join(d, "src")
    files = payload(src)
    zpath = os.path.join(d, "a.zip")
    check(tool_archive("zip-deflated", src, zpath).returncode == 0, "zip made the archive")
    for flag, expected in (["--3d"], ["Ctl3dRegister", "Ctl3dAutoSubclass", "Ctl3dUnregister"]), ([], []):
        label = "ctl3d" + (" with --3d" if flag else " without --3d")
        exe, out, log = os.path.join(d, "setup.exe"), os.path.join(d, "out" + "".join(flag)), os.path.join(d, "calls.txt")
        os.makedirs(out)
        if os.path.exists(log):
            os.remove(log)
        r = run([TOOLS_MKSFX, "-o", exe, "--windows"] + flag + [zpath])
        check(r.returncode == 0, f"{label}: mksfx")
        os.environ["CTL3D_LOG"] = "Z:" + log.replace("/", "\\")
        try:
            rc = extract(exe, out)
        finally:
            del os.environ["CTL3D_LOG"]
        check(rc == 0, f"{label}: setup.exe /AUTO ends with 0 (got {rc})")
        calls = open(log).read().split() if os.path.exists(log) else []
        check(calls == expected, f"{label}: library calls {calls}")
        compare(label, out, files)
    os.remove(os.path.join(system32, "ctl3dv2.dll"))


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def run_mksfx_exe(args, jobs=None, stdin=None):
    """mksfx.exe under Wine, beside the sfxstub.exe that --windows takes."""
    env = dict(os.environ, WINEPREFIX=os.path.join(work, "prefix"), WINEDEBUG="-all")
    if jobs:
        env["FERROX_MKSFX_JOBS"] = str(jobs)
    exe = os.path.join(work, "wintools", "mksfx.exe")
    return subprocess.run([WINE, exe] + args, env=env, input=stdin, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=300)


def mksfx_exe():
    """mksfx.exe needs no DLL but Windows' own; under Wine it packs a folder (names flagged
    UTF-8 where they are not ASCII, pieces of a large file joined) and takes a zip archive,
    the same bytes on one worker and on four, and both results unzip under Wine and natively."""
    tools = os.path.join(work, "wintools")
    os.makedirs(tools)
    shutil.copy2(MKSFX_EXE, os.path.join(tools, "mksfx.exe"))
    shutil.copy2(STUB, os.path.join(tools, "sfxstub.exe"))
    r = run(["x86_64-w64-mingw32-objdump", "-p", MKSFX_EXE])
    dlls = sorted({line.split(":", 1)[1].strip().lower() for line in r.stdout.decode().splitlines()
                   if "DLL Name:" in line})
    windows_own = {"kernel32.dll", "user32.dll", "advapi32.dll", "shell32.dll", "msvcrt.dll",
                   "bcrypt.dll"}  # bcrypt: the system's random source (Windows Vista and later)
    check(r.returncode == 0 and dlls and set(dlls) <= windows_own, f"mksfx.exe needs only Windows' own DLLs ({dlls})")

    d = os.path.join(work, "mksfx-exe")
    src = os.path.join(d, "src")
    files = payload(src)
    extra = {"caf\u00e9.txt": b"coffee\n", "data/large.bin": os.urandom(3 << 20) * 2 + b"end"}
    files.update(write_files(src, extra))
    made = {}
    for jobs in (1, 4):
        exe = os.path.join(d, f"folder-{jobs}.exe")
        r = run_mksfx_exe(["-o", windows_path(exe), "--windows", windows_path(src)], jobs)
        check(r.returncode == 0, f"mksfx.exe packs a folder on {jobs} worker(s): {r.stdout.decode(errors='replace').strip()}")
        made[jobs] = open(exe, "rb").read() if os.path.exists(exe) else None
    check(made[1] is not None and made[1] == made[4], "mksfx.exe: the same bytes on one worker and on four")
    folder_exe = os.path.join(d, "folder-4.exe")
    if made[4] is not None:
        check(run(["unzip", "-tq", folder_exe]).returncode == 0, "mksfx.exe's folder self-extractor passes unzip -t")
        with zipfile.ZipFile(folder_exe) as z:
            flagged = sorted(i.filename for i in z.infolist() if i.flag_bits & 0x800)
            names = sorted(z.namelist())
        want = sorted(["src/"] + ["src/" + n for n in files] +
                      ["src/data/", "src/data/deeper/"])
        check(names == want, f"mksfx.exe stored the folder's names ({names})")
        check(flagged == ["src/caf\u00e9.txt"], f"mksfx.exe flagged the non-ASCII name as UTF-8 ({flagged})")
        out = os.path.join(d, "out-folder")
        os.makedirs(out)
        rc = extract(folder_exe, out)
        check(rc == 0, f"mksfx.exe's folder: setup.exe /AUTO ends with 0 (got {rc})")
        compare("mksfx.exe folder", os.path.join(out, "src"), files)

    # Encrypted: each file read once for its CRC and once to be packed, through the Windows
    # file API. The dialog run that types the password is left to the other encrypted cases.
    password_file, locked = os.path.join(d, "password.txt"), os.path.join(d, "locked.exe")
    with open(password_file, "w") as f:
        f.write("open sesame\r\n")
    r = run_mksfx_exe(["-o", windows_path(locked), "--windows", "--password-file",
                       windows_path(password_file), windows_path(src)])
    check(r.returncode == 0, f"mksfx.exe encrypts a folder: {r.stdout.decode(errors='replace').strip()}")
    if r.returncode == 0:
        check(opens_with(locked, "open sesame"),
              "mksfx.exe's encrypted (AES) self-extractor unzips with its password")
        check(not opens_with(locked, "wrong"),
              "mksfx.exe's encrypted (AES) self-extractor does not unzip with another password")
    # From a pipe, standard input is read as it comes, with no prompt.
    r = run_mksfx_exe(["-o", windows_path(locked), "--windows", "--password-file", "-",
                       windows_path(src)], stdin=b"piped secret\n")
    text = r.stdout.decode(errors="replace")
    check(r.returncode == 0 and "Password:" not in text, f"mksfx.exe reads the password from a pipe ({text.strip()})")
    check(opens_with(locked, "piped secret"), "the piped password encrypts the self-extractor")
    # --zipcrypto: the traditional cipher, which unzip reads.
    r = run_mksfx_exe(["-o", windows_path(locked), "--windows", "--zipcrypto", "--password-file",
                       windows_path(password_file), windows_path(src)])
    check(r.returncode == 0 and run(["unzip", "-tq", "-P", "open sesame", locked]).returncode == 0,
          "mksfx.exe --zipcrypto writes entries that unzip -t opens with the password")

    # The file being written, and the earlier one it replaces, lie inside the packed folder:
    # Windows' file identities keep both out.
    inside = os.path.join(d, "inside")
    os.makedirs(inside)
    with open(os.path.join(inside, "a.txt"), "wb") as f:
        f.write(b"a\n")
    target = os.path.join(inside, "setup.exe")
    for attempt in ("first", "again"):
        r = run_mksfx_exe(["-o", windows_path(target), "--windows", windows_path(inside)])
        check(r.returncode == 0, f"mksfx.exe packs the folder it writes into ({attempt})")
        names = zipfile.ZipFile(target).namelist() if r.returncode == 0 else None
        check(names == ["inside/", "inside/a.txt"], f"mksfx.exe leaves its own output out ({attempt}: {names})")
    r = run_mksfx_exe(["-o", windows_path(os.path.join(inside, "a.txt")), "--windows",
                       windows_path(os.path.join(inside, "a.txt"))])
    text = r.stdout.decode(errors="replace")
    check(r.returncode == 2 and "is also an input" in text, f"mksfx.exe refuses an output that is an input ({text.strip()})")

    zpath, zip_exe = os.path.join(d, "given.zip"), os.path.join(d, "given.exe")
    # Python flags the UTF-8 name, which zip would leave unflagged.
    python_archive("python-deflated", zpath, files)
    r = run_mksfx_exe(["-o", windows_path(zip_exe), "--windows", windows_path(zpath)])
    check(r.returncode == 0, f"mksfx.exe takes a zip archive: {r.stdout.decode(errors='replace').strip()}")
    if r.returncode == 0:
        check(run(["unzip", "-tq", zip_exe]).returncode == 0, "mksfx.exe's zip self-extractor passes unzip -t")
        out = os.path.join(d, "out-zip")
        os.makedirs(out)
        rc = extract(zip_exe, out)
        check(rc == 0, f"mksfx.exe's zip: setup.exe /AUTO ends with 0 (got {rc})")
        compare("mksfx.exe zip", out, files)

    # Names outside the ANSI code page, in the folder packed, in its files and in the output's
    # own name; no --windows, since mksfx.exe makes Windows programs by default.
    intl = os.path.join(d, "\u65e5\u672c")
    greek = write_files(intl, {"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac.txt": b"alpha\n",
                               "\u0444\u0430\u0439\u043b/\u00e9t\u00e9.txt": b"summer\n"})
    intl_exe = os.path.join(d, "\u51fa\u529b.exe")
    r = run_mksfx_exe(["-o", windows_path(intl_exe), windows_path(intl)])
    check(r.returncode == 0 and os.path.exists(intl_exe),
          f"mksfx.exe packs a folder named outside the ANSI code page: {r.stdout.decode(errors='replace').strip()}")
    if os.path.exists(intl_exe):
        with open(intl_exe, "rb") as f:
            check(f.read(2) == b"MZ", "mksfx.exe makes a Windows program without --windows")
        names = sorted(zipfile.ZipFile(intl_exe).namelist())
        want = sorted(["\u65e5\u672c/", "\u65e5\u672c/\u0444\u0430\u0439\u043b/"] +
                      ["\u65e5\u672c/" + n for n in greek])
        check(names == want, f"mksfx.exe keeps names outside the ANSI code page ({names})")
        out = os.path.join(d, "out-intl")
        os.makedirs(out)
        rc = extract(intl_exe, out)
        check(rc == 0, f"the self-extractor with those names: /AUTO ends with 0 (got {rc})")
        compare("names outside the ANSI code page", os.path.join(out, "\u65e5\u672c"), greek)
    missing = os.path.join(d, "\u6f22\u5b57")
    r = run_mksfx_exe(["-o", windows_path(intl_exe), windows_path(missing)])
    text = r.stdout.decode(errors="replace")
    check(r.returncode != 0 and "\u6f22\u5b57: no such file or folder" in text,
          f"mksfx.exe names a missing input as it was given ({text.strip()})")


# A program that says where it ran from and with which arguments, then ends with 42.
REPORTER_SOURCE = r"""
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>
int main(int argc, char **argv) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(NULL, self, MAX_PATH);
    const char *log = getenv("REPORTER_LOG");
    FILE *f = log ? fopen(log, "a") : NULL;
    if (f) {
        fprintf(f, "%ls", self);
        for (int i = 1; i < argc; ++i) fprintf(f, "|%s", argv[i]);
        fprintf(f, "\n");
        fclose(f);
    }
    return 42;
}
"""


def build_reporter(folder, name):
    """The reporting program, built with the cross compiler, as folder/name."""
    os.makedirs(folder, exist_ok=True)
    source = os.path.join(folder, "reporter.c")
    with open(source, "w") as f:
        f.write(REPORTER_SOURCE)
    exe = os.path.join(folder, name)
    r = run(["x86_64-w64-mingw32-gcc", "-O1", "-o", exe, source])
    check(r.returncode == 0, f"the reporting program {name} builds: {r.stdout.decode(errors='replace')[-300:]}")
    os.remove(source)
    return exe


def run_command_case(label, d, command, archive_files, plant, env_extra):
    """setup.exe --run command /AUTO into d/out, with reporter copies planted at the places
    in plant (relative to d; "out/..." lies in the target folder). Gives the exit status and
    the reporter's log lines."""
    zpath, exe, out = os.path.join(d, "a.zip"), os.path.join(d, "setup.exe"), os.path.join(d, "out")
    os.makedirs(out, exist_ok=True)
    with zipfile.ZipFile(zpath, "w") as z:
        for name, data in archive_files.items():
            z.writestr(zipfile.ZipInfo(name, STAMP), data)
    r = run([TOOLS_MKSFX, "-o", exe, "--windows", "--run", command, zpath])
    check(r.returncode == 0, f"{label}: mksfx --run: {r.stdout.decode(errors='replace').strip()}")
    for place in plant:
        os.makedirs(os.path.dirname(os.path.join(d, place)), exist_ok=True)
        shutil.copy2(os.path.join(work, "reporter", "reporter.exe"), os.path.join(d, place))
    log = os.path.join(d, "reporter.log")
    if os.path.exists(log):
        os.remove(log)
    env = dict(os.environ, WINEPREFIX=os.path.join(work, "prefix"), WINEDEBUG="-all",
               REPORTER_LOG=windows_path(log), **env_extra)
    # Started from the folder of setup.exe, as a double click in Downloads would be.
    try:
        rc = subprocess.run([WINE, exe, "/AUTO", windows_path(out)], env=env, cwd=d, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, timeout=120).returncode
    except subprocess.TimeoutExpired:
        rc = "timeout"
    lines = open(log).read().splitlines() if os.path.exists(log) else []
    return rc, lines


def planted_programs():
    """--run finds its program by the stub's own rules: a bare name in the system folders and
    the absolute PATH entries only, so a hostname.exe planted beside setup.exe, in the target
    folder or in a relative PATH entry never runs; a name with a folder is the archive's
    program in the target folder, started with its arguments as Windows splits them; a batch
    file found on PATH runs through the command interpreter."""
    d = os.path.join(work, "planted")
    reporter = build_reporter(os.path.join(work, "reporter"), "reporter.exe")
    if not os.path.exists(reporter):
        return
    with open(reporter, "rb") as f:
        reporter_bytes = f.read()
    bin_dir = os.path.join(d, "bin")
    os.makedirs(bin_dir)
    shutil.copy2(reporter, os.path.join(bin_dir, "onpath.exe"))
    with open(os.path.join(bin_dir, "greet.bat"), "w") as f:
        f.write("@echo off\r\nexit /b 7\r\n")
    cases = [
        # label, command, files of the archive, planted copies, PATH addition, expected status, expected log
        ("hostname beside setup.exe and in the target", "hostname", {"a.txt": b"a\n"},
         ["hostname.exe", "out/hostname.exe", "hostname.com"], "", 0, []),
        ("hostname in a relative PATH entry", "hostname", {"a.txt": b"a\n"},
         ["rel/hostname.exe", "out/rel/hostname.exe"], "rel;.", 0, []),
        ("a program of the archive with arguments", '"tools\\run me.exe" "two words" plain',
         {"tools/run me.exe": reporter_bytes}, [], "", 42,
         ["out\\tools\\run me.exe|two words|plain"]),
        ("a bare name on an absolute PATH entry", "onpath first", {"a.txt": b"a\n"}, [],
         windows_path(bin_dir), 42, ["bin\\onpath.exe|first"]),
        ("a batch file on an absolute PATH entry", "greet", {"a.txt": b"a\n"}, [],
         windows_path(bin_dir), 7, []),
    ]
    for i, (label, command, archive_files, plant, path_extra, want_rc, want_log) in enumerate(cases):
        case_dir = os.path.join(d, f"case{i}")
        os.makedirs(case_dir)
        env_extra = {"WINEPATH": path_extra} if path_extra else {}
        rc, lines = run_command_case(label, case_dir, command, archive_files, plant, env_extra)
        check(rc == want_rc, f"--run: {label}: status {want_rc} (got {rc})")
        want = [windows_path(os.path.join(d if "bin\\" in w else case_dir, "")) + w for w in want_log]
        got = [line.lower() for line in lines]
        check(got == [w.lower() for w in want], f"--run: {label}: ran {want} (log {lines})")


def tree_of(folder):
    """Every folder and file below folder: relative names, with each file's bytes."""
    found = {}
    for root, dirs, names in os.walk(folder):
        for n in dirs:
            found[os.path.relpath(os.path.join(root, n), folder)] = None
        for n in names:
            with open(os.path.join(root, n), "rb") as f:
                found[os.path.relpath(os.path.join(root, n), folder)] = f.read()
    return found


def cleanup_and_arguments():
    """A file made --cleanup runs its command (the archive's own program, so its file is in
    use while it runs) with the words after "--" as arguments of their own; once it has
    ended, the target holds what it held before: the files and the folders planted there
    stay as they were (an empty one too), the folders the pass made are gone, and so is a target folder the
    pass made. With --norun no command starts, and the files stay."""
    d = os.path.join(work, "cleanup")
    reporter = os.path.join(work, "reporter", "reporter.exe")
    if not os.path.exists(reporter):
        reporter = build_reporter(os.path.join(work, "reporter"), "reporter.exe")
    if not os.path.exists(reporter):
        return
    with open(reporter, "rb") as f:
        reporter_bytes = f.read()
    zpath = os.path.join(d, "a.zip")
    os.makedirs(d)
    entries = {"app/run me.exe": reporter_bytes, "app/readme.txt": b"read me\n",
               "app/sub/deep/deeper.txt": b"deep\n", "top.txt": b"top\n", "empty/": b""}
    with zipfile.ZipFile(zpath, "w") as z:
        for name, data in entries.items():
            z.writestr(zipfile.ZipInfo(name, STAMP), data)
    exe = os.path.join(d, "setup.exe")
    r = run([TOOLS_MKSFX, "-o", exe, "--windows", "--cleanup", "--run", '"app\\run me.exe" first', zpath])
    check(r.returncode == 0, f"cleanup: mksfx --cleanup: {r.stdout.decode(errors='replace').strip()}")
    def start(*args, log=os.path.join(d, "reporter.log")):
        if os.path.exists(log):
            os.remove(log)
        env = dict(os.environ, WINEPREFIX=os.path.join(work, "prefix"), WINEDEBUG="-all",
                   REPORTER_LOG=windows_path(log))
        try:
            rc = subprocess.run([WINE, exe] + list(args), env=env, cwd=d, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, timeout=120).returncode
        except subprocess.TimeoutExpired:
            rc = "timeout"
        return rc, open(log).read().splitlines() if os.path.exists(log) else []

    out = os.path.join(d, "out")
    write_files(out, {"planted.txt": b"someone else's\n", "app/theirs.txt": b"also someone else's\n"})
    os.makedirs(os.path.join(out, "empty"))  # an empty folder the archive names too: not the pass's
    before = tree_of(out)
    rc, lines = start("/AUTO", windows_path(out), "--", "two words", "plain")
    check(rc == 42, f"cleanup: the command's status is the run's (got {rc})")
    want = windows_path(os.path.join(out, "app", "run me.exe")) + "|first|two words|plain"
    check([line.lower() for line in lines] == [want.lower()],
          f"-- words: each reaches the command as one argument after its own ({want!r}; log {lines})")
    after = tree_of(out)
    check(after == before, f"cleanup: the target holds what it held before the pass "
                           f"(before {sorted(before)}, after {sorted(after)})")

    # A target folder that the pass makes, with a folder on the way to it: none of it stays;
    # where the command left a file of its own, the folders that hold it stay.
    for fresh, log, left in [("fresh", None, []), ("fresh-kept", "target/app/reporter.log",
                                                     ["on the way", "on the way/target", "on the way/target/app",
                                                      "on the way/target/app/reporter.log"])]:
        fresh = os.path.join(d, fresh)
        os.makedirs(fresh)
        rc, lines = start("/AUTO", windows_path(os.path.join(fresh, "on the way", "target")),
                          **({"log": os.path.join(fresh, "on the way", log)} if log else {}))
        check(rc == 42 and len(lines) == 1,
              f"cleanup: the command ran in a target the pass made (status {rc}, log {lines})")
        found = sorted(name.replace(os.sep, "/") for name in tree_of(fresh))
        check(found == left, f"cleanup: what the pass made is gone, the command's own stays ({left}; found {found})")

    # A target named relative to the folder setup.exe was started from (the command runs in
    # the target, which must not keep its folder from going).
    rc, lines = start("/AUTO", "relative")
    check(rc == 42 and len(lines) == 1, f"cleanup: the command ran in a relative target (status {rc}, log {lines})")
    check(not os.path.exists(os.path.join(d, "relative")), "cleanup: a relative target the pass made is gone")

    # Without the command started nothing is removed.
    kept = os.path.join(d, "kept")
    rc, lines = start("--norun", "/AUTO", windows_path(kept))
    check(rc == 0 and lines == [], f"cleanup --norun: no command ran (status {rc}, log {lines})")
    compare("cleanup --norun", kept, {n: (data, STAMP) for n, data in entries.items() if not n.endswith("/")})


def planted_library():
    """A --3d setup.exe loads the 3D-controls library from the system folder only: a
    CTL3DV2.DLL planted beside it or in the folder it is started from is not loaded; the
    same library in the system folder is, and is called in the order register, subclass,
    unregister."""
    d = os.path.join(work, "ctl3d-planted")
    start = os.path.join(d, "start")
    os.makedirs(start)
    dll = os.path.join(d, "CTL3DV2.DLL")
    r = run(["x86_64-w64-mingw32-gcc", "-shared", "-O2", "-o", dll,
             os.path.join(os.path.dirname(os.path.abspath(__file__)), "ctl3d_standin.c")])
    check(r.returncode == 0, "the stand-in 3D-controls library builds: " + r.stdout.decode(errors="replace")[-300:])
    shutil.copy2(dll, os.path.join(start, "CTL3DV2.DLL"))
    shutil.copy2(dll, os.path.join(start, "CTL3D.DLL"))
    shutil.copy2(dll, os.path.join(d, "CTL3D.DLL"))
    zpath, exe = os.path.join(d, "a.zip"), os.path.join(d, "setup.exe")
    python_archive("python-deflated", zpath, {"a.txt": (b"a\n", STAMP)})
    r = run([TOOLS_MKSFX, "-o", exe, "--windows", "--3d", zpath])
    check(r.returncode == 0, f"planted 3D library: mksfx --3d: {r.stdout.decode(errors='replace').strip()}")
    log = os.path.join(d, "calls.txt")
    system32 = os.path.join(work, "prefix", "drive_c", "windows", "system32")
    for label, in_system, expected in (("planted beside setup.exe and in the start folder", False, []),
                                       ("in the system folder", True, ["Ctl3dRegister", "Ctl3dAutoSubclass",
                                                                       "Ctl3dUnregister"])):
        out = os.path.join(d, "out-" + str(in_system))
        os.makedirs(out)
        if os.path.exists(log):
            os.remove(log)
        installed = os.path.join(system32, "ctl3dv2.dll")
        if in_system:
            shutil.copy2(dll, installed)
        env = dict(os.environ, WINEPREFIX=os.path.join(work, "prefix"), WINEDEBUG="-all,+loaddll",
                   CTL3D_LOG=windows_path(log))
        try:
            r = subprocess.run([WINE, exe, "/AUTO", windows_path(out)], env=env, cwd=start,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
            rc, trace = r.returncode, r.stdout.decode(errors="replace")
        except subprocess.TimeoutExpired:
            rc, trace = "timeout", ""
        finally:
            if in_system and os.path.exists(installed):
                os.remove(installed)
        check(rc == 0, f"3D library {label}: /AUTO ends with 0 (got {rc})")
        calls = open(log).read().split() if os.path.exists(log) else []
        check(calls == expected, f"3D library {label}: library calls {calls}")
        loaded = [m.lower() for m in re.findall(r'Loaded L"([^"]*)"', trace)
                  if re.search(r"ctl3d[^\\]*\.dll$", m.lower())]
        check(all("\\system32\\" in m for m in loaded) and (bool(loaded) == in_system),
              f"3D library {label}: loaded from {loaded}")


def dates_across_daylight_saving():
    """Every file gets its entry's local time by the rules of its own date: a July file and a
    January one, unzipped under Europe/Berlin (summer time in July) and Australia/Sydney
    (summer time in January), both come out at the hour the archive says, whatever today's
    offset is, and at the same moment as the Linux stub gives them."""
    d = os.path.join(work, "dates")
    os.makedirs(d)
    stamps = {"july.txt": (2021, 7, 15, 15, 45, 20), "january.txt": (2021, 1, 15, 15, 45, 20),
              "sub/march-end.txt": (2022, 3, 20, 9, 0, 0)}
    zpath, exe, linux_exe = os.path.join(d, "a.zip"), os.path.join(d, "setup.exe"), os.path.join(d, "setup")
    with zipfile.ZipFile(zpath, "w") as z:
        for name, stamp in stamps.items():
            z.writestr(zipfile.ZipInfo(name, stamp), name.encode())
    if not self_extractor(zpath, exe):
        return
    r = run([MKSFX, "-o", linux_exe, zpath])
    check(r.returncode == 0, f"dates: the Linux self-extractor: {r.stdout.decode(errors='replace').strip()}")
    saved = os.environ.get("TZ")
    try:
        for zone in ("Europe/Berlin", "Australia/Sydney"):
            out, linux_out = os.path.join(d, "out-" + zone.replace("/", "-")), os.path.join(d, "linux-" + zone.replace("/", "-"))
            os.makedirs(out)
            os.environ["TZ"] = zone
            time.tzset()
            # A prefix of its own, so that no running Wine keeps the zone of an earlier run.
            env = dict(os.environ, WINEPREFIX=os.path.join(d, "prefix-" + zone.replace("/", "-")), WINEDEBUG="-all")
            try:
                rc = subprocess.run([WINE, exe, "/AUTO", windows_path(out)], env=env, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, timeout=300).returncode
            except subprocess.TimeoutExpired:
                rc = "timeout"
            subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
            check(rc == 0, f"dates in {zone}: setup.exe /AUTO ends with 0 (got {rc})")
            r = subprocess.run([linux_exe, "/AUTO", linux_out], env=dict(os.environ, FERROX_UI="batch"),
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
            check(r.returncode == 0, f"dates in {zone}: the Linux stub ends with 0 (got {r.returncode})")
            for name, stamp in stamps.items():
                want = time.mktime(stamp + (0, 0, -1))
                path, linux_path = os.path.join(out, *name.split("/")), os.path.join(linux_out, *name.split("/"))
                got = os.stat(path).st_mtime if os.path.exists(path) else None
                linux = os.stat(linux_path).st_mtime if os.path.exists(linux_path) else None
                check(got is not None and abs(got - want) < 1,
                      f"dates in {zone}: {name} dated {time.ctime(want)} (got {got and time.ctime(got)})")
                check(got is not None and linux == got, f"dates in {zone}: {name} at the same moment as from the Linux stub")
    finally:
        if saved is None:
            os.environ.pop("TZ", None)
        else:
            os.environ["TZ"] = saved
        time.tzset()


def replaced_not_written_into():
    """An existing file is replaced, never written into: a hard link's other name outside the
    target keeps its bytes; a read-only file and one hidden and marked system are replaced
    after the overwrite question's Yes (with --overwrite, without a question); a folder at
    the name is not removed and the pass reports it. A symbolic link of the system below
    (which Wine follows whatever the flags) never passes the entry's bytes to its target:
    it is replaced by a file (Windows) or the pass reports it (Wine)."""
    d = os.path.join(work, "replace")
    outside = os.path.join(d, "outside")
    os.makedirs(outside)
    names = ["hard.txt", "readonly.txt", "hidden.txt", "plain.txt"]
    zpath = os.path.join(d, "a.zip")
    python_archive("python-deflated", zpath, {n: (b"from the archive: " + n.encode() + b"\n", STAMP) for n in names})

    def plant(out):
        os.makedirs(out)
        with open(os.path.join(outside, "original.txt"), "wb") as f:
            f.write(b"outside, must stay\n")
        os.link(os.path.join(outside, "original.txt"), os.path.join(out, "hard.txt"))
        for n in ("readonly.txt", "hidden.txt", "plain.txt"):
            with open(os.path.join(out, n), "wb") as f:
                f.write(b"old\n")
        os.chmod(os.path.join(out, "readonly.txt"), 0o444)
        try:  # Wine keeps the hidden and system attributes in this attribute of the file
            os.setxattr(os.path.join(out, "hidden.txt"), "user.DOSATTRIB", b"0x6")
            return True
        except OSError:
            return False

    def verify(label, out):
        check(open(os.path.join(outside, "original.txt"), "rb").read() == b"outside, must stay\n",
              f"{label}: the hard link's other name keeps its bytes")
        for n in names:
            path = os.path.join(out, n)
            check(os.path.isfile(path) and open(path, "rb").read() == b"from the archive: " + n.encode() + b"\n",
                  f"{label}: {n} has the entry's bytes")
        check(os.stat(os.path.join(out, "hard.txt")).st_ino != os.stat(os.path.join(outside, "original.txt")).st_ino,
              f"{label}: hard.txt is a new file, no longer linked")

    exe = os.path.join(d, "overwrite.exe")
    r = run([TOOLS_MKSFX, "-o", exe, "--windows", "--overwrite", zpath])
    check(r.returncode == 0, f"replace: mksfx --overwrite: {r.stdout.decode(errors='replace').strip()}")
    out = os.path.join(d, "out-overwrite")
    check(plant(out), "replace: the hidden and system attributes could be set for Wine (user xattrs)")
    rc = extract(exe, out)
    check(rc == 0, f"replace with --overwrite: /AUTO ends with 0 (got {rc})")
    verify("replace with --overwrite", out)

    exe = os.path.join(d, "setup.exe")
    check(self_extractor(zpath, exe), "replace: the self-extractor without --overwrite")
    out = os.path.join(d, "out-asked")
    plant(out)
    rc, texts = run_answering_box(exe, out)
    check(rc == 0, f"replace after Yes: /AUTO ends with 0 (got {rc})")
    asked = sorted(n for n in names if any(n + " already exists.  Overwrite file?" in t for t in texts))
    check(asked == sorted(names), f"replace after Yes: each existing name was asked about ({asked}; boxes {texts})")
    verify("replace after Yes", out)

    out = os.path.join(d, "out-folder")
    os.makedirs(os.path.join(out, "plain.txt"))
    with open(os.path.join(out, "plain.txt", "inside.txt"), "wb") as f:
        f.write(b"in the folder\n")
    rc, texts = run_answering_box(os.path.join(d, "overwrite.exe"), out)
    check(rc == 1, f"a folder at a file's name: the pass fails with 1 (got {rc})")
    check(any("Can't create output file: " in t and "plain.txt" in t for t in texts),
          f"a folder at a file's name: the pass reports it ({texts})")
    check(os.path.isfile(os.path.join(out, "plain.txt", "inside.txt")), "a folder at a file's name: the folder stays")

    link_zip, link_exe = os.path.join(d, "link.zip"), os.path.join(d, "link.exe")
    python_archive("python-deflated", link_zip, {"link.txt": (b"from the archive\n", STAMP)})
    r = run([TOOLS_MKSFX, "-o", link_exe, "--windows", "--overwrite", link_zip])
    check(r.returncode == 0, f"replace a link: mksfx: {r.stdout.decode(errors='replace').strip()}")
    out = os.path.join(d, "out-link")
    os.makedirs(out)
    target = os.path.join(outside, "target.txt")
    with open(target, "wb") as f:
        f.write(b"outside, must stay\n")
    os.symlink(target, os.path.join(out, "link.txt"))
    rc, texts = run_answering_box(link_exe, out)
    check(os.path.isfile(target) and open(target, "rb").read() == b"outside, must stay\n",
          "replace a link: the link's target keeps its bytes and its name")
    link = os.path.join(out, "link.txt")
    replaced = rc == 0 and not os.path.islink(link) and open(link, "rb").read() == b"from the archive\n"
    reported = (rc == 1 and os.path.islink(link) and
                any("Can't create output file: " in t and "link.txt" in t for t in texts))
    check(replaced or reported, f"replace a link: replaced by a file, or reported (status {rc}, boxes {texts})")

SHORT_NAME_SOURCE = r"""
#include <stdio.h>
#include <windows.h>
int wmain(int argc, wchar_t **argv) {
    for (int i = 1; i < argc; ++i) {
        wchar_t s[MAX_PATH];
        DWORD n = GetShortPathNameW(argv[i], s, MAX_PATH);
        const wchar_t *name = n ? wcsrchr(s, L'\\') + 1 : L"?";
        printf("%ls\n", name);
    }
    return 0;
}
"""


def short_names(folder, names):
    """The short names Wine gives the files or folders names in folder (made there first)."""
    source, exe = os.path.join(folder, "short.c"), os.path.join(folder, "short.exe")
    with open(source, "w") as f:
        f.write(SHORT_NAME_SOURCE)
    r = run(["x86_64-w64-mingw32-gcc", "-municode", "-O1", "-o", exe, source])
    check(r.returncode == 0, f"the short-name reader builds: {r.stdout.decode(errors='replace')[-300:]}")
    env = dict(os.environ, WINEPREFIX=os.path.join(work, "prefix"), WINEDEBUG="-all")
    r = subprocess.run([WINE, exe] + [windows_path(os.path.join(folder, n)) for n in names], env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120)
    return r.stdout.decode(errors="replace").split()


def other_names_of_made_files():
    """Entries that would land on a file or folder this pass made a moment ago under another
    name (another case, a short name) are passed over with the in-use question, even with
    --overwrite: A.txt then a.txt, LongFileName.txt then its short name, a file into the
    short name of a folder made for an earlier entry, a file into a folder named in another
    case. A file that was there before the pass is no such file: its other name is replaced
    as --overwrite says."""
    d = os.path.join(work, "other-names")
    probe = os.path.join(d, "probe")
    os.makedirs(os.path.join(probe, "Program Files Long"))
    open(os.path.join(probe, "LongFileName.txt"), "w").close()
    aliases = short_names(probe, ["LongFileName.txt", "Program Files Long"])
    check(len(aliases) == 2 and all("~" in a for a in aliases), f"Wine gives short names ({aliases})")
    if len(aliases) != 2:
        return
    long_alias, folder_alias = aliases
    entries = [("A.txt", b"upper\n"), ("a.txt", b"lower\n"), ("LongFileName.txt", b"long\n"),
               (long_alias, b"short\n"), ("Program Files Long/x.txt", b"x\n"), (folder_alias + "/y.txt", b"y\n"),
               ("Docs/one.txt", b"one\n"), ("docs/two.txt", b"two\n"), ("existing.txt", b"from the archive\n"),
               ("last.txt", b"after them all\n")]
    zpath, exe, out = os.path.join(d, "a.zip"), os.path.join(d, "setup.exe"), os.path.join(d, "out")
    with zipfile.ZipFile(zpath, "w") as z:
        for name, data in entries:
            z.writestr(zipfile.ZipInfo(name, STAMP), data)
    r = run([TOOLS_MKSFX, "-o", exe, "--windows", "--overwrite", zpath])
    said = r.stdout.decode(errors="replace")
    check(r.returncode == 0, f"other names: mksfx --overwrite: {said.strip()}")
    for first, second in (("A.txt", "a.txt"), ("Docs", "docs")):
        check(f"warning: {first} and {second} differ only in case" in said,
              f"other names: mksfx warns that {first} and {second} differ only in case")
    check(said.count("differ only in case") == 2, f"other names: mksfx warns of the two pairs only ({said.strip()})")
    os.makedirs(out)
    with open(os.path.join(out, "Existing.txt"), "wb") as f:
        f.write(b"there before\n")
    rc, texts = run_answering_box(exe, out)
    check(rc == 0, f"other names: /AUTO ends with 0 (got {rc})")
    skipped = [t for t in texts if t.endswith("is in use by the system.  Skipping ...")]
    for name in ("a.txt", long_alias, folder_alias + "\\\\y.txt", "docs\\\\two.txt"):
        check(any(name in t for t in skipped), f"other names: {name} is passed over with the in-use question ({skipped})")
    check(len(skipped) == 4, f"other names: four entries passed over ({len(skipped)})")
    present = {}
    for root, dirs, files in os.walk(out):
        for n in files:
            path = os.path.join(root, n)
            present[os.path.relpath(path, out).replace(os.sep, "/")] = open(path, "rb").read()
    want = {"A.txt": b"upper\n", "LongFileName.txt": b"long\n", "Program Files Long/x.txt": b"x\n",
            "Docs/one.txt": b"one\n", "existing.txt": b"from the archive\n", "last.txt": b"after them all\n"}
    check(present == want, f"other names: the first of each pair kept, the file from before replaced under the "
                           f"entry's name ({present})")


def long_paths_in_characters():
    """Paths count characters as Windows does (UTF-16 units), not the bytes of UTF-8: a
    setup.exe whose own path is 195 characters long (350 bytes: Cyrillic folders) checks
    itself and unzips; entries whose names make paths of 84 CJK characters in one folder,
    and 90 in two, are taken by mksfx and written by the stub."""
    cyrillic = "\u0434"
    d = os.path.join(work, "long-paths", cyrillic * 80, "\u0436" * 79)
    os.makedirs(d)
    cjk = "\u6f22"
    files = {cjk * 84: (b"eighty-four\n", STAMP), cjk * 45 + "/" + cjk * 45: (b"ninety\n", STAMP),
             "plain.txt": (b"plain\n", STAMP)}
    zpath, exe = os.path.join(d, "a.zip"), os.path.join(d, "setup.exe")
    python_archive("python-deflated", zpath, files)
    check(len(windows_path(exe)) > 190 and len(windows_path(exe).encode()) > 340,
          f"long paths: setup.exe's own path is {len(windows_path(exe))} characters, "
          f"{len(windows_path(exe).encode())} bytes")
    if not self_extractor(zpath, exe):
        return
    out = os.path.join(work, "long-paths", "out")
    os.makedirs(out)
    rc = extract(exe, out)
    check(rc == 0, f"long paths: setup.exe /AUTO from the long folder ends with 0 (got {rc})")
    compare("long paths", out, files)
def names_from_tools():
    """Names as their makers meant them, under Wine's OEM code page 437 (its C.UTF-8 locale):
    UTF-8 from zip (with and without -X), 7-Zip and Python; code page 437 from bsdtar and a
    handmade DOS-made entry; cp866 and cp932 from bsdtar, read in code page 437 unless
    mksfx is told their code page; an empty folder; characters Windows cannot hold as '_',
    and the console and superscript device names passed over."""
    russian, japanese = "\u041f\u0440\u0438\u0432\u0435\u0442.txt", "\u65e5\u672c\u8a9e.txt"
    cafe, groesse = "caf\u00e9.txt", "Gr\u00f6\u00dfe.txt"
    bsdtar = ["bsdtar", "--format", "zip", "--options"]
    cases = [
        ("zip", cafe, ["zip", "-q", "../a.zip"], [], cafe),
        ("zip -X", cafe, ["zip", "-q", "-X", "../a.zip"], [], cafe),
        ("bsdtar cp437", groesse, bsdtar + ["zip:hdrcharset=CP437", "-cf", "../a.zip"], [], groesse),
        ("bsdtar cp866 as 437", russian, bsdtar + ["zip:hdrcharset=CP866", "-cf", "../a.zip"], [],
         russian.encode("cp866").decode("cp437")),
        ("bsdtar cp866", russian, bsdtar + ["zip:hdrcharset=CP866", "-cf", "../a.zip"],
         ["--name-encoding", "cp866"], russian),
        ("bsdtar cp932", japanese, bsdtar + ["zip:hdrcharset=CP932", "-cf", "../a.zip"],
         ["--name-encoding", "cp932"], japanese),
        ("7zz", cafe, ["7zz", "a", "-tzip", "-bd", "../a.zip"], [], cafe),
        ("python", japanese, [sys.executable, "-m", "zipfile", "-c", "../a.zip"], [], japanese),
    ]
    for label, name, command, options, expected in cases:
        d = os.path.join(work, "names " + label)
        src, out, exe = os.path.join(d, "src"), os.path.join(d, "out"), os.path.join(d, "setup.exe")
        os.makedirs(out)
        files = write_files(src, {name: f"made by {label}\n".encode()})
        check(run(command + [name], cwd=src).returncode == 0, f"names {label}: the tool made the archive")
        r = run([TOOLS_MKSFX, "-o", exe, "--windows"] + options + [os.path.join(d, "a.zip")])
        check(r.returncode == 0, f"names {label}: mksfx {r.stdout.decode(errors='replace').strip()}")
        rc = extract(exe, out)
        check(rc == 0, f"names {label}: setup.exe /AUTO ends with 0 (got {rc})")
        check(os.listdir(out) == [expected], f"names {label}: written as {expected!r} (found {os.listdir(out)})")
        compare(f"names {label}", out, {expected: files[name]})

    def make_dos(d, zpath):
        craft = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "craft_zip.py")
        check(run([sys.executable, craft, "made_on_dos_and_unix", zpath]).returncode == 0, "craft_zip made the DOS entries")
        return {}
    out = case("names dos", make_dos)
    if out is not None:
        want = {groesse: b"dos 437\n", "caf\u251c\u2310.txt": b"dos utf-8 bytes\n", "unix-" + cafe: b"unix utf-8\n"}
        got = {n: open(os.path.join(out, n), "rb").read() for n in os.listdir(out)}
        check(got == want, f"names dos: code page 437 for DOS, UTF-8 for Unix (found {sorted(got)})")

    def make_folder(d, zpath):
        os.makedirs(os.path.join(d, "src", "logs"))
        check(run(["zip", "-q", zpath, "logs"], cwd=os.path.join(d, "src")).returncode == 0, "zip made the folder entry")
        return {}
    out = case("names empty folder", make_folder)
    if out is not None:
        logs = os.path.join(out, "logs")
        check(os.listdir(out) == ["logs"] and os.path.isdir(logs) and not os.listdir(logs),
              f"names empty folder: the folder alone is made ({os.listdir(out)})")

    odd = {"what?.txt": "what_.txt", "a*b|c.txt": "a_b_c.txt", "<x>.txt": "_x_.txt", 'q"t.txt': "q_t.txt",
           "ctl\x01.txt": "ctl_.txt", "del\x7f/in.txt": "del_/in.txt"}
    devices = ["CONIN$", "conout$.txt", "COM\u00b9", "lpt\u00b3.log", "COM\u00b2/x.txt"]

    def make_odd(d, zpath):
        with zipfile.ZipFile(zpath, "w") as z:
            for name in list(odd) + devices + ["after.txt"]:
                z.writestr(zipfile.ZipInfo(name, STAMP), name.encode())
        return {}
    out = case("names windows cannot hold", make_odd)
    if out is not None:
        present = set()
        for root, dirs, names in os.walk(out):
            for n in dirs + names:
                present.add(os.path.relpath(os.path.join(root, n), out).replace(os.sep, "/"))
        want = set(odd.values()) | {"del_", "after.txt"}
        check(present == want, f"names windows cannot hold: '_' in their places, devices passed over (found {sorted(present)})")
        for stored, written in odd.items():
            path = os.path.join(out, *written.split("/"))
            check(os.path.isfile(path) and open(path, "rb").read() == stored.encode(), f"names: {stored!r} written as {written!r}")


def setup_switches():
    """The setup file's own switches: help, list and test write their report to the
    standard output the program was given and unzip nothing, also when the file was made
    unattended; an unknown switch with two dashes gives the usage on standard error and
    status 2; --norun unzips without the command."""
    d = os.path.join(work, "switches")
    src = os.path.join(d, "src")
    files = payload(src)
    zpath, exe, out = os.path.join(d, "a.zip"), os.path.join(d, "setup.exe"), os.path.join(d, "out")
    check(tool_archive("zip-deflated", src, zpath).returncode == 0, "switches: zip made the archive")
    r = run([TOOLS_MKSFX, "-o", exe, "--windows", "--auto", "--folder", windows_path(out),
             "--run", "cmd /c echo ran> ran.txt", zpath])
    check(r.returncode == 0, f"switches: mksfx --auto --run: {r.stdout.decode(errors='replace').strip()}")
    env = dict(os.environ, WINEPREFIX=os.path.join(work, "prefix"), WINEDEBUG="-all")

    def start(*args):
        try:
            p = subprocess.run([WINE, exe] + list(args), env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, timeout=120)
            return p.returncode, p.stdout.decode(errors="replace"), p.stderr.decode(errors="replace")
        except subprocess.TimeoutExpired:
            return "timeout", "", ""

    for args, shown in [(["--help"], "Usage: setup.exe"), (["/?"], "Then runs: cmd /c echo ran> ran.txt"),
                        (["--list"], f"{len(files)} file(s), "), (["/TEST"], f"{len(files)} file(s) OK")]:
        rc, stdout, stderr = start(*args)
        check(rc == 0, f"switches: {args} ends with 0 (got {rc}; {stderr.strip()})")
        check(shown in stdout, f"switches: {args} writes {shown!r} (got {stdout!r})")
        check(not os.path.exists(out), f"switches: {args} unzipped nothing")
    rc, stdout, stderr = start("--frobnicate")
    check(rc == 2 and "unknown switch --frobnicate" in stderr and "Usage: setup.exe" in stderr,
          f"switches: an unknown switch gives the usage and 2 (got {rc}, {stderr!r})")
    check(not os.path.exists(out), "switches: an unknown switch unzipped nothing")
    rc, stdout, stderr = start("--norun")
    check(rc == 0, f"switches: --norun ends with 0 (got {rc}; {stderr.strip()})")
    compare("switches --norun", out, files)
    check(not os.path.exists(os.path.join(out, "ran.txt")), "switches: --norun ran no command")


def mixed_data(path, size):
    """size bytes that deflate quickly and no two mebibytes alike: a counter line, a fixed
    text and 4 KiB of pseudo-random bytes chosen by the counter in every mebibyte."""
    import random
    rnd = random.Random(29)
    noise = bytes(rnd.getrandbits(8) for _ in range(1 << 16))
    text = b"".join(b"line %06d of the repeated text\n" % i for i in range(40000))[: (1 << 20) - 4096 - 32]
    with open(path, "wb") as f:
        done, index = 0, 0
        while done < size:
            at = (index * 4099) % ((1 << 16) - 4096)
            block = (b"block %024d\n" % index)[:32] + text + noise[at:at + 4096]
            block = block[: size - done]
            f.write(block)
            done += len(block)
            index += 1


def zip64():
    """zip64 under Wine: a zip -fz archive of small entries, and, where tmpfs has room for it
    twice, a 5 GiB file packed by mksfx (its sizes in the zip64 block, the total in the
    header's wide fields) and unzipped byte for byte."""
    def make(d, zpath):
        src = os.path.join(d, "src")
        files = payload(src)
        r = run(["zip", "-q", "-r", "-fz", zpath, "."], cwd=src)
        check(r.returncode == 0, "zip -fz made the archive")
        return files
    case("zip64-small", make)

    size = (5 << 30) + 4321
    shm = "/dev/shm"
    # tmpfs holds the files in memory: the memory the system has available bounds its room
    # as well (every tmpfs says it has half the memory free, though only one can have it).
    available = 0
    with open("/proc/meminfo") as f:
        for line in f:
            if line.startswith("MemAvailable:"):
                available = int(line.split()[1]) * 1024 - (4 << 30)  # for everything else
    if not os.path.isdir(shm) or min(shutil.disk_usage(shm).free, available) < 2 * size + (1 << 30):
        print("zip64: skipped the 5 GiB round trip: no room on tmpfs for the file twice")
        return
    d = tempfile.mkdtemp(prefix="sfx-wine-zip64-", dir=shm)
    try:
        os.makedirs(os.path.join(d, "src"))
        big = os.path.join(d, "src", "five.bin")
        mixed_data(big, size)
        exe, out = os.path.join(d, "setup.exe"), os.path.join(d, "out")
        os.makedirs(out)
        r = run([TOOLS_MKSFX, "-o", exe, "--windows", os.path.join(d, "src")])
        check(r.returncode == 0, f"mksfx of a 5 GiB file: {r.stdout.decode(errors='replace').strip()}")
        env = dict(os.environ, WINEPREFIX=os.path.join(work, "prefix"), WINEDEBUG="-all")
        try:
            rc = subprocess.run([WINE, exe, "/AUTO", "Z:" + out.replace("/", "\\")], env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=1800).returncode
        except subprocess.TimeoutExpired:
            rc = "timeout"
        check(rc == 0, f"5 GiB: setup.exe /AUTO ends with 0 (got {rc})")
        got = os.path.join(out, "src", "five.bin")
        check(os.path.isfile(got) and os.path.getsize(got) == size, "5 GiB: the file has its size")
        check(run(["cmp", big, got]).returncode == 0, "5 GiB: the file byte for byte")
    finally:
        shutil.rmtree(d, ignore_errors=True)


def main():
    display = None
    if not os.environ.get("DISPLAY"):
        # A display number of its own (Xvfb picks a free one and names it), so that runs
        # side by side on one machine do not share a screen.
        read_end, write_end = os.pipe()
        display = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24"],
                                   pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        check(number.strip().isdigit(), "Xvfb started and named its display")
        os.environ["DISPLAY"] = ":" + number.decode().strip()
    try:
        for kind in ["zip-deflated", "zip-stored", "7zz", "bsdtar"]:
            def make(d, zpath, kind=kind):
                src = os.path.join(d, "src")
                files = payload(src)
                r = tool_archive(kind, src, zpath)
                check(r.returncode == 0, f"{kind} made the archive")
                return files
            case(kind, make)
        for kind in ["python-stored", "python-deflated", "python-descriptors"]:
            def make(d, zpath, kind=kind):
                files = payload(os.path.join(d, "src"))
                python_archive(kind, zpath, files)
                return files
            case(kind, make)

        # Names: UTF-8 flagged names keep their characters, also those no OEM code page
        # has; names Windows would turn into devices, streams or other names are passed
        # over and the rest still comes out.
        unicode_files = {
            "caf\u00e9.txt": (b"coffee\n", STAMP),
            "\u20acuro \u65e5\u672c.txt": (b"not in any OEM code page\n", STAMP),
            "ok/after.txt": (b"still unzipped\n", STAMP),
        }
        passed_over = ["CON", "con.txt", "ok/NUL.dat", "COM1", "lpt9.log", "a:b", "x.", "y ", "AUX/z.txt"]

        def make_names(d, zpath):
            python_archive("python-deflated", zpath, unicode_files, passed_over + [OEM_PLACEHOLDER])
            # An unflagged name is in the OEM code page (437 here): 0x8C is an i with a
            # circumflex. The name is not covered by any CRC, so it is patched in place.
            with open(zpath, "rb") as f:
                data = f.read()
            with open(zpath, "wb") as f:
                f.write(data.replace(OEM_PLACEHOLDER.encode(), b"na\x8cve.txt"))
            with zipfile.ZipFile(zpath) as z:
                flagged = [i.filename for i in z.infolist() if i.flag_bits & 0x800]
            check(sorted(flagged) == sorted(n for n in unicode_files if not n.isascii()),
                  "python flagged exactly the non-ASCII names as UTF-8")
            files = dict(unicode_files)
            files["na\u00eeve.txt"] = (b"extra entry\n", STAMP)
            return files

        out = case("names", make_names)
        if out is not None:
            present = set()
            for root, dirs, names in os.walk(out):
                for n in dirs + names:
                    present.add(os.path.relpath(os.path.join(root, n), out).replace(os.sep, "/"))
            expected = set(unicode_files) | {"ok", "na\u00eeve.txt"}
            check(present == expected, f"names: only the safe names were written (found {sorted(present)})")
        names_from_tools()
        signing()
        branding()
        ctl3d()
        planted_library()
        planted_programs()
        cleanup_and_arguments()
        dates_across_daylight_saving()
        replaced_not_written_into()
        other_names_of_made_files()
        long_paths_in_characters()
        zip64()
        if MKSFX_EXE:
            mksfx_exe()
        damaged()
        setup_switches()
        about_and_close()
        dialog_flows()
        meter_and_abort()
        encrypted()
        aes_encrypted()
    finally:
        if display:
            display.terminate()
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=os.path.join(work, "prefix")),
                       stderr=subprocess.DEVNULL)
    if failures:
        print(f"{len(failures)} failed", file=sys.stderr)
        print("kept for inspection: " + work, file=sys.stderr)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
