#!/usr/bin/env python3
"""Walks Lumora's window as a screen reader sees it (AT-SPI, pyatspi).

  atspi_walk.py PAD_STATE_FILE

Waits (bounded) for the application and for the pad to be attached, then
checks every operable control's role, name and states, presses a mode button
through its accessible action and sees the pad take the mode (the target
program writes the pad's state to PAD_STATE_FILE), and sets a slider's value
through its accessible value and sees the slider move. Exit status 0 when all
checks pass; every failure is printed.
"""
import sys
import time

import pyatspi
from gi.repository import Atspi

APP_NAME = "Lumora 2.0"
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def wait_for(seconds, probe):
    """Calls probe until it returns something true, for at most `seconds`."""
    end = time.monotonic() + seconds
    while True:
        try:
            value = probe()
        except Exception:  # the tree changes under us while the program starts
            value = None
        if value:
            return value
        if time.monotonic() > end:
            return None
        time.sleep(0.1)


def find_app():
    """The application once its window and the window's controls are there."""
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == APP_NAME:
            # Ask the program itself every time: a cache filled while the
            # program was still starting would show its tree as it was then.
            app.set_cache_mask(Atspi.Cache.NONE)
            app.clear_cache()
            windows = [w for w in app if w is not None]
            if windows and windows[0].childCount > 10:
                return app
    return None


def walk(node, depth=0, out=None):
    out = [] if out is None else out
    out.append((depth, node))
    for child in node:
        if child is not None:
            walk(child, depth + 1, out)
    return out


def controls(app):
    """{name: accessible} of every named object below the application."""
    found = {}
    for _, node in walk(app):
        if node.name and node.name not in found:
            found[node.name] = node
    return found


def states(node):
    return node.getState()


def dump(app):
    for depth, node in walk(app):
        names = [pyatspi.stateToString(s) for s in states(node).getStates()]
        print("  " * depth + f"{node.getRoleName()!r} {node.name!r} {names}", file=sys.stderr)


def pad_lines(path, kind):
    """The lines of one kind ("state" or "report") the target wrote, split."""
    try:
        with open(path) as f:
            return [l.split()[1:] for l in f.read().split("\n") if l.startswith(kind + " ")]
    except OSError:
        return []


def pad_state(path):
    """The pad's lighting state now: left mode, r, g, b, Interval, right ..., zone."""
    lines = pad_lines(path, "state")
    return lines[-1] if lines else None


def main():
    pad_file = sys.argv[1]
    app = wait_for(30, find_app)
    if app is None:
        print("FAIL: the application never appeared on the accessibility bus", file=sys.stderr)
        return 1
    # The pad attaches about a second after the start: its controls are then
    # enabled ("sensitive").
    ready = wait_for(
        20, lambda: states(controls(app)["Bright"]).contains(pyatspi.STATE_SENSITIVE))
    check(ready, "the mode buttons never became enabled (pad attached)")
    # The window takes the pad's state report after the pad settled, and
    # acknowledges it (command 8): from then on the window's state is its own.
    acked = wait_for(20, lambda: any(r[:1] == ["8"] for r in pad_lines(pad_file, "report")))
    check(acked, "the pad's state report was never acknowledged")
    found = controls(app)

    # Role, name and states of every control.
    expected = [
        ("Menu", {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_PUSH_BUTTON_MENU}),
        ("Colour", {pyatspi.ROLE_COLOR_CHOOSER}),
        ("brightness", {pyatspi.ROLE_SLIDER}),
        ("Interval", {pyatspi.ROLE_SLIDER}),
        ("Left LED", {pyatspi.ROLE_CHECK_BOX}),
        ("Right LED", {pyatspi.ROLE_CHECK_BOX}),
        ("Bright", {pyatspi.ROLE_PUSH_BUTTON}),
        ("Flash", {pyatspi.ROLE_PUSH_BUTTON}),
        ("Breathe", {pyatspi.ROLE_PUSH_BUTTON}),
        ("Auto 1", {pyatspi.ROLE_PUSH_BUTTON}),
        ("Auto 2", {pyatspi.ROLE_PUSH_BUTTON}),
        ("Capture sound", {pyatspi.ROLE_CHECK_BOX}),
        ("Lights on / off", {pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_PUSH_BUTTON}),
    ]
    for name, roles in expected:
        node = found.get(name)
        check(node is not None, f"no control named {name!r}")
        if node is None:
            continue
        check(node.getRole() in roles, f"{name!r} has role {node.getRoleName()!r}")
        s = states(node)
        check(s.contains(pyatspi.STATE_FOCUSABLE), f"{name!r} is not focusable")
        check(s.contains(pyatspi.STATE_SENSITIVE) or name == "Interval",
              f"{name!r} is not enabled with the pad attached")
    for name in ("Pad preview",):
        node = found.get(name)
        check(node is not None and node.getRole() == pyatspi.ROLE_IMAGE,
              f"{name!r} is missing or not an image")
    lamp = [n for n in found if n.startswith("Pad ") and n != "Pad preview"]
    check(lamp == ["Pad connected"], f"the lamp reads {lamp}")
    menu_items = [n for n in ("Save Current Color", "Firmware Upgrade", "About") if n in found]
    check(len(menu_items) == 3, f"menu items found: {menu_items}")
    # States that carry the lighting: the default mode is Bright (pressed),
    # both zone switches on, Capture sound off.
    check(states(found["Bright"]).contains(pyatspi.STATE_PRESSED), "Bright is not pressed")
    check(not states(found["Flash"]).contains(pyatspi.STATE_PRESSED), "Flash is pressed")
    check(states(found["Left LED"]).contains(pyatspi.STATE_CHECKED), "Left LED is not checked")
    check(not states(found["Capture sound"]).contains(pyatspi.STATE_CHECKED),
          "Capture sound is checked")
    colour = found["Colour"]
    check("#" in colour.description, f"the wheel's colour reads {colour.description!r}")

    # A button pressed through its action: the pad takes Flash (mode 2).
    flash = found["Flash"]
    action = flash.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    check("Press" in names, f"Flash's actions are {names}")
    if "Press" in names:
        action.doAction(names.index("Press"))
        took = wait_for(5, lambda: (pad_state(pad_file) or ["?"])[0] == "2")
        check(took, f"the pad did not take Flash: {pad_state(pad_file)}")
        pressed = wait_for(5, lambda: states(flash).contains(pyatspi.STATE_PRESSED))
        check(pressed, "Flash is not shown pressed after its action")
        check(wait_for(5, lambda: not states(found["Bright"]).contains(pyatspi.STATE_PRESSED)),
              "Bright is still pressed after Flash")

    # A slider moved through its value: Interval (available in Flash) to 200;
    # the slider shows it and the pad takes it as the zones' speed.
    interval = found["Interval"]
    check(wait_for(5, lambda: states(interval).contains(pyatspi.STATE_SENSITIVE)),
          "the Interval slider is unavailable in Flash")
    value = interval.queryValue()
    check(value.maximumValue == 255 and value.minimumValue == 0,
          f"Interval ranges {value.minimumValue}..{value.maximumValue}")
    value.currentValue = 200
    check(wait_for(5, lambda: interval.queryValue().currentValue == 200),
          f"the slider reads {interval.queryValue().currentValue} after setting 200")
    check(wait_for(5, lambda: (pad_state(pad_file) or ["?"] * 5)[4] == "200"),
          f"the pad's Interval did not follow: {pad_state(pad_file)}")

    if failures:
        dump(app)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
