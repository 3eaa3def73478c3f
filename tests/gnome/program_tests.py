"""The built Kestrune in a real GNOME Shell session with its extension on: the top-bar item takes the
place of Kestrune's tray icon (which stands in again while the extension is off), a native Wayland
application's copy is recorded under that application's name, a terminal's copy is unidentified
(left out, unless such copies are to be recorded), and the item's Quit row ends the program. Each
class is a test of its own, with a shell of its own."""

import base64
import json
import os
import subprocess
import sys
import unittest

from gi.repository import Gio, GLib

from shell_session import DRIVER_NAME, DRIVER_UUID, LEGACY_UUID, ShellSession, run_tests

EXTENSIONS = os.environ.get('KESTRUNE_GNOME_EXTENSIONS', '')
PROGRAM = os.environ.get('KESTRUNE_PROGRAM', '')
HERE = os.path.dirname(os.path.abspath(__file__))
DRIVER = os.path.join(HERE, DRIVER_UUID)
COPIER = os.path.join(HERE, 'wayland_copier.py')
COPIER_ID = 'org.kestrune.test.Copier'
KESTRUNE_NAME = 'org.kestrune.Kestrune'
WATCHER_NAME = 'org.kde.StatusNotifierWatcher'
WATCHER_PATH = '/StatusNotifierWatcher'
SECONDARY = 3

WATCHER_INTERFACE = Gio.DBusNodeInfo.new_for_xml('''
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>''').interfaces[0]


class TrayWatcher:
    """A tray host on the session bus, so that a tray icon Kestrune showed would register here:
    GNOME has none of its own."""

    def __init__(self, bus):
        self.bus = bus
        self.items = []
        self.registration = bus.register_object(WATCHER_PATH, WATCHER_INTERFACE, self._called,
                                                self._property, None)
        self.owner = Gio.bus_own_name_on_connection(bus, WATCHER_NAME,
                                                    Gio.BusNameOwnerFlags.NONE, None, None)

    def _called(self, _connection, sender, _path, _interface, method, parameters, invocation):
        if method == 'RegisterStatusNotifierItem':
            service = parameters.unpack()[0]
            # An item names its object path, or its bus name, which is then the sender's.
            self.items.append(sender if service.startswith('/') else service)
        invocation.return_value(None)

    def _property(self, _connection, _sender, _path, _interface, name):
        return {
            'RegisteredStatusNotifierItems': GLib.Variant('as', self.items),
            'IsStatusNotifierHostRegistered': GLib.Variant('b', True),
            'ProtocolVersion': GLib.Variant('i', 0),
        }[name]

    def end(self):
        Gio.bus_unown_name(self.owner)
        self.bus.unregister_object(self.registration)


class ProgramInShell(unittest.TestCase):
    """The shell with the extension and a tray host, and Kestrune started in it with its clipboard
    history on and `preferences` beside."""

    preferences = {}

    @classmethod
    def setUpClass(cls):
        cls.session = ShellSession([os.path.join(EXTENSIONS, LEGACY_UUID), DRIVER])
        cls.addClassCleanup(cls.session.end)
        cls.driver = cls.session.driver
        cls.watcher = TrayWatcher(cls.session.bus)
        cls.addClassCleanup(cls.watcher.end)
        cls.session.wait_until(lambda: cls.session.has_name(WATCHER_NAME), 'the tray host is up')

        preferences = os.path.join(os.environ['XDG_CONFIG_HOME'], 'Kestrune', 'preferences.json')
        os.makedirs(os.path.dirname(preferences), exist_ok=True)
        # Set up already, capturing only when asked, and keeping the clipboard alone.
        with open(preferences, 'w') as file:
            json.dump({
                'folderSetupCompleted': {'bool': True},
                'captureSchedule': {'text': 'manual'},
                'memoryClipboard': {'bool': True},
                'memoryFiles': {'bool': False},
                'memoryApps': {'bool': False},
                **cls.preferences,
            }, file)
        cls.memory = os.path.join(os.environ['XDG_DATA_HOME'], 'Kestrune', 'memory-history.json')

        display = cls.driver.Environment('(s)', 'DISPLAY')
        cls.x11 = {'DISPLAY': display, 'XAUTHORITY': cls.driver.Environment('(s)', 'XAUTHORITY')}
        cls.kestrune = cls.session.launch(
            [PROGRAM], WAYLAND_DISPLAY='wayland-0', XDG_SESSION_TYPE='wayland',
            XDG_CURRENT_DESKTOP='GNOME', QT_QPA_PLATFORM='xcb', TZ='UTC',
            LSAN_OPTIONS=os.environ.get('LSAN_OPTIONS', ''), **cls.x11)

    def wait_until(self, condition, what):
        """Waits for `condition`, and fails at once if Kestrune ends meanwhile."""
        value = self.session.wait_until(
            lambda: self.kestrune.poll() is not None or condition(), what)
        self.running()
        return value

    def running(self):
        self.assertIsNone(self.kestrune.poll(), 'Kestrune ended:\n' + self.session.log_tail())

    def item(self):
        present, placed, _icon, name, menu_open, rows, _sensitive = self.driver.StatusItem()
        return {'present': present, 'placed': placed, 'name': name, 'menu_open': menu_open,
                'rows': list(rows)}

    def clips(self):
        """The clipboard records as Kestrune stored them; none before its first save."""
        try:
            with open(self.memory) as file:
                archive = json.load(file)
        except (FileNotFoundError, json.JSONDecodeError):
            return []
        return [r for r in archive.get('records', []) if r.get('kind') == 'clipboard']

    def clip_of(self, text):
        # A short text is its record's title; the text itself is kept beside the history.
        return next((r for r in self.clips() if r.get('title') == text), None)

    def clipboard_text(self):
        read = subprocess.run(['xclip', '-o', '-selection', 'clipboard'], capture_output=True,
                              env=self.session.environment(**self.x11))
        return read.stdout.decode(errors='replace') if read.returncode == 0 else None

    def wait_for_recording(self):
        # Kestrune reads the clipboard from about when it starts recording, and records no copy
        # from before.
        self.wait_until(lambda: self.item()['name'] == 'Kestrune · Recording',
                        'Kestrune is recording')

    def copy_in_copier(self, text):
        # Wayland gives the selection only to the client with the keyboard's focus.
        self.driver.AddKeyboard()
        self.session.launch([sys.executable, COPIER, text], WAYLAND_DISPLAY='wayland-0',
                            GDK_BACKEND='wayland')

        # On a loaded machine the shell may map the new window without focusing it, and the
        # copier copies only once it has the focus: it is given the focus until it has it.
        def recorded():
            record = self.clip_of(text)
            if record is None and self.driver.Focus()[0] != COPIER_ID:
                self.driver.FocusWindow('(s)', COPIER_ID)
            return record

        return self.wait_until(recorded, f'the copy of “{text}” is recorded')

    def copy_in_terminal(self, text):
        """Copies `text` in foot, once it has the focus, and waits for the clipboard to hold it."""
        fifo = os.path.join(self.session.runtime, 'foot-go')
        os.mkfifo(fifo)
        self.driver.AddKeyboard()
        osc52 = '\033]52;c;' + base64.b64encode(text.encode()).decode() + '\a'
        # foot copies through the terminal's clipboard sequence, each time it is told to; it
        # refuses until it knows it has the focus.
        self.session.launch(['foot', 'sh', '-c', f'while read _; do printf "%s" \'{osc52}\'; '
                             f'done < {fifo}'], WAYLAND_DISPLAY='wayland-0')
        self.wait_until(lambda: self.driver.FocusWindow('(s)', 'foot') and
                        self.driver.Focus()[0] == 'foot', 'foot has the focus')
        writer = self.wait_until(lambda: self.opened_for_writing(fifo), 'foot waits to copy')
        self.addCleanup(os.close, writer)

        def copied():
            if self.clipboard_text() == text:
                return True
            os.write(writer, b'\n')
            return False
        self.wait_until(copied, 'foot copied')

    @staticmethod
    def opened_for_writing(fifo):
        try:
            return os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
        except OSError:
            return None


class ProgramInShellTest(ProgramInShell):
    """The tests run in their numbered order, on one running Kestrune."""

    def test_1_the_top_bar_item_takes_the_place_of_the_tray_icon(self):
        self.wait_until(lambda: self.session.has_name(KESTRUNE_NAME), 'Kestrune is on the bus')
        item = self.wait_until(lambda: (lambda i: i['placed'] and i)(self.item()),
                               'the item shows')
        self.assertTrue(item['name'].startswith('Kestrune · '), item)
        # The item registers before the tray would show: no tray icon is left once it has.
        self.wait_until(lambda: not self.tray_icon_shown(), 'no tray icon of Kestrune is left')

    def test_2_the_tray_icon_stands_in_while_the_extension_is_off(self):
        self.wait_until(lambda: self.item()['placed'], 'the item shows')
        extensions = self.session.extensions
        self.assertTrue(extensions.DisableExtension('(s)', LEGACY_UUID))
        self.addCleanup(lambda: extensions.EnableExtension('(s)', LEGACY_UUID))
        self.wait_for_driver()
        self.wait_until(self.tray_icon_shown, 'Kestrune shows its tray icon')
        self.assertTrue(extensions.EnableExtension('(s)', LEGACY_UUID))
        self.wait_for_driver()
        self.wait_until(lambda: self.item()['placed'], 'the item shows again')
        self.wait_until(lambda: not self.tray_icon_shown(), 'the tray icon goes again')

    def wait_for_driver(self):
        # The shell switches the extensions enabled after one off and on again with it: the
        # driver among them, which leaves the seat without its keyboard.
        self.wait_until(lambda: self.session.has_name(DRIVER_NAME) and
                        self.session.extension_state(DRIVER_UUID) == 1, 'the driver is back')

    def tray_icon_shown(self):
        # An item registers by its bus name, or by its object path on the sender's name.
        return any(self.session.has_name(name) and
                   (not name.startswith(':') or self.has_tray_object(name))
                   for name in self.watcher.items)

    def has_tray_object(self, name):
        try:
            self.session.bus.call_sync(name, '/StatusNotifierItem',
                                       'org.freedesktop.DBus.Properties', 'Get',
                                       GLib.Variant('(ss)', ('org.kde.StatusNotifierItem', 'Id')),
                                       None, Gio.DBusCallFlags.NO_AUTO_START, -1, None)
            return True
        except GLib.Error:
            return False

    def test_3_a_wayland_applications_copy_is_recorded_under_its_name(self):
        self.wait_for_recording()
        record = self.copy_in_copier('copied in a Wayland application')
        self.assertEqual(record.get('appID'), COPIER_ID, record)

    def test_4_a_terminals_copy_stays_unidentified(self):
        self.wait_until(lambda: self.item()['placed'], 'the item shows')
        text = 'copied in a terminal'
        self.copy_in_terminal(text)
        # A copy after it is recorded: Kestrune has handled the terminal's by then.
        self.copy_in_copier('copied after the terminal')
        self.assertIsNone(self.clip_of(text), self.clips())

    def test_5_the_items_quit_row_ends_kestrune(self):
        self.wait_until(lambda: self.item()['placed'], 'the item shows')
        self.driver.ClickStatusItem('(u)', SECONDARY)
        self.wait_until(lambda: 'Quit Kestrune' in self.item()['rows'], 'the menu has Quit')
        self.assertTrue(self.driver.ActivateMenuRow('(s)', 'Quit Kestrune'))
        self.session.wait_until(lambda: self.kestrune.poll() is not None, 'Kestrune ended')
        self.assertEqual(self.kestrune.returncode, 0, self.session.log_tail())
        self.session.wait_until(lambda: not self.session.has_name(KESTRUNE_NAME),
                                'Kestrune left the bus')
        self.session.wait_until(lambda: not self.item()['present'], 'the item went with it')


class UnidentifiedCopiesRecordedTest(ProgramInShell):
    preferences = {'memoryClipboardUnidentified': {'bool': True}}

    def test_a_terminals_copy_is_recorded_without_an_application(self):
        self.wait_for_recording()
        # Recorded once Kestrune reads the clipboard.
        self.copy_in_copier('copied before the terminal')
        text = 'copied in a terminal'
        self.copy_in_terminal(text)
        record = self.wait_until(lambda: self.clip_of(text), 'the terminal\'s copy is recorded')
        self.assertIsNone(record.get('appID'), record)
        self.assertIsNone(record.get('appName'), record)


if __name__ == '__main__':
    run_tests()
