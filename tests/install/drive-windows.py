#!/usr/bin/python3
"""Drives the installed windows as a user would, through the accessibility
bus of the session it runs in: the launcher's Firmware Upgrade, the folder
picker, Upgrade list on the given device list, the closing message, and Help.
Fails when a window drops off the bus, the windows say they cannot ping, the
help is not found, or any text on the bus (names, descriptions, text contents,
every cell of every table, hidden columns too) holds the device's password.

Usage: drive-windows.py PROGRAM LIST.vgl FIRMWARE_FOLDER PASSWORD
Run inside a session bus and an X display of its own (dbus-run-session,
xvfb-run)."""

import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

CLOSING = "Turn-off and Turn-on the Varnel Pro"
NO_PING_RIGHTS = "This program may not send pings"
NO_HELP = "Failed to launch help."


def children(node):
    # A view that is still filling may count a row it cannot give yet.
    found = (node.get_child_at_index(i) for i in range(node.get_child_count()))
    return [child for child in found if child is not None]


def find(node, role, name=None, contains=None):
    """The first node below node with the role and the name (or a name that
    contains the text), depth first. A node that goes away while it is read
    (a view refilling) is passed over."""
    try:
        return find_below(node, role, name, contains)
    except GLib.Error:
        return None


def find_below(node, role, name, contains):
    if node.get_role_name() == role and (
        (name is not None and node.get_name() == name)
        or (contains is not None and contains in node.get_name())
    ):
        return node
    for child in children(node):
        found = find_below(child, role, name, contains)
        if found is not None:
            return found
    return None


def wait_for(what, look, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            found = look()
        except gi.repository.GLib.Error:
            found = None  # the program is busy; ask again
        if found is not None:
            return found
        time.sleep(0.2)
    sys.exit(f"FAILED: no {what} within {seconds} s")


def application(name):
    desktop = Atspi.get_desktop(0)
    desktop.clear_cache()
    for app in children(desktop):
        if app is not None and app.get_name() == name:
            return app
    return None


def window(app, title):
    app.clear_cache()
    for child in children(app):
        if child.get_name() == title:
            return child
    return None


def message(app, text):
    app.clear_cache()
    for child in children(app):
        if child.get_role_name() == "alert" and find(child, "label", contains=text):
            return child
    return None


def press(node):
    """Presses a button or menu item. A press whose command runs a modal loop
    answers only when that loop ends, so a missing answer is no failure."""
    try:
        node.get_action_iface().do_action(0)
    except gi.repository.GLib.Error:
        pass


def texts(node):
    """Every text that an accessibility client can read from node and below."""
    try:
        yield node.get_name() or ""
        yield node.get_description() or ""
        text = node.get_text_iface()
        if text is not None:
            yield text.get_text(0, -1) or ""
        table = node.get_table_iface()
        if table is not None:
            for row in range(table.get_n_rows()):
                for column in range(table.get_n_columns()):
                    cell = table.get_accessible_at(row, column)
                    if cell is not None:
                        yield cell.get_name() or ""
        for child in children(node):
            yield from texts(child)
    except GLib.Error:
        return  # a node that went away while it was read


def main():
    program, device_list, firmware, password = sys.argv[1:5]
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                    "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                    "string:org.a11y.Status", "string:IsEnabled", "variant:boolean:true"],
                   check=True, stdout=subprocess.DEVNULL)
    name = program.rsplit("/", 1)[-1]
    process = subprocess.Popen([program, device_list])
    try:
        app = wait_for(f"{name} on the accessibility bus", lambda: application(name))
        launcher = wait_for("launcher", lambda: window(app, "Varnel Pro"))
        press(find(launcher, "push button", "Firmware Upgrade"))

        picker = wait_for("folder picker", lambda: window(app, "Select the folder to upload"))
        find(picker, "text", "Directory:").get_editable_text_iface().set_text_contents(firmware)
        press(find(picker, "push button", "Choose"))

        upgrade = wait_for("upgrade window", lambda: window(app, "Firmware Upgrade"))
        toolbar = find(upgrade, "tool bar", "")
        press(find(toolbar, "push button", "Upgrade list"))
        closing = wait_for("closing message", lambda: message(app, CLOSING)
                           or message(app, NO_PING_RIGHTS), seconds=60)
        if find(closing, "label", contains=NO_PING_RIGHTS):
            sys.exit("FAILED: the windows say they may not send pings")
        press(find(closing, "push button", "OK"))

        # Still on the bus after the run, and the device row can be read.
        app = wait_for(f"{name} still on the accessibility bus", lambda: application(name))
        upgrade = wait_for("upgrade window after the run", lambda: window(app, "Firmware Upgrade"))
        wait_for("device row", lambda: find(upgrade, "table cell", "127.0.0.2"))
        app.clear_cache()
        shown = list(texts(app))
        if not any("127.0.0.2" in text for text in shown):
            sys.exit("FAILED: the texts on the accessibility bus could not be read")
        if any(password in text for text in shown):
            sys.exit("FAILED: the password can be read on the accessibility bus")

        press(find(find(upgrade, "tool bar", ""), "push button", "Help"))
        wait_for("help window", lambda: message(app, NO_HELP) or window(app, f"{name} Help"))
        if message(app, NO_HELP):
            sys.exit("FAILED: the installed program did not find its help")
        print("windows: upgrade list run, still on the accessibility bus, help found")
    finally:
        process.kill()
        process.wait()


main()
