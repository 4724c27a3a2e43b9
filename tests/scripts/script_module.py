"""Loads one of scripts/' Python programs (named without .py) as a module, for its tests."""
import importlib.machinery
import importlib.util
import pathlib

ROOT = pathlib.Path(__file__).resolve().parents[2]
SCRIPTS = ROOT / "scripts"


def load_script(file_name, module_name):
    loader = importlib.machinery.SourceFileLoader(module_name, str(SCRIPTS / file_name))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(module_name, loader))
    loader.exec_module(module)
    return module
