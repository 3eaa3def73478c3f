// Stand-ins for what a GNOME Shell 45+ hands its extensions (the gi:// modules only the shell can
// load, and its resource:/// modules), enough for Kestrune's extension: they record what the
// extension does to them, and let a check act as the shell would. GLib, Gio and GObject are real.
import GObject from 'gi://GObject';

// connect/disconnect/emit on plain objects, counting the handlers left.
class Signals {
    constructor() {
        this._handlers = new Map();
        this._nextId = 1;
    }

    connect(name, callback) {
        const id = this._nextId++;
        this._handlers.set(id, {name, callback});
        return id;
    }

    disconnect(id) {
        if (!this._handlers.delete(id))
            throw new Error(`no handler ${id}`);
    }

    emit(name, ...args) {
        let result;
        for (const {name: handlerName, callback} of [...this._handlers.values()]) {
            if (handlerName === name)
                result = callback(this, ...args) || result;
        }
        return result;
    }

    handlerCount() {
        return this._handlers.size;
    }
}

export const Clutter = {
    EventType: {BUTTON_PRESS: 6, BUTTON_RELEASE: 7, TOUCH_BEGIN: 11},
    BUTTON_PRIMARY: 1,
    BUTTON_MIDDLE: 2,
    BUTTON_SECONDARY: 3,
    EVENT_PROPAGATE: false,
    EVENT_STOP: true,
};

// A press of a button, as the item's event handler reads it.
export function buttonPress(button) {
    return {type: () => Clutter.EventType.BUTTON_PRESS, get_button: () => button};
}

export const Meta = {
    SelectionType: {SELECTION_PRIMARY: 0, SELECTION_CLIPBOARD: 1, SELECTION_DND: 2},
    WindowClientType: {WAYLAND: 0, X11: 1},
};

// Mutter's owners of a selection, by their GType names.
export const SelectionSources = Object.fromEntries(
    ['MetaSelectionSourceWayland', 'MetaSelectionSourceX11', 'MetaSelectionSourceMemory',
        'MetaSelectionSourceRemote'].map(name => [name,
        GObject.registerClass({GTypeName: name}, class extends GObject.Object {})]));

export class Window {
    constructor({wmClass = null, gtkApplicationId = null, clientType = Meta.WindowClientType.WAYLAND}) {
        this._wmClass = wmClass;
        this._gtkApplicationId = gtkApplicationId;
        this._clientType = clientType;
    }

    get_wm_class() {
        return this._wmClass;
    }

    get_gtk_application_id() {
        return this._gtkApplicationId;
    }

    get_client_type() {
        return this._clientType;
    }
}

const tracker = {focus_app: null};
export const Shell = {
    WindowTracker: {get_default: () => tracker},
};

// The focused application as the tracker names it, or none.
export function setFocusApp(id) {
    tracker.focus_app = id === null ? null : {get_id: () => id};
}

export const St = {
    Icon: class {
        constructor(params) {
            Object.assign(this, params);
        }
    },
};

export const shellGlobal = {
    display: {
        focus_window: null,
        _selection: new Signals(),
        get_selection() {
            return this._selection;
        },
    },
};

class Menu extends Signals {
    constructor() {
        super();
        this.items = [];
        this.isOpen = false;
    }

    addMenuItem(item) {
        this.items.push(item);
    }

    removeAll() {
        this.items = [];
    }

    open() {
        this.isOpen = true;
        this.emit('open-state-changed', true);
    }

    close() {
        if (this.isOpen) {
            this.isOpen = false;
            this.emit('open-state-changed', false);
        }
    }
}

export const PopupMenu = {
    PopupMenuItem: class extends Signals {
        constructor(text, params = {}) {
            super();
            this.label = {text};
            this.reactive = params.reactive ?? true;
            this.sensitive = true;
        }

        setSensitive(sensitive) {
            this.sensitive = sensitive;
        }

        activate() {
            this.emit('activate', null);
        }
    },
    PopupSeparatorMenuItem: class {},
    PopupMenuSection: Menu,
};

export const PanelMenu = {
    Button: class extends Signals {
        constructor(_alignment, name, _dontCreateMenu) {
            super();
            this.accessible_name = name;
            this.menu = new Menu();
            this.children = [];
            this.destroyed = false;
        }

        add_child(child) {
            this.children.push(child);
        }

        // Where the shell lays the item out: at the top bar's right.
        get_transformed_position() {
            return [1000, 0];
        }

        get_transformed_size() {
            return [41, 32];
        }

        // An event reaching the item: its handlers first, then the button's own, which
        // toggles the menu on a press.
        receive(event) {
            if (this.emit('event', event) === Clutter.EVENT_STOP)
                return;
            if (event.type() === Clutter.EventType.BUTTON_PRESS)
                this.menu.isOpen ? this.menu.close() : this.menu.open();
        }

        destroy() {
            this.destroyed = true;
            this.emit('destroy');
        }
    },
};

export const Main = {
    panel: {
        statusArea: {},
        addToStatusArea(role, item) {
            if (this.statusArea[role])
                throw new Error(`there is already a status indicator for role ${role}`);
            this.statusArea[role] = item;
            item.connect('destroy', () => delete this.statusArea[role]);
            return item;
        },
    },
};

export class Extension {
    constructor(metadata) {
        this.metadata = metadata;
    }
}
