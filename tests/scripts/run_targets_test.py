#!/usr/bin/env python3
"""Checks that the target vren_run, which scripts/run.sh builds, is enough to run the
program and holds no test or benchmark: asks ninja which commands building it would
run.

Usage: run_targets_test.py BUILD_DIR
"""
import re
import subprocess
import sys


def main():
    build = sys.argv[1]
    commands = subprocess.run(["ninja", "-C", build, "-t", "commands", "vren_run"],
                              check=True, capture_output=True, text=True).stdout
    faults = []
    for needed in ("bin/vren ", "bin/WebExtract ", "bin/binary2text ", "bin/vren-cli ",
                   "make_demo", "demo_settings.cmake"):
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
