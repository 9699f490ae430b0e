#!/usr/bin/python3
"""One user's whole run, driven from outside the program.

Starts the built program on the X server in $DISPLAY, reads what a person would
see through the accessibility bus (texts, visibility, places) and through a
screenshot (colours), and clicks with the server's own pointer (xdotool). It
answers pairs for most of a minute (mostly right, a few wrong, once two quick
presses on one pair, once text typed into an answer box), waits for the end of
the run and checks the results; then Start again, and Quit.

Usage: user_run.py PROGRAM   (inside a session D-Bus; see run-e2e)
Prints the measured delays; exits non-zero on the first failed check.
"""

import os
import statistics
import subprocess
import sys
import time

from design import LIGHT_CYAN, LIGHT_YELLOW, MAGENTA, RATING_BACK, TITLE_BACK, WHITE
from screen import Screenshot

try:
    from pyatspi import DESKTOP_COORDS, STATE_SHOWING, Registry
except (ImportError, ValueError) as missing:  # ValueError: its GObject bindings lack Atspi
    sys.exit("user_run.py: the Python module pyatspi is missing (Debian package python3-pyatspi): %s"
             % missing)

RUN_S = 60.0
ADVANCE_S = 0.100
ANSWER_UNTIL_S = 55.0
# How long a reaction of the program may take to show before a check fails: a
# deadline for waiting on a condition, never a delay of its own.
SETTLE_S = 5.0

GRADUATION = "おめでとう！卒業です。あなたはもう練習の必要はないようです。"
RANK_CIRCLE_A = "○Ａランクです。紙の上では1.3～1.5倍は出来るでしょう。紙と鉛筆での練習も忘れずに！"
RANK_A = "Ａランクです。紙の上では1.3～1.5倍は出来るでしょう。紙と鉛筆での練習も忘れずに！"
RANK_B = ("Ｂランクです。だんだん鉄道が近づいてきました。紙の上では1.3～1.5倍は出来るでしょう。"
          "紙と鉛筆での練習も忘れずに！紙で６０回くらいなら何とかなるかも？")
RANK_C = "Ｃランクです。まだまだ練習が必要なようです。目標に向かって頑張ってください。"
WARNING = "間違いが多すぎます。スピードも大切ですがもう少し慎重に計算しましょう。"


def check(condition, what, quiet=False):
    if not condition or not quiet:
        print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        raise SystemExit(1)


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


class Window:
    """The program's window as the accessibility bus shows it."""

    def __init__(self, app):
        frame = app[0]
        self.frame = frame
        self.by_name = {}
        self.by_description = {}
        for child in frame:
            self.by_name.setdefault(child.name, child)
            if child.description:
                self.by_description[child.description] = child

    # Text boxes, buttons and keys by name; labels by what they are. A missing
    # one fails the run with one line that names it.
    def element(self, key):
        found = self.by_name.get(key) or self.by_description.get(key)
        check(found is not None, "the window has an accessible element named or described %r" % key, quiet=True)
        return found

    def text(self, key):
        acc = self.element(key)
        if acc.getRoleName() == "label":
            return acc.name
        t = acc.queryText()
        return t.getText(0, t.characterCount)

    def showing(self, key):
        return self.element(key).getState().contains(STATE_SHOWING)

    def extents(self, key):
        e = self.element(key).queryComponent().getExtents(DESKTOP_COORDS)
        return e.x, e.y, e.width, e.height

    def centre(self, key):
        x, y, w, h = self.extents(key)
        return x + w // 2, y + h // 2

    def click(self, *keys):
        """Clicks each element in turn, in one quick burst of pointer events."""
        args = []
        for key in keys:
            x, y = self.centre(key)
            args += ["mousemove", x, y, "mousedown", "1", "mouseup", "1"]
        xdotool(*args)


def find_app(name, timeout=20.0):
    """The named application once it has a window on the accessibility bus."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        desktop = Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name and app.childCount > 0:
                return app
        time.sleep(0.1)
    return None


def screenshot():
    """The root window's pixels, from xwd: a function (x, y) -> (r, g, b)."""
    return Screenshot("-root")


def background(window, shot, key):
    x, y, w, h = window.extents(key)
    return shot(x + 4, y + h - 4)


def wait_until(predicate, timeout=SETTLE_S, poll=0.002):
    """The time `predicate` first held, polling until `timeout` s have passed; None if never."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return time.monotonic()
        time.sleep(poll)
    return None


def painted(window, key, colour):
    """Whether an element's background shows `colour` on screen within SETTLE_S:
    the window has been drawn since the change that shows the element."""
    return wait_until(lambda: background(window, screenshot(), key) == colour, poll=0.02) is not None


def expected_rating(correct, errors):
    colour, message = WHITE, GRADUATION
    if correct < 70:
        colour, message = WHITE, RANK_CIRCLE_A
    if correct < 60:
        colour, message = LIGHT_CYAN, RANK_A
    if correct < 45:
        colour, message = LIGHT_YELLOW, RANK_B
    if correct < 30:
        colour, message = MAGENTA, RANK_C
    if errors > 3:
        message = WARNING
    return colour, message


def main():
    program = sys.argv[1]
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    proc = subprocess.Popen([program], env=env)
    try:
        app = find_app("ロマチカ")
        check(app is not None, "the program shows up on the accessibility bus within 20 s")
        w = Window(app)
        keys = [str(i) for i in range(10)]

        # Opened.
        e = w.frame.queryComponent().getExtents(DESKTOP_COORDS)
        check((e.width, e.height) == (491, 565), "window client area 491 x 565, got %d x %d" % (e.width, e.height))
        check(w.frame.name == "quelbrinギャラリー\u3000ロマチカ", "caption")
        check(all(w.showing(k) for k in keys) and w.showing("空きキー"), "keypad shown when opened")
        check(w.showing("タイトル") and w.text("タイトル") == "ロマチカ", "title shown")
        check(not w.showing("評価"), "rating message hidden")
        check(all(w.showing(b) and w.text(b) == "" for b in ("計算回数", "正解回数", "エラー回数")),
              "result boxes shown and empty")
        check(painted(w, "タイトル", TITLE_BACK), "the window is drawn (the title's background shows)")
        shot = screenshot()
        check(background(w, shot, "計算回数") == WHITE and background(w, shot, "エラー回数") == WHITE,
              "calculations and errors white when opened")

        # A key before the first Start does nothing.
        w.click("5")
        # A check that nothing happens: no condition to wait for, so give the
        # program 300 ms, three times the advance delay, to show a change.
        time.sleep(0.3)
        check(w.text("答え") == "" and w.text("足す数 1つ目") == "", "a press before Start changes nothing")

        # Start.
        started = time.monotonic()
        w.click("スタート")
        filled = wait_until(lambda: w.text("足す数 1つ目") != "")
        check(filled is not None, "Start fills the strip")
        strip = [w.text(n) for n in ("足す数 1つ目", "足す数 2つ目", "次の数字", "その次の数字")]
        check(all(len(d) == 1 and "3" <= d <= "9" for d in strip), "first four digits 3..9: %s" % strip)
        check(not w.showing("タイトル") and not w.showing("計算回数") and not w.showing("評価"),
              "run layout: title, results and rating hidden")

        correct = errors = advances = 0
        delays = []
        wrong_at = {5, 17, 29}
        double_at = 11
        typed_at = 23
        n = 0
        seen = w.text("足す数 1つ目")
        while time.monotonic() - started < ANSWER_UNTIL_S:
            check(w.text("足す数 1つ目") == seen, "answer %d: no advance without a press" % n, quiet=True)
            a, b = int(w.text("足す数 1つ目")), int(w.text("足す数 2つ目"))
            right = (a + b) % 10
            presses = [right]
            if n in wrong_at:
                presses = [(right + 1) % 10]
            elif n == double_at:
                presses = [right, (right + 5) % 10]
            before = w.text("足す数 1つ目")
            pressed_at = time.monotonic()
            w.click(*map(str, presses))
            for k in presses:
                if k == right:
                    correct += 1
                else:
                    errors += 1
            moved = wait_until(lambda: w.text("足す数 1つ目") != before)
            check(moved is not None, "answer %d: the strip advances" % n, quiet=True)
            delays.append(moved - pressed_at)
            seen = w.text("足す数 1つ目")
            check(w.text("前の数字") == before, "answer %d: the strip moved by one place" % n, quiet=True)
            advances += 1
            check(w.text("前回の答え") == str(presses[-1]) and w.text("答え") == "",
                  "answer %d: the last pressed digit moved on" % n, quiet=True)
            if n == typed_at:
                # Text typed into the previous answer moves on with the next advance.
                w.click("前回の答え")
                xdotool("key", "ctrl+a")
                xdotool("type", "--delay", "20", "xy")
                check(wait_until(lambda: w.text("前回の答え") == "xy") is not None,
                      "text typed into the previous answer")
            if n == typed_at + 1:
                check(w.text("前々回の答え") == "xy", "typed text moved on like an answer")
            n += 1
            # A user's pace between answers, not a wait for the program: it also
            # keeps two answers on one key from pairing into a double click.
            time.sleep(0.35)

        # The end of the run. The program armed its run timer between the click
        # (`started`) and the strip seen filled (`filled`), and showed the
        # results between the last look that did not see them and the first
        # that did (`ended`).
        not_yet = time.monotonic()

        def results_showing():
            nonlocal not_yet
            if w.showing("評価"):
                return True
            not_yet = time.monotonic()
            return False

        ended = wait_until(results_showing, RUN_S + 5 - (time.monotonic() - started), poll=0.005)
        check(ended is not None, "the results appear")
        run_s = ended - started
        print("run ended %.3f s after Start was clicked (the strip was seen filled %.1f ms after the click)"
              % (run_s, 1000 * (filled - started)))
        check(run_s >= RUN_S, "the results come no earlier than 60 s after Start")
        if run_s < RUN_S + 1.0:
            check(True, "the results come within a second of 60 s")
        else:
            # On a busy machine the click or the looks may come late: only a
            # delay seen for certain counts against the program.
            check(not_yet - filled < RUN_S + 1.0,
                  "the results come within a second of 60 s: not there %.3f s after the strip was filled"
                  % (not_yet - filled))
            print("skip  the results within a second of 60 s: not determined, the machine was too busy "
                  "(seen %.3f s after the click; the click took %.1f ms to show)" % (run_s, 1000 * (filled - started)))
        check(w.text("計算回数") == "計算回数 %d回／分" % advances, "calculations: %s, expected %d" % (w.text("計算回数"), advances))
        check(w.text("エラー回数") == "エラー回数 %d回" % errors, "errors: %s" % w.text("エラー回数"))
        check(w.text("正解回数") == "正解回数 %d回" % correct, "correct: %s" % w.text("正解回数"))
        colour, message = expected_rating(correct, errors)
        check(w.text("評価") == message, "rating message for %d correct, %d errors" % (correct, errors))
        # The results are coloured by the handler that shows the rating, so they
        # are on screen once the rating's background is.
        check(painted(w, "評価", RATING_BACK), "the results are drawn (the rating's background shows)")
        shot = screenshot()
        check(background(w, shot, "計算回数") == colour, "calculations colour %s" % (background(w, shot, "計算回数"),))
        text10 = MAGENTA if errors > 2 else LIGHT_YELLOW if errors > 1 else WHITE
        check(background(w, shot, "エラー回数") == text10, "errors colour")
        check(not any(w.showing(k) for k in keys) and not w.showing("空きキー"), "keypad hidden")
        check(w.showing("タイトル"), "title shown again")

        print("advances: %d, press to advance: min %.1f ms, median %.1f ms, max %.1f ms"
              % (len(delays), 1000 * min(delays), 1000 * statistics.median(delays), 1000 * max(delays)))
        check(min(delays) >= ADVANCE_S, "no advance earlier than 100 ms after its press")

        # Start again brings the run layout back.
        w.click("スタート")
        check(wait_until(lambda: w.showing("7") and not w.showing("評価")) is not None, "Start again: keypad back")
        check(not w.showing("計算回数") and not w.showing("タイトル"), "Start again: results and title hidden")

        # Quit.
        quit_at = time.monotonic()
        w.click("終了")
        try:
            status = proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            status = None
        check(status is not None, "Quit ends the program within 5 s")
        print("Quit: exit after %.1f ms" % (1000 * (time.monotonic() - quit_at)))
        check(status == 0, "Quit ends the program with status 0")
    finally:
        if proc.poll() is None:
            proc.kill()
    print("answers: %d right, %d wrong; all checks passed" % (correct, errors))


if __name__ == "__main__":
    main()
