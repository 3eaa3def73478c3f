"""A native Wayland client that copies: a GTK window of the application
org.kestrune.test.Copier that puts its argument on the clipboard once it has the keyboard's
focus (Wayland lets only the focused client set the selection)."""

import sys

import gi

gi.require_version('Gdk', '3.0')
gi.require_version('Gtk', '3.0')
from gi.repository import Gdk, Gio, GLib, Gtk  # noqa: E402

APPLICATION_ID = 'org.kestrune.test.Copier'


def activate(application):
    window = Gtk.ApplicationWindow(application=application, title='Copier')

    def focused(*_):
        Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).set_text(sys.argv[1], -1)
        return False

    window.connect('focus-in-event', focused)
    window.show_all()


# GTK names its Wayland window by the program's name.
GLib.set_prgname(APPLICATION_ID)
application = Gtk.Application(application_id=APPLICATION_ID,
                              flags=Gio.ApplicationFlags.NON_UNIQUE)
application.connect('activate', activate)
application.run([])
