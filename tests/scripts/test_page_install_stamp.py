"""scripts/page-install-stamp: what ui/node_modules was installed with, so that a change reinstalls."""
import hashlib
import os
import pathlib
import subprocess
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]


def stamp_under(folder, answer):
    """The stamp with a `node` first on PATH that describes itself as `answer`."""
    bin_dir = pathlib.Path(folder) / answer.replace(" ", "_")
    bin_dir.mkdir()
    node = bin_dir / "node"
    node.write_text(f"#!/bin/sh\necho '{answer}'\n")
    node.chmod(0o755)
    environment = dict(os.environ, PATH=f"{bin_dir}:{os.environ['PATH']}")
    return subprocess.run([str(ROOT / "scripts" / "page-install-stamp")], env=environment,
                          capture_output=True, text=True, check=True).stdout.strip()


class StampTest(unittest.TestCase):
    def test_the_lock_file_the_node_version_and_the_architecture_each_change_it(self):
        lock_sum = hashlib.sha256((ROOT / "ui" / "package-lock.json").read_bytes()).hexdigest()
        with tempfile.TemporaryDirectory() as folder:
            stamps = [stamp_under(folder, answer) for answer in
                      ("v18.20.4 linux x64", "v22.24.0 linux x64", "v22.24.0 linux arm64")]
        for stamp in stamps:
            self.assertTrue(stamp.startswith(lock_sum + " "), stamp)
        self.assertEqual(len(set(stamps)), 3, stamps)


if __name__ == "__main__":
    unittest.main()
