#!/usr/bin/python3
"""Starts the installed program on a real X server, waits for the login window, starts it a
second time (that start must end at once with exit code 0 and leave the folder as it was, while
the first keeps running and raises its window), logs in as the test user with the keyboard (Tab to the password box,
Enter), waits for the bank selection window and closes it the way a window manager would. The
program must then end by itself with exit code 0. Run under xvfb-run."""
import os
import subprocess
import sys
import time

from Xlib import X, display, protocol

import xprogram

TIMEOUT = 60


def wait_for(d, proc, what, test):
    return xprogram.wait_for(d, proc, what, test, TIMEOUT, poll=0.2)


def press(d, keysym_name):
    xprogram.press(d, keysym_name, 0.3)


def close_window(d, w):
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=w, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    w.send_event(event)
    d.sync()


def folder_state(folder, skip):
    """Every entry below the folder (but skip) with its size and modification time."""
    state = {".": os.stat(folder).st_mtime_ns}
    for base, dirs, files in os.walk(folder):
        dirs[:] = [d for d in dirs if os.path.join(base, d) != skip]
        for name in dirs + files:
            path = os.path.join(base, name)
            st = os.lstat(path)
            state[os.path.relpath(path, folder)] = (st.st_size, st.st_mtime_ns)
    return state


def above(d, upper, lower):
    """Whether upper lies above lower among the top-level windows (bottom to top)."""
    order = [w.id for w in d.screen().root.query_tree().children]
    return order.index(upper.id) > order.index(lower.id)


def second_start(program, env, proc, d, login):
    """A second start on the same folder hands over to the running copy, which raises its window
    over another program's, and ends at once."""
    screen = d.screen()
    cover = screen.root.create_window(0, 0, screen.width_in_pixels, screen.height_in_pixels, 0, screen.root_depth)
    cover.map()
    d.sync()
    if above(d, login, cover):
        sys.exit("the covering window did not go on top")
    folder = os.path.dirname(program)
    runtime = env.get("XDG_RUNTIME_DIR", "")
    before = folder_state(folder, runtime)
    started = time.time()
    code = subprocess.run([program], env=env, timeout=TIMEOUT).returncode
    if code != 0:
        sys.exit(f"the second start ended with code {code}")
    if proc.poll() is not None:
        sys.exit(f"the first copy ended (code {proc.returncode}) when the second started")
    if folder_state(folder, runtime) != before:
        sys.exit("the second start changed the program folder")
    deadline = time.time() + TIMEOUT
    while not above(d, login, cover):
        if time.time() > deadline:
            sys.exit("the running copy did not come forward")
        time.sleep(0.2)
    cover.destroy()
    d.sync()
    print(f"second start handed over in {time.time() - started:.1f} s")


def main():
    program = sys.argv[1]
    with xprogram.started(program) as (proc, env):
        d = display.Display()
        w, _, _, _ = wait_for(d, proc, "the login window", lambda e: (e[2], e[3]) == xprogram.LOGIN_SIZE)
        second_start(program, env, proc, d, w)
        xprogram.focus(d, w)
        press(d, "Tab")     # from the user name to the password box
        press(d, "Return")  # empty name, empty password: the test user
        bank, title, _, _ = wait_for(d, proc, "the bank selection window", lambda e: "测试用户" in e[1])
        print(f"bank selection window up: {title!r}")
        close_window(d, bank)
        code = proc.wait(timeout=TIMEOUT)
        if code != 0:
            sys.exit(f"the program ended with code {code}")
        print("the program ended cleanly")


if __name__ == "__main__":
    main()
