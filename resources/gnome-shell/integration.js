// Kestrune's part inside GNOME Shell: it tells the running Kestrune which application has the
// focus whenever the clipboard changes hands, and shows Kestrune's status in the top bar while
// Kestrune is on the session bus. It reads no clipboard contents and keeps nothing.
//
// Both forms of the extension load this one file: the GNOME 43–44 form as a script through
// `Me.imports`, the 45+ form as a module (the install adds its export line). So it has neither
// `import` nor `imports`: the shell's modules are handed to `createIntegration`.
//
// Every call to Kestrune is asynchronous: a Kestrune that stalls must never hold up the shell.

const KESTRUNE_NAME = 'org.kestrune.Kestrune';
const CLIPBOARD_PATH = '/org/kestrune/Kestrune/GnomeShell/Clipboard';
const CLIPBOARD_INTERFACE = 'org.kestrune.Kestrune.GnomeShell.Clipboard';
const STATUS_ITEM_PATH = '/org/kestrune/Kestrune/GnomeShell/StatusItem';
const STATUS_ITEM_INTERFACE = 'org.kestrune.Kestrune.GnomeShell.StatusItem';
const STATUS_ITEM_ROLE = 'kestrune';

// Symbolic icons every GNOME has, one per recording state.
const STATE_ICONS = {
    recording: 'media-record-symbolic',
    paused: 'media-playback-pause-symbolic',
    capturing: 'emblem-synchronizing-symbolic',
    error: 'dialog-error-symbolic',
};

// Mutter's owners of a selection, by their GType names, and the kind the bus call names.
const SOURCE_KINDS = {
    MetaSelectionSourceWayland: 'wayland',
    MetaSelectionSourceX11: 'x11',
    MetaSelectionSourceMemory: 'memory',
};

function iconForState(state) {
    return STATE_ICONS[state] ?? STATE_ICONS.error;
}

function sourceKindOf(source, GObject) {
    if (!source)
        return 'none';
    const typeName = GObject.type_name_from_instance(source);
    return SOURCE_KINDS[typeName] ?? `other:${typeName}`;
}

// `shell`: {Clutter, Gio, GLib, GObject, Meta, Shell, St, global, Main, PanelMenu, PopupMenu}.
function createIntegration(shell) {
    return new KestruneIntegration(shell);
}

class KestruneIntegration {
    constructor(shell) {
        this._shell = shell;
        this._selection = null;
        this._selectionHandler = 0;
        this._watch = 0;
        this._connection = null;
        // Kestrune's unique name while it is on the bus.
        this._owner = null;
        this._cancellable = null;
        this._statusSubscription = 0;
        this._item = null;
        this._icon = null;
        this._header = null;
        this._actionsSection = null;
    }

    enable() {
        const {Gio, global} = this._shell;
        this._selection = global.display.get_selection();
        this._selectionHandler = this._selection.connect('owner-changed',
            (_selection, type, source) => this._ownerChanged(type, source));
        this._watch = Gio.bus_watch_name(Gio.BusType.SESSION, KESTRUNE_NAME,
            Gio.BusNameWatcherFlags.NONE,
            (connection, _name, owner) => this._appeared(connection, owner),
            () => this._vanished());
    }

    disable() {
        // Sent before the connection's calls are cancelled, and never awaited.
        if (this._item && this._owner)
            this._callKestrune(STATUS_ITEM_PATH, STATUS_ITEM_INTERFACE, 'UnregisterStatusItem', null, {cancellable: null});
        this._vanished();
        if (this._watch) {
            this._shell.Gio.bus_unwatch_name(this._watch);
            this._watch = 0;
        }
        if (this._selectionHandler) {
            this._selection.disconnect(this._selectionHandler);
            this._selectionHandler = 0;
        }
        this._selection = null;
        this._connection = null;
    }

    _appeared(connection, owner) {
        const {Gio} = this._shell;
        this._vanished();
        this._connection = connection;
        this._owner = owner;
        this._cancellable = new Gio.Cancellable();
        this._statusSubscription = connection.signal_subscribe(owner, STATUS_ITEM_INTERFACE,
            'StatusChanged', STATUS_ITEM_PATH, null, Gio.DBusSignalFlags.NONE,
            (_connection, _sender, _path, _interface, _signal, parameters) => {
                if (parameters.get_type_string() === '(ss)')
                    this._statusChanged(parameters.deepUnpack());
            });
        this._callKestrune(STATUS_ITEM_PATH, STATUS_ITEM_INTERFACE, 'GetStatus', null, {
            replyType: '(ss)',
            // The item shows once there is a status to show, and only then is Kestrune told
            // that it shows.
            onReply: reply => {
                this._statusChanged(reply.deepUnpack());
                this._callKestrune(STATUS_ITEM_PATH, STATUS_ITEM_INTERFACE, 'RegisterStatusItem', null);
            },
        });
    }

    _vanished() {
        this._cancellable?.cancel();
        this._cancellable = null;
        if (this._statusSubscription) {
            this._connection.signal_unsubscribe(this._statusSubscription);
            this._statusSubscription = 0;
        }
        this._owner = null;
        this._item?.destroy();
        this._item = null;
        this._icon = null;
        this._header = null;
        this._actionsSection = null;
    }

    _ownerChanged(type, source) {
        const {GLib, GObject, Meta, Shell, global} = this._shell;
        if (type !== Meta.SelectionType.SELECTION_CLIPBOARD || !this._owner)
            return;
        const time = GLib.get_monotonic_time();
        const window = global.display.focus_window;
        const app = Shell.WindowTracker.get_default().focus_app;
        const focusIsX11 = window?.get_client_type() === Meta.WindowClientType.X11;
        this._callKestrune(CLIPBOARD_PATH, CLIPBOARD_INTERFACE, 'ClipboardChanged',
            new GLib.Variant('(ssssbx)', [
                sourceKindOf(source, GObject),
                app?.get_id() ?? '',
                window?.get_wm_class() ?? '',
                window?.get_gtk_application_id() ?? '',
                focusIsX11,
                time,
            ]));
    }

    _statusChanged([state, tooltip]) {
        if (!this._item)
            this._showItem();
        this._icon.icon_name = iconForState(state);
        this._item.accessible_name = tooltip;
        this._header.label.text = tooltip;
        // The menu's rows follow the state ("Pause Recording" or "Resume Recording").
        this._refreshActions();
    }

    _showItem() {
        const {Clutter, St, Main, PanelMenu, PopupMenu} = this._shell;
        const item = new PanelMenu.Button(0.5, 'Kestrune', false);
        this._icon = new St.Icon({style_class: 'system-status-icon'});
        item.add_child(this._icon);
        // The primary button opens Kestrune's own panel; the secondary one this item's menu,
        // which the button's own handler toggles.
        item.connect('event', (_actor, event) => {
            const type = event.type();
            if (type === Clutter.EventType.TOUCH_BEGIN ||
                (type === Clutter.EventType.BUTTON_PRESS && event.get_button() === Clutter.BUTTON_PRIMARY)) {
                item.menu.close();
                this._showPanel();
                return Clutter.EVENT_STOP;
            }
            if (type === Clutter.EventType.BUTTON_PRESS && event.get_button() !== Clutter.BUTTON_SECONDARY)
                return Clutter.EVENT_STOP;
            return Clutter.EVENT_PROPAGATE;
        });
        item.menu.connect('open-state-changed', (_menu, open) => {
            if (open)
                this._refreshActions();
        });
        this._header = new PopupMenu.PopupMenuItem('', {reactive: false});
        item.menu.addMenuItem(this._header);
        item.menu.addMenuItem(new PopupMenu.PopupSeparatorMenuItem());
        this._actionsSection = new PopupMenu.PopupMenuSection();
        item.menu.addMenuItem(this._actionsSection);
        this._item = item;
        Main.panel.addToStatusArea(STATUS_ITEM_ROLE, item);
    }

    // The item's bottom-centre in the stage's coordinates, which are the shell's logical ones.
    _showPanel() {
        const {GLib} = this._shell;
        const [x, y] = this._item.get_transformed_position();
        const [width, height] = this._item.get_transformed_size();
        this._callKestrune(STATUS_ITEM_PATH, STATUS_ITEM_INTERFACE, 'ShowPanel',
            new GLib.Variant('(ii)', [Math.round(x + width / 2), Math.round(y + height)]));
    }

    _refreshActions() {
        this._callKestrune(STATUS_ITEM_PATH, STATUS_ITEM_INTERFACE, 'GetActions', null, {
            replyType: '(a(ssb))',
            onReply: reply => this._showActions(reply.deepUnpack()[0]),
        });
    }

    _showActions(actions) {
        const {GLib, PopupMenu} = this._shell;
        this._actionsSection.removeAll();
        for (const [id, label, enabled] of actions) {
            const row = new PopupMenu.PopupMenuItem(label);
            row.setSensitive(enabled);
            row.connect('activate', () => this._callKestrune(STATUS_ITEM_PATH,
                STATUS_ITEM_INTERFACE, 'TriggerAction', new GLib.Variant('(s)', [id])));
            this._actionsSection.addMenuItem(row);
        }
    }

    // A call to the Kestrune on the bus now, never one that the bus would start. Errors are
    // dropped: Kestrune going away is followed by the name watch, and a copy's call is a hint.
    _callKestrune(path, interfaceName, method, parameters, options = {}) {
        const {Gio, GLib} = this._shell;
        if (!this._owner)
            return;
        const replyType = options.replyType ? new GLib.VariantType(options.replyType) : null;
        const cancellable = 'cancellable' in options ? options.cancellable : this._cancellable;
        this._connection.call(this._owner, path, interfaceName, method, parameters, replyType,
            Gio.DBusCallFlags.NO_AUTO_START, -1, cancellable, (connection, result) => {
                let reply;
                try {
                    reply = connection.call_finish(result);
                } catch (_error) {
                    return;
                }
                options.onReply?.(reply);
            });
    }
}
