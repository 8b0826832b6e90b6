#!/usr/bin/env python3
"""Checks the level map of the sources (docs/architecture.md, "Source layout").

Every `#include "..."` must be written from the project root, name a file that
exists, and point into the including file's own folder or into a folder the map
lets that folder use; a project header included as `<...>` is refused. The map
itself must hold: each folder a row uses has a row of its own, on a lower level. A folder's own sub-folder counts as another folder
(`painting/` and `painting/core/` are separate), so nothing includes upward or
sideways outside the map. Sources use one extension, `.cc`.

Usage: check_levels.py [ROOT]   (exit status 1 on any breach, listed one a line)
"""
import os
import re
import sys

# The map itself is the table under "## Source layout" in docs/architecture.md, next
# to this script: one row per folder with its level and the folders it may use ("—"
# for none); the row whose folders may use "everything" (tests, benchmarks, fuzz
# targets) sits on top. The map of the project this script belongs to is checked
# against whichever tree ROOT names.
MAP_DOC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs",
                       "architecture.md")
MAP_HEADING = "## Source layout"
SKIP = {".git", "build", "node_modules"}
SOURCE = (".cc", ".h")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
# An angle-bracket include of one of the project's own headers (its first part is a
# folder of the map) counts as well: `#include <ui/feedback.h>` must not slip past.
ANGLE_INCLUDE = re.compile(r'^\s*#\s*include\s*<([^>]+)>')


def read_map(path):
    """(allowed, on_top, faults): each folder's folders it may use, the folders on top,
    and what is wrong with the table itself (a use of a folder that has no row, or of
    one that is not below it)."""
    allowed, levels, on_top = {}, {}, []
    in_section = False
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#"):
                in_section = line.strip() == MAP_HEADING
                continue
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if not in_section or not line.startswith("|") or len(cells) != 4:
                continue
            folders = re.findall(r"`([a-z][a-z0-9_/]*)/`", cells[1])
            if not folders:
                continue  # the header and its rule
            if cells[3] == "everything":
                on_top += folders
                continue
            allowed[folders[0]] = [] if cells[3] == "—" else \
                [u.strip().strip("`").rstrip("/") for u in cells[3].split(",")]
            levels[folders[0]] = int(cells[0])
    faults = [] if allowed else [f"{path}: no level map under \"{MAP_HEADING}\""]
    for folder, uses in allowed.items():
        for used in uses:
            if used not in allowed:
                faults.append(f"{path}: {folder}/ may use {used}/, which has no row")
            elif levels[used] >= levels[folder]:
                faults.append(f"{path}: {folder}/ (level {levels[folder]}) may use {used}/ "
                              f"(level {levels[used]}), which is not below it")
    return allowed, on_top, faults


def folder_of(path, folders):
    """The longest folder of the map (or of those on top) that holds `path`."""
    best = None
    for f in folders:
        if path == f or path.startswith(f + "/"):
            if best is None or len(f) > len(best):
                best = f
    return best


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), ".."))
    allowed, on_top, faults = read_map(MAP_DOC)
    folders = list(allowed) + on_top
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
                faults.append(f"{rel}: folder not in the level map (docs/architecture.md)")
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
                    if mine in on_top:
                        continue
                    if theirs == mine:
                        continue
                    if theirs not in allowed.get(mine, []):
                        faults.append(f"{where}: {mine}/ may not use {theirs}/")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) break the level map", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
