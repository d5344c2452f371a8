#!/usr/bin/env python3
# Finds public members of the program (src/) that only the tests and
# benchmarks call, and checks each is listed, with its reason, under "Test
# hooks that remain" in docs/architecture.md. A name the program uses
# anywhere (any class's member of that name) counts as used, so the check
# misses a hook that shares its name with a used member; it never blames
# a used one. Usage: test-hooks.py SOURCE_DIR
import os
import re
import sys
from collections import Counter

root = sys.argv[1] if len(sys.argv) > 1 else "."


def files(folder):
    for path, _, names in os.walk(os.path.join(root, folder)):
        for name in names:
            if name.endswith((".h", ".cpp")):
                yield os.path.join(path, name)


def code(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return [re.sub(r"//.*$", "", line) for line in text.splitlines()]


word = re.compile(r"\b[A-Za-z_]\w*\b")
# A line that declares or defines a function: a return type, then the name
# (qualified or not) and its opening parenthesis.
declaration = re.compile(r"^\s*(?:[\w:<>,*&~\[\]]+\s+)+[*&]?(?:\w+::)*(\w+)\s*\(")
not_declarations = {"return", "else", "emit", "Q_EMIT", "delete", "new", "case", "throw", "co_return", "goto"}

type_words = re.compile(r"^\s*(?:[A-Za-z_][\w:]*\s*[*&]*\s+|[*&]+\s*)*(?:\w+::)*$")


def is_return_type(prefix):
    """Whether the words before a name are a type (`static const QString&`),
    not the start of a call's arguments or an expression."""
    while True:
        shorter = re.sub(r"<[^<>]*>", "", prefix)
        if shorter == prefix:
            break
        prefix = shorter
    return "<" not in prefix and ">" not in prefix and bool(type_words.match(prefix))


used = Counter()  # every word of the program's code
declared_here = Counter()  # the words that are a declaration's or definition's own name
members = set()  # functions declared in the program's headers
for path in files("src"):
    for line in code(path):
        used.update(word.findall(line))
        match = declaration.match(line)
        if match and line.split()[0] not in not_declarations and is_return_type(line[: match.start(1)]):
            declared_here[match.group(1)] += 1
            if path.endswith(".h"):
                members.add(match.group(1))

called_by_tests = Counter()
for folder in ("tests", "bench"):
    for path in files(folder):
        for line in code(path):
            called_by_tests.update(word.findall(line))

hooks = sorted(n for n in members if used[n] <= declared_here[n] and called_by_tests[n] > 0)

with open(os.path.join(root, "docs/architecture.md"), encoding="utf-8") as f:
    doc = f.read()
section = doc.split("## Test hooks that remain", 1)[-1].split("\n## ", 1)[0]
listed = set()
for row in section.splitlines():
    if row.startswith("| `"):
        listed.update(re.findall(r"(\w+)\(\)", row.split("|")[1]))

unlisted = [n for n in hooks if n not in listed]
gone = sorted(n for n in listed if used[n] == 0)
if unlisted:
    print("called only by tests, not listed in docs/architecture.md: " + ", ".join(unlisted))
if gone:
    print("listed in docs/architecture.md but no longer in the program: " + ", ".join(gone))
if unlisted or gone:
    sys.exit(1)
print("test hooks, each listed: " + ", ".join(hooks))
