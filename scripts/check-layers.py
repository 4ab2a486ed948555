#!/usr/bin/env python3
"""Checks the include structure of src/: every folder includes only itself and
the folders below it in the layer order, and no file includes itself back
through a circle of includes.

    scripts/check-layers.py [source-directory]
"""
import pathlib
import re
import sys

# Each folder may include the folders listed after it (and itself).
LAYERS = {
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


def main():
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent / "src")
    graph = {}
    problems = []
    for path in sorted(src.rglob("*.[ch]*")):
        name = path.relative_to(src).as_posix()
        folder = name.split("/")[0]
        if folder not in LAYERS:
            problems.append(f"{name}: folder {folder} has no place in the layer order")
            continue
        graph[name] = []
        for included_folder, rest in INCLUDE.findall(path.read_text()):
            included = f"{included_folder}/{rest}"
            graph[name].append(included)
            if included_folder != folder and included_folder not in LAYERS[folder]:
                problems.append(f"{name} includes {included}: {folder} may not depend on {included_folder}")

    # Depth-first search for a circle among the files.
    state = {}

    def visit(node, trail):
        state[node] = "open"
        for nxt in graph.get(node, []):
            if state.get(nxt) == "open":
                problems.append("include circle: " + " -> ".join(trail[trail.index(nxt):] + [nxt]))
            elif nxt not in state:
                visit(nxt, trail + [nxt])
        state[node] = "done"

    for node in graph:
        if node not in state:
            visit(node, [node])

    for problem in problems:
        print("check-layers:", problem, file=sys.stderr)
    if problems:
        sys.exit(1)
    print(f"check-layers: {len(graph)} files, folders in layer order, no include circle")


if __name__ == "__main__":
    main()
