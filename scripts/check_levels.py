#!/usr/bin/env python3
"""Checks the level map of the sources (docs/architecture.md, "Source layout").

Every `#include "..."` must be written from the project root, name a file that
exists, and point into the including file's own folder or into a folder the map
lets that folder use. A folder's own sub-folder counts as another folder
(`painting/` and `painting/core/` are separate), so nothing includes upward or
sideways outside the map. Sources use one extension, `.cc`.

Usage: check_levels.py [ROOT]   (exit status 1 on any breach, listed one a line)
"""
import os
import re
import sys

# Each folder and the folders it may include from. Keep in step with the README.
ALLOWED = {
    "base": [],
    "image": ["base"],
    "unity": ["base"],
    "texture": ["image", "base"],
    "unity/writer": ["unity", "base"],
    "bundle": ["unity", "base"],
    "layout": ["bundle", "base"],
    "assets": ["layout", "texture", "bundle", "unity", "image", "base"],
    "preview": ["image", "base"],
    "ui": ["preview", "bundle", "image", "base"],
    "painting/core": ["assets", "layout", "bundle", "texture", "image", "base"],
    "face/core": ["assets", "layout", "bundle", "texture", "image", "base"],
    "painting": ["painting/core", "ui", "preview", "assets", "layout", "bundle", "texture", "image", "base"],
    "face": ["face/core", "ui", "preview", "assets", "layout", "bundle", "texture", "image", "base"],
    "batch": ["painting/core", "face/core", "assets", "layout", "bundle", "texture", "unity", "image", "base"],
    "app": ["batch", "painting", "face", "ui", "preview", "painting/core", "face/core", "assets", "layout", "bundle",
            "texture", "image", "base"],
    "cli": ["batch", "painting/core", "face/core", "assets", "layout", "bundle", "texture", "unity", "image",
            "base"],
    "demo": ["unity/writer", "unity", "texture", "image", "base"],
}
# Tests, benchmarks and fuzz targets sit on top of everything.
ON_TOP = ["tests", "bench", "fuzz"]
SKIP = {".git", "build", "node_modules"}
SOURCE = (".cc", ".h")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
# An angle-bracket include of one of the project's own headers (its first part is a
# folder of the map) counts as well: `#include <ui/feedback.h>` must not slip past.
ANGLE_INCLUDE = re.compile(r'^\s*#\s*include\s*<([^>]+)>')


def folder_of(path, folders):
    """The longest folder of the map (or ON_TOP) that holds `path`."""
    best = None
    for f in folders:
        if path == f or path.startswith(f + "/"):
            if best is None or len(f) > len(best):
                best = f
    return best


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), ".."))
    folders = list(ALLOWED) + ON_TOP
    faults = []
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = sorted(d for d in dirnames
                             if d not in SKIP and not d.startswith("build"))
        for name in sorted(filenames):
            full = os.path.join(dirpath, name)
            rel = os.path.relpath(full, root).replace(os.sep, "/")
            if name.endswith((".cpp", ".cxx", ".hpp")):
                faults.append(f"{rel}: sources end in .cc (headers .h)")
                continue
            if not name.endswith(SOURCE):
                continue
            mine = folder_of(rel, folders)
            if mine is None:
                faults.append(f"{rel}: folder not in the level map (scripts/check_levels.py)")
                continue
            with open(full, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        angle = ANGLE_INCLUDE.match(line)
                        if not angle or folder_of(angle.group(1), folders) is None:
                            continue
                        if not os.path.isfile(os.path.join(root, angle.group(1))):
                            continue  # a system header that shares a folder's name
                        faults.append(f"{rel}:{number}: <{angle.group(1)}> is the project's own "
                                      "header: include it as \"...\"")
                        continue
                    target = m.group(1)
                    where = f"{rel}:{number}: \"{target}\""
                    if not os.path.isfile(os.path.join(root, target)):
                        faults.append(f"{where} is not a path from the project root")
                        continue
                    theirs = folder_of(target, folders)
                    if mine in ON_TOP:
                        continue
                    if theirs == mine:
                        continue
                    if theirs not in ALLOWED.get(mine, []):
                        faults.append(f"{where}: {mine}/ may not use {theirs}/")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) break the level map", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
