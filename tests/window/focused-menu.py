#!/usr/bin/python3
"""Prints the menu that takes the focus next, as the accessibility bridge
(AT-SPI) tells a screen reader of it: once it is listening, "listening" on
a line, then each of the menu's items, "ROLE<TAB>NAME", and ends. Ends with
status 1 when no menu takes the focus within a minute."""
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

told = []


def on_focus(event):
    item = event.source
    if told or item.get_role() != Atspi.Role.MENU_ITEM:
        return
    menu = item.get_parent()
    for index in range(menu.get_child_count()):
        child = menu.get_child_at_index(index)
        told.append(f"{child.get_role_name()}\t{child.get_name()}")
    Atspi.event_quit()


listener = Atspi.EventListener.new(on_focus)
listener.register("object:state-changed:focused")
GLib.timeout_add_seconds(60, Atspi.event_quit)
print("listening", flush=True)
Atspi.event_main()
print("\n".join(told))
sys.exit(0 if told else 1)
