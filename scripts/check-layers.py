#!/usr/bin/env python3
"""Checks the include structure of src/: every folder includes only itself and
the folders below it in the layer order, and no module includes itself back
through a circle of includes. A module is a header and its source file
together (app/assemble.h and app/assemble.cpp are the module app/assemble):
a source file that includes a header which includes the source file's own
header back is a circle, even though no file includes itself.

    scripts/check-layers.py [source-directory]
"""
import pathlib
import re
import sys

# Each folder may include the folders listed after it (and itself).
LAYERS = {
    "cli": {"app", "common", "codec", "rom", "wad", "gfx", "maps", "sound", "music"},
    "app": {"common", "codec", "rom", "wad", "gfx", "maps", "sound", "music"},
    "music": {"common", "sound"},
    "gfx": {"common", "codec", "rom"},
    "maps": {"common", "codec", "rom"},
    "rom": {"common", "codec"},
    "wad": {"common"},
    "sound": {"common"},
    "codec": {"common"},
    "common": set(),
}

INCLUDE = re.compile(r'^#include "([a-z]+)/([^"]+)"', re.M)


def module_of(name):
    """The module a file belongs to: its path without the extension."""
    return name.rsplit(".", 1)[0]


def find_circles(graph):
    """Every circle met by a depth-first search, as lists of modules."""
    circles = []
    state = {}

    def visit(node, trail):
        state[node] = "open"
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == "open":
                circles.append(trail[trail.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt, trail + [nxt])
        state[node] = "done"

    for node in sorted(graph):
        if node not in state:
            visit(node, [node])
    return circles


def main():
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent / "src")
    modules = {}
    problems = []
    files = 0
    for path in sorted(src.rglob("*.[ch]*")):
        files += 1
        name = path.relative_to(src).as_posix()
        folder = name.split("/")[0]
        if folder not in LAYERS:
            problems.append(f"{name}: folder {folder} has no place in the layer order")
            continue
        module = module_of(name)
        edges = modules.setdefault(module, set())
        for included_folder, rest in INCLUDE.findall(path.read_text()):
            included = f"{included_folder}/{rest}"
            if included_folder != folder and included_folder not in LAYERS[folder]:
                problems.append(f"{name} includes {included}: {folder} may not depend on {included_folder}")
            if module_of(included) != module:
                edges.add(module_of(included))

    for circle in find_circles(modules):
        problems.append("include circle between modules: " + " -> ".join(circle))

    for problem in problems:
        print("check-layers:", problem, file=sys.stderr)
    if problems:
        sys.exit(1)
    print(f"check-layers: {files} files in {len(modules)} modules, folders in layer order, no include circle")


if __name__ == "__main__":
    main()
