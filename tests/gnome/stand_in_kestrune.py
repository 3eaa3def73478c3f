"""A stand-in for the running Kestrune on the session bus: it owns Kestrune's name, exports the
two objects the extension calls, answers `GetStatus` and `GetActions` as it is told, and records
every call with its sender."""

from gi.repository import Gio, GLib

KESTRUNE_NAME = 'org.kestrune.Kestrune'
CLIPBOARD_PATH = '/org/kestrune/Kestrune/GnomeShell/Clipboard'
STATUS_ITEM_PATH = '/org/kestrune/Kestrune/GnomeShell/StatusItem'
STATUS_ITEM_INTERFACE = 'org.kestrune.Kestrune.GnomeShell.StatusItem'

INTERFACES = Gio.DBusNodeInfo.new_for_xml('''
<node>
  <interface name="org.kestrune.Kestrune.GnomeShell.Clipboard">
    <method name="ClipboardChanged">
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="b" direction="in"/><arg type="x" direction="in"/>
    </method>
  </interface>
  <interface name="org.kestrune.Kestrune.GnomeShell.StatusItem">
    <method name="RegisterStatusItem"/>
    <method name="UnregisterStatusItem"/>
    <method name="GetStatus">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <method name="ShowPanel">
      <arg type="i" direction="in"/><arg type="i" direction="in"/>
    </method>
    <method name="GetActions">
      <arg type="a(ssb)" direction="out"/>
    </method>
    <method name="TriggerAction">
      <arg type="s" direction="in"/>
    </method>
    <signal name="StatusChanged">
      <arg type="s"/><arg type="s"/>
    </signal>
  </interface>
</node>''')

RECORDING_ACTIONS = [
    ('open', 'Open Kestrune', True),
    ('search', 'Search History…', True),
    ('recording', 'Pause Recording', True),
    ('quit', 'Quit Kestrune', True),
]


class Call:
    def __init__(self, method, arguments, sender):
        self.method = method
        self.arguments = arguments
        self.sender = sender

    def __repr__(self):
        return f'{self.method}{self.arguments} from {self.sender}'


class StandInKestrune:
    def __init__(self, bus):
        self.bus = bus
        self.calls = []
        self.state = ('recording', 'Kestrune · Recording')
        self.actions = list(RECORDING_ACTIONS)
        # A Kestrune that hangs holds every call unanswered.
        self.answering = True
        self._held = []
        self._name = 0
        self._objects = [
            bus.register_object(CLIPBOARD_PATH, INTERFACES.interfaces[0], self._called, None, None),
            bus.register_object(STATUS_ITEM_PATH, INTERFACES.interfaces[1], self._called, None,
                                None),
        ]

    def arrive(self):
        """Takes Kestrune's name; returns once the bus has given it."""
        acquired = []
        self._name = Gio.bus_own_name_on_connection(
            self.bus, KESTRUNE_NAME, Gio.BusNameOwnerFlags.NONE,
            lambda *_: acquired.append(True), None)
        context = GLib.MainContext.default()
        while not acquired:
            context.iteration(True)

    def leave(self):
        if self._name:
            Gio.bus_unown_name(self._name)
            self._name = 0

    def end(self):
        self.answer_held_calls()
        self.leave()
        for registration in self._objects:
            self.bus.unregister_object(registration)

    def set_status(self, state, tooltip):
        self.state = (state, tooltip)
        self.bus.emit_signal(None, STATUS_ITEM_PATH, STATUS_ITEM_INTERFACE, 'StatusChanged',
                             GLib.Variant('(ss)', self.state))

    def calls_of(self, method):
        return [call for call in self.calls if call.method == method]

    def answer_held_calls(self):
        """Answers the calls held while not answering, and every later one at once."""
        self.answering = True
        held, self._held = self._held, []
        for invocation in held:
            self._answer(invocation)

    def _called(self, _connection, sender, _path, _interface, method, parameters, invocation):
        if not self.answering:
            self.calls.append(Call(method, parameters.unpack(), sender))
            self._held.append(invocation)
            return
        self._answer(invocation)
        # Recorded once answered, so that the shell has the answer before the test sees the call.
        self.calls.append(Call(method, parameters.unpack(), sender))

    def _answer(self, invocation):
        method = invocation.get_method_name()
        parameters = invocation.get_parameters()
        if method == 'GetStatus':
            invocation.return_value(GLib.Variant('(ss)', self.state))
        elif method == 'GetActions':
            invocation.return_value(GLib.Variant('(a(ssb))', (self.actions,)))
        elif method == 'TriggerAction' and parameters.unpack()[0] not in [a[0] for a in self.actions]:
            invocation.return_dbus_error('org.freedesktop.DBus.Error.InvalidArgs', 'no such action')
        else:
            invocation.return_value(None)
