// Kestrune's GNOME Shell extension in the form GNOME 43 and 44 load.
'use strict';

const {Clutter, Gio, GLib, GObject, Meta, Shell, St} = imports.gi;
const Main = imports.ui.main;
const PanelMenu = imports.ui.panelMenu;
const PopupMenu = imports.ui.popupMenu;
const Me = imports.misc.extensionUtils.getCurrentExtension();

let integration = null;

function init() {
}

function enable() {
    integration = Me.imports.integration.createIntegration({
        Clutter, Gio, GLib, GObject, Meta, Shell, St, global, Main, PanelMenu, PopupMenu,
    });
    integration.enable();
}

function disable() {
    integration?.disable();
    integration = null;
}
