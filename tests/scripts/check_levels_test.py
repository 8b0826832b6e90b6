#!/usr/bin/env python3
"""The level-map checker on small trees of its own: what it lets through and what not.

  check_levels_test.py SCRIPT
"""
import os
import subprocess
import sys
import tempfile

CASES = [
    # (file, its text, whether the checker must refuse it)
    ("image/a.cc", '#include "base/text.h"\n', False),
    ("image/b.cc", '#include "ui/feedback.h"\n', True),           # upward
    ("image/c.cc", "#include <ui/feedback.h>\n", True),           # upward, in angle brackets
    ("image/d.cc", "#include <vector>\n#include <wx/app.h>\n", False),  # system headers
    ("image/e.cc", '#include "feedback.h"\n', True),              # not from the project root
    ("image/f.cpp", "", True),                                    # the one extension is .cc
    ("tests/image/g.cc", '#include "ui/feedback.h"\n', False),    # tests sit on top
]


def main():
    script = sys.argv[1]
    faults = []
    for name, text, refused in CASES:
        with tempfile.TemporaryDirectory() as root:
            for header in ("base/text.h", "ui/feedback.h"):
                os.makedirs(os.path.join(root, os.path.dirname(header)), exist_ok=True)
                open(os.path.join(root, header), "w").close()
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
            got = subprocess.run([sys.executable, script, root], capture_output=True).returncode
            if (got != 0) != refused:
                faults.append(f"{name}: {'let through' if refused else 'refused'}: {text!r}")
    for fault in faults:
        print(fault)
    print(f"{len(CASES) - len(faults)} passed, {len(faults)} failed")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
