#!/usr/bin/env python3
"""The link wall, from what the compiler read: no object of a page library may have opened a
header of links/, whatever the include's spelling (bare, a folder path, relative, angled, through
a macro) and whatever include folders its target was given. The headers each object read are the
compiler's own dependency output: ninja's deps log (ninja -t deps), or the .o.d files beside the
objects with another generator. An object belongs to the folder whose CMakeLists.txt made its
target (folder = library), generated sources included.

Usage: linkwallread.py BUILD_DIR SOURCE_DIR [NINJA]
Fails naming every object that read through a wall, or when the build holds no object of a
walled folder at all (nothing was proven).
"""

import glob
import os
import subprocess
import sys

# Walls, whatever the floors say: no library of the folder may read a header of the walled one.
# The pages reach the register through the stack or the wizard, never through a link.
WALLS = {
    folder: ["links"]
    for folder in ("pagekit", "receipts", "reports", "service", "fnpagekit", "registration", "fnpages")
}


def ninja_deps(build, ninja):
    """{object: [headers]} from ninja's deps log."""
    out = subprocess.run(
        [ninja, "-C", build, "-t", "deps"], check=True, stdout=subprocess.PIPE, universal_newlines=True
    ).stdout
    deps, current = {}, None
    for line in out.splitlines():
        if not line.strip():
            current = None
        elif line[0].isspace():
            if current is not None:
                deps[current].append(line.strip())
        else:
            # "target: #deps N, deps mtime M (VALID)"
            current = line.split(": #deps", 1)[0]
            deps[current] = []
    return deps


def depfile_deps(build):
    """{object: [headers]} from the compiler's .d files (generators other than ninja)."""
    deps = {}
    for path in glob.glob(os.path.join(build, "**", "*.o.d"), recursive=True):
        with open(path, encoding="utf-8", errors="replace") as file:
            text = file.read().replace("\\\n", " ")
        target, _, rest = text.partition(": ")
        deps[os.path.relpath(path[: -len(".d")], build)] = rest.split()
    return deps


def owner(obj):
    """The folder whose CMakeLists.txt made the object's target, relative to the build."""
    head, sep, _ = obj.replace("\\", "/").partition("CMakeFiles/")
    return head.rstrip("/") if sep else None


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    build, source = os.path.realpath(argv[1]), os.path.realpath(argv[2])
    ninja = argv[3] if len(argv) > 3 else "ninja"
    deps = ninja_deps(build, ninja) if os.path.exists(os.path.join(build, "build.ninja")) else depfile_deps(build)

    problems, checked = [], 0
    for obj, headers in sorted(deps.items()):
        folder = owner(obj)
        if folder not in WALLS:
            continue
        checked += 1
        for header in headers:
            path = os.path.realpath(os.path.join(build, header))
            for walled in WALLS[folder]:
                if path.startswith(os.path.join(source, walled) + os.sep):
                    problems.append(
                        "%s (%s) read %s through the wall of %s"
                        % (obj, folder, os.path.relpath(path, source), walled)
                    )
    if not checked:
        print("No object of a walled folder in %s: build it first" % build, file=sys.stderr)
        return 1
    if problems:
        print("Objects that read a header through a wall:\n  " + "\n  ".join(problems), file=sys.stderr)
        return 1
    print("%d objects of walled folders: none read a header through a wall" % checked)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
