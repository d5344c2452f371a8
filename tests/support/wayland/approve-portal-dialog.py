#!/usr/bin/python3
"""Approves the GNOME portal's consent dialog ("Remote desktop") through the
accessibility bus, as a user would: ticks every unticked check box in it
("Allow remote interaction", without which Share stays disabled) and presses
Share.

    sayvane-approve-portal-dialog [TIMEOUT_SECONDS]

Waits for the dialog up to TIMEOUT_SECONDS (default 15). Exits 0 once Share
was pressed, 1 when no dialog came, 2 when the dialog could not be approved.
Needs python3-pyatspi and the session's bus in DBUS_SESSION_BUS_ADDRESS."""

import sys
import time

import pyatspi

DIALOG_APP = "xdg-desktop-portal-gnome"


def children(node):
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            yield child


def find_all(node, role, depth=0):
    if depth > 20:
        return
    if node.getRoleName() == role:
        yield node
    for child in children(node):
        yield from find_all(child, role, depth + 1)


def states(node):
    return {pyatspi.stateToString(state) for state in node.getState().getStates()}


def act(node, name):
    action = node.queryAction()
    for index in range(action.nActions):
        if action.getName(index) == name:
            return action.doAction(index)
    return False


def dialog():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        if app.name == DIALOG_APP:
            for frame in children(app):
                if "showing" in states(frame) or "visible" in states(frame):
                    return frame
    return None


def share_button(frame):
    for button in find_all(frame, "push button"):
        # GTK names it by its mnemonic label and its text: "_Share Share".
        if "Share" in (button.name or "").split():
            return button
    return None


def main():
    timeout = float(sys.argv[1]) if len(sys.argv) > 1 else 15.0
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            frame = dialog()
            button = share_button(frame) if frame is not None else None
        except Exception:  # the dialog is still being built
            frame = button = None
        if button is None:
            time.sleep(0.1)
            continue
        for box in find_all(frame, "check box"):
            if "checked" not in states(box):
                act(box, "toggle")
        # Share turns sensitive once a check box is ticked.
        while "sensitive" not in states(button) and time.monotonic() < deadline:
            time.sleep(0.05)
        if "sensitive" not in states(button) or not act(button, "click"):
            print("approve-portal-dialog: cannot press Share", file=sys.stderr)
            return 2
        print("approved")
        return 0
    print("approve-portal-dialog: no dialog appeared", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
