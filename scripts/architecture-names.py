#!/usr/bin/env python3
"""Checks that the names of code that docs/ARCHITECTURE.md writes in backticks exist in src/,
and that the map names every source file of src/.

Every identifier in a backticked piece of code (a function with or without its arguments, a
record, a field path such as `bpl.cc_next`, a constant) must appear in the code of src/,
comments and string literals left out, so that a name renamed or deleted in the code cannot
stay in the map. A `*` stands for any run of name characters (`audio_write_*`), and a name
ending in `_` for the names it begins (`describe_`). File names and paths are not checked;
the few names that belong to the build and not to src/ are listed below.

Every .cpp and .h file of src/ must be named in a backticked piece: by its path below src/
(`host/log.cpp`, `src/` before it or not), by its name alone, as a pair (`beam.cpp/.h`) or
by a pattern (`src/cpu-handlers/*.cpp`).

    scripts/architecture-names.py [MAP]

Prints one line per name not found and exits 1 when there is any, else 0.
"""
import fnmatch
import os
import re
import sys

sys.dont_write_bytecode = True  # no cache files in the source tree
from source_text import code_of  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Names the map uses that are not code of src/: name, what it is.
NOT_IN_SRC = {
    'orvo_core': 'the core library target of the build',
    'orvo_readcpu': 'the instruction-definition library target',
    'kyt': 'the emulator program target',
    'gencpu': 'the handler generator program target',
    'script_runner': 'the guest ROM of tests/guest/ that runs the comparison scripts',
    'insn_HHHH_gN': 'the pattern of the generated generic handlers\' names',
    'insn_HHHH_pf': 'the pattern of the generated prefetch handlers\' names',
    'insn_HHHH_ce': 'the pattern of the generated cycle-exact handlers\' names',
    'shortcut-compare': 'the comparison program of tools/',
}

FILE_NAME = re.compile(r'(^|/)[\w.-]+\.(h|cpp|md|txt|s)(/\.h)?$|/')
KEYWORDS = {'const', 'int', 'void', 'struct', 'static'}


def src_identifiers():
    names = set()
    for base, _, files in os.walk(os.path.join(ROOT, 'src')):
        for name in files:
            if name.endswith(('.cpp', '.h')):
                names.update(re.findall(r'[A-Za-z_]\w*', code_of(os.path.join(base, name))))
    return names


def names_in(piece):
    """The identifiers (or name patterns, as regular expressions) of one backticked piece."""
    if FILE_NAME.search(piece) or piece in NOT_IN_SRC:
        return []
    result = []
    for m in re.finditer(r'[A-Za-z_*][\w*]*', piece):
        word = m.group(0)
        if word in KEYWORDS or word == '*':
            continue
        if '*' in word:
            result.append((word, re.compile(re.escape(word).replace(r'\*', r'\w*') + '$')))
        elif word.endswith('_'):
            result.append((word, re.compile(re.escape(word) + r'\w+$')))
        else:
            result.append((word, None))
    return result


FILE_TOKEN = re.compile(r'[\w./*-]+\.(?:cpp|h)(?:/\.h)?')


def files_named(text):
    """The file names and patterns of the map's backticked pieces, relative to src/."""
    names = set()
    for piece in re.findall(r'`([^`]+)`', text):
        for token in FILE_TOKEN.findall(piece):
            token = re.sub(r'^(\.\./)+', '', token)
            token = re.sub(r'^src/', '', token)
            if token.endswith('/.h'):
                token = token[:-3]
                names.add(token[:-len('.cpp')] + '.h')
            names.add(token)
    return names


def files_not_named(text):
    names = files_named(text)
    missing = []
    for base, _, files in os.walk(os.path.join(ROOT, 'src')):
        for name in files:
            if not name.endswith(('.cpp', '.h')):
                continue
            rel = os.path.relpath(os.path.join(base, name), os.path.join(ROOT, 'src'))
            if not any(fnmatch.fnmatchcase(rel, n) or ('*' not in n and rel.endswith('/' + n)) for n in names):
                missing.append(rel)
    return sorted(missing)


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'docs', 'ARCHITECTURE.md')
    with open(path, encoding='utf-8') as f:
        text = f.read()
    known = src_identifiers()
    missing = []
    for number, line in enumerate(text.splitlines(), 1):
        for piece in re.findall(r'`([^`]+)`', line):
            for word, pattern in names_in(piece):
                found = any(pattern.match(n) for n in known) if pattern else word in known
                if not found and word not in NOT_IN_SRC:
                    missing.append('%s:%d: `%s`: %s is not in src/' %
                                   (os.path.relpath(path, ROOT), number, piece, word))
    for rel in files_not_named(text):
        missing.append('%s: src/%s is not named' % (os.path.relpath(path, ROOT), rel))
    for line in missing:
        print(line)
    return 1 if missing else 0


if __name__ == '__main__':
    sys.exit(main())
