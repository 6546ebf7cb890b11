#!/usr/bin/env python3
"""Checks the layering of src/: the folder-level include graph has no cycle,
and nothing below the windows (src/media, src/core) includes a window header.

    tools/check-layers.py [--graph]

Each folder under src/ is one library; a file includes headers by plain name
("Settings.h"), so a header's folder is found from its name. --graph prints
the folder edges. Exits 1 with the offending edges or cycle."""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SRC = ROOT / "src"
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def folder_of(path):
    return str(path.parent.relative_to(ROOT))


def main():
    files = [p for p in SRC.rglob("*") if p.suffix in (".h", ".cpp")]
    home = {}
    for p in files:
        if p.suffix == ".h":
            home.setdefault(p.name, folder_of(p))
    edges = {}
    for p in files:
        here = folder_of(p)
        for name in INCLUDE.findall(p.read_text(errors="replace")):
            there = home.get(pathlib.Path(name).name)
            if there and there != here:
                edges.setdefault(here, set()).add(there)

    if "--graph" in sys.argv:
        for a in sorted(edges):
            print(f"{a} -> {' '.join(sorted(edges[a]))}")

    problems = []
    for a, targets in edges.items():
        if a.startswith(("src/core", "src/media")):
            problems += [f"{a} includes window code from {b}" for b in targets
                         if b.startswith("src/gui")]
        if a.startswith("src/media"):
            problems += [f"{a} includes {b}" for b in targets
                         if b.startswith("src/core") and b != "src/core/text"]

    # Depth-first search for a cycle.
    state = {}

    def visit(node, path):
        state[node] = "open"
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == "open":
                cycle = path[path.index(nxt):] + [nxt]
                problems.append("include cycle: " + " -> ".join(cycle))
            elif nxt not in state:
                visit(nxt, path + [nxt])
        state[node] = "done"

    for node in sorted(edges):
        if node not in state:
            visit(node, [node])

    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
