#!/usr/bin/env python3
"""Checks that the targets scripts/run.sh builds are enough to run the program and
hold no test or benchmark: asks ninja which commands building them would run.

Usage: run_targets_test.py SOURCE_DIR BUILD_DIR
"""
import re
import shlex
import subprocess
import sys


def main():
    source, build = sys.argv[1], sys.argv[2]
    script = open(f"{source}/scripts/run.sh", encoding="utf-8").read()
    found = re.search(r"^run_targets=\((.*)\)$", script, re.M)
    if not found:
        print("scripts/run.sh names no run_targets")
        return 1
    targets = shlex.split(found.group(1))
    commands = subprocess.run(["ninja", "-C", build, "-t", "commands", *targets],
                              check=True, capture_output=True, text=True).stdout
    faults = []
    for needed in ("bin/vren ", "bin/WebExtract ", "bin/binary2text ", "bin/vren-cli ",
                   "make_demo"):
        if needed not in commands:
            faults.append(f"nothing builds {needed.strip()}")
    for line in commands.splitlines():
        if re.search(r"(^|[ /])(tests|bench|fuzz)/|gtest|benchmark", line):
            faults.append("builds a test or benchmark: " + line[:200])
            break
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
