// The extension's GNOME 45+ form, which no shell here can load, run by gjs as an ES module against
// stand-ins for the shell's modules (shell_stand_ins.js), with a stand-in Kestrune on the session
// bus in this same process: enabled, told of copies and of Kestrune's status, clicked, and
// disabled. The stand-in Kestrune answers from this process's loop, so a call the extension made
// synchronously would never be answered and the check would hang.
// Usage (under a session bus of its own): gjs -m modern_form_check.js INSTALLED-EXTENSION-FOLDER
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import System from 'system';

import * as StandIns from './shell_stand_ins.js';

const UUID = 'kestrune@kestrune.org';
const KESTRUNE_NAME = 'org.kestrune.Kestrune';
// Only ends a run that would otherwise hang.
const HANG_MICROSECONDS = 30 * 1000 * 1000;

let failures = 0;

function fail(message) {
    failures++;
    printerr(`FAILED: ${message}`);
}

function expectEqual(actual, expected, what) {
    const [a, e] = [JSON.stringify(actual), JSON.stringify(expected)];
    if (a !== e)
        fail(`${what}: ${a}, expected ${e}`);
}

function waitUntil(condition, what) {
    const context = GLib.MainContext.default();
    const end = GLib.get_monotonic_time() + HANG_MICROSECONDS;
    const wake = GLib.timeout_add(GLib.PRIORITY_DEFAULT, 20, () => GLib.SOURCE_CONTINUE);
    try {
        let value;
        while (!(value = condition())) {
            if (GLib.get_monotonic_time() > end)
                throw new Error(`never happened: ${what}`);
            context.iteration(true);
        }
        return value;
    } finally {
        GLib.source_remove(wake);
    }
}

function readText(path) {
    return new TextDecoder().decode(GLib.file_get_contents(path)[1]);
}

// The extension copied into a folder of its own, its shell imports pointed at the stand-ins.
// GLib, Gio and GObject stay real; any other module of the shell's is refused, so that an import
// added later is given a stand-in before it is checked.
function loadableCopy(folder) {
    const here = GLib.path_get_dirname(GLib.filename_from_uri(import.meta.url)[0]);
    const standIns = GLib.filename_to_uri(GLib.build_filenamev([here, 'shell_stand_ins.js']), null);
    const namespace = name =>
        `import {${name} as n} from '${standIns}';\nexport const {${Object.keys(StandIns[name]).join(', ')}} = n;\n`;
    const modules = {
        'gi://Clutter': `export {Clutter as default} from '${standIns}';\n`,
        'gi://Meta': `export {Meta as default} from '${standIns}';\n`,
        'gi://Shell': `export {Shell as default} from '${standIns}';\n`,
        'gi://St': `export {St as default} from '${standIns}';\n`,
        'resource:///org/gnome/shell/ui/main.js': namespace('Main'),
        'resource:///org/gnome/shell/ui/panelMenu.js': namespace('PanelMenu'),
        'resource:///org/gnome/shell/ui/popupMenu.js': namespace('PopupMenu'),
        'resource:///org/gnome/shell/extensions/extension.js': `export {Extension} from '${standIns}';\n`,
    };
    const real = ['gi://GLib', 'gi://Gio', 'gi://GObject'];
    const copy = GLib.dir_make_tmp('kestrune-modern-form-XXXXXX');
    let index = 0;
    for (const file of ['extension.js', 'integration.js', 'metadata.json']) {
        const text = readText(GLib.build_filenamev([folder, file])).replace(/from '([^']+)'/g,
            (whole, specifier) => {
                if (specifier.startsWith('./') || real.includes(specifier))
                    return whole;
                if (!(specifier in modules))
                    throw new Error(`${file} imports ${specifier}, which has no stand-in`);
                const name = `stand-in-${index++}.js`;
                GLib.file_set_contents(GLib.build_filenamev([copy, name]), modules[specifier]);
                return `from './${name}'`;
            });
        GLib.file_set_contents(GLib.build_filenamev([copy, file]), text);
    }
    return copy;
}

function removeFolder(path) {
    const folder = Gio.File.new_for_path(path);
    for (const info of folder.enumerate_children('standard::name', Gio.FileQueryInfoFlags.NONE, null))
        folder.get_child(info.get_name()).delete(null);
    folder.delete(null);
}

// Kestrune on the bus, as far as the extension sees it: it records every call with its sender
// and answers GetStatus and GetActions.
class StandInKestrune {
    constructor() {
        this.calls = [];
        this.state = ['recording', 'Kestrune · Recording'];
        this.actions = [['open', 'Open Kestrune', true], ['search', 'Search History…', true],
            ['recording', 'Pause Recording', true], ['quit', 'Quit Kestrune', true]];
        this._name = 0;
        const method = name => ({[`${name}Async`]: (parameters, invocation) => {
            this.calls.push({method: name, arguments: parameters, sender: invocation.get_sender()});
            if (name === 'GetStatus')
                invocation.return_value(new GLib.Variant('(ss)', this.state));
            else if (name === 'GetActions')
                invocation.return_value(new GLib.Variant('(a(ssb))', [this.actions]));
            else
                invocation.return_value(null);
        }});
        this._clipboard = Gio.DBusExportedObject.wrapJSObject(`
            <node><interface name="org.kestrune.Kestrune.GnomeShell.Clipboard">
              <method name="ClipboardChanged">
                <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="s" direction="in"/>
                <arg type="s" direction="in"/><arg type="b" direction="in"/><arg type="x" direction="in"/>
              </method>
            </interface></node>`, method('ClipboardChanged'));
        this._statusItem = Gio.DBusExportedObject.wrapJSObject(`
            <node><interface name="org.kestrune.Kestrune.GnomeShell.StatusItem">
              <method name="RegisterStatusItem"/>
              <method name="UnregisterStatusItem"/>
              <method name="GetStatus"><arg type="s" direction="out"/><arg type="s" direction="out"/></method>
              <method name="ShowPanel"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
              <method name="GetActions"><arg type="a(ssb)" direction="out"/></method>
              <method name="TriggerAction"><arg type="s" direction="in"/></method>
              <signal name="StatusChanged"><arg type="s"/><arg type="s"/></signal>
            </interface></node>`, Object.assign({},
            ...['RegisterStatusItem', 'UnregisterStatusItem', 'GetStatus', 'ShowPanel',
                'GetActions', 'TriggerAction'].map(method)));
        this._clipboard.export(Gio.DBus.session, '/org/kestrune/Kestrune/GnomeShell/Clipboard');
        this._statusItem.export(Gio.DBus.session, '/org/kestrune/Kestrune/GnomeShell/StatusItem');
    }

    arrive() {
        let acquired = false;
        this._name = Gio.bus_own_name_on_connection(Gio.DBus.session, KESTRUNE_NAME,
            Gio.BusNameOwnerFlags.NONE, () => (acquired = true), null);
        waitUntil(() => acquired, 'the stand-in took Kestrune\'s name');
    }

    leave() {
        Gio.bus_unown_name(this._name);
        this._name = 0;
    }

    setStatus(state, tooltip) {
        this.state = [state, tooltip];
        this._statusItem.emit_signal('StatusChanged', new GLib.Variant('(ss)', this.state));
    }

    callsOf(method) {
        return this.calls.filter(call => call.method === method);
    }

    // Once there are more than `before` calls of the method: those after the first `before`.
    waitForCalls(method, before, what) {
        waitUntil(() => this.callsOf(method).length > before, what);
        return this.callsOf(method).slice(before);
    }
}

const {Main, Meta, SelectionSources, shellGlobal} = StandIns;
globalThis.global = shellGlobal;
const selection = shellGlobal.display.get_selection();
const self = Gio.DBus.session.get_unique_name();
const statusItem = () => Main.panel.statusArea['kestrune'] ?? null;
const iconOf = item => item.children[0].icon_name;

function showsItem(kestrune, registrations) {
    kestrune.waitForCalls('RegisterStatusItem', registrations - 1, 'the item registered');
    const item = statusItem();
    expectEqual(item !== null, true, 'an item in the top bar');
    return item;
}

function checkMetadata(folder) {
    const metadata = JSON.parse(readText(GLib.build_filenamev([folder, 'metadata.json'])));
    expectEqual(metadata.uuid, UUID, 'the UUID');
    expectEqual(metadata['shell-version'], ['45', '46', '47', '48', '49'], 'the shell versions');
    expectEqual(metadata.version, 1, 'the version, an integer');
    return metadata;
}

function checkCopies(kestrune) {
    const {Window, setFocusApp} = StandIns;
    const {SELECTION_CLIPBOARD, SELECTION_PRIMARY} = Meta.SelectionType;
    const editor = new Window({wmClass: 'org.example.Editor', gtkApplicationId: 'org.example.Editor'});
    const x11 = new Window({wmClass: 'XTerm', clientType: Meta.WindowClientType.X11});
    const cases = [
        ['a Wayland client', SelectionSources.MetaSelectionSourceWayland, editor, 'org.example.Editor.desktop',
            ['wayland', 'org.example.Editor.desktop', 'org.example.Editor', 'org.example.Editor', false]],
        ['an X11 client', SelectionSources.MetaSelectionSourceX11, x11, 'window:3',
            ['x11', 'window:3', 'XTerm', '', true]],
        ['the shell, nothing focused', SelectionSources.MetaSelectionSourceMemory, null, null,
            ['memory', '', '', '', false]],
        ['a cleared clipboard', null, editor, 'org.example.Editor.desktop',
            ['none', 'org.example.Editor.desktop', 'org.example.Editor', 'org.example.Editor', false]],
        ['an owner of another kind', SelectionSources.MetaSelectionSourceRemote, null, null,
            ['other:MetaSelectionSourceRemote', '', '', '', false]],
    ];
    for (const [what, Source, window, app, expected] of cases) {
        shellGlobal.display.focus_window = window;
        setFocusApp(app);
        const before = kestrune.callsOf('ClipboardChanged').length;
        const start = GLib.get_monotonic_time();
        // The primary selection is not Kestrune's: only the clipboard's change that follows
        // is told.
        selection.emit('owner-changed', SELECTION_PRIMARY, Source ? new Source() : null);
        selection.emit('owner-changed', SELECTION_CLIPBOARD, Source ? new Source() : null);
        const calls = kestrune.waitForCalls('ClipboardChanged', before, `the copy by ${what} was told`);
        expectEqual(calls.length, 1, `calls for the copy by ${what}`);
        const [kind, appId, wmClass, gtkId, isX11, time] = calls[0].arguments;
        expectEqual([kind, appId, wmClass, gtkId, isX11], expected, `the copy by ${what}`);
        if (!(start <= time && time <= GLib.get_monotonic_time()))
            fail(`the copy by ${what} was timed ${time}, not when it happened (from ${start})`);
        expectEqual(calls[0].sender, self, 'the caller');
    }
}

function checkItem(kestrune) {
    let item = showsItem(kestrune, 1);
    expectEqual([iconOf(item), item.accessible_name], ['media-record-symbolic', 'Kestrune · Recording'],
        'the item at first');

    kestrune.setStatus('paused', 'Kestrune · Paused');
    waitUntil(() => item.accessible_name === 'Kestrune · Paused', 'the item shows the pause');
    expectEqual(iconOf(item), 'media-playback-pause-symbolic', 'the paused icon');

    // The primary button opens Kestrune's panel at the item's bottom-centre, not the menu.
    item.receive(StandIns.buttonPress(StandIns.Clutter.BUTTON_PRIMARY));
    const shown = kestrune.waitForCalls('ShowPanel', 0, 'the click asked for the panel');
    expectEqual(shown[0].arguments, [1021, 32], 'where the panel opens');
    expectEqual(item.menu.isOpen, false, 'the menu after a primary click');

    // The secondary button opens the menu, whose rows are Kestrune's actions, asked afresh.
    kestrune.actions[2] = ['recording', 'Resume Recording', true];
    const asked = kestrune.callsOf('GetActions').length;
    item.receive(StandIns.buttonPress(StandIns.Clutter.BUTTON_SECONDARY));
    kestrune.waitForCalls('GetActions', asked, 'the menu asked for the actions');
    const rows = () => item.menu.items.flatMap(row => row.items ?? [row]).filter(row => row.label);
    waitUntil(() => rows().some(row => row.label.text === 'Resume Recording'), 'the menu\'s rows');
    expectEqual(rows().map(row => [row.label.text, row.reactive && row.sensitive]), [
        ['Kestrune · Paused', false], ['Open Kestrune', true], ['Search History…', true],
        ['Resume Recording', true], ['Quit Kestrune', true],
    ], 'the menu');
    rows().find(row => row.label.text === 'Quit Kestrune').activate();
    const triggered = kestrune.waitForCalls('TriggerAction', 0, 'the row ran its action');
    expectEqual(triggered[0].arguments, ['quit'], 'the action run');

    // The item goes with Kestrune and comes back with it.
    kestrune.leave();
    waitUntil(() => item.destroyed, 'the item went with Kestrune');
    expectEqual(statusItem(), null, 'the top bar without Kestrune');
    kestrune.arrive();
    item = showsItem(kestrune, 2);
    expectEqual(iconOf(item), 'media-playback-pause-symbolic', 'the item back, paused');
}

function checkDisable(kestrune, extension) {
    const item = statusItem();
    extension.disable();
    kestrune.waitForCalls('UnregisterStatusItem', 0, 'the item unregistered');
    expectEqual([item.destroyed, statusItem()], [true, null], 'the item after disable()');
    expectEqual(selection.handlerCount(), 0, 'handlers left on the selection');
    expectEqual(kestrune.calls.every(call => call.sender === self), true, 'every caller the shell');
}

const folder = ARGV[0];
let copy = null;
try {
    const metadata = checkMetadata(folder);
    copy = loadableCopy(folder);
    const {default: KestruneExtension} = await import(
        GLib.filename_to_uri(GLib.build_filenamev([copy, 'extension.js']), null));
    const extension = new KestruneExtension(metadata);
    const kestrune = new StandInKestrune();
    extension.enable();
    expectEqual(selection.handlerCount(), 1, 'handlers on the selection once enabled');
    kestrune.arrive();
    checkItem(kestrune);
    checkCopies(kestrune);
    checkDisable(kestrune, extension);
    // Enabled again, it is the same as the first time.
    extension.enable();
    showsItem(kestrune, 3);
    extension.disable();
} catch (error) {
    fail(`${error}\n${error.stack}`);
} finally {
    if (copy)
        removeFolder(copy);
}
print(failures ? `${failures} failed` : 'the 45+ form passed');
System.exit(failures ? 1 : 0);
