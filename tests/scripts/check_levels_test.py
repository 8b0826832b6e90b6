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

# The map is read from docs/architecture.md beside the script; a copy of the script
# beside a table of each kind must take it or refuse it.
ROW = "| {} | `{}/` (`{}`) | what it holds | {} |\n"
MAPS = [
    # (the table's rows, whether the checker must refuse the map)
    ([(0, "base", "—"), (1, "image", "base"), ("—", "tests", "everything")], False),
    ([(0, "base", "—"), (1, "image", "base, texture")], True),       # no row for texture
    ([(0, "base", "image"), (1, "image", "base")], True),            # upward
    ([(1, "base", "—"), (1, "image", "base")], True),                # sideways
    ([], True),                                                      # no table at all
]


def map_faults():
    faults = []
    script = open(sys.argv[1], encoding="utf-8").read()
    for rows, refused in MAPS:
        with tempfile.TemporaryDirectory() as root:
            for folder in ("scripts", "docs", "base"):
                os.makedirs(os.path.join(root, folder))
            with open(os.path.join(root, "scripts", "check_levels.py"), "w") as f:
                f.write(script)
            with open(os.path.join(root, "docs", "architecture.md"), "w", encoding="utf-8") as f:
                f.write("# A\n\n## Source layout\n\n| level | folder | what | may use |\n"
                        "|---|---|---|---|\n")
                f.writelines(ROW.format(level, name, name, uses) for level, name, uses in rows)
                f.write("\n## Conventions\n\n| a | `image/` (`img`) | b | tests |\n")
            open(os.path.join(root, "base", "a.h"), "w").close()
            got = subprocess.run([sys.executable, os.path.join(root, "scripts", "check_levels.py"),
                                  root], capture_output=True).returncode
            if (got != 0) != refused:
                faults.append(f"map {rows}: {'taken' if refused else 'refused'}")
    return faults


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
    faults += map_faults()
    for fault in faults:
        print(fault)
    print(f"{len(CASES) + len(MAPS) - len(faults)} passed, {len(faults)} failed")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
