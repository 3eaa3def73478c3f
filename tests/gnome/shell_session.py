"""A headless GNOME Shell of the test's own, with Kestrune's extension and the test driver
switched on, and a stand-in Kestrune on its session bus.

The shell runs as the unprivileged account 65534 when the test is started as root (the shell
refuses root): the whole test drops to it first, then runs under a session bus of its own
(dbus-run-session). The shell gets a private system bus too: without any system bus it stops at
start. Every process started here is ended when the test ends, also when it fails.
"""

import atexit
import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import gi

gi.require_version('Gio', '2.0')
gi.require_version('GLib', '2.0')
from gi.repository import Gio, GLib  # noqa: E402

UNPRIVILEGED = 65534
LEGACY_UUID = 'kestrune-legacy@kestrune.org'
MODERN_UUID = 'kestrune@kestrune.org'
DRIVER_UUID = 'kestrune-test-driver@kestrune.org'
DRIVER_NAME = 'org.kestrune.test.ShellDriver'
DRIVER_PATH = '/org/kestrune/test/ShellDriver'
SHELL_NAME = 'org.gnome.Shell'
# Only ends a run that would otherwise hang; nothing waits for it to pass.
HANG_SECONDS = 60


def _reachable_by_unprivileged(path):
    """Whether the unprivileged account can read `path` (and enter it, a folder)."""
    child = os.fork()
    if child == 0:
        try:
            os.setgroups([])
            os.setgid(UNPRIVILEGED)
            os.setuid(UNPRIVILEGED)
            mode = os.R_OK | (os.X_OK if os.path.isdir(path) else 0)
            os._exit(0 if os.access(path, mode) else 1)
        finally:
            os._exit(1)
    _, status = os.waitpid(child, 0)
    return os.waitstatus_to_exitcode(status) == 0


def _stage_for_unprivileged():
    """Copies what the session runs (these scripts, the extensions, the program, the leak
    suppressions) where the unprivileged account can read them, when the checkout or the build
    lies in a folder it cannot enter (a root's home); the session removes the copies at its end."""
    places = {'KESTRUNE_GNOME_EXTENSIONS': os.environ.get('KESTRUNE_GNOME_EXTENSIONS', ''),
              'KESTRUNE_PROGRAM': os.environ.get('KESTRUNE_PROGRAM', '')}
    scripts = os.path.dirname(os.path.abspath(sys.argv[0]))
    leaks = os.environ.get('LSAN_OPTIONS', '')
    suppressions = [part[len('suppressions='):] for part in leaks.split(':')
                    if part.startswith('suppressions=')]
    wanted = [scripts] + [path for path in places.values() if path] + suppressions
    if all(_reachable_by_unprivileged(path) for path in wanted):
        return
    # In /tmp, not TMPDIR: the tests' own temporary folder may lie where the account cannot enter.
    stage = tempfile.mkdtemp(prefix='kestrune-gnome-stage-', dir='/tmp')
    copied = os.path.join(stage, 'tests')
    shutil.copytree(scripts, copied)
    sys.argv[0] = os.path.join(copied, os.path.basename(sys.argv[0]))
    for name, path in places.items():
        if path:
            target = os.path.join(stage, name.lower())
            (shutil.copytree if os.path.isdir(path) else shutil.copy2)(path, target)
            os.environ[name] = target
    for path in suppressions:
        target = os.path.join(stage, 'lsan.supp')
        shutil.copy2(path, target)
        leaks = leaks.replace('suppressions=' + path, 'suppressions=' + target)
    os.environ['LSAN_OPTIONS'] = leaks
    for folder, folders, files in os.walk(stage):
        for name in [folder] + [os.path.join(folder, entry) for entry in folders + files]:
            os.chown(name, UNPRIVILEGED, UNPRIVILEGED)
    os.environ['KESTRUNE_GNOME_STAGE'] = stage


def enter_session():
    """Runs this script again as the unprivileged account, under a session bus of its own."""
    if os.geteuid() == 0:
        _stage_for_unprivileged()
        os.setgroups([])
        os.setgid(UNPRIVILEGED)
        os.setuid(UNPRIVILEGED)
    if os.environ.get('KESTRUNE_GNOME_SESSION') == '1' and os.environ.get('KESTRUNE_GNOME_STAGE'):
        atexit.register(shutil.rmtree, os.environ['KESTRUNE_GNOME_STAGE'], True)
    if os.environ.get('KESTRUNE_GNOME_SESSION') != '1':
        os.environ['KESTRUNE_GNOME_SESSION'] = '1'
        # The bus starts services in its own environment: the session's user's folders.
        runtime = tempfile.mkdtemp(prefix='kestrune-gnome-', dir='/tmp')
        os.chmod(runtime, 0o700)
        home = os.path.join(runtime, 'home')
        os.environ.update({
            'XDG_RUNTIME_DIR': runtime,
            'HOME': home,
            'XDG_CONFIG_HOME': os.path.join(home, '.config'),
            'XDG_DATA_HOME': os.path.join(home, '.local', 'share'),
            'XDG_CACHE_HOME': os.path.join(home, '.cache'),
        })
        os.execvp('dbus-run-session', ['dbus-run-session', '--', sys.executable] + sys.argv)


def _end_with_parent():
    # A helper outlives no test, even one that is killed.
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def wait_until(condition, what, hang_seconds=HANG_SECONDS):
    """Runs the main loop until `condition()` holds: the bus's messages are handled meanwhile,
    and the condition is looked at again after each one and every few milliseconds."""
    context = GLib.MainContext.default()
    wake = GLib.timeout_add(20, lambda: True)
    try:
        end = time.monotonic() + hang_seconds
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > end:
                raise AssertionError(f'never happened: {what}')
            context.iteration(True)
    finally:
        GLib.source_remove(wake)


def handle_pending():
    """Handles every message the bus has already delivered."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


class ShellSession:
    """The shell with the given extension folders installed for its user and switched on;
    it is ready once those of `enabled` (by default all) are enabled."""

    def __init__(self, extensions, enabled=None):
        self.processes = []
        self.runtime = os.environ['XDG_RUNTIME_DIR']
        self.home = os.environ['HOME']
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        try:
            self._start(extensions, enabled)
        except BaseException:
            self.end()
            raise

    def environment(self, **extra):
        environment = {
            'PATH': '/usr/local/bin:/usr/bin:/bin',
            'HOME': self.home,
            'XDG_RUNTIME_DIR': self.runtime,
            'XDG_CONFIG_HOME': os.environ['XDG_CONFIG_HOME'],
            'XDG_DATA_HOME': os.environ['XDG_DATA_HOME'],
            'XDG_CACHE_HOME': os.environ['XDG_CACHE_HOME'],
            'LANG': 'C.UTF-8',
            'DBUS_SESSION_BUS_ADDRESS': os.environ['DBUS_SESSION_BUS_ADDRESS'],
        }
        environment.update(extra)
        return environment

    def launch(self, command, stdin=None, **extra):
        """Starts a helper that the session ends."""
        with open(os.path.join(self.runtime, 'helpers.log'), 'ab') as log:
            process = subprocess.Popen(command, env=self.environment(**extra), cwd=self.runtime,
                                       stdin=stdin, stdout=log, stderr=subprocess.STDOUT,
                                       preexec_fn=_end_with_parent)
        self.processes.append(process)
        return process

    def _start(self, extensions, enabled):
        installed = os.path.join(self.home, '.local', 'share', 'gnome-shell', 'extensions')
        os.makedirs(installed)
        uuids = []
        for folder in extensions:
            uuid = os.path.basename(os.path.normpath(folder))
            shutil.copytree(folder, os.path.join(installed, uuid))
            uuids.append(uuid)

        # The private system bus names its address once it listens.
        system_bus = subprocess.Popen(
            ['dbus-daemon', '--config-file=/usr/share/dbus-1/session.conf', '--nofork',
             '--address=unix:path=' + os.path.join(self.runtime, 'system_bus_socket'),
             '--print-address=1'],
            env=self.environment(), stdout=subprocess.PIPE, preexec_fn=_end_with_parent)
        self.processes.append(system_bus)
        system_address = system_bus.stdout.readline().decode().strip()
        system_bus.stdout.close()
        if not system_address:
            raise AssertionError('the private system bus did not start')

        settings = [
            ('org.gnome.shell', 'enabled-extensions', repr(uuids)),
            ('org.gnome.shell', 'disable-user-extensions', 'false'),
            # No welcome dialog to take the focus, and no animations to wait out.
            ('org.gnome.shell', 'welcome-dialog-last-shown-version', "'999'"),
            ('org.gnome.desktop.interface', 'enable-animations', 'false'),
        ]
        for schema, key, value in settings:
            subprocess.run(['gsettings', 'set', schema, key, value], env=self.environment(),
                           check=True)

        with open(os.path.join(self.runtime, 'gnome-shell.log'), 'wb') as log:
            shell = subprocess.Popen(
                ['gnome-shell', '--headless', '--wayland', '--virtual-monitor', '1280x800'],
                env=self.environment(DBUS_SYSTEM_BUS_ADDRESS=system_address,
                                     XDG_SESSION_TYPE='wayland'),
                cwd=self.runtime, stdout=log, stderr=subprocess.STDOUT,
                preexec_fn=_end_with_parent)
        self.processes.insert(0, shell)
        self.shell = shell

        self.wait_until(lambda: shell.poll() is not None or self.has_name(DRIVER_NAME),
                        'the shell started with the test driver')
        if shell.poll() is not None:
            raise AssertionError('the shell ended at start:\n' + self.log_tail())
        self.driver = Gio.DBusProxy.new_sync(
            self.bus, Gio.DBusProxyFlags.DO_NOT_LOAD_PROPERTIES |
            Gio.DBusProxyFlags.DO_NOT_CONNECT_SIGNALS | Gio.DBusProxyFlags.DO_NOT_AUTO_START,
            None, DRIVER_NAME, DRIVER_PATH, DRIVER_NAME, None)
        self.extensions = Gio.DBusProxy.new_sync(
            self.bus, Gio.DBusProxyFlags.DO_NOT_LOAD_PROPERTIES |
            Gio.DBusProxyFlags.DO_NOT_AUTO_START,
            None, SHELL_NAME, '/org/gnome/Shell', 'org.gnome.Shell.Extensions', None)
        for uuid in uuids if enabled is None else enabled:
            self.wait_until(lambda: self.extension_state(uuid) == 1, f'{uuid} is enabled')
        self.wait_until(lambda: self.driver.StartedUp(), 'the shell finished starting')
        self.driver.HideOverview()

    def wait_until(self, condition, what):
        """`wait_until`, with the end of the logs when it never happens."""
        try:
            return wait_until(condition, what)
        except AssertionError as error:
            raise AssertionError(f'{error}\n{self.log_tail()}') from None

    def has_name(self, name):
        return self.bus.call_sync('org.freedesktop.DBus', '/org/freedesktop/DBus',
                                  'org.freedesktop.DBus', 'NameHasOwner', GLib.Variant('(s)', (name,)),
                                  GLib.VariantType('(b)'), Gio.DBusCallFlags.NONE, -1,
                                  None).unpack()[0]

    def owner_of(self, name):
        return self.bus.call_sync('org.freedesktop.DBus', '/org/freedesktop/DBus',
                                  'org.freedesktop.DBus', 'GetNameOwner', GLib.Variant('(s)', (name,)),
                                  GLib.VariantType('(s)'), Gio.DBusCallFlags.NONE, -1,
                                  None).unpack()[0]

    def extension_state(self, uuid):
        """The shell's state of an extension: 1 enabled, 2 disabled, 3 error, 4 out of date;
        0 unknown."""
        try:
            info = self.extensions.GetExtensionInfo('(s)', uuid)
        except GLib.Error as error:
            # The shell may enable extensions before it exports the object that tells of them.
            if error.matches(Gio.DBusError.quark(), Gio.DBusError.UNKNOWN_METHOD):
                return 0
            raise
        if info.get('state') == 3:
            raise AssertionError(f'{uuid} failed: {info.get("error")}\n' + self.log_tail())
        return info.get('state', 0)

    def log_tail(self, lines=60):
        """The end of what the shell and the helpers wrote."""
        tail = ''
        for name in ('gnome-shell.log', 'helpers.log'):
            try:
                with open(os.path.join(self.runtime, name), errors='replace') as log:
                    tail += f'--- {name}\n' + ''.join(log.readlines()[-lines:])
            except FileNotFoundError:
                pass
        return tail

    def end(self):
        for process in self.processes:
            if process.poll() is None:
                process.terminate()
        for process in self.processes:
            try:
                process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)
        self.processes = []


def run_tests():
    """Runs the script's tests in the session, and says what the shell logged when one fails."""
    enter_session()
    result = unittest.main(exit=False, verbosity=2).result
    sys.exit(0 if result.wasSuccessful() else 1)
