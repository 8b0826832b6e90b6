#!/usr/bin/env python3
"""Every relative link of README.md and docs/ names a file that exists, and a
heading of it that exists when the link has a #fragment.

  doc_links_test.py ROOT

Headings become fragments as the usual Markdown renderers make them: the text in
lower case, inline code marks dropped, every character that is no letter, digit,
space, hyphen or underscore left out, spaces turned into hyphens, and a repeated
heading given -1, -2, ... Links inside code (fenced blocks, indented blocks,
`inline code`) are text, not links. Before the tree the checker runs on small
documents of its own, so that a checker that finds nothing fails too.
"""
import os
import re
import sys
import tempfile

LINK = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(([^()\s]*(?:\([^()\s]*\)[^()\s]*)*)(?:\s+\"[^\"]*\")?\)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
FENCE = re.compile(r"^\s*(```|~~~)")
INLINE_CODE = re.compile(r"`+[^`]*`+")


def prose_lines(text):
    """(line number, line) of the text outside fenced and indented code blocks."""
    in_fence = False
    previous_blank = True
    in_indented = False
    for number, line in enumerate(text.split("\n"), 1):
        if FENCE.match(line):
            in_fence = not in_fence
            continue
        if in_fence:
            continue
        blank = not line.strip()
        if line.startswith("    ") and (previous_blank or in_indented):
            in_indented = True
            previous_blank = blank
            continue
        if not blank:
            in_indented = False
        previous_blank = blank
        yield number, line


def slug(heading):
    text = INLINE_CODE.sub(lambda m: m.group(0).strip("`"), heading)
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)  # a link's text
    text = text.lower()
    text = "".join(c for c in text if c.isalnum() or c in " -_")
    return text.replace(" ", "-")


def anchors(path):
    found, seen = set(), {}
    with open(path, encoding="utf-8") as f:
        for _, line in prose_lines(f.read()):
            m = HEADING.match(line)
            if not m:
                continue
            base = slug(m.group(2))
            n = seen.get(base, 0)
            seen[base] = n + 1
            found.add(base if n == 0 else f"{base}-{n}")
    return found


def documents(root):
    docs = [os.path.join(root, "README.md")]
    for dirpath, dirnames, filenames in os.walk(os.path.join(root, "docs")):
        dirnames.sort()
        docs += [os.path.join(dirpath, n) for n in sorted(filenames) if n.endswith(".md")]
    return [d for d in docs if os.path.isfile(d)]


def broken_links(root):
    faults = []
    cache = {}
    for doc in documents(root):
        rel = os.path.relpath(doc, root)
        with open(doc, encoding="utf-8") as f:
            text = f.read()
        for number, line in prose_lines(text):
            for m in LINK.finditer(INLINE_CODE.sub("", line)):
                target = m.group(1)
                if not target or re.match(r"^[a-z][a-z0-9+.-]*:", target, re.I):
                    continue  # a web address, mailto:, ...
                file_part, _, fragment = target.partition("#")
                where = f"{rel}:{number}: ({target})"
                path = os.path.normpath(os.path.join(os.path.dirname(doc), file_part)) \
                    if file_part else doc
                if not os.path.exists(path):
                    faults.append(f"{where}: no file {os.path.relpath(path, root)}")
                    continue
                if not fragment:
                    continue
                if not path.endswith(".md"):
                    faults.append(f"{where}: a fragment into a file that is no Markdown")
                    continue
                if path not in cache:
                    cache[path] = anchors(path)
                if fragment not in cache[path]:
                    faults.append(f"{where}: no heading #{fragment} in "
                                  f"{os.path.relpath(path, root)}")
    return faults


# Small documents and what the checker must find in them.
SELF_CASES = [
    # (docs/a.md's text, whether a link of it is broken)
    ("# Top\n[b](b.md) [up](../README.md) [pic](shot.png)\n", False),
    ("# Top\n[gone](missing.md)\n", True),
    ("# Top\n![gone](missing.png)\n", True),
    ("# Top\n[b](b.md#where-it-is-and-why-文件--导出)\n", False),
    ("# Top\n[b](b.md#nowhere)\n", True),
    ("# Top\n## Twice\n## Twice\n[second](#twice-1) [self](#top)\n", False),
    ("# Top\n[own](#not-here)\n", True),
    ("# Top\n`[code](missing.md)`\n\n    [indented](missing.md)\n\n```\n[fenced](missing.md)\n```\n",
     False),
    ("# Top\n[web](https://example.org/x) [mail](mailto:a@b)\n", False),
]
SELF_B = "# B\n## Where `it` is, and why (文件 → 导出)\n"


def self_check():
    faults = []
    for text, broken in SELF_CASES:
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "docs"))
            for name, body in (("README.md", "# R\n"), ("docs/a.md", text),
                               ("docs/b.md", SELF_B), ("docs/shot.png", "")):
                with open(os.path.join(root, name), "w", encoding="utf-8") as f:
                    f.write(body)
            found = broken_links(root)
            if bool(found) != broken:
                faults.append(f"checker {'missed' if broken else 'refused'}: {text!r} {found}")
    return faults


def main():
    faults = self_check() + broken_links(os.path.abspath(sys.argv[1]))
    print("\n".join(faults + [f"{len(faults)} broken link(s)"]))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
