#!/usr/bin/python3
# Prints every interactive control of an application's windows as the
# accessibility bus presents it: one "role<TAB>announced<TAB>name" line per
# control that is not hidden, where "announced" is what a screen reader says
# for it: the label it is labelled by, or else its own name (on Linux a combo
# box's own name is its current value; its label comes as a relation). Exit
# status 2 when the application is not found.
#
#   read-accessible-controls.py APPLICATION-NAME
import sys

import pyatspi

INTERACTIVE = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_SLIDER, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_LINK,
}


def walk(node, depth=0):
    if node is None or depth > 60:
        return
    try:
        role = node.getRole()
        states = node.getState()
    except Exception:
        return
    if not states.contains(pyatspi.STATE_VISIBLE):
        return
    # A combo box's own list and a scroll bar are parts of other controls.
    if role in INTERACTIVE:
        labels = []
        for relation in node.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                labels += [relation.getTarget(i).name for i in range(relation.getNTargets())]
        announced = " ".join(label for label in labels if label) or node.name or ""
        print(f"{pyatspi.Accessible.getRoleName(node)}\t{announced}\t{node.name or ''}", flush=True)
        if role == pyatspi.ROLE_COMBO_BOX:
            return
    for i in range(node.childCount):
        walk(node.getChildAtIndex(i), depth + 1)


desktop = pyatspi.Registry.getDesktop(0)
for application in desktop:
    if application is not None and application.name == sys.argv[1]:
        for window in application:
            walk(window)
        sys.exit(0)
sys.exit(2)
