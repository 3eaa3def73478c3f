'''KDE's global-shortcut service, as far as Kestrune uses it.

A parameter "taken" makes every requested key belong to someone else. The Press method stands
for the user pressing Kestrune's key.
'''

import dbus

BUS_NAME = 'org.kde.kglobalaccel'
MAIN_OBJ = '/kglobalaccel'
MAIN_IFACE = 'org.kde.KGlobalAccel'
SYSTEM_BUS = False

COMPONENT = '/component/kestrune'
COMPONENT_IFACE = 'org.kde.kglobalaccel.Component'


def load(mock, parameters):
    mock.AddObject(COMPONENT, COMPONENT_IFACE, {}, [])
    taken = parameters.get('taken', False)
    mock.AddMethods(MAIN_IFACE, [
        ('doRegister', 'as', '', ''),
        ('setShortcut', 'asaiu', 'ai', 'ret = []' if taken else 'ret = args[1]'),
        ('setInactive', 'as', '', ''),
        ('getComponent', 's', 'o', 'ret = dbus.ObjectPath("%s")' % COMPONENT),
        ('Press', '', '',
         'objects["%s"].EmitSignal("%s", "globalShortcutPressed", "ssx", '
         '["kestrune", "search-history", dbus.Int64(0)])' % (COMPONENT, COMPONENT_IFACE)),
    ])
