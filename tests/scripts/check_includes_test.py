#!/usr/bin/env python3
"""scripts/check-includes rejects an include of a higher layer and accepts one of a lower."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-includes"


def check(files):
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            path = pathlib.Path(root, "src", name)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        run = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return run.returncode, run.stdout


class CheckIncludes(unittest.TestCase):
    def test_cases(self):
        cases = [
            ({"core/interpreter.hpp": '#include "core/value.hpp"\n'}, 0, ""),
            ({"values/a.cpp": '#include "machine/machine.hpp"\n'}, 0, ""),
            ({"reader/r.cpp": '#include "primitives/p.hpp"\n'}, 0, ""),
            ({"core/value.hpp": '\n#include "core/interpreter.hpp"\n'}, 1,
             "src/core/value.hpp:2: includes core/interpreter.hpp, a higher layer\n"),
            ({"machine/heap_model.hpp": '#  include "machine/trace.hpp"\n'}, 1,
             "src/machine/heap_model.hpp:1: includes machine/trace.hpp, a higher layer\n"),
            ({"dictionary/d.cpp": '#include "reader/reader.hpp"\n'}, 1,
             "src/dictionary/d.cpp:1: includes reader/reader.hpp, a higher layer\n"),
        ]
        for files, code, output in cases:
            with self.subTest(files=files):
                self.assertEqual(check(files), (code, output))


if __name__ == "__main__":
    unittest.main()
