"""The installed program's windows on a real X server, for the scripts that drive it (the smoke
test, the peak-memory check): its top-level windows, waiting for one of them, focus and keys."""
import contextlib
import os
import subprocess
import sys
import time

from Xlib import X, XK
from Xlib.ext import xtest


# The login window's size, by which the program's start is told.
LOGIN_SIZE = (503, 276)


@contextlib.contextmanager
def started(program):
    """Starts the program on the real X server (not the offscreen platform the tests use) and
    yields its process and environment; a program still running at the end is killed."""
    env = dict(os.environ)
    env.pop("QT_QPA_PLATFORM", None)
    proc = subprocess.Popen([program], env=env)
    try:
        yield proc, env
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def windows(d):
    """Mapped top-level windows of the program: (window, title, width, height)."""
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


def wait_for(d, proc, what, test, timeout, poll=0.1):
    """The first window for which test(entry) holds; ends the script when the program ends or
    none comes within timeout seconds."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        if proc.poll() is not None:
            sys.exit(f"the program ended (code {proc.returncode}) while waiting for {what}")
        for entry in windows(d):
            if test(entry):
                return entry
        time.sleep(poll)
    sys.exit(f"timed out waiting for {what}; windows: {[(t, w, h) for _, t, w, h in windows(d)]}")


def focus(d, w):
    w.set_input_focus(X.RevertToParent, X.CurrentTime)
    d.sync()
    time.sleep(0.5)


def press(d, keysym_name, pause):
    """Presses and releases a key, then gives the program pause seconds."""
    code = d.keysym_to_keycode(XK.string_to_keysym(keysym_name))
    xtest.fake_input(d, X.KeyPress, code)
    xtest.fake_input(d, X.KeyRelease, code)
    d.sync()
    time.sleep(pause)
