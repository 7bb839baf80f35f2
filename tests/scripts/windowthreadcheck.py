#!/usr/bin/env python3
"""The window's thread never waits: finds, in the product's sources, every nested event loop
(processEvents, a QEventLoop, exec()), every blocking Qt wait (waitFor...) and every wait() on a
thread or a condition, and fails unless the allow-list names the file, the call and how many
times it occurs there, with the reason. Entries that no longer match fail too, so the list stays
true.

Usage: windowthreadcheck.py SOURCE_DIR [ALLOW_LIST]
"""

import os
import re
import sys

# Every top folder is product code but these: tests, tools and benches may wait as they like.
NOT_PRODUCT = {"tests", "tools", "bench", "cmake", "scripts", "resources"}


def product_folders(root):
    return sorted(
        name
        for name in os.listdir(root)
        if os.path.isdir(os.path.join(root, name))
        and not name.startswith((".", "build"))
        and name not in NOT_PRODUCT
    )

CALLS = {
    "processEvents": re.compile(r"\bprocessEvents\s*\("),
    # A loop of its own (QEventLoop's flags do not count).
    "QEventLoop": re.compile(r"\bQEventLoop\b(?!\s*::)"),
    "exec": re.compile(r"\bexec\s*\(\s*\)"),
    "waitFor": re.compile(
        r"\bwaitFor(ReadyRead|BytesWritten|Connected|Disconnected|Finished|Started|NewConnection|Encrypted)\s*\("),
    # QThread::wait, a QWaitCondition's or a future's wait.
    "wait": re.compile(r"(?<![\w])wait\s*\("),
}

# Why an occurrence may stay: a modal question, the program's own main loop, or another
# thread than the window's (the entry then names that thread). "pending:" marks a wait on the
# window's thread known and not yet made a request to another thread: it is printed on every run.
KINDS = ("modal:", "main:", "worker:", "pending:")


def strip(line, in_block):
    """The line without comments and string literals; whether a block comment goes on."""
    out = []
    i = 0
    while i < len(line):
        if in_block:
            end = line.find("*/", i)
            if end < 0:
                return "".join(out), True
            i = end + 2
            in_block = False
            continue
        if line.startswith("//", i):
            break
        if line.startswith("/*", i):
            in_block = True
            i += 2
            continue
        if line[i] == '"':
            j = i + 1
            while j < len(line) and line[j] != '"':
                j += 2 if line[j] == "\\" else 1
            out.append('""')
            i = j + 1
            continue
        out.append(line[i])
        i += 1
    return "".join(out), in_block


def declaration(code, call):
    """A function of ours declared or defined with the name, not called."""
    return re.search(r"\b(bool|void|int)\s+(\w+::)?" + re.escape(call), code) is not None


def scan(root):
    found = {}
    for folder in product_folders(root):
        for base, _dirs, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(base, name)
                rel = os.path.relpath(path, root)
                in_block = False
                with open(path, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        code, in_block = strip(line, in_block)
                        for call, pattern in CALLS.items():
                            for match in pattern.finditer(code):
                                if declaration(code, match.group(0).split("(")[0].strip()):
                                    continue
                                found.setdefault((rel, call), []).append(number)
    return found


def read_allowed(path):
    allowed = {}
    problems = []
    with open(path, encoding="utf-8") as listing:
        for number, line in enumerate(listing, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            fields = [field.strip() for field in line.split("|")]
            if len(fields) != 4 or not fields[2].isdigit():
                problems.append(f"{path}:{number}: expected 'file | call | count | reason'")
                continue
            rel, call, count, reason = fields
            if call not in CALLS:
                problems.append(f"{path}:{number}: unknown call '{call}'")
            elif not reason.startswith(KINDS):
                problems.append(f"{path}:{number}: the reason starts with one of {', '.join(KINDS)}")
            elif reason.startswith("worker:") and "thread" not in reason:
                problems.append(f"{path}:{number}: a worker entry names the thread it runs on")
            else:
                allowed[(rel, call)] = int(count)
                if reason.startswith("pending:"):
                    print(f"still to be removed: {rel}: {call}: {reason}")
    return allowed, problems


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    root = sys.argv[1]
    listing = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), "windowthread-allowed.txt")
    allowed, problems = read_allowed(listing)
    found = scan(root)
    for key, lines in sorted(found.items()):
        rel, call = key
        where = ", ".join(str(n) for n in lines)
        if key not in allowed:
            problems.append(f"{rel}: {call} at line(s) {where} is not on the allow-list")
        elif allowed[key] != len(lines):
            problems.append(f"{rel}: {call} occurs {len(lines)} time(s) (line(s) {where}), "
                            f"the allow-list says {allowed[key]}")
    for key in sorted(set(allowed) - set(found)):
        problems.append(f"{key[0]}: {key[1]} is on the allow-list but no longer occurs: remove the entry")
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} problem(s): the window's thread must not wait (see {listing})")
        return 1
    print(f"window's thread: {sum(len(v) for v in found.values())} occurrence(s), all on the allow-list")
    return 0


if __name__ == "__main__":
    sys.exit(main())
