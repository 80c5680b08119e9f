#!/usr/bin/python3
"""The installed program's peak memory with a large workbook read through the real import window.

Starts the installed program on a real X server, logs in as the test user, opens the import
window from the bank selection, chooses the workbook in the real file dialog (typing its name,
the dialog opening in the program folder) and waits for the count message. Then it prints the
program's peak resident memory (VmHWM of /proc/PID/status) as "name: value unit" lines, once
while the count message is up and once after it was answered, and ends the program.

Usage (a developer's check, not run by ./scripts/bench, which needs no X server):
  cmake --install BUILD --prefix DIR             # the installed program
  cp WORKBOOK.xlsx DIR/                          # a name of lower-case letters, digits and '.'
  xvfb-run -a -s "-screen 0 1280x1024x24" bench/installed_peak.py DIR/tessary WORKBOOK-NAME
"bench_import WORKDIR" leaves its 100,000-question workbook at WORKDIR/bench_import/bench_100k.xlsx;
any workbook in the bank layout serves."""
import os
import sys
import time

from Xlib import X, display
from Xlib.ext import xtest

# The X helpers the smoke test drives the installed program with.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "tests", "smoke"))
import xprogram  # noqa: E402

TIMEOUT = 300


def wait_for(d, proc, what, test):
    return xprogram.wait_for(d, proc, what, test, TIMEOUT)


def press(d, keysym_name):
    xprogram.press(d, keysym_name, 0.05)


def type_text(d, text):
    names = {"/": "slash", ".": "period", "-": "minus"}
    for c in text:
        press(d, names.get(c, c))


def click(d, w, x, y):
    """A left click at (x, y) inside window w."""
    at = d.screen().root.translate_coords(w, x, y)
    xtest.fake_input(d, X.MotionNotify, x=at.x, y=at.y)
    xtest.fake_input(d, X.ButtonPress, 1)
    xtest.fake_input(d, X.ButtonRelease, 1)
    d.sync()
    time.sleep(0.3)


def peak_mb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    return -1.0


def main():
    program, workbook = sys.argv[1], sys.argv[2]
    with xprogram.started(program) as (proc, _):
        d = display.Display()
        login, _, _, _ = wait_for(d, proc, "the login window", lambda e: (e[2], e[3]) == xprogram.LOGIN_SIZE)
        xprogram.focus(d, login)
        press(d, "Tab")
        press(d, "Return")  # the test user
        bank, _, _, _ = wait_for(d, proc, "the bank selection window", lambda e: (e[2], e[3]) == (567, 244))
        click(d, bank, 64, 68)  # 导入题库
        window, _, _, _ = wait_for(d, proc, "the import window", lambda e: (e[2], e[3]) == (900, 581))
        print(f"installed.idle_import_window_mb: {peak_mb(proc.pid):.0f} MB")
        click(d, window, 144, 40)  # 打开Excel题库
        chooser, _, _, _ = wait_for(d, proc, "the file dialog", lambda e: e[0] not in (login, bank, window) and e[2] > 300)
        xprogram.focus(d, chooser)
        type_text(d, workbook)
        started = time.time()
        press(d, "Return")
        wait_for(d, proc, "the count message", lambda e: e[1] == "信息：")
        print(f"installed.read_to_message_s: {time.time() - started:.1f} s")
        print(f"installed.peak_at_count_message_mb: {peak_mb(proc.pid):.0f} MB")
        message = [e for e in xprogram.windows(d) if e[1] == "信息："][0][0]
        xprogram.focus(d, message)
        press(d, "Return")
        time.sleep(2)
        print(f"installed.peak_after_reading_mb: {peak_mb(proc.pid):.0f} MB")


if __name__ == "__main__":
    main()
