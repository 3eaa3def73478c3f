"""Kestrune's item in the top bar of a real GNOME Shell: shown only while Kestrune is on the bus,
its icon and name following Kestrune's status, its click opening Kestrune's panel, its menu
Kestrune's actions; the extension switched off leaves nothing behind; and the 45+ form installed
beside it is left alone by this older shell."""

import os
import unittest

from shell_session import (DRIVER_UUID, LEGACY_UUID, MODERN_UUID, ShellSession, handle_pending,
                           run_tests)
from stand_in_kestrune import StandInKestrune

EXTENSIONS = os.environ.get('KESTRUNE_GNOME_EXTENSIONS', '')
DRIVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), DRIVER_UUID)
PRIMARY, SECONDARY = 1, 3
SCREEN_WIDTH = 1280


class StatusItemTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Both forms, as the package installs them, and both switched on.
        cls.session = ShellSession([os.path.join(EXTENSIONS, LEGACY_UUID),
                                    os.path.join(EXTENSIONS, MODERN_UUID), DRIVER],
                                   enabled=[LEGACY_UUID, DRIVER_UUID])
        cls.addClassCleanup(cls.session.end)
        cls.shell = cls.session.owner_of('org.gnome.Shell')
        cls.driver = cls.session.driver

    def setUp(self):
        self.kestrune = StandInKestrune(self.session.bus)
        self.addCleanup(self.kestrune.end)
        # The last test's Kestrune has gone from the shell's view.
        self.wait_for_item(lambda item: not item['present'], 'no item is left from before')

    def item(self):
        present, placed, icon, name, menu_open, rows, sensitive = self.driver.StatusItem()
        return {'present': present, 'placed': placed, 'icon': icon, 'name': name, 'menu_open': menu_open,
                'rows': list(zip(rows, sensitive))}

    def wait_for_item(self, condition, what):
        return self.session.wait_until(lambda: (lambda item: condition(item) and item)(self.item()),
                                       what)

    def arrive_and_show(self):
        self.kestrune.arrive()
        self.session.wait_until(lambda: self.kestrune.calls_of('RegisterStatusItem'),
                                'the item registered')
        # Laid out at the shell's next frame.
        return self.wait_for_item(lambda item: item['placed'], 'the item shows')

    def test_a_shell_before_45_leaves_the_newer_form_out_of_date(self):
        # Not loaded, so not failed: its ES module would not even parse as the older form.
        self.assertEqual(self.session.extension_state(MODERN_UUID), 4)
        self.assertEqual(self.session.extension_state(LEGACY_UUID), 1)

    def test_the_item_shows_only_while_kestrune_is_on_the_bus(self):
        self.assertFalse(self.item()['present'])
        item = self.arrive_and_show()
        self.assertEqual((item['icon'], item['name']),
                         ('media-record-symbolic', 'Kestrune · Recording'))
        methods = [call.method for call in self.kestrune.calls]
        self.assertLess(methods.index('GetStatus'), methods.index('RegisterStatusItem'))
        self.assertEqual({call.sender for call in self.kestrune.calls}, {self.shell})

        self.kestrune.leave()
        self.wait_for_item(lambda item: not item['present'], 'the item goes with Kestrune')
        # A Kestrune started again is met as the first was.
        self.kestrune.arrive()
        self.session.wait_until(lambda: len(self.kestrune.calls_of('RegisterStatusItem')) == 2,
                                'the item registered again')
        self.wait_for_item(lambda item: item['present'], 'the item shows again')

    def test_the_icon_and_name_follow_the_status(self):
        self.arrive_and_show()
        cases = [
            ('paused', 'Kestrune · Paused', 'media-playback-pause-symbolic'),
            ('capturing', 'Kestrune · Capturing', 'emblem-synchronizing-symbolic'),
            ('error', 'Kestrune · The observation couldn’t be saved.', 'dialog-error-symbolic'),
            ('recording', 'Kestrune · Recording', 'media-record-symbolic'),
            # A state this extension does not know is not shown as a good one.
            ('sleeping', 'Kestrune · Sleeping', 'dialog-error-symbolic'),
        ]
        for state, tooltip, icon in cases:
            with self.subTest(state=state):
                self.kestrune.set_status(state, tooltip)
                item = self.wait_for_item(lambda item: item['name'] == tooltip,
                                          f'the item shows {state}')
                self.assertEqual(item['icon'], icon)

    def test_a_click_opens_kestrunes_panel_below_the_item(self):
        self.arrive_and_show()
        self.driver.ClickStatusItem('(u)', PRIMARY)
        calls = self.session.wait_until(lambda: self.kestrune.calls_of('ShowPanel'),
                                        'the click asked for the panel')
        x, y = calls[0].arguments
        # The item sits in the bar's right half; its bottom is the bar's.
        self.assertGreater(x, SCREEN_WIDTH // 2)
        self.assertLess(x, SCREEN_WIDTH)
        self.assertTrue(16 <= y <= 64, y)
        self.assertFalse(self.item()['menu_open'])

    def test_the_menu_holds_kestrunes_actions_and_runs_them(self):
        self.arrive_and_show()
        self.kestrune.actions[2] = ('recording', 'Resume Recording', True)
        self.kestrune.actions[1] = ('search', 'Search History…', False)
        asked = len(self.kestrune.calls_of('GetActions'))
        self.driver.ClickStatusItem('(u)', SECONDARY)
        self.session.wait_until(lambda: len(self.kestrune.calls_of('GetActions')) > asked,
                                'the opened menu asked for the actions')
        # The shell has the answer before any later call of the driver.
        item = self.wait_for_item(lambda item: item['menu_open'], 'the menu opened')
        self.assertEqual(item['rows'], [
            ('Kestrune · Recording', False),
            ('Open Kestrune', True),
            ('Search History…', False),
            ('Resume Recording', True),
            ('Quit Kestrune', True),
        ])
        self.assertEqual(self.kestrune.calls_of('ShowPanel'), [])

        self.assertTrue(self.driver.ActivateMenuRow('(s)', 'Resume Recording'))
        calls = self.session.wait_until(lambda: self.kestrune.calls_of('TriggerAction'),
                                        'the row ran its action')
        self.assertEqual(calls[0].arguments, ('recording',))

    def test_switched_off_it_leaves_nothing_behind_and_switched_on_again_it_returns(self):
        self.arrive_and_show()
        self.assertTrue(self.session.extensions.DisableExtension('(s)', LEGACY_UUID))
        self.session.wait_until(lambda: self.kestrune.calls_of('UnregisterStatusItem'),
                                'the item unregistered')
        self.assertFalse(self.item()['present'])
        # Neither a copy nor Kestrune coming back reaches the extension any more.
        self.kestrune.leave()
        self.kestrune.arrive()
        before = len(self.kestrune.calls)
        self.driver.SetSelectionText('(ss)', 'clipboard', 'copied while off')
        handle_pending()
        self.kestrune.set_status('paused', 'Kestrune · Paused')
        self.assertFalse(self.item()['present'])
        handle_pending()
        self.assertEqual(self.kestrune.calls[before:], [])

        self.assertTrue(self.session.extensions.EnableExtension('(s)', LEGACY_UUID))
        self.session.wait_until(lambda: len(self.kestrune.calls_of('RegisterStatusItem')) == 2,
                                'the item registered again')
        item = self.wait_for_item(lambda item: item['present'], 'the item shows again')
        self.assertEqual(item['icon'], 'media-playback-pause-symbolic')

    def test_a_kestrune_that_never_answers_holds_up_nothing(self):
        self.kestrune.answering = False
        self.kestrune.arrive()
        self.session.wait_until(lambda: self.kestrune.calls_of('GetStatus'),
                                'the extension asked for the status')
        # The shell goes on: it copies, tells Kestrune, and answers the driver.
        self.driver.SetSelectionText('(ss)', 'clipboard', 'copied while Kestrune hangs')
        self.session.wait_until(lambda: self.kestrune.calls_of('ClipboardChanged'),
                                'the copy was reported')
        # No item before there is a status to show, and Kestrune is not told that one shows.
        self.assertFalse(self.item()['present'])
        self.assertEqual(self.kestrune.calls_of('RegisterStatusItem'), [])

        self.kestrune.answer_held_calls()
        self.session.wait_until(lambda: self.kestrune.calls_of('RegisterStatusItem'),
                                'the item registered once answered')
        self.wait_for_item(lambda item: item['present'], 'the item shows once answered')


if __name__ == '__main__':
    run_tests()
