#!/usr/bin/python3
"""Drives the Windows tessary.exe under Wine on an X server (run under xvfb-run), the way a user
would: mouse clicks on the controls' places, keys, and Chinese text pasted from the clipboard.

  wine_drive.py TESSARY_EXE WORKBOOK EXPORT ONEROW SHOTS_DIR

WORKBOOK, EXPORT and ONEROW are Windows paths (Z:\\...): the workbook to import, where the wrong
questions are exported to, and a workbook of one question per row with named columns. Every step waits for what it causes (a window appearing or closing,
a caption, the text of a box or a message read back through the clipboard, the window's picture
changing), never for a fixed time (but for the last minutes before 04:00, when a review day ends).

First run: the login window appears, the test user logs in, the bank selection window closes
and the program ends. Second run: user 小明 is added and logs in, WORKBOOK is imported; on the
fresh bank "收藏练习" says there is nothing to practise and "今日复习" of 3 questions brings the
bank's first 3 as new ones, each answered and marked, the last as well; an exam of 5 questions is
drawn, its first question answered with the keyboard (a letter ticks, Enter goes on, Backspace
comes back to the answer kept), its second starred with "收藏", all answered, handed in and its
wrong answers added to the wrong-question book; the set-up window's star count and today's review
line change; "收藏练习" practises the starred question (its box ticked) and marks an answer;
with "每日新题" set to 0, "今日复习" then has nothing due (every graded question was answered
today); sequential practice
runs and is left on the last question; the score history opens; the wrong questions are exported
to EXPORT and EXPORT is imported as a bank of its own; ONEROW is imported, its 30 questions read
from three sheets by their header row, with their explanations and chapters: its paper set-up
shows the chapter combo, the first chapter is chosen, and "今日复习" of that chapter shows the
first question's explanation once it is marked. With the program still running, a second
copy is started: it has to end and the first has to stay; the folder is copied and the copy's
program started: it has to come up on its own, its lock taken over. Then the first is killed, as a crash
would end it, and a third start has to come up. Screenshots go to SHOTS_DIR. Exit code 0 when
every step was seen.

With TESSARY_DRIVE_LINUX=1 (and WINE=env) the same steps drive a Linux build, to try the driver
without a Windows build; message boxes there cannot copy their text, so it is not checked.
"""
import os
import shutil
import subprocess
import sys
import time

from Xlib import X, XK, display, protocol
from Xlib.ext import xtest

TIMEOUT = 90
POLL = 0.1
MARKER = "(tessary drive: nothing copied)"
# Only Windows message boxes copy their text with Ctrl+C.
MESSAGES_COPY = os.environ.get("TESSARY_DRIVE_LINUX") != "1"

# Client sizes of the program's windows (fixed by the forms).
LOGIN = (503, 276)
BANK_SELECT = (567, 244)
IMPORT = (900, 581)
SETUP = (686, 440)
EXAM = (1035, 616)
RESULT = (1054, 563)
HISTORY = (720, 748)

# Places (form coordinates) whose pictures are compared.
STAR_COUNT = (16, 292, 120, 24)       # the set-up window's "收藏：N题"
REVIEW_LINE = (16, 352, 632, 24)      # the set-up window's "今日到期：N题 · …"
CHAPTER_ROW = (344, 154, 304, 24)     # the set-up window's "章节：" and its combo, blank without chapters
STAR_BOX = (861, 515, 80, 32)         # the exam window's "收藏"
EXPLANATION = (64, 553, 912, 57)      # the exam window's "解析：…", blank until a practice marks
ANSWER_ROW = (0, 96, 760, 32)         # the exam window's position and "你的答案：", left of the clock
OPTION_ROW = (60, 445, 600, 60)       # the exam window's option boxes
EXAM_EMPTY = (1000, 590)              # a point of the exam window with no control


class Driver:
    def __init__(self, exe, shots):
        self.exe = exe
        self.shots = shots
        self.d = display.Display()
        self.root = self.d.screen().root
        self.proc = None

    # -- waiting
    def wait_until(self, what, condition, timeout=TIMEOUT, program_must_run=True):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if program_must_run and self.proc.poll() is not None:
                sys.exit(f"the program ended (code {self.proc.returncode}) while waiting for {what}")
            result = condition()
            if result:
                return result
            time.sleep(POLL)
        sys.exit(f"timed out waiting for {what}; windows: {self.describe()}")

    # -- windows
    def windows(self):
        """Viewable top-level windows the program manages (no tooltips or balloon tips):
        (window, title, x, y, width, height)."""
        found = []
        for w in self.root.query_tree().children:
            try:
                attrs = w.get_attributes()
                if attrs.map_state != X.IsViewable or attrs.override_redirect:
                    continue
                geo = w.get_geometry()
                if geo.width < 50 or geo.height < 30:
                    continue
                name = w.get_full_property(self.d.intern_atom("_NET_WM_NAME"), self.d.intern_atom("UTF8_STRING"))
                title = name.value.decode("utf-8") if name else (w.get_wm_name() or "")
                pos = w.translate_coords(self.root, 0, 0)
                found.append((w, title, -pos.x, -pos.y, geo.width, geo.height))
            except Exception:
                continue
        return found

    def describe(self):
        return [(t, x, y, wd, ht) for _, t, x, y, wd, ht in self.windows()]

    def find(self, test):
        for entry in self.windows():
            if test(entry):
                return entry
        return None

    def snap(self, win):
        """The window's picture as it is on the screen now."""
        _, _, x, y, w, h = win
        try:
            return self.root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF).data
        except Exception:
            return None

    def snap_part(self, win, left, top, width, height):
        """A part of the window's picture (form coordinates), as it is on the screen now."""
        _, _, x, y, _, _ = win
        try:
            return self.root.get_image(x + left, y + top, width, height, X.ZPixmap, 0xFFFFFFFF).data
        except Exception:
            return None

    def settle(self, win):
        """Waits until the window has painted: its picture stays the same for a moment."""
        last = [self.snap(win), time.time()]

        def still():
            now = self.snap(win)
            if now != last[0]:
                last[0], last[1] = now, time.time()
                return False
            return time.time() - last[1] >= 0.3

        self.wait_until("the window to finish painting", still)
        return win

    def wait_for(self, what, test):
        return self.settle(self.wait_until(what, lambda: self.find(test)))

    def wait_for_size(self, what, size, title=None):
        return self.wait_for(what, lambda e: (e[4], e[5]) == size and (title is None or title in e[1]))

    def wait_gone(self, what, size):
        self.wait_until(f"{what} to close", lambda: not any((e[4], e[5]) == size for e in self.windows()))

    def wait_for_new(self, what, before):
        """A window that was not there before (a message box or file dialog)."""
        known = {e[0].id for e in before}
        return self.wait_for(what, lambda e: e[0].id not in known)

    def wait_title(self, what, size, title):
        """Waits until the window of that size has exactly that caption."""
        return self.wait_until(what, lambda: self.find(lambda e: (e[4], e[5]) == size and e[1] == title))

    # -- input
    def click(self, win, x, y):
        _, _, wx, wy, _, _ = win
        xtest.fake_input(self.d, X.MotionNotify, x=wx + x, y=wy + y)
        xtest.fake_input(self.d, X.ButtonPress, 1)
        xtest.fake_input(self.d, X.ButtonRelease, 1)
        self.d.sync()

    def point(self, win, x, y):
        """Moves the pointer there without clicking (off a control, so none is drawn hovered)."""
        _, _, wx, wy, _, _ = win
        xtest.fake_input(self.d, X.MotionNotify, x=wx + x, y=wy + y)
        self.d.sync()

    def click_rect(self, win, left, top, width, height):
        self.click(win, left + width // 2, top + height // 2)

    def click_changing(self, what, win, left, top, width, height):
        """Clicks and waits until the window shows the click's effect."""
        before = self.snap(win)
        self.click_rect(win, left, top, width, height)
        self.wait_until(what, lambda: self.snap(win) != before)
        self.settle(win)

    def key_changing(self, what, win, name):
        """Presses a key and waits until the window shows its effect."""
        before = self.snap(win)
        self.key(name)
        self.wait_until(what, lambda: self.snap(win) != before)
        self.settle(win)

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

    def type_ascii(self, text):
        names = {" ": "space", ".": "period", "-": "minus"}
        for ch in text:
            self.key(names.get(ch, ch))

    def focus(self, win):
        win[0].set_input_focus(X.RevertToParent, X.CurrentTime)
        self.d.sync()

    # -- clipboard
    def set_clipboard(self, text):
        # xclip serves the text until another program takes the clipboard.
        subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=text.encode("utf-8"), check=True,
                       stderr=subprocess.DEVNULL)
        self.wait_until("the clipboard to hold the text", lambda: self.clipboard() == text, timeout=10,
                        program_must_run=False)

    def clipboard(self):
        try:
            out = subprocess.run(["xclip", "-selection", "clipboard", "-o", "-target", "UTF8_STRING"],
                                 capture_output=True, timeout=5)
            return out.stdout.decode("utf-8", "replace")
        except subprocess.TimeoutExpired:
            return ""

    def copied(self, what, matches):
        """Presses Ctrl+C in the focused control until what it copies matches; returns that text."""
        self.set_clipboard(MARKER)

        def attempt():
            self.key("c", "Control_L")
            deadline = time.time() + 2
            while time.time() < deadline:
                text = self.clipboard()
                if text != MARKER and matches(text):
                    return text
                time.sleep(POLL)
            return None

        return self.wait_until(what, attempt)

    def select_line(self):
        """Selects the whole text of the focused one-line box (every kind of edit box knows
        these keys)."""
        self.key("End")
        self.key("Home", "Shift_L")

    def paste(self, text):
        """Replaces the focused box's text with text (any characters) through the clipboard and
        reads it back."""
        tries = [0]

        def attempt():
            tries[0] += 1
            self.set_clipboard(text)
            self.select_line()
            self.key("v", "Control_L")
            # The program asks for the clipboard once it handles the key: on a busy machine that
            # can come after the marker below took its place, so each try gives it longer.
            time.sleep(min(0.25 * tries[0], 2.0))
            self.set_clipboard(MARKER)
            self.select_line()
            self.key("c", "Control_L")
            deadline = time.time() + 3
            while time.time() < deadline:
                if self.clipboard().replace("\r\n", "\n") == text:
                    return True
                time.sleep(POLL)
            return False

        self.wait_until(f"the box to hold {text!r}", attempt)

    def close(self, win):
        w = win[0]
        protocols = self.d.intern_atom("WM_PROTOCOLS")
        delete = self.d.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=w, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        w.send_event(event)
        self.d.sync()

    def shot(self, name, win=None):
        path = os.path.join(self.shots, name)
        args = ["import", "-window", "root"]
        if win is not None:
            _, _, x, y, w, h = win
            args += ["-crop", f"{w}x{h}+{x}+{y}", "+repage"]
        subprocess.run(args + [path], check=True)
        print(f"screenshot: {path}")

    def accept_message(self, what, before, expect=()):
        """Waits for a message box, checks that its text (copied with Ctrl+C) holds every text in
        expect, and closes it with Enter."""
        box = self.wait_for_new(what, before)
        self.shot(what + ".png", box)
        self.focus(box)
        if expect and MESSAGES_COPY:
            text = self.copied(f"the text of {what}", lambda t: all(e in t for e in expect))
            print(f"{what}: {' '.join(text.split())}")

        def gone():
            if not any(e[0].id == box[0].id for e in self.windows()):
                return True
            self.focus(box)
            self.key("Return")
            deadline = time.time() + 3
            while time.time() < deadline:
                if not any(e[0].id == box[0].id for e in self.windows()):
                    return True
                time.sleep(POLL)
            return False

        self.wait_until(f"{what} to close", gone)
        return box

    def choose_file(self, what, before, path):
        """Types path into a file dialog that is opening and confirms it."""
        dialog = self.wait_for_new(what, before)
        self.shot(what + ".png", dialog)
        self.focus(dialog)
        self.paste(path)
        after = [e for e in self.windows() if e[0].id != dialog[0].id]
        self.key("Return")
        self.wait_until(f"{what} to close", lambda: not any(e[0].id == dialog[0].id for e in self.windows()))
        return after

    # -- runs
    def start(self):
        self.proc = subprocess.Popen([os.environ.get("WINE", "wine64"), self.exe])

    def finish(self):
        try:
            code = self.proc.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            sys.exit(f"the program did not end; windows: {self.describe()}")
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


def import_workbook(drv, path, bank, count_message="Excel 打开成功！"):
    """From the bank selection window: imports the workbook at path and comes back to it."""
    drv.click_rect(bank, 24, 24, 80, 88)      # 导入题库
    imp = drv.wait_for_size("the import window", IMPORT)
    before = drv.windows()
    drv.click_rect(imp, 88, 24, 112, 32)      # 打开Excel题库
    before = drv.choose_file("the file dialog", before, path)
    drv.accept_message("open-message", before, expect=[count_message])
    # The caption names the workbook as Windows writes paths.
    drv.wait_title("the import caption to name the workbook", IMPORT, f"数据导入（{path}）")
    print(f"import caption: 数据导入（{path}）")
    drv.shot("import-preview.png", imp)
    before = drv.windows()
    drv.click_rect(imp, 328, 24, 80, 32)      # 导入题库
    drv.accept_message("import-message", before)
    drv.click_rect(imp, 648, 24, 80, 40)      # 参加考试
    drv.wait_gone("the import window", IMPORT)
    return drv.wait_for_size("the bank selection window", BANK_SELECT, "小明")


def clear_of_day_start():
    """Today's review counts in review days that start at 04:00 local time: a question answered
    just before that hour is due just after it. A run that could cross it waits for it first."""
    now = time.localtime()
    left = (4 * 60 - (now.tm_hour * 60 + now.tm_min)) * 60 - now.tm_sec
    if 0 < left <= 10 * 60:
        print(f"waiting {left} s for the review day that starts at 04:00")
        time.sleep(left + 5)


def answer_shown(drv, exam):
    """The exam window's question number, "你的答案：" and option boxes as they are drawn now."""
    return drv.snap_part(exam, *ANSWER_ROW), drv.snap_part(exam, *OPTION_ROW)


def keyboard_answer(drv, exam):
    """Answers the first question with keys: B ticks its box; Enter shows the next question, which
    an exam does only from an answered one; Backspace comes back and shows the answer kept. Ends
    on the second question."""
    drv.focus(exam)
    drv.key_changing("the key B to tick B", exam, "b")
    ticked = answer_shown(drv, exam)
    drv.shot("exam-key-b.png", exam)
    drv.key_changing("Enter to show the second question", exam, "Return")
    drv.key_changing("Backspace to show the first question again", exam, "BackSpace")
    if answer_shown(drv, exam) != ticked:
        drv.shot("exam-key-answer-lost.png", exam)
        sys.exit("the answer given with the key B was not kept")
    drv.key_changing("Enter to show the second question", exam, "Return")
    print("the first question was answered with the keyboard: B, Enter, Backspace shows B kept")


def star_shown(drv, exam):
    """The exam window's "收藏" box as drawn with the pointer away from it."""
    drv.point(exam, *EXAM_EMPTY)
    drv.settle(exam)
    return drv.snap_part(exam, *STAR_BOX)


def open_bank_with_chapters(drv, bank, blank_chapters):
    """Picks the banks of the list in turn until one's paper set-up shows chapters; the list's
    order is the file system's."""
    for place in range(3):
        drv.click_changing("the bank list to open", bank, 120, 48, 344, 20)  # 组合框1
        drv.key("Home")
        for _ in range(place):
            drv.key("Down")
        drv.key("Return")
        drv.settle(bank)
        drv.click_rect(bank, 472, 24, 80, 88)     # 参加考试
        setup = drv.wait_for_size("the paper set-up window", SETUP)
        drv.settle(setup)
        if drv.snap_part(setup, *CHAPTER_ROW) != blank_chapters:
            return setup
        drv.close(setup)
        drv.wait_gone("the paper set-up window", SETUP)
        bank = drv.wait_for_size("the bank selection window", BANK_SELECT, "小明")
    drv.shot("no-chapters.png", bank)
    sys.exit("no bank of the list shows chapters in its paper set-up")


def study_one_chapter(drv, bank, blank_chapters):
    """The one-row bank's first chapter chosen; today's study of it marks the first question and
    shows its explanation."""
    setup = open_bank_with_chapters(drv, bank, blank_chapters)
    drv.click_changing("the chapter list to open", setup, 388, 154, 260, 24)  # 组合框_章节
    drv.key("Down")
    drv.key("Return")
    drv.settle(setup)
    drv.shot("setup-chapter.png", setup)
    clear_of_day_start()
    drv.click_rect(setup, 14, 384, 96, 32)    # 今日复习
    review = drv.wait_for_size("today's study of one chapter", EXAM, "正在今日复习")
    drv.point(review, *EXAM_EMPTY)
    drv.settle(review)
    blank = drv.snap_part(review, *EXPLANATION)
    drv.click_changing("the answer A to show", review, 139, 461, 40, 32)
    if drv.snap_part(review, *EXPLANATION) != blank:
        drv.shot("explanation-too-early.png", review)
        sys.exit("the explanation showed before the question was marked")
    drv.click_changing("the answer to be marked", review, 455, 515, 80, 32)  # 下一题
    drv.wait_until("the explanation to show", lambda: drv.snap_part(review, *EXPLANATION) != blank)
    drv.shot("review-explained.png", review)
    print("the chapter was chosen and its first question's explanation showed once it was marked")
    drv.close(review)
    drv.wait_gone("today's study of one chapter", EXAM)
    setup = drv.wait_for_size("the paper set-up window", SETUP)
    drv.close(setup)
    drv.wait_gone("the paper set-up window", SETUP)
    return drv.wait_for_size("the bank selection window", BANK_SELECT, "小明")


def user_run(drv, workbook, export, onerow):
    drv.start()
    login = drv.wait_for_size("the login window", LOGIN)
    drv.click_rect(login, 144, 32, 200, 20)   # 组合框1
    drv.paste("小明")
    drv.click_rect(login, 144, 80, 200, 32)   # 编辑框2
    drv.type_ascii("mm123")
    before = drv.windows()
    drv.click_rect(login, 256, 168, 80, 32)   # 添加
    drv.click_rect(login, 104, 168, 80, 32)   # 登录; a message of 添加 would hold it back
    known = {e[0].id for e in before}
    first = drv.wait_until("小明's bank selection window or a message",
                           lambda: drv.find(lambda e: e[0].id not in known))
    if (first[4], first[5]) != BANK_SELECT:
        drv.shot("add-user-message.png", first)
        sys.exit(f"adding 小明 gave a message: {(first[1], first[4], first[5])}")
    bank = drv.wait_for_size("小明's bank selection window", BANK_SELECT, "小明")
    print(f"小明 logged in: {bank[1]!r}")

    bank = import_workbook(drv, workbook, bank)
    drv.click_changing("the bank list to open", bank, 120, 48, 344, 20)  # 组合框1
    drv.key("Down")
    drv.key("Return")
    drv.settle(bank)
    drv.shot("bank-chosen.png", bank)
    drv.click_rect(bank, 472, 24, 80, 88)     # 参加考试
    setup = drv.wait_for_size("the paper set-up window", SETUP)
    drv.shot("setup.png", setup)
    drv.settle(setup)
    blank_chapters = drv.snap_part(setup, *CHAPTER_ROW)  # the workbook names no chapter
    # A fresh bank: no star, nothing graded.
    stars_before = drv.snap_part(setup, *STAR_COUNT)
    review_before = drv.snap_part(setup, *REVIEW_LINE)
    before = drv.windows()
    drv.click_rect(setup, 142, 288, 88, 32)   # 收藏练习
    drv.accept_message("no-stars-message", before, expect=["还没有收藏的题目！"])
    # The day's study on a fresh bank: its first new questions, every one marked.
    drv.click_rect(setup, 444, 50, 104, 20)   # 编辑框1
    drv.paste("3")
    clear_of_day_start()
    drv.click_rect(setup, 14, 384, 96, 32)    # 今日复习
    review = drv.wait_for_size("today's study of new questions", EXAM, "正在今日复习")
    # "下一题" marks the answered question, and a second press shows the next one.
    for question in range(1, 4):
        drv.click_changing("the answer A to show", review, 139, 461, 40, 32)
        drv.click_changing("the answer to be marked", review, 455, 515, 80, 32)  # 下一题
        if question < 3:
            drv.click_changing("the next question", review, 455, 515, 80, 32)  # 下一题
    drv.shot("review-new-questions.png", review)
    print("今日复习 on a fresh bank brought 3 new questions and marked each, the last as well")
    drv.close(review)
    drv.wait_gone("today's study", EXAM)
    setup = drv.wait_for_size("the paper set-up window", SETUP)
    stars_before = drv.snap_part(setup, *STAR_COUNT)
    review_before = drv.snap_part(setup, *REVIEW_LINE)

    drv.click_rect(setup, 444, 50, 104, 20)   # 编辑框1
    drv.paste("5")
    clear_of_day_start()
    drv.click_rect(setup, 512, 94, 88, 32)    # 参加考试
    exam = drv.wait_for_size("the exam window", EXAM, "正在考试")
    print(f"exam window: {exam[1]!r}")
    drv.shot("exam.png", exam)
    keyboard_answer(drv, exam)
    drv.click_changing("the 收藏 box to tick", exam, *STAR_BOX)
    starred = star_shown(drv, exam)
    drv.shot("exam-starred.png", exam)
    for question in range(1, 5):
        drv.click_changing("the answer A to show", exam, 139, 461, 40, 32)
        if question < 4:
            drv.click_changing("the next question", exam, 455, 515, 80, 32)  # 下一题
    drv.shot("exam-answered.png", exam)
    drv.click_rect(exam, 760, 515, 80, 32)      # 交卷
    result = drv.wait_for_size("the result window", RESULT)
    drv.shot("result.png", result)
    before = drv.windows()
    drv.click_rect(result, 816, 8, 96, 32)      # 添加错题库
    drv.accept_message("wrong-book-message", before, expect=["错题库已经添加！"])
    drv.close(result)
    drv.wait_gone("the exam window", EXAM)

    # The star and the exam's graded answers show in the set-up window.
    setup = drv.wait_for_size("the paper set-up window", SETUP)
    drv.wait_until("收藏：1题 in place of 收藏：0题", lambda: drv.snap_part(setup, *STAR_COUNT) != stars_before)
    drv.wait_until("today's review line to count the exam's answers",
                   lambda: drv.snap_part(setup, *REVIEW_LINE) != review_before)
    drv.shot("setup-after-exam.png", setup)
    print("the set-up window's star count and today's review line changed")
    drv.click_rect(setup, 142, 288, 88, 32)   # 收藏练习
    practice = drv.wait_for_size("the practice of the starred question", EXAM, "正在收藏练习")
    if star_shown(drv, practice) != starred:
        drv.shot("starred-practice-unstarred.png", practice)
        sys.exit("the starred practice does not show its question starred")
    drv.click_changing("the answer A to show", practice, 139, 461, 40, 32)
    drv.click_changing("the answer to be marked", practice, 455, 515, 80, 32)  # 下一题
    drv.shot("starred-practice.png", practice)
    print("收藏练习 practised the starred question and marked its answer")
    drv.close(practice)
    drv.wait_gone("the practice of the starred question", EXAM)
    # Every graded question was answered today: none is due before tomorrow, and with no new
    # questions asked for there is nothing to study.
    setup = drv.wait_for_size("the paper set-up window", SETUP)
    drv.click_rect(setup, 448, 390, 64, 20)   # 编辑框_每日新题
    drv.paste("0")
    before = drv.windows()
    drv.click_rect(setup, 14, 384, 96, 32)    # 今日复习
    drv.accept_message("review-message", before, expect=["今天没有需要复习的题目！"])

    # Sequential practice, left on its last question: jilu.ini keeps the place.
    setup = drv.wait_for_size("the paper set-up window", SETUP)
    drv.click_rect(setup, 72, 240, 80, 32)      # 顺序练习
    exam = drv.wait_for_size("sequential practice", EXAM, "正在顺序练习")
    drv.click_changing("the last question", exam, 556, 515, 80, 32)  # 最后一题
    drv.close(exam)
    drv.wait_gone("sequential practice", EXAM)

    setup = drv.wait_for_size("the paper set-up window", SETUP)
    drv.click_rect(setup, 544, 240, 112, 32)    # 成绩记录
    history = drv.wait_for_size("the score history", HISTORY, "成绩记录")
    print(f"score history: {history[1]!r}")
    drv.shot("history.png", history)
    drv.close(history)
    drv.wait_gone("the score history", HISTORY)

    setup = drv.wait_for_size("the paper set-up window", SETUP)
    before = drv.windows()
    drv.click_rect(setup, 544, 188, 112, 32)    # 导出错题
    before = drv.choose_file("the export dialog", before, export)
    drv.accept_message("export-message", before, expect=["已导出", "道错题到：", export])
    drv.close(setup)
    drv.wait_gone("the paper set-up window", SETUP)

    # The exported book read back as a bank of its own.
    bank = drv.wait_for_size("the bank selection window", BANK_SELECT, "小明")
    bank = import_workbook(drv, export, bank)

    # A bank in the layout of most templates: one question per row, a sheet per type.
    bank = import_workbook(drv, onerow, bank, count_message="Excel 打开成功！含30道题")
    print("the one-row workbook was read as 30 questions")
    study_one_chapter(drv, bank, blank_chapters)


def single_instance(drv):
    """A second start while the program runs ends and leaves the first as it was; after the first
    is killed, the next start comes up."""
    second = subprocess.Popen([os.environ.get("WINE", "wine64"), drv.exe])
    try:
        code = second.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        second.kill()
        sys.exit(f"the second start did not end; windows: {drv.describe()}")
    if code != 0:
        sys.exit(f"the second start ended with code {code} (the running copy did not answer)")
    if drv.proc.poll() is not None:
        sys.exit("the first copy ended when the second started")
    drv.wait_for_size("the first copy's bank selection window", BANK_SELECT, "小明")
    print("a second start handed over to the running copy and ended")

    # The folder copied while the program runs: the copy's lock names the running copy, but no
    # copy holds it, so the copied program starts as a program of its own.
    folder = os.path.dirname(drv.exe)
    copied = folder + " 副本"
    shutil.copytree(folder, copied)
    copy = subprocess.Popen([os.environ.get("WINE", "wine64"), os.path.join(copied, os.path.basename(drv.exe))])
    try:
        login = drv.wait_for_size("the copied folder's login window", LOGIN)
        if copy.poll() is not None:
            sys.exit(f"the copied folder's program ended with code {copy.returncode}")
        drv.shot("login-of-copied-folder.png", login)
        drv.close(login)
        copy.wait(timeout=TIMEOUT)
    finally:
        if copy.poll() is None:
            copy.kill()
        shutil.rmtree(copied, ignore_errors=True)
    if drv.proc.poll() is not None:
        sys.exit("the first copy ended when the copied folder's program started")
    print("the folder copied while the program ran started a program of its own")

    drv.proc.kill()
    drv.proc.wait()
    drv.wait_until("the killed copy's windows to go", lambda: drv.find(lambda e: (e[4], e[5]) == BANK_SELECT) is None,
                   program_must_run=False)
    drv.start()
    login = drv.wait_for_size("the login window after a crash", LOGIN)
    drv.shot("login-after-kill.png", login)
    print("the program started again after the running copy was killed")
    drv.close(login)
    drv.finish()


def main():
    exe, workbook, export, onerow, shots = sys.argv[1:6]
    drv = Driver(exe, shots)
    try:
        test_user_run(drv)
        user_run(drv, workbook, export, onerow)
        single_instance(drv)
    finally:
        if drv.proc and drv.proc.poll() is None:
            drv.shot("at-failure.png")
            drv.proc.kill()
            drv.proc.wait()


if __name__ == "__main__":
    main()
