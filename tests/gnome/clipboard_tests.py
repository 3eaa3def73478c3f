"""The extension in a real GNOME Shell tells Kestrune who had the focus when the clipboard changed
hands: a copy by the shell itself, by an X11 client through XWayland and by a native Wayland
client, each with the focused window's names; the primary selection is not reported."""

import os
import re
import subprocess
import sys
import unittest

from gi.repository import GLib

from shell_session import DRIVER_UUID, LEGACY_UUID, ShellSession, handle_pending, run_tests
from stand_in_kestrune import StandInKestrune

EXTENSIONS = os.environ.get('KESTRUNE_GNOME_EXTENSIONS', '')
DRIVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), DRIVER_UUID)
# A GTK application that copies once it has the focus.
COPIER = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'wayland_copier.py')
COPIER_ID = 'org.kestrune.test.Copier'
# The tracker's name for a window without a desktop entry.
WINDOW_APP_ID = re.compile(r'window:\d+')


class ClipboardChangesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = ShellSession([os.path.join(EXTENSIONS, LEGACY_UUID), DRIVER])
        cls.addClassCleanup(cls.session.end)
        cls.kestrune = StandInKestrune(cls.session.bus)
        cls.addClassCleanup(cls.kestrune.end)
        cls.kestrune.arrive()
        cls.session.wait_until(lambda: cls.kestrune.calls_of('RegisterStatusItem'),
                               'the item registered')
        cls.shell = cls.session.owner_of('org.gnome.Shell')
        cls.driver = cls.session.driver

    def focus(self, wm_class):
        """Activates the first window of that class once it has one, until it has the focus."""
        self.session.wait_until(lambda: self.driver.FocusWindow('(s)', wm_class) and
                   self.driver.Focus()[0] == wm_class, f'{wm_class} has the focus')

    def next_change(self, copy):
        """The clipboard call that `copy` causes, with the monotonic times around it."""
        before = len(self.kestrune.calls_of('ClipboardChanged'))
        start = GLib.get_monotonic_time()
        copy()
        calls = self.session.wait_until(lambda: self.kestrune.calls_of('ClipboardChanged')[before:],
                           'the extension told Kestrune of the copy')
        self.assertEqual(len(calls), 1, calls)
        self.assertEqual(calls[0].sender, self.shell, 'only the shell calls')
        kind, app_id, wm_class, gtk_id, is_x11, at = calls[0].arguments
        self.assertTrue(start <= at <= GLib.get_monotonic_time(), (start, at))
        return kind, app_id, wm_class, gtk_id, is_x11

    def wayland_client(self, command, **environment):
        return self.session.launch(command, WAYLAND_DISPLAY='wayland-0', **environment)

    def x11_client(self, command, stdin=None):
        return self.session.launch(
            command, stdin=stdin, DISPLAY=self.driver.Environment('(s)', 'DISPLAY'),
            XAUTHORITY=self.driver.Environment('(s)', 'XAUTHORITY'))

    def x11_copy(self, text):
        # xclip stays to serve the copy; the session ends it.
        xclip = self.x11_client(['xclip', '-quiet', '-selection', 'clipboard', '-i'],
                                stdin=subprocess.PIPE)
        xclip.stdin.write(text)
        xclip.stdin.close()

    def test_a_copy_by_the_shell_names_the_focused_wayland_window(self):
        # foot ends with its command: cat waits for a key.
        self.wayland_client(['foot', '--app-id', 'probe.foot', 'cat'])
        self.focus('probe.foot')
        kind, app_id, wm_class, gtk_id, is_x11 = self.next_change(
            lambda: self.driver.SetSelectionText('(ss)', 'clipboard', 'from the shell'))
        self.assertEqual((kind, wm_class, gtk_id, is_x11), ('memory', 'probe.foot', '', False))
        self.assertRegex(app_id, WINDOW_APP_ID)

    def test_an_x11_copy_names_the_focused_x11_window(self):
        self.x11_client(['xmessage', '-name', 'probe', 'probe'])
        self.focus('Xmessage')
        kind, app_id, wm_class, gtk_id, is_x11 = self.next_change(
            lambda: self.x11_copy(b'from X11'))
        self.assertEqual((kind, wm_class, gtk_id, is_x11), ('x11', 'Xmessage', '', True))
        self.assertRegex(app_id, WINDOW_APP_ID)

    def test_a_native_wayland_clients_copy_names_that_client(self):
        # Wayland gives the selection only to the client with the keyboard's focus: the
        # headless seat needs a keyboard first.
        self.driver.AddKeyboard()
        kind, app_id, wm_class, gtk_id, is_x11 = self.next_change(
            lambda: self.wayland_client([sys.executable, COPIER, 'from Wayland'],
                                        GDK_BACKEND='wayland'))
        self.assertEqual((kind, wm_class, gtk_id, is_x11),
                         ('wayland', COPIER_ID, COPIER_ID, False))
        self.assertRegex(app_id, WINDOW_APP_ID)

    def test_the_primary_selection_is_not_reported(self):
        before = len(self.kestrune.calls_of('ClipboardChanged'))
        self.driver.SetSelectionText('(ss)', 'primary', 'selected')
        # The shell sends a call for the change before its answer to the driver.
        handle_pending()
        self.assertEqual(self.kestrune.calls_of('ClipboardChanged')[before:], [])
        kind = self.next_change(
            lambda: self.driver.SetSelectionText('(ss)', 'clipboard', 'copied'))[0]
        self.assertEqual(kind, 'memory')


if __name__ == '__main__':
    run_tests()
