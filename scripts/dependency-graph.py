#!/usr/bin/env python3
"""The dependency figures of the code base: the include graph of src/ and the symbol graph
of the core library's objects.

Include graph: a unit is a source file together with the header of the same name beside it
(src/custom.cpp and src/custom.h are one unit; a header or source without a partner is a
unit of its own). Unit A depends on unit B when a file of A includes a file of B with
#include "...". The largest strongly connected component is the largest include cycle.

Symbol graph: from `nm` of the core library (liborvo_core.a), object A depends on object B
when A has an undefined symbol that B defines with a strong definition (weak definitions,
which every object that uses an inline function or a template emits for itself, make no
edge). The objects of the generated CPU handlers (their sources in the build tree's
cpu-handlers/) are left out unless --with-generated is given. The largest strongly
connected component is the largest symbol cycle; a mutual pair is two objects that each use
a symbol of the other.

Usage: scripts/dependency-graph.py [--build DIR] [--through NAME ...] [--members] [--pairs]
                                   [--with-generated]
  --through NAME   count the mutual pairs that have an object of that source (e.g. custom
                   line_handler); given more than once, a pair counts once
  --members        print the members of the largest cycles
  --pairs          print every mutual pair
  --why A B        print the symbols that object A uses of object B and back (by source name)
"""
import argparse
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SRC = os.path.join(ROOT, "src")
INCLUDE_DIRS = [SRC, os.path.join(SRC, "host"), ROOT]
INCLUDE_RE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def strongly_connected(nodes, edges):
    """Tarjan's algorithm without recursion; answers a list of components (lists)."""
    index = {}
    low = {}
    on_stack = set()
    stack = []
    components = []
    counter = 0
    for root in sorted(nodes):
        if root in index:
            continue
        work = [(root, iter(sorted(edges.get(root, ()))))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                components.append(sorted(component))
    return components


def unit_of(path):
    rel = os.path.relpath(path, ROOT)
    return os.path.splitext(rel)[0]


def include_graph():
    files = []
    for dirpath, _, names in os.walk(SRC):
        for name in names:
            if name.endswith((".cpp", ".h")):
                files.append(os.path.join(dirpath, name))
    edges = {}
    nodes = set()
    for path in files:
        unit = unit_of(path)
        nodes.add(unit)
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                m = INCLUDE_RE.match(line)
                if not m:
                    continue
                target = None
                for base in [os.path.dirname(path)] + INCLUDE_DIRS:
                    candidate = os.path.normpath(os.path.join(base, m.group(1)))
                    if os.path.isfile(candidate):
                        target = candidate
                        break
                if target is None or not target.startswith(SRC + os.sep):
                    continue
                other = unit_of(target)
                if other != unit:
                    edges.setdefault(unit, set()).add(other)
    return nodes, edges


STRONG = set("TDBRGSC")


def symbol_graph(library, skipped):
    out = subprocess.run(["nm", library], check=True, capture_output=True, text=True).stdout
    defined = {}
    used = {}
    objects = []
    current = None
    for line in out.splitlines():
        if line.endswith(".o:"):
            current = line[:-1]
            if source_name(current) in skipped:
                current = None
                continue
            objects.append(current)
            defined.setdefault(current, set())
            used.setdefault(current, set())
            continue
        if line.endswith(":"):
            current = None
        if current is None or not line.strip():
            continue
        parts = line.split()
        if len(parts) == 2 and parts[0] == "U":
            used[current].add(parts[1])
        elif len(parts) == 3 and parts[1] in STRONG:
            defined[current].add(parts[2])
    owner = {}
    for obj, symbols in defined.items():
        for s in symbols:
            owner.setdefault(s, obj)
    edges = {}
    for obj, symbols in used.items():
        for s in symbols:
            other = owner.get(s)
            if other is not None and other != obj:
                edges.setdefault(obj, set()).add(other)
    return set(objects), edges, used, owner


def source_name(obj):
    name = obj[:-2] if obj.endswith(".o") else obj
    for ext in (".cpp", ".c"):
        if name.endswith(ext):
            return name[: -len(ext)]
    return name


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--through", action="append", default=[])
    parser.add_argument("--members", action="store_true")
    parser.add_argument("--pairs", action="store_true")
    parser.add_argument("--with-generated", action="store_true")
    parser.add_argument("--why", nargs=2, metavar=("A", "B"))
    args = parser.parse_args()

    nodes, edges = include_graph()
    cycles = strongly_connected(nodes, edges)
    largest = max(cycles, key=len)
    print(f"include graph: {len(nodes)} units, largest include cycle {len(largest)} units")
    if args.members:
        print("  " + " ".join(largest))

    library = os.path.join(args.build, "liborvo_core.a")
    if not os.path.isfile(library):
        print(f"{library}: not found (build the core library first)", file=sys.stderr)
        return 1
    skipped = set()
    generated = os.path.join(args.build, "cpu-handlers")
    if not args.with_generated and os.path.isdir(generated):
        skipped = {os.path.splitext(n)[0] for n in os.listdir(generated) if n.endswith(".cpp")}
    objects, oedges, used, owner = symbol_graph(library, skipped)
    ocycles = strongly_connected(objects, oedges)
    olargest = max(ocycles, key=len)
    print(f"symbol graph: {len(objects)} objects, largest symbol cycle {len(olargest)} objects")
    if args.members:
        print("  " + " ".join(source_name(o) for o in olargest))
    pairs = sorted(
        (a, b) for a in oedges for b in oedges[a] if a < b and a in oedges.get(b, ())
    )
    print(f"mutual object pairs: {len(pairs)}")
    if args.through:
        through = set(args.through)
        hits = [p for p in pairs if source_name(p[0]) in through or source_name(p[1]) in through]
        print(f"  through {' or '.join(sorted(through))}: {len(hits)}")
    if args.why:
        by_name = {source_name(o): o for o in objects}
        a, b = (by_name.get(n, n) for n in args.why)
        for x, y in ((a, b), (b, a)):
            symbols = sorted(s for s in used.get(x, ()) if owner.get(s) == y)
            demangled = subprocess.run(["c++filt"], input="\n".join(symbols), capture_output=True,
                                       text=True).stdout.split("\n") if symbols else []
            print(f"{source_name(x)} -> {source_name(y)}: " + ", ".join(d for d in demangled if d))
    if args.pairs:
        for a, b in pairs:
            print(f"  {source_name(a)} <-> {source_name(b)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
