"""Journeys that hand the back end, through the page's own bridge, what the page never sends."""

import unittest

from vimlo_e2e import Journey

DEPTH_REFUSAL = (
    "invalid args `settings` for command `save_settings`: "
    "recursion limit exceeded: the value nests deeper than 128 levels"
)


class CommandGuards(Journey):
    def test_deeply_nested_arguments_are_refused_and_the_program_goes_on(self):
        program = self.start()
        self.assertEqual(program.invoke("save_settings", {"settings": {"fps": 60}}), {"ok": None})
        # 20 000 levels is about as deep as the web view's own JSON writer lets a page send.
        answer = program.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "let value = 1; for (let i = 0; i < 20000; i++) value = [value];"
            "window.vimlo.invoke('save_settings', {settings: value}).then(v => done({ok: v}), e => done({err: String(e)}));"
        )
        self.assertEqual(answer, {"err": DEPTH_REFUSAL})
        self.assertEqual(program.invoke("load_settings"), {"ok": {"fps": 60}})
        self.assertEqual((self.home / ".vimlo" / "config.json").read_text(), '{\n  "settings": {\n    "fps": 60\n  }\n}')


if __name__ == "__main__":
    unittest.main()
