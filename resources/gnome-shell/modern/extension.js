// Kestrune's GNOME Shell extension in the form GNOME 45 and later load.
import Clutter from 'gi://Clutter';
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import GObject from 'gi://GObject';
import Meta from 'gi://Meta';
import Shell from 'gi://Shell';
import St from 'gi://St';

import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import * as PanelMenu from 'resource:///org/gnome/shell/ui/panelMenu.js';
import * as PopupMenu from 'resource:///org/gnome/shell/ui/popupMenu.js';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

import {createIntegration} from './integration.js';

export default class KestruneExtension extends Extension {
    enable() {
        this._integration = createIntegration({
            Clutter, Gio, GLib, GObject, Meta, Shell, St, global, Main, PanelMenu, PopupMenu,
        });
        this._integration.enable();
    }

    disable() {
        this._integration?.disable();
        this._integration = null;
    }
}
