'''The desktop portal's GlobalShortcuts interface, as far as Kestrune uses it.

A parameter "refuse" makes the user decline the shortcut. The Press method stands for the user
pressing the bound key; CloseCount tells how many sessions were closed.
'''

import dbus

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.GlobalShortcuts'
SYSTEM_BUS = False

REQUEST_IFACE = 'org.freedesktop.portal.Request'
SESSION_IFACE = 'org.freedesktop.portal.Session'
MOCK_IFACE = 'org.freedesktop.DBus.Mock'


def load(mock, parameters):
    mock.refuse = bool(parameters.get('refuse', False))
    mock.bound = {}
    mock.closed = 0
    mock.AddProperties(MAIN_IFACE, {'version': dbus.UInt32(1)})


def request_path(sender, token):
    return '%s/request/%s/%s' % (MAIN_OBJ, sender[1:].replace('.', '_'), token)


def respond(mock, path, response, results):
    mock.EmitSignalDetailed(REQUEST_IFACE, 'Response', 'ua{sv}',
                            [dbus.UInt32(response), results], {'path': path})


@dbus.service.method(MAIN_IFACE, in_signature='a{sv}', out_signature='o',
                     sender_keyword='sender')
def CreateSession(self, options, sender=None):
    path = request_path(sender, options['handle_token'])
    session = '%s/session/%s/%s' % (MAIN_OBJ, sender[1:].replace('.', '_'),
                                    options['session_handle_token'])
    self.AddObject(session, SESSION_IFACE, {}, [('Close', '', '', 'objects["%s"].closed += 1' % MAIN_OBJ)])
    respond(self, path, 0, dbus.Dictionary({'session_handle': session}, signature='sv'))
    return dbus.ObjectPath(path)


@dbus.service.method(MAIN_IFACE, in_signature='oa(sa{sv})sa{sv}', out_signature='o',
                     sender_keyword='sender')
def BindShortcuts(self, session, shortcuts, parent_window, options, sender=None):
    path = request_path(sender, options['handle_token'])
    if self.refuse:
        respond(self, path, 1, dbus.Dictionary({}, signature='sv'))
    else:
        self.bound[str(session)] = [str(shortcut[0]) for shortcut in shortcuts]
        listed = dbus.Array([dbus.Struct((shortcut[0], dbus.Dictionary(
            {'description': shortcut[1].get('description', ''),
             'trigger_description': 'Ctrl+Shift+Space'}, signature='sv')))
            for shortcut in shortcuts], signature='(sa{sv})')
        respond(self, path, 0, dbus.Dictionary({'shortcuts': listed}, signature='sv'))
    return dbus.ObjectPath(path)


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='')
def Press(self):
    for session, ids in self.bound.items():
        for shortcut in ids:
            self.EmitSignal(MAIN_IFACE, 'Activated', 'osta{sv}',
                            [dbus.ObjectPath(session), shortcut, dbus.UInt64(0),
                             dbus.Dictionary({}, signature='sv')])


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='u')
def CloseCount(self):
    return dbus.UInt32(self.closed)
