"""scripts/include-map: which includes break the layering that docs/layout.md's table states."""
import unittest

from script_module import load_script

include_map = load_script("include-map", "include_map")


class LayeringTest(unittest.TestCase):
    def test_each_row_of_the_table(self):
        # (including file, included header, breaks the layering)
        cases = [
            ("src/lib/json.cpp", "platform/file_io.h", True),
            ("src/lib/json.cpp", "recorder/session.h", True),
            ("src/platform/make_platform.cpp", "platform/x11/x11_display.h", False),
            ("src/platform/primary_monitor.cpp", "platform/x11/x11_display.h", True),
            ("src/platform/primary_monitor.cpp", "lib/result.h", False),
            ("src/platform/primary_monitor.cpp", "recorder/session.h", True),
            ("src/platform/x11/x11_display.cpp", "platform/display.h", False),
            ("src/platform/x11/x11_display.cpp", "platform/posix/process.h", True),
            ("src/platform/x11/x11_display.cpp", "ffmpeg/locate.h", True),
            ("src/recorder/session.cpp", "ffmpeg/locate.h", False),
            ("src/recorder/session.cpp", "platform/process.h", False),
            ("src/recorder/session.cpp", "platform/posix/process.h", True),
            ("src/recorder/session.cpp", "app/app_handle.h", False),
            ("src/recorder/session.cpp", "app/dispatcher.h", True),
            ("src/recorder/session.cpp", "shell/shell_app.h", True),
            ("src/export/export_flow.cpp", "main.h", False),  # a header beside it
            ("src/app/dispatcher.cpp", "library/library.h", False),
            ("src/app/dispatcher.cpp", "shell/shell_app.h", True),
            ("src/app/dispatcher.cpp", "platform/x11/x11_display.h", True),
            ("src/shell/shell_app.cpp", "platform/gio/gobject_ptr.h", False),
            ("src/main.cpp", "shell/shell_app.h", False),
            ("app_definition/definition.cpp", "shell/app_definition.h", False),
            ("app_definition/definition.cpp", "lib/result.h", True),
            ("app_definition/definition.cpp", "recorder/session.h", True),
            ("src/newfolder/thing.cpp", "lib/result.h", True),  # not in the table yet
        ]
        for relative, header, expected in cases:
            here = include_map.folder_of_file(relative)
            there = include_map.folder_of_include(header)
            with self.subTest(file=relative, header=header):
                broken = there is not None and there != here and include_map.breaks_layering(here, there, header, relative)
                self.assertEqual(broken, expected)


if __name__ == "__main__":
    unittest.main()
