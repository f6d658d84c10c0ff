#!/usr/bin/python3
"""A client of the accessibility bus (AT-SPI), as a screen reader is one.

    accessibility_client.py PID COMMAND [ARGUMENT...]

Finds the program with process id PID on the accessibility bus, in it the
window WINDOW_NAME and there the results panel (named 順列) and the history
panel (履歴), then asks one thing of them:

    wait SECONDS          waits until the panels are there; prints nothing
    count                 the results panel's character count
    text START END        GetText(START, END) of the results panel: the reply's
                          length, then its first and last characters (repr)
    at OFFSET BOUNDARY    GetTextAtOffset(OFFSET, BOUNDARY) of the results
                          panel, BOUNDARY a number or char, word, sentence,
                          line: the text (repr) and its start and end offsets
    history               the history panel's whole text (repr)
    frame                 the window's role and name
    images                the names (repr) of the pictures in the window, one
                          a line
    press NAME            runs the Press action of the control named NAME
    keybinding NAME       the key binding of the Press action of NAME
    menu                  the names of the items of the open popup menu, one a
                          line
    places LINE...        for each history line LINE, the screen top and
                          height of its first character ("LINE TOP HEIGHT"),
                          then the history panel's ("panel TOP HEIGHT")

Exit codes: 0 answered, 2 the program or a panel is not on the bus, 3 the
call failed (its error on standard error).
"""

import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

WINDOW_NAME = "ナラビオ 3.1"
RESULTS_NAME = "順列"
HISTORY_NAME = "履歴"
TEXT_ROLES = (Atspi.Role.TEXT, Atspi.Role.ENTRY, Atspi.Role.PARAGRAPH,
              Atspi.Role.EDITBAR)
BOUNDARIES = {
    "char": Atspi.TextBoundaryType.CHAR,
    "word": Atspi.TextBoundaryType.WORD_START,
    "sentence": Atspi.TextBoundaryType.SENTENCE_START,
    "line": Atspi.TextBoundaryType.LINE_START,
}
# A whole text takes its time to build and to cross the bus: the calls wait
# for it rather than give up after libatspi's usual fraction of a second.
CALL_TIMEOUT_MS = 50000


class NotThere(Exception):
    pass


def application(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except GLib.Error:
            continue
    raise NotThere(f"no application of process {pid} on the accessibility bus")


def find(node, name, roles=None, depth=0):
    """The first descendant of node (node included) named name with one of
    roles (any role when roles is None)."""
    try:
        if node.get_name() == name and (roles is None or node.get_role() in roles):
            return node
        if depth > 30:
            return None
        for i in range(node.get_child_count()):
            child = node.get_child_at_index(i)
            if child is not None:
                found = find(child, name, roles, depth + 1)
                if found is not None:
                    return found
    except GLib.Error:
        return None
    return None


def panels(pid):
    window = find(application(pid), WINDOW_NAME)
    if window is None:
        raise NotThere(f'no window "{WINDOW_NAME}"')
    results = find(window, RESULTS_NAME, TEXT_ROLES)
    history = find(window, HISTORY_NAME, TEXT_ROLES)
    if results is None or history is None:
        raise NotThere("the results or the history panel is missing")
    return results, history


def walk(node, depth=0):
    """node and its descendants."""
    yield node
    if depth > 30:
        return
    try:
        count = node.get_child_count()
    except GLib.Error:
        return
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except GLib.Error:
            continue
        if child is not None:
            yield from walk(child, depth + 1)


def press_index(node):
    action = node.get_action_iface()
    if action is None:
        raise NotThere(f"{node.get_name()} has no actions")
    for i in range(action.get_n_actions()):
        if action.get_action_name(i).lower() == "press":
            return action, i
    raise NotThere(f"{node.get_name()} has no Press action")


def window_of(pid):
    app = application(pid)
    app.clear_cache()
    window = find(app, WINDOW_NAME)
    if window is None:
        raise NotThere(f'no window "{WINDOW_NAME}"')
    return window


def tree_command(pid, command, args, history):
    window = window_of(pid)
    if command == "frame":
        print(window.get_role_name(), window.get_name())
    elif command == "images":
        for node in walk(window):
            if node.get_role() in (Atspi.Role.IMAGE, Atspi.Role.ICON):
                print(repr(node.get_name()))
    elif command in ("press", "keybinding"):
        node = find(window, args[0])
        if node is None:
            raise NotThere(f"no control named {args[0]}")
        action, i = press_index(node)
        if command == "press":
            action.do_action(i)
        else:
            print(action.get_key_binding(i))
    elif command == "menu":
        for node in walk(window):
            if node.get_role() == Atspi.Role.POPUP_MENU:
                for item in walk(node):
                    if item.get_role() == Atspi.Role.MENU_ITEM:
                        print(item.get_name())
    elif command == "places":
        text = Atspi.Text.get_text(history, 0, -1)
        starts = [0] + [i + 1 for i, c in enumerate(text) if c == "\n"]
        for line in args:
            r = Atspi.Text.get_character_extents(history, starts[int(line)],
                                                 Atspi.CoordType.SCREEN)
            print(line, r.y, r.height)
        r = Atspi.Component.get_extents(history, Atspi.CoordType.SCREEN)
        print("panel", r.y, r.height)
    else:
        return False
    return True


def short(text, ends=12):
    if len(text) <= 2 * ends:
        return repr(text)
    return f"{text[:ends]!r}...{text[-ends:]!r}"


def main(argv):
    pid = int(argv[1])
    command = argv[2]
    Atspi.set_timeout(CALL_TIMEOUT_MS, CALL_TIMEOUT_MS)
    if command == "wait":
        deadline = time.monotonic() + float(argv[3])
        while True:
            try:
                panels(pid)
                return 0
            except NotThere as e:
                if time.monotonic() > deadline:
                    print(f"accessibility client: {e}", file=sys.stderr)
                    return 2
            time.sleep(0.2)
    try:
        results, history = panels(pid)
    except NotThere as e:
        print(f"accessibility client: {e}", file=sys.stderr)
        return 2
    try:
        if command == "count":
            print(Atspi.Text.get_character_count(results))
        elif command == "text":
            text = Atspi.Text.get_text(results, int(argv[3]), int(argv[4]))
            print(len(text), short(text))
        elif command == "at":
            boundary = BOUNDARIES.get(argv[4])
            if boundary is None:
                boundary = int(argv[4])
            r = Atspi.Text.get_text_at_offset(results, int(argv[3]), boundary)
            print(repr(r.content), r.start_offset, r.end_offset)
        elif command == "history":
            print(repr(Atspi.Text.get_text(history, 0, -1)))
        elif tree_command(pid, command, argv[3:], history):
            pass
        else:
            print(f"accessibility client: unknown command {command}", file=sys.stderr)
            return 2
    except NotThere as e:
        print(f"accessibility client: {e}", file=sys.stderr)
        return 2
    except GLib.Error as e:
        print(f"accessibility client: {command} failed: {e.message}", file=sys.stderr)
        return 3
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
