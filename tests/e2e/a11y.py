#!/usr/bin/python3
# Reads texts out of the program's windows through the accessibility bus, for
# what X input cannot show: a message box's text, a list's items.
#
#   a11y.py labels CAPTION   non-empty label texts of the window CAPTION
#   a11y.py items CAPTION    list items of the window CAPTION, in order
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def walk(node):
    yield node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from walk(child)


def main():
    mode, caption = sys.argv[1], sys.argv[2]
    role = {"labels": "label", "items": "list item"}[mode]
    desktop = Atspi.get_desktop(0)
    found = False
    for a in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(a)
        if app is None:
            continue
        for w in range(app.get_child_count()):
            window = app.get_child_at_index(w)
            if window is None or window.get_name() != caption:
                continue
            found = True
            for node in walk(window):
                if node.get_role_name() == role and node.get_name():
                    print(node.get_name())
    return 0 if found else 1


sys.exit(main())
