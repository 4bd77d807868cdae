#!/usr/bin/python3
"""The pictures of docs/pictures/: the dialogs of the X11 front end and of the Windows stub
under Wine, side by side.

    scripts/pictures.py LINUX_STUB MKSFX WINDOWS_STUB [OUT_DIR]

Builds nothing: it takes the built stubs and mksfx (e.g. build-rel/sfxstub, build-rel/mksfx,
build-win/sfxstub.exe), packs one small archive with each stub (zip's; one entry with a
password, for the password dialog), and runs both programs on a private Xvfb with icewm in
its classic theme as the window manager, the X11 front end with FERROX_UI=x11 and the
Windows program under Wine in a fresh prefix with the classic colours and no theme. Both go
the same way through their dialogs: the intro box, the main dialog, About, the password
dialog, the question whether a file that is there may be replaced and the closing report;
each window is taken with its frame once it has stopped changing, and the two of a kind are
set side by side, X11 at the left, in OUT_DIR (default docs/pictures) as NAME.png.

Needs what scripts/packages/test.txt installs (Xvfb, icewm, xdotool, ImageMagick's import,
zip, Wine) and Debian's Python with PIL (scripts/packages/pictures.txt: hence /usr/bin/python3).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageDraw, ImageFont

PASSWORD = "swordfish"
INTRO = "This archive holds the files of the demo. Press Unzip to unzip them."
BACKGROUND = (255, 255, 255)
PAUSE = 0.2        # between two looks at the screen
PATIENCE = 60.0    # seconds for a window to come or to settle

work = tempfile.mkdtemp(prefix="ferrox-pictures-")
env = dict(os.environ, LC_ALL="C.UTF-8", WINEDEBUG="-all",
           PATH=os.environ.get("PATH", "") + ":/usr/lib/wine")
started = []       # the processes this script started, ended at the end


def fail(message):
    print(f"pictures: {message}", file=sys.stderr)
    if "DISPLAY" in env:  # what there was instead
        r = run(["xdotool", "search", "--onlyvisible", "--name", "Ferrox"])
        for window in r.stdout.decode().split():
            name = run(["xdotool", "getwindowname", window]).stdout.decode().strip()
            print(f"  window {window}: {name!r}", file=sys.stderr)
    sys.exit(1)


def start(args, **kwargs):
    process = subprocess.Popen(args, env=kwargs.pop("env", env), stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, **kwargs)
    started.append(process)
    return process


def run(args, **kwargs):
    return subprocess.run(args, env=env, capture_output=True, timeout=120, **kwargs)


def wait_until(what, condition):
    deadline = time.monotonic() + PATIENCE
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(PAUSE)
    fail(f"gave up waiting for {what}")


def start_display():
    """Xvfb on a display it picks, and icewm in the classic theme with no task bar."""
    read_end, write_end = os.pipe()
    start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
          pass_fds=(write_end,))
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        number = numbers.readline().strip()
    if not number:
        fail("Xvfb did not start")
    env["DISPLAY"] = f":{number}"
    config = os.path.join(work, "icewm")
    os.makedirs(config)
    with open(os.path.join(config, "preferences"), "w") as f:
        f.write('ShowTaskBar=0\nDesktopBackgroundColor="rgb:00/80/80"\n')
    with open(os.path.join(config, "theme"), "w") as f:
        f.write('Theme="win95/default.theme"\n')
    start(["icewm"], env=dict(env, ICEWM_PRIVCFG=config))
    wait_until("the window manager", lambda: b"window id" in run(
        ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]).stdout)


# The classic colours of the 3D controls, the selection and the captions; no theme.
CLASSIC_REG = r"""REGEDIT4

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\ThemeManager]
"ThemeActive"="0"

[HKEY_CURRENT_USER\Control Panel\Colors]
"ActiveBorder"="192 192 192"
"ActiveTitle"="0 0 128"
"AppWorkSpace"="128 128 128"
"Background"="0 128 128"
"ButtonDkShadow"="0 0 0"
"ButtonFace"="192 192 192"
"ButtonHilight"="255 255 255"
"ButtonLight"="223 223 223"
"ButtonShadow"="128 128 128"
"ButtonText"="0 0 0"
"GrayText"="128 128 128"
"Hilight"="0 0 128"
"HilightText"="255 255 255"
"InactiveBorder"="192 192 192"
"InactiveTitle"="128 128 128"
"InactiveTitleText"="192 192 192"
"InfoText"="0 0 0"
"InfoWindow"="255 255 225"
"Menu"="192 192 192"
"MenuText"="0 0 0"
"Scrollbar"="192 192 192"
"TitleText"="255 255 255"
"Window"="255 255 255"
"WindowFrame"="0 0 0"
"WindowText"="0 0 0"
"""


def wine_program():
    for name in ("wine64", "/usr/lib/wine/wine64", "wine"):
        if shutil.which(name):
            return shutil.which(name)
    fail("no Wine")


def prepare_wine():
    env["WINEPREFIX"] = os.path.join(work, "wine")
    reg = os.path.join(work, "classic.reg")
    with open(reg, "w") as f:
        f.write(CLASSIC_REG)
    run([wine_program(), "regedit", "/S", reg])
    run(["wineserver", "-w"])


def visible_windows(title):
    """The visible windows whose name is title exactly."""
    pattern = "".join("\\" + c if c in ".[]()*+?{}|^$\\" else c for c in title)
    r = run(["xdotool", "search", "--onlyvisible", "--name", f"^{pattern}$"])
    return [w for w in r.stdout.decode().split()]


def shot(window):
    r = run(["import", "-window", window, "-frame", "png:-"])
    return r.stdout if r.returncode == 0 and r.stdout else None


def settled_shot(window):
    """The window with its frame, once two looks in a row see the same."""
    last = [None]

    def same():
        now = shot(window)
        if now and now == last[0]:
            return now
        last[0] = now
        return None
    return wait_until(f"window {window} to settle", same)


class Program:
    """One of the two programs, gone through its dialogs."""

    def __init__(self, name, args, folder):
        self.name = name
        self.seen = set()
        self.process = start(args, cwd=folder)

    def take(self, picture, title):
        """Waits for a new window named title and keeps its picture."""
        def new_window():
            fresh = [w for w in visible_windows(title) if w not in self.seen]
            return fresh[-1] if fresh else None
        window = wait_until(f"{self.name}: a window named {title!r}", new_window)
        self.seen.add(window)
        self.current = window
        self.focus()  # active, as a user who has just clicked it sees it
        with open(os.path.join(work, f"{picture}-{self.name}.png"), "wb") as f:
            f.write(settled_shot(window))
        return window

    def focus(self):
        """The keys go to the window taken last (under Wine it is not always given them)."""
        run(["xdotool", "windowfocus", "--sync", self.current])
        wait_until(f"{self.name}: the focus on window {self.current}",
                   lambda: run(["xdotool", "getwindowfocus"]).stdout.decode().strip() == self.current)

    def keys(self, *keys):
        self.focus()
        run(["xdotool", "key", "--delay", "50", *keys])

    def type(self, text):
        self.focus()
        run(["xdotool", "type", "--delay", "50", text])

    def end(self):
        try:
            self.process.wait(timeout=PATIENCE)
        except subprocess.TimeoutExpired:
            fail(f"{self.name} did not end after Close")


def go_through(program, main_title):
    caption = "Ferrox Self-Extractor"
    program.take("intro-box", caption)
    program.keys("Return")
    main = program.take("main-dialog", main_title)
    program.seen.update(visible_windows(caption))
    program.keys("alt+a")
    program.take("about-box", caption)
    program.keys("Return")
    wait_until(f"{program.name}: the About box to close",
               lambda: all(w in program.seen for w in visible_windows(caption)) and
               program.current not in visible_windows(caption))
    program.current = main
    program.keys("alt+u")
    program.take("password-dialog", f"{caption} - Password")
    program.type(PASSWORD)
    program.keys("Return")
    program.take("overwrite-question", caption)
    program.keys("y")
    program.take("report-box", caption)
    program.keys("Return")
    wait_until(f"{program.name}: the report box to close",
               lambda: program.current not in visible_windows(caption))
    program.current = main
    program.keys("alt+c")
    program.end()


def label_font():
    for path in ("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                 "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"):
        if os.path.exists(path):
            return ImageFont.truetype(path, 14)
    return ImageFont.load_default()


def side_by_side(picture, out_dir):
    """The X11 window at the left, Wine's at the right, each under its name."""
    font = label_font()
    images = [Image.open(os.path.join(work, f"{picture}-{name}.png")).convert("RGB")
              for name in ("x11", "wine")]
    margin, gap, label_height = 12, 24, 22
    width = 2 * margin + gap + sum(image.width for image in images)
    height = 2 * margin + label_height + max(image.height for image in images)
    canvas = Image.new("RGB", (width, height), BACKGROUND)
    draw = ImageDraw.Draw(canvas)
    x = margin
    for image, label in zip(images, ("X11", "Wine")):
        draw.text((x, margin), label, fill=(0, 0, 0), font=font)
        canvas.paste(image, (x, margin + label_height))
        x += image.width + gap
    canvas.save(os.path.join(out_dir, f"{picture}.png"), optimize=True)


def main():
    if len(sys.argv) not in (4, 5):
        print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
        sys.exit(2)
    linux_stub, mksfx, windows_stub = (os.path.abspath(a) for a in sys.argv[1:4])
    out_dir = os.path.abspath(sys.argv[4] if len(sys.argv) == 5 else
                              os.path.join(os.path.dirname(__file__), "..", "docs", "pictures"))
    os.makedirs(out_dir, exist_ok=True)
    try:
        archive = os.path.join(work, "demo.zip")
        files = os.path.join(work, "files")
        os.makedirs(files)
        for name, text in (("readme.txt", "Read me first.\n"), ("secret.txt", "The secret.\n")):
            with open(os.path.join(files, name), "w") as f:
                f.write(text)
        for extra, name in (([], "readme.txt"), (["-P", PASSWORD], "secret.txt")):
            if run(["zip", "-q", *extra, archive, name], cwd=files).returncode != 0:
                fail("zip failed")
        # Each program in a folder of its own, which it unzips to ("."), with one of the
        # archive's files there already.
        programs = {}
        for name, stub, program in (("x11", linux_stub, "demo"), ("wine", windows_stub, "demo.exe")):
            folder = os.path.join(work, name)
            os.makedirs(folder)
            with open(os.path.join(folder, "readme.txt"), "w") as f:
                f.write("already here\n")
            programs[name] = (os.path.join(folder, program), folder)
            r = run([mksfx, "-o", programs[name][0], "--stub", stub, "--folder", ".",
                     "--intro", INTRO, archive])
            if r.returncode != 0:
                fail(f"mksfx: {r.stdout.decode(errors='replace')}{r.stderr.decode(errors='replace')}")
        start_display()
        prepare_wine()
        env["FERROX_UI"] = "x11"
        go_through(Program("x11", [programs["x11"][0]], programs["x11"][1]),
                   "Ferrox Self-Extractor [demo]")
        del env["FERROX_UI"]
        go_through(Program("wine", [wine_program(), programs["wine"][0]], programs["wine"][1]),
                   "Ferrox Self-Extractor [demo.exe]")
        for picture in ("main-dialog", "password-dialog", "intro-box", "about-box",
                        "overwrite-question", "report-box"):
            side_by_side(picture, out_dir)
            print(os.path.join(out_dir, f"{picture}.png"))
    finally:
        if "WINEPREFIX" in env:
            subprocess.run(["wineserver", "-k"], env=env, capture_output=True)
        for process in reversed(started):
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
