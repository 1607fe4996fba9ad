"""Lists the end-to-end test groups that run on this build, one `module.Class` a line.

A group is a test case class of a test_*.py module that has tests of its own and is not
skipped as a whole in this mode (VELTRANE_E2E_MODE): a class says where it runs with a skip
decorator. CMake makes each group a test of its own, so that the slow ones run side by side.
"""

import importlib
import sys
import unittest
from pathlib import Path


def groups():
    folder = Path(__file__).resolve().parent
    sys.path.insert(0, str(folder))
    loader = unittest.TestLoader()
    for path in sorted(folder.glob("test_*.py")):
        module = importlib.import_module(path.stem)
        for name, value in vars(module).items():
            if (isinstance(value, type) and issubclass(value, unittest.TestCase)
                    and value.__module__ == module.__name__ and loader.getTestCaseNames(value)
                    and not getattr(value, "__unittest_skip__", False)):
                yield f"{module.__name__}.{name}"


if __name__ == "__main__":
    for group in groups():
        print(group)
