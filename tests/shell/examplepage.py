#!/usr/bin/env python3
"""Follows the README's "Adding a page" literally: takes its example from the README's own text
and carries out each step on copies of the files it names, in OUT_DIR.

The example is the fenced code between "<!-- example page -->" and
"<!-- end of the example page -->". Each block is cut into parts at a comment line naming a file
(// or #, a path with a folder), and the rest of that line says what to do with the part:
  (nothing)                       the part is the whole new file
  among its includes              the lines go after the file's last #include "…"
  at the end of NAME()            the lines go before the closing brace of function NAME
  in add_library(TARGET …)        the names are files of TARGET's folder, added to its sources
Writes every file it made or changed under OUT_DIR/<path>, and OUT_DIR/library.txt: the library
named, then the files it compiles anew (the new ones its list names, its own ones the steps
changed), paths under OUT_DIR. Fails on anything it cannot place.

Usage: examplepage.py README SOURCE_DIR OUT_DIR
"""

import os
import re
import sys

PART = re.compile(r"^(?://|#) ((?:[\w.-]+/)+[\w.-]+)(?:, (.*))?$")


def fail(text):
    sys.exit("README's example page: " + text)


def parts(readme):
    match = re.search(r"<!-- example page -->(.*?)<!-- end of the example page -->", readme, re.S)
    if not match:
        fail("no example between its markers")
    blocks = re.findall(r"^( *)```\w*\n(.*?)^ *```", match.group(1), re.S | re.M)
    if not blocks:
        fail("no code block")
    found = []
    for indent, body in blocks:
        current = None
        for line in body.splitlines():
            line = line[len(indent) :] if line.startswith(indent) else line.lstrip()
            head = PART.match(line)
            if head:
                current = [head.group(1), head.group(2) or "", []]
                found.append(current)
            elif current is None:
                if line.strip():
                    fail("code before a line naming its file: " + line)
            else:
                current[2].append(line)
    return found


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if os.path.exists(path):
        with open(path, encoding="utf-8") as file:
            if file.read() == text:
                return
    with open(path, "w", encoding="utf-8") as file:
        file.write(text)


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    readme, source, out = argv[1:]
    with open(readme, encoding="utf-8") as file:
        steps = parts(file.read())

    files, sources = {}, {}

    def text_of(path):
        if path not in files:
            original = os.path.join(source, path)
            if not os.path.exists(original):
                fail(path + " does not exist")
            with open(original, encoding="utf-8") as file:
                files[path] = file.read()
        return files[path]

    for path, where, lines in steps:
        body = "\n".join(lines).strip("\n") + "\n"
        if not where:
            files[path] = body
        elif where == "among its includes":
            text = text_of(path)
            last = list(re.finditer(r'^#include ".*\n', text, re.M))
            if not last:
                fail(path + " has no includes")
            files[path] = text[: last[-1].end()] + body + text[last[-1].end() :]
        elif re.fullmatch(r"at the end of \w+\(\)", where):
            name = where[len("at the end of ") : -2]
            text = text_of(path)
            start = re.search(r"^\w[^\n;]*\b%s\([^)]*\)\n\{\n" % name, text, re.M)
            if not start:
                fail("%s has no function %s" % (path, name))
            end = text.find("\n}\n", start.end() - 1)
            files[path] = text[: end + 1] + body + text[end + 1 :]
        elif re.fullmatch(r"in add_library\(\w+ …\)", where):
            target = where[len("in add_library(") : -3]
            text = text_of(path)
            if not re.search(r"add_library\(%s\b" % target, text):
                fail("%s defines no library %s" % (path, target))
            folder = os.path.dirname(path)
            sources.setdefault(target, []).extend(os.path.join(folder, name) for name in body.split())
        else:
            fail("does not say where this part goes: %s, %s" % (path, where))

    for path, text in files.items():
        if path.endswith("CMakeLists.txt"):
            continue
        write(os.path.join(out, path), text)
    if len(sources) != 1:
        fail("names %d libraries to add the page's files to, not one" % len(sources))
    (target, names), = sources.items()
    for name in names:
        if name not in files and not os.path.exists(os.path.join(source, name)):
            fail("%s names %s, which no step makes" % (target, name))
    # What the library compiles anew: the files its list names, and its own files the steps changed.
    compiled = [name for name in names if name in files]
    compiled += [path for path in files if path.endswith(".cpp") and path not in compiled]
    write(os.path.join(out, "library.txt"), target + "\n" + ";".join(os.path.join(out, n) for n in compiled) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
