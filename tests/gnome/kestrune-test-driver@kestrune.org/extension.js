// Drives a headless GNOME Shell for the tests of Kestrune's extension, over the session bus:
// the overview, the focus, the clipboard, clicks through a virtual pointer, a virtual keyboard
// and what Kestrune's top-bar item shows. Never installed.
'use strict';

const {Clutter, Gio, GLib, Meta, St} = imports.gi;
const Main = imports.ui.main;

const DRIVER_NAME = 'org.kestrune.test.ShellDriver';
const DRIVER_PATH = '/org/kestrune/test/ShellDriver';
const DRIVER_INTERFACE = `
<node>
  <interface name="org.kestrune.test.ShellDriver">
    <method name="HideOverview"/>
    <method name="StartedUp">
      <arg type="b" direction="out" name="done"/>
    </method>
    <method name="Focus">
      <arg type="s" direction="out" name="wmClass"/>
      <arg type="b" direction="out" name="isX11"/>
    </method>
    <method name="FocusWindow">
      <arg type="s" direction="in" name="wmClass"/>
      <arg type="b" direction="out" name="found"/>
    </method>
    <method name="SetSelectionText">
      <arg type="s" direction="in" name="selection"/>
      <arg type="s" direction="in" name="text"/>
    </method>
    <method name="StatusItem">
      <arg type="b" direction="out" name="present"/>
      <arg type="b" direction="out" name="placed"/>
      <arg type="s" direction="out" name="iconName"/>
      <arg type="s" direction="out" name="accessibleName"/>
      <arg type="b" direction="out" name="menuOpen"/>
      <arg type="as" direction="out" name="rows"/>
      <arg type="ab" direction="out" name="sensitive"/>
    </method>
    <method name="ClickStatusItem">
      <arg type="u" direction="in" name="button"/>
    </method>
    <method name="ActivateMenuRow">
      <arg type="s" direction="in" name="label"/>
      <arg type="b" direction="out" name="found"/>
    </method>
    <method name="Environment">
      <arg type="s" direction="in" name="variable"/>
      <arg type="s" direction="out" name="value"/>
    </method>
    <method name="AddKeyboard"/>
  </interface>
</node>`;

function statusItem() {
    return Main.panel.statusArea['kestrune'] ?? null;
}

function firstIcon(actor) {
    if (actor instanceof St.Icon)
        return actor;
    for (const child of actor.get_children()) {
        const icon = firstIcon(child);
        if (icon)
            return icon;
    }
    return null;
}

// The menu's rows with a label, in order, the inactive header among them.
function menuRows(menu) {
    return menu._getMenuItems().flatMap(item => {
        if (item instanceof imports.ui.popupMenu.PopupMenuSection)
            return menuRows(item);
        return item.label && !(item instanceof imports.ui.popupMenu.PopupSeparatorMenuItem) ? [item] : [];
    });
}

class Driver {
    constructor() {
        // Made at once: the seat takes a new device in a while, and drops what it sends before.
        const seat = Clutter.get_default_backend().get_default_seat();
        this._pointer = seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
        this._keyboard = null;
        // The headless shell's loop does not wake for a virtual device's events: it is kept
        // turning, so that they are handled as they come.
        this._wake = GLib.timeout_add(GLib.PRIORITY_DEFAULT, 10, () => GLib.SOURCE_CONTINUE);
    }

    HideOverview() {
        Main.overview.hide();
    }

    // Until its start-up animation ends, the shell covers the screen with a pane that takes
    // every click.
    StartedUp() {
        return !Main.layoutManager._startingUp;
    }

    Focus() {
        const window = global.display.focus_window;
        return [window?.get_wm_class() ?? '', window?.get_client_type() === Meta.WindowClientType.X11];
    }

    FocusWindow(wmClass) {
        const actor = global.get_window_actors().find(a => a.meta_window.get_wm_class() === wmClass);
        if (!actor)
            return false;
        Main.activateWindow(actor.meta_window);
        return true;
    }

    // Through St.Clipboard, as the shell and its extensions copy.
    SetSelectionText(selection, text) {
        const type = selection === 'primary' ? St.ClipboardType.PRIMARY : St.ClipboardType.CLIPBOARD;
        St.Clipboard.get_default().set_text(type, text);
    }

    StatusItem() {
        const item = statusItem();
        if (!item)
            return [false, false, '', '', false, [], []];
        const rows = menuRows(item.menu);
        return [true, item.has_allocation(), firstIcon(item)?.icon_name ?? '', item.accessible_name ?? '', item.menu.isOpen,
            rows.map(row => row.label.text), rows.map(row => row.reactive)];
    }

    // A real click: the pointer moves onto the item and presses there, through the seat, once
    // the stage has been painted with the item (the pointer finds what was painted).
    ClickStatusItemAsync([button], invocation) {
        const painted = global.stage.connect('after-paint', () => {
            global.stage.disconnect(painted);
            this._click(button);
            invocation.return_value(null);
        });
        global.stage.queue_redraw();
    }

    _click(button) {
        const item = statusItem();
        const [x, y] = item.get_transformed_position();
        const [width, height] = item.get_transformed_size();
        this._pointer.notify_absolute_motion(GLib.get_monotonic_time(), x + width / 2, y + height / 2);
        this._pointer.notify_button(GLib.get_monotonic_time(), button, Clutter.ButtonState.PRESSED);
        this._pointer.notify_button(GLib.get_monotonic_time(), button, Clutter.ButtonState.RELEASED);
    }

    ActivateMenuRow(label) {
        const row = menuRows(statusItem().menu).find(r => r.label.text === label);
        row?.activate(Clutter.get_current_event());
        return row !== undefined;
    }

    Environment(variable) {
        return GLib.getenv(variable) ?? '';
    }

    // The headless seat has no keyboard, and Wayland gives the selection only to the client
    // with the keyboard's focus.
    AddKeyboard() {
        const seat = Clutter.get_default_backend().get_default_seat();
        this._keyboard ??= seat.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
    }

    destroy() {
        GLib.source_remove(this._wake);
        this._pointer?.run_dispose();
        this._keyboard?.run_dispose();
    }
}

let driver = null;
let exported = null;
let nameId = 0;

function init() {
}

function enable() {
    driver = new Driver();
    exported = Gio.DBusExportedObject.wrapJSObject(DRIVER_INTERFACE, driver);
    exported.export(Gio.DBus.session, DRIVER_PATH);
    nameId = Gio.bus_own_name_on_connection(Gio.DBus.session, DRIVER_NAME,
        Gio.BusNameOwnerFlags.NONE, null, null);
}

function disable() {
    Gio.bus_unown_name(nameId);
    exported.unexport();
    driver.destroy();
    driver = null;
    exported = null;
}
