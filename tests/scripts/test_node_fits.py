"""scripts/node-fits: whether a Node.js satisfies every engines range of the page's lock file."""
import json
import pathlib
import subprocess
import tempfile
import unittest

from script_module import SCRIPTS, load_script

node_fits = load_script("node-fits", "node_fits")


class RangeTest(unittest.TestCase):
    def test_ranges_as_npm_reads_them(self):
        cases = [
            ("20.19.0", "^20.19.0 || >=22.12.0", True),
            ("20.18.3", "^20.19.0 || >=22.12.0", False),
            ("21.7.0", "^20.19.0 || >=22.12.0", False),
            ("22.11.0", "^20.19.0 || ^22.12.0 || >=24.0.0", False),
            ("23.1.0", "^20.19.0 || ^22.12.0 || >=24.0.0", False),
            ("22.12.0", "^20.19.0 || ^22.13.0 || >=23.5.0", False),
            ("23.5.0", "^20.19.0 || ^22.13.0 || >=23.5.0", True),
            ("18.20.4", ">= 12.0.0", True),
            ("18.20.4", ">=20", False),
            ("20.0.0", "20 || >=22", True),
            ("21.0.0", "20 || >=22", False),
            ("13.7.5", "^10 || ^12 || ^13.7 || ^14 || >=15.0.1", True),
            ("13.6.0", "^10 || ^12 || ^13.7 || ^14 || >=15.0.1", False),
            ("12.22.7", ">=v12.22.7", True),
            ("0.3.9", "^0.3.1", True),
            ("0.4.0", "^0.3.1", False),
            ("1.2.9", "~1.2.3", True),
            ("1.3.0", "~1.2.3", False),
            ("2.5.0", "1.2.3 - 2.x", True),
            ("3.0.0", "1.2.3 - 2.x", False),
            ("20.1.0", ">=18 <21", True),
            ("21.0.0", ">=18 <21", False),
            ("5.0.0", "*", True),
        ]
        for version, text, expected in cases:
            with self.subTest(version=version, range=text):
                self.assertEqual(node_fits.satisfies(node_fits.parse_version(version), text), expected)

    def test_versions_as_node_and_debian_write_them(self):
        cases = [("v22.24.0", (22, 24, 0)), ("18.19.0+dfsg-6~deb12u2", (18, 19, 0)),
                 ("1:20.19.2+dfsg-1", (20, 19, 2)), ("20.20.2-1nodesource1+repack1", (20, 20, 2))]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(node_fits.parse_version(text), expected)

    def test_a_range_it_cannot_read_is_an_error_not_a_pass(self):
        with self.assertRaises(node_fits.RangeError):
            node_fits.satisfies((22, 0, 0), ">=twenty")


class LockTest(unittest.TestCase):
    def run_script(self, *args):
        return subprocess.run([str(SCRIPTS / "node-fits"), *args], capture_output=True, text=True)

    def test_names_each_package_whose_range_the_version_misses(self):
        lock = {"packages": {"": {"engines": {"node": ">=18"}},
                             "node_modules/fast": {"engines": {"node": "^20.19.0 || >=22.12.0"}},
                             "node_modules/plain": {"version": "1.0.0"}}}
        with tempfile.TemporaryDirectory() as folder:
            path = pathlib.Path(folder) / "package-lock.json"
            path.write_text(json.dumps(lock))
            missed = self.run_script("18.20.4", str(path))
            fits = self.run_script("v22.12.0", str(path))
        self.assertEqual(missed.returncode, 1)
        self.assertIn("node_modules/fast", missed.stderr)
        self.assertEqual(fits.returncode, 0, fits.stderr)

    def test_the_pinned_node_fits_the_page_and_debian_12s_does_not(self):
        pinned = subprocess.run([str(SCRIPTS / "page-node"), "--pinned-version"],
                                capture_output=True, text=True, check=True).stdout.strip()
        self.assertEqual(self.run_script(pinned).returncode, 0, self.run_script(pinned).stderr)
        self.assertEqual(self.run_script("18.19.0+dfsg-6~deb12u2").returncode, 1)


if __name__ == "__main__":
    unittest.main()
