"""The main window as a desktop window: resized by its edges and corners, moved by its title bar,
and no browser menu on a right click, in each look the window takes."""

import time
import unittest

from vimlo_e2e import CONTROL_BAR, Journey, main_window, popup_windows, screen_point, xdotool

# What the page's text field menu may hold is checked on the menu itself (tests/shell); here it
# is enough that such a menu opens at all.
TEXT_FIELD = """
const field = document.createElement('input');
field.id = 'typed';
field.value = 'some text';
Object.assign(field.style, {position: 'fixed', left: '200px', top: '200px', width: '300px', height: '40px', zIndex: 1000});
document.body.appendChild(field);
"""

PRESSES = """
window.__presses = [];
addEventListener('mousedown', (e) => window.__presses.push([e.clientX, e.clientY]), true);
"""


def slow_drag(start, end, steps=12):
    """A pointer drag that holds the press a moment first: the window manager takes over a move
    or a resize only once the program has asked it to."""
    xdotool("mousemove", *start, "mousedown", "1")
    time.sleep(0.3)
    for i in range(1, steps + 1):
        xdotool("mousemove", start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps)
        time.sleep(0.03)
    time.sleep(0.2)
    xdotool("mouseup", "1")


def moved(window, dx=0, dy=0, dw=0, dh=0):
    return {"X": window["X"] + dx, "Y": window["Y"] + dy, "WIDTH": window["WIDTH"] + dw, "HEIGHT": window["HEIGHT"] + dh}


class WindowEdges(Journey):
    def assertNoMenuOnRightClick(self, program, point, where):
        """A right click at the point opens no menu of the web view: no new popup window shows."""
        before = popup_windows()
        xdotool("mousemove", *point, "click", "3")
        # The web view asks its page first, then shows its menu; a second is plenty for both.
        time.sleep(1.0)
        self.assertEqual(popup_windows() - before, set(), f"a right click on {where} opened a menu")

    def wait_window(self, program, expected, what):
        program.wait(lambda: main_window() == expected, 10, lambda: f"{what}: the window is {main_window()}, not {expected}")

    def test_edges_resize_the_title_bar_moves_and_right_clicks_open_no_menu(self):
        program = self.start()
        program.wait_text("녹화 시작")
        program.wait(lambda: (main_window()["WIDTH"], main_window()["HEIGHT"]) == (880, 600), 10, "the home screen's size never came")
        self.assertNoMenuOnRightClick(program, screen_point(program, program.element(".home")), "the home screen")
        self.assertNoMenuOnRightClick(program, screen_point(program, program.element(".titlebar-left"), 0.7), "the title bar")

        # The bottom-right corner, two pixels inside the window, dragged by (+200, +120).
        home = main_window()
        corner = (home["X"] + home["WIDTH"] - 2, home["Y"] + home["HEIGHT"] - 2)
        slow_drag(corner, (corner[0] + 200, corner[1] + 120))
        self.wait_window(program, moved(home, dw=200, dh=120), "after the corner's drag")
        program.screenshot("grown-by-its-corner")

        # The left edge dragged far inwards stops at the minimum width; the right edge stays.
        grown = main_window()
        edge = (grown["X"] + 1, grown["Y"] + grown["HEIGHT"] // 2)
        slow_drag(edge, (edge[0] + 600, edge[1]))
        self.wait_window(program, moved(grown, dx=grown["WIDTH"] - 720, dw=720 - grown["WIDTH"]), "after the left edge's drag")
        # And the top edge, upwards, grows it.
        narrow = main_window()
        top = (narrow["X"] + narrow["WIDTH"] // 2, narrow["Y"] + 1)
        slow_drag(top, (top[0], top[1] - 100))
        self.wait_window(program, moved(narrow, dy=-100, dh=100), "after the top edge's drag")

        # The title bar still moves the window.
        placed = main_window()
        title = screen_point(program, program.element(".titlebar-left"), 0.7)
        slow_drag(title, (title[0] - 150, title[1] + 60))
        self.wait_window(program, moved(placed, dx=-150, dy=60), "after the title bar's drag")
        program.screenshot("moved-by-its-title-bar")

        # The control bar keeps its size: a drag at its corner is a press of the page, whose bar
        # is a drag region (it may move the bar, never resize it).
        program.click("[role=radio]", "끔")
        program.click_text("녹화 시작")
        program.wait(lambda: program.js("return !!document.querySelector('.hud-stop')"), 15, "the control bar never showed")
        self.wait_window(program, CONTROL_BAR, "in the control bar")
        program.js(PRESSES)
        bar_corner = (CONTROL_BAR["X"] + CONTROL_BAR["WIDTH"] - 2, CONTROL_BAR["Y"] + CONTROL_BAR["HEIGHT"] - 2)
        slow_drag(bar_corner, (bar_corner[0] + 200, bar_corner[1] + 120))
        time.sleep(1.0)
        self.assertEqual((main_window()["WIDTH"], main_window()["HEIGHT"]), (CONTROL_BAR["WIDTH"], CONTROL_BAR["HEIGHT"]))
        self.assertIn([CONTROL_BAR["WIDTH"] - 2, CONTROL_BAR["HEIGHT"] - 2], program.js("return window.__presses"))
        self.assertNoMenuOnRightClick(program, screen_point(program, program.element(".hud")), "the control bar")
        program.screenshot("control-bar")

        program.click(".hud-stop")
        program.wait(lambda: program.js("return !!document.querySelector('[data-screen=EditorScreen] video')"), 60, "the editor never opened")
        program.wait(lambda: main_window()["WIDTH"] >= 1120, 10, "the editor's size never came")
        video = program.element("[data-screen=EditorScreen] video")
        self.assertNoMenuOnRightClick(program, screen_point(program, video), "the editor's video")
        self.assertNoMenuOnRightClick(program, screen_point(program, program.element(".editor-timeline")), "the editor's timeline")

        # A text field keeps its editing menu.
        program.js(TEXT_FIELD)
        before = popup_windows()
        xdotool("mousemove", *screen_point(program, program.element("#typed")), "click", "3")
        program.wait(lambda: popup_windows() - before, 10, "a right click in a text field opened no menu")
        program.screenshot("text-field-menu")
        xdotool("key", "Escape")
        program.wait(lambda: not popup_windows() - before, 10, "the text field's menu did not close")
        # Nothing of this reloaded the page: the editor is still open.
        self.assertTrue(program.js("return !!document.querySelector('[data-screen=EditorScreen]')"))


if __name__ == "__main__":
    unittest.main()
