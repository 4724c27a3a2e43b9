"""The journeys of a user through the real program, driven in its own web view."""

import unittest

from vimlo_e2e import Journey

# Found while writing these journeys: on this machine WebKitWebDriver never answers a new
# session, for Debian's own MiniBrowser as much as for vimlo (the browser listens on the
# address of WEBKIT_INSPECTOR_SERVER, but the automation session is never requested).
NO_SESSION = "WebKitWebDriver 2.50.6 never answers POST /session here (MiniBrowser too); see tests/e2e/README.md"


@unittest.skip(NO_SESSION)
class FirstStart(Journey):
    def test_korean_home_then_english_and_theme_kept(self):
        program = self.start()
        program.wait_text("캡처 모드")
        program.wait_text("전체 화면")
        program.wait(lambda: program.js("return document.body.innerText.includes('주 모니터')"))
        program.screenshot("home-korean")
        monitors = program.invoke("list_monitors")["ok"]
        self.assertGreaterEqual(len(monitors), 1)
        program.js("location.hash = ''")
        program.click_text("설정")
        program.click_text("English")
        program.wait_text("Capture")
        theme_before = program.js("return localStorage.getItem('vimlo.theme')")
        program.js("document.querySelectorAll('.theme-swatch, [data-theme-id]')[1].click()")
        program.screenshot("english-other-theme")
        theme = program.js("return localStorage.getItem('vimlo.theme')")
        self.assertNotEqual(theme, theme_before)
        program.quit()

        again = self.start()
        again.wait(lambda: again.js("return localStorage.getItem('vimlo.lang')") == '"en"' or again.js("return localStorage.getItem('vimlo.lang')") == "en")
        self.assertEqual(again.js("return localStorage.getItem('vimlo.theme')"), theme)
        again.screenshot("restart-kept")


if __name__ == "__main__":
    unittest.main()
