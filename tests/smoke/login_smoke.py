#!/usr/bin/python3
"""Starts the installed program on a real X server, waits for the login window, logs in as the
test user with the keyboard (Tab to the password box, Enter), waits for the bank selection
window and closes it the way a window manager would. The program must then end by itself with
exit code 0. Run under xvfb-run."""
import os
import subprocess
import sys
import time

from Xlib import X, XK, display, protocol
from Xlib.ext import xtest

TIMEOUT = 60


def windows(d):
    """Mapped top-level windows of the program with their titles and sizes."""
    found = []
    for w in d.screen().root.query_tree().children:
        try:
            attrs = w.get_attributes()
            wm_class = w.get_wm_class() or ()
            if attrs.map_state != X.IsViewable or "tessary" not in [c.lower() for c in wm_class]:
                continue
            name = w.get_full_property(d.intern_atom("_NET_WM_NAME"), d.intern_atom("UTF8_STRING"))
            title = name.value.decode("utf-8") if name else (w.get_wm_name() or "")
            geo = w.get_geometry()
            found.append((w, title, geo.width, geo.height))
        except Exception:
            continue
    return found


def wait_for(d, proc, what, test):
    deadline = time.time() + TIMEOUT
    while time.time() < deadline:
        if proc.poll() is not None:
            sys.exit(f"the program ended (code {proc.returncode}) while waiting for {what}")
        for entry in windows(d):
            if test(entry):
                return entry
        time.sleep(0.2)
    sys.exit(f"timed out waiting for {what}; windows: {[(t, w, h) for _, t, w, h in windows(d)]}")


def press(d, keysym_name):
    code = d.keysym_to_keycode(XK.string_to_keysym(keysym_name))
    xtest.fake_input(d, X.KeyPress, code)
    xtest.fake_input(d, X.KeyRelease, code)
    d.sync()
    time.sleep(0.3)


def close_window(d, w):
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=w, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    w.send_event(event)
    d.sync()


def main():
    program = sys.argv[1]
    env = dict(os.environ)
    env.pop("QT_QPA_PLATFORM", None)  # a real X server this time
    proc = subprocess.Popen([program], env=env)
    try:
        d = display.Display()
        w, _, _, _ = wait_for(d, proc, "the login window", lambda e: (e[2], e[3]) == (503, 276))
        w.set_input_focus(X.RevertToParent, X.CurrentTime)
        d.sync()
        time.sleep(0.5)
        press(d, "Tab")     # from the user name to the password box
        press(d, "Return")  # empty name, empty password: the test user
        bank, title, _, _ = wait_for(d, proc, "the bank selection window", lambda e: "测试用户" in e[1])
        print(f"bank selection window up: {title!r}")
        close_window(d, bank)
        code = proc.wait(timeout=TIMEOUT)
        if code != 0:
            sys.exit(f"the program ended with code {code}")
        print("the program ended cleanly")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


if __name__ == "__main__":
    main()
