#!/usr/bin/env python3
"""A screen-reader user's view of the updater's window, through the real AT-SPI stack.

Run by tests/app/Accessibility_test.cpp as an ordinary user:

    accessibility_check.py EXPECTED.json REPORT.json -- UPDATER [ARGUMENTS...]

Starts an X server (Xvfb), a D-Bus session bus with accessibility switched on (the
AT-SPI bus comes up by activation, as on a desktop), then the updater on that display.
It reads the accessible tree with pyatspi and acts as a user does: keys through the
AT-SPI device controller (Tab, Escape, Space, Return) and mouse clicks at the positions the
tree reports. EXPECTED holds the texts to find; every check that fails
is printed as "FAIL: ..." and the script exits 1. REPORT gets the updater's exit code
and the dialogs seen, in order.

The host keeps running: the tree while the updater waits (frame, banner, progress bar,
Cancel), Tab to Cancel, Escape opens the question (its text read word by word), Escape
answers No and the wait goes on, a click on Cancel asks again, Tab to Yes and Space
answer it; then the result dialog, the tree after the outcome (Cancel no longer
offered), and Return closes the result.
"""
import json
import os
import subprocess
import sys
import time

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message, flush=True)
    return condition


def start_x_server():
    # -displayfd: the server picks a free display and prints its number.
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-screen", "0", "1024x768x24"],
        pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return server, ":" + number.decode().strip()


def start_session_bus():
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    address = bus.stdout.readline().decode().strip()
    if not address:
        raise RuntimeError("no session bus")
    return bus, address


def switch_accessibility_on():
    # What a desktop does when a screen reader runs: the org.a11y.Status switch, which
    # Qt programs read at start.
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                    "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                    "variant:boolean:true"], check=True, stdout=subprocess.DEVNULL, timeout=30)


def wait_for(what, probe, timeout=30.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        found = probe()
        if found:
            return found
        time.sleep(0.1)
    raise RuntimeError("timed out waiting for " + what)


class User:
    """The updater's accessible tree and a user's keys and clicks."""

    def __init__(self, pid):
        import pyatspi
        from gi.repository import Atspi
        self.at = pyatspi
        self.atspi = Atspi
        self.pid = pid
        self.last_dialog = None

    def application(self):
        desktop = self.at.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            try:
                if app is not None and app.get_process_id() == self.pid:
                    return app
            except Exception:
                continue
        return None

    def nodes(self):
        app = self.application()
        if app is None:
            return []
        self.atspi.Accessible.clear_cache(app)
        found = []

        def walk(node, depth):
            if node is None or depth > 30:
                return
            found.append(node)
            for index in range(node.childCount):
                walk(node.getChildAtIndex(index), depth + 1)

        walk(app, 0)
        return found

    def role(self, node):
        return node.getRoleName()

    def find(self, role, name=None):
        for node in self.nodes():
            try:
                if self.role(node) == role and (name is None or node.name == name):
                    return node
            except Exception:
                continue
        return None

    def windows(self, role):
        app = self.application()
        if app is None:
            return []
        self.atspi.Accessible.clear_cache(app)
        return [app.getChildAtIndex(i) for i in range(app.childCount)
                if app.getChildAtIndex(i) is not None and self.role(app.getChildAtIndex(i)) == role
                and app.getChildAtIndex(i).getState().contains(self.at.STATE_VISIBLE)]

    def has_state(self, node, state):
        return node.getState().contains(state)

    def key(self, keysym, settle=0.3):
        self.at.Registry.generateKeyboardEvent(keysym, None, self.at.KEY_SYM)
        time.sleep(settle)

    def click(self, node, settle=0.3):
        extents = node.queryComponent().getExtents(self.at.DESKTOP_COORDS)
        self.at.Registry.generateMouseEvent(extents.x + extents.width // 2, extents.y + extents.height // 2, "b1c")
        time.sleep(settle)

    def text_of(self, node):
        text = node.queryText()
        return text.getText(0, text.characterCount)

    def list_lines(self):
        listing = self.find("list")
        if listing is None:
            return []
        return [listing.getChildAtIndex(i).name for i in range(listing.childCount)]


KEY_TAB = 0xff09
KEY_RETURN = 0xff0d
KEY_ESCAPE = 0xff1b
KEY_SPACE = 0x20


def message_label(user, dialog):
    """The first named label of a dialog: its message."""
    labels = []

    def walk(node, depth):
        if node is None or depth > 10 or labels:
            return
        if user.role(node) == "label" and node.name:
            labels.append(node)
            return
        for index in range(node.childCount):
            walk(node.getChildAtIndex(index), depth + 1)

    walk(dialog, 0)
    return labels[0] if labels else None


def check_message(user, dialog, expected, what):
    label = message_label(user, dialog)
    if not check(label is not None, "%s: the dialog has no named label" % what):
        return
    text = user.text_of(label)
    check(label.name == expected, "%s: the message label is named %r, expected %r" % (what, label.name, expected))
    check(text == expected, "%s: the message label's text is %r, expected %r" % (what, text, expected))
    # What a reader moving word by word gets: the first word alone.
    first_word = label.queryText().getTextAtOffset(0, user.at.TEXT_BOUNDARY_WORD_START)[0].strip()
    check(first_word == expected.split(" ")[0],
          "%s: the first word read is %r, expected %r" % (what, first_word, expected.split(" ")[0]))


def open_dialog(user, seen):
    """The dialog shown now, if any; its message is noted in seen when it is a new one."""
    dialogs = user.windows("dialog")
    if not dialogs:
        return None
    label = message_label(user, dialogs[-1])
    shown = (dialogs[-1].path, label.name if label is not None else None)
    if shown != user.last_dialog:
        user.last_dialog = shown
        seen.append(shown[1])
    return dialogs[-1]


def check_window(user, expected, moment):
    frame = user.find("frame")
    check(frame is not None and frame.name == expected["window"],
          "%s: the window is a frame named %r (found %r)" % (moment, expected["window"],
                                                           frame.name if frame else None))
    banner = user.find("label", expected["banner"])
    check(banner is not None, "%s: no label named after the banner %r" % (moment, expected["banner"]))
    bar = user.find("progress bar")
    if check(bar is not None, "%s: no progress bar" % moment):
        value = bar.queryValue()
        check((value.minimumValue, value.maximumValue, value.currentValue) == tuple(expected["progress"][moment]),
              "%s: progress bar min/max/current %r, expected %r" % (
                  moment, (value.minimumValue, value.maximumValue, value.currentValue),
                  expected["progress"][moment]))
    cancel = user.find("push button", expected["cancel"])
    check(cancel is not None, "%s: no push button named %r" % (moment, expected["cancel"]))
    return cancel


def cancel_while_waiting(user, expected, seen):
    wait_for("the line %r" % expected["waitLine"], lambda: expected["waitLine"] in user.list_lines())
    cancel = check_window(user, expected, "waiting")
    if cancel is None:
        return
    check(user.has_state(cancel, user.at.STATE_SENSITIVE), "waiting: Cancel is not offered while the host runs")

    for _ in range(6):
        if user.has_state(cancel, user.at.STATE_FOCUSED):
            break
        user.key(KEY_TAB)
    check(user.has_state(cancel, user.at.STATE_FOCUSED), "Tab does not reach Cancel")

    user.key(KEY_ESCAPE)
    question = wait_for("the cancel question after Escape", lambda: open_dialog(user, seen), 10)
    check_message(user, question, expected["question"], "question")
    for button in (expected["yes"], expected["no"]):
        check(user.find("push button", button) is not None, "question: no button %r" % button)
    user.key(KEY_ESCAPE)
    wait_for("the question to close on Escape", lambda: not user.windows("dialog"), 10)
    time.sleep(1.0)
    check(not user.windows("dialog"), "Escape in the question did not answer No: the run went on to a result")

    user.click(user.find("push button", expected["cancel"]))
    wait_for("the cancel question after a click", lambda: open_dialog(user, seen), 10)
    yes = user.find("push button", expected["yes"])
    for _ in range(4):
        if user.has_state(yes, user.at.STATE_FOCUSED):
            break
        user.key(KEY_TAB)
    check(user.has_state(yes, user.at.STATE_FOCUSED), "Tab does not reach Yes in the question")
    user.key(KEY_SPACE)

    result = wait_for("the result dialog", lambda: (lambda d: d if d is not None and seen[-1] == expected["cancelled"]
                                                     else None)(open_dialog(user, seen)), 30)
    check_message(user, result, expected["cancelled"], "result")
    cancel = check_window(user, expected, "ended")
    if cancel is not None:
        check(not user.has_state(cancel, user.at.STATE_SENSITIVE), "ended: Cancel is still offered after the outcome")
    user.key(KEY_RETURN)


def main():
    expected_file, report_file, separator, *updater = sys.argv[1:]
    if separator != "--" or not updater:
        print(__doc__)
        return 2
    with open(expected_file, encoding="utf-8") as f:
        expected = json.load(f)

    server, display = start_x_server()
    os.environ["DISPLAY"] = display
    bus, address = start_session_bus()
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
    seen = []
    window = None
    try:
        switch_accessibility_on()
        environment = dict(os.environ, QX_HELPER_USE_DISPLAY="1")
        environment.pop("QT_QPA_PLATFORM", None)
        environment.pop("WAYLAND_DISPLAY", None)
        window = subprocess.Popen(updater, env=environment)
        user = User(window.pid)
        wait_for("the updater on the accessibility bus", lambda: user.find("frame"), 60)
        cancel_while_waiting(user, expected, seen)
        code = window.wait(timeout=60)
    except Exception as error:  # a hang or a missing part: reported, the run is ended
        check(False, "%s: %s" % (type(error).__name__, error))
        code = None
    finally:
        if window is not None and window.poll() is None:
            window.kill()
            window.wait()
        bus.terminate()
        server.terminate()
        bus.wait()
        server.wait()
    with open(report_file, "w", encoding="utf-8") as f:
        json.dump({"exitCode": code, "dialogs": seen}, f, ensure_ascii=False)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
