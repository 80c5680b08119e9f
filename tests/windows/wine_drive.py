#!/usr/bin/python3
"""Drives the Windows tessary.exe under Wine on an X server (run under xvfb-run), the way a user
would: mouse clicks on the controls' places, keys, and Chinese text pasted from the clipboard.

  wine_drive.py TESSARY_EXE WORKBOOK SHOTS_DIR

First run: the login window appears, the test user logs in, the bank selection window closes
and the program ends. Second run: user 小明 is added and logs in, WORKBOOK is imported, an exam
of 5 questions is drawn, answered and handed in, the result window appears, and every window is
closed until the program ends. Screenshots go to SHOTS_DIR. Exit code 0 when every step was seen.
"""
import os
import subprocess
import sys
import time

from Xlib import X, XK, display, protocol
from Xlib.ext import xtest

TIMEOUT = 90

# Client sizes of the program's windows (fixed by the forms).
LOGIN = (503, 276)
BANK_SELECT = (567, 244)
IMPORT = (900, 557)
SETUP = (686, 440)
EXAM = (1035, 616)
RESULT = (1054, 563)


class Driver:
    def __init__(self, exe, shots):
        self.exe = exe
        self.shots = shots
        self.d = display.Display()
        self.proc = None

    # -- windows
    def windows(self):
        """Viewable top-level windows: (window, title, x, y, width, height)."""
        found = []
        root = self.d.screen().root
        for w in root.query_tree().children:
            try:
                if w.get_attributes().map_state != X.IsViewable:
                    continue
                geo = w.get_geometry()
                if geo.width < 50 or geo.height < 30:
                    continue
                name = w.get_full_property(self.d.intern_atom("_NET_WM_NAME"), self.d.intern_atom("UTF8_STRING"))
                title = name.value.decode("utf-8") if name else (w.get_wm_name() or "")
                pos = w.translate_coords(root, 0, 0)
                found.append((w, title, -pos.x, -pos.y, geo.width, geo.height))
            except Exception:
                continue
        return found

    def describe(self):
        return [(t, x, y, wd, ht) for _, t, x, y, wd, ht in self.windows()]

    def wait_for(self, what, test, timeout=TIMEOUT):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.proc.poll() is not None:
                sys.exit(f"the program ended (code {self.proc.returncode}) while waiting for {what}")
            for entry in self.windows():
                if test(entry):
                    time.sleep(0.8)  # let it finish painting
                    return entry
            time.sleep(0.3)
        sys.exit(f"timed out waiting for {what}; windows: {self.describe()}")

    def wait_for_size(self, what, size, title=None):
        return self.wait_for(what, lambda e: (e[4], e[5]) == size and (title is None or title in e[1]))

    def wait_gone(self, what, size):
        deadline = time.time() + TIMEOUT
        while time.time() < deadline:
            if not any((e[4], e[5]) == size for e in self.windows()):
                return
            time.sleep(0.3)
        sys.exit(f"timed out waiting for {what} to close; windows: {self.describe()}")

    def wait_for_new(self, what, before):
        """A window that was not there before (a message box or file dialog)."""
        known = {e[0].id for e in before}
        return self.wait_for(what, lambda e: e[0].id not in known)

    # -- input
    def click(self, win, x, y):
        _, _, wx, wy, _, _ = win
        xtest.fake_input(self.d, X.MotionNotify, x=wx + x, y=wy + y)
        self.d.sync()
        time.sleep(0.2)
        xtest.fake_input(self.d, X.ButtonPress, 1)
        xtest.fake_input(self.d, X.ButtonRelease, 1)
        self.d.sync()
        time.sleep(0.6)

    def click_rect(self, win, left, top, width, height):
        self.click(win, left + width // 2, top + height // 2)

    def key(self, name, *modifiers):
        codes = [self.d.keysym_to_keycode(XK.string_to_keysym(m)) for m in modifiers]
        code = self.d.keysym_to_keycode(XK.string_to_keysym(name))
        for c in codes:
            xtest.fake_input(self.d, X.KeyPress, c)
        xtest.fake_input(self.d, X.KeyPress, code)
        xtest.fake_input(self.d, X.KeyRelease, code)
        for c in reversed(codes):
            xtest.fake_input(self.d, X.KeyRelease, c)
        self.d.sync()
        time.sleep(0.3)

    def type_ascii(self, text):
        names = {" ": "space", ".": "period", "-": "minus"}
        for ch in text:
            self.key(names.get(ch, ch))

    def paste(self, text):
        """Replaces the focused box's text with text (any characters) through the clipboard."""
        subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=text.encode("utf-8"), check=True,
                       stderr=subprocess.DEVNULL)  # it serves the text until the X server ends
        time.sleep(0.5)
        self.key("a", "Control_L")
        self.key("v", "Control_L")
        time.sleep(0.5)

    def close(self, win):
        w = win[0]
        protocols = self.d.intern_atom("WM_PROTOCOLS")
        delete = self.d.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=w, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        w.send_event(event)
        self.d.sync()
        time.sleep(1.0)

    def shot(self, name, win=None):
        path = os.path.join(self.shots, name)
        args = ["import", "-window", "root"]
        if win is not None:
            _, _, x, y, w, h = win
            args += ["-crop", f"{w}x{h}+{x}+{y}", "+repage"]
        subprocess.run(args + [path], check=True)
        print(f"screenshot: {path}")

    def accept_message(self, what, before):
        box = self.wait_for_new(what, before)
        self.shot(what + ".png", box)
        box[0].set_input_focus(X.RevertToParent, X.CurrentTime)
        self.d.sync()
        time.sleep(0.3)
        self.key("Return")
        return box

    # -- runs
    def start(self):
        self.proc = subprocess.Popen([os.environ.get("WINE", "wine64"), self.exe])

    def finish(self):
        code = self.proc.wait(timeout=TIMEOUT)
        if code != 0:
            sys.exit(f"the program ended with code {code}")
        print("the program ended cleanly")


def test_user_run(drv):
    drv.start()
    login = drv.wait_for_size("the login window", LOGIN)
    drv.shot("login.png", login)
    drv.click_rect(login, 104, 168, 80, 32)   # 登录 with no name: the test user
    bank = drv.wait_for_size("the test user's bank selection window", BANK_SELECT, "测试用户")
    print(f"test user logged in: {bank[1]!r}")
    drv.close(bank)
    drv.finish()


def user_run(drv, workbook):
    drv.start()
    login = drv.wait_for_size("the login window", LOGIN)
    drv.click_rect(login, 144, 32, 200, 20)   # 组合框1
    drv.paste("小明")
    drv.click_rect(login, 144, 80, 200, 32)   # 编辑框2
    drv.type_ascii("mm123")
    before = drv.windows()
    drv.click_rect(login, 256, 168, 80, 32)   # 添加
    time.sleep(1.0)
    extra = [e for e in drv.windows() if e[0].id not in {b[0].id for b in before}]
    if extra:
        drv.shot("add-user-message.png", extra[0])
        sys.exit(f"adding 小明 gave a message: {[(e[1], e[4], e[5]) for e in extra]}")
    drv.click_rect(login, 104, 168, 80, 32)   # 登录
    bank = drv.wait_for_size("小明's bank selection window", BANK_SELECT, "小明")
    print(f"小明 logged in: {bank[1]!r}")

    drv.click_rect(bank, 24, 24, 80, 88)      # 导入题库
    imp = drv.wait_for_size("the import window", IMPORT)
    before = drv.windows()
    drv.click_rect(imp, 88, 24, 112, 32)      # 打开Excel题库
    dialog = drv.wait_for_new("the file dialog", before)
    drv.shot("file-dialog.png", dialog)
    drv.paste(workbook)
    before = drv.windows()
    drv.key("Return")
    drv.wait_gone("the file dialog", (dialog[4], dialog[5]))
    time.sleep(1.0)
    drv.shot("import-read.png", imp)
    drv.accept_message("open-message", [e for e in before if e[0].id != dialog[0].id])
    drv.shot("import-preview.png", imp)
    before = drv.windows()
    drv.click_rect(imp, 328, 24, 80, 32)      # 导入题库
    drv.accept_message("import-message", before)
    drv.click_rect(imp, 648, 24, 80, 40)      # 参加考试
    drv.wait_gone("the import window", IMPORT)

    bank = drv.wait_for_size("the bank selection window", BANK_SELECT, "小明")
    drv.click_rect(bank, 120, 48, 344, 20)    # 组合框1: the list opens
    drv.key("Down")
    drv.key("Return")
    time.sleep(0.5)
    drv.shot("bank-chosen.png", bank)
    drv.click_rect(bank, 472, 24, 80, 88)     # 参加考试
    setup = drv.wait_for_size("the paper set-up window", SETUP)
    drv.click_rect(setup, 444, 50, 104, 20)   # 编辑框1
    drv.key("a", "Control_L")
    drv.type_ascii("5")
    drv.click_rect(setup, 512, 94, 88, 32)    # 参加考试
    exam = drv.wait_for_size("the exam window", EXAM, "正在考试")
    print(f"exam window: {exam[1]!r}")
    drv.shot("exam.png", exam)
    for _ in range(5):
        drv.click_rect(exam, 139, 461, 40, 32)  # A
        drv.click_rect(exam, 455, 515, 80, 32)  # 下一题
    drv.shot("exam-answered.png", exam)
    drv.click_rect(exam, 760, 515, 80, 32)      # 交卷
    result = drv.wait_for_size("the result window", RESULT)
    drv.shot("result.png", result)
    print("result window up")
    drv.close(result)
    drv.wait_gone("the exam window", EXAM)
    setup = drv.wait_for_size("the paper set-up window", SETUP)
    drv.close(setup)
    bank = drv.wait_for_size("the bank selection window", BANK_SELECT, "小明")
    drv.close(bank)
    drv.finish()


def main():
    exe, workbook, shots = sys.argv[1:4]
    drv = Driver(exe, shots)
    try:
        test_user_run(drv)
        user_run(drv, workbook)
    finally:
        if drv.proc and drv.proc.poll() is None:
            drv.shot("at-failure.png")
            drv.proc.kill()
            drv.proc.wait()


if __name__ == "__main__":
    main()
