#!/usr/bin/env python3
"""Checks that no source file includes from a folder above its own.

Usage: check-layers.py [ROOT]   (ROOT defaults to the tree this script sits in)

Reads ROOT/scripts/layers.txt, the map of which folders each layer may include, and every
.h/.hpp/.cpp/.cc file in the listed folders. Prints one line per include that breaks the map
("gfx/scroller.cpp:3: includes intro/intro.h, but gfx may include only assets base") and exits 1 when
there is any, 0 when there is none. Folders the map does not list (tests, bench) may include
anything; a quoted include whose first folder is not a layer (a system or same-folder header)
is not judged.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".c", ".inc"}


def read_map(path):
    layers = {}
    for number, line in enumerate(path.read_text().splitlines(), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        name, sep, below = line.partition(":")
        if not sep or not name.strip():
            raise SystemExit(f"{path}:{number}: expected 'folder: folders it may include'")
        layers[name.strip()] = set(below.split())
    for name, below in layers.items():
        unknown = below - layers.keys()
        if unknown:
            raise SystemExit(f"{path}: {name} names folders that are not layers: {' '.join(sorted(unknown))}")
    return layers


def breaks(root, layers):
    found = []
    for layer, allowed in layers.items():
        folder = root / layer
        if not folder.is_dir():
            continue
        for source in sorted(folder.rglob("*")):
            if source.suffix not in SOURCE_SUFFIXES or not source.is_file():
                continue
            text = source.read_text(errors="replace")
            for number, line in enumerate(text.splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = match.group(1)
                first = target.split("/", 1)[0]
                if "/" not in target or first == layer or first not in layers or first in allowed:
                    continue
                rule = " ".join(sorted(allowed)) or "nothing outside itself"
                found.append(f"{source.relative_to(root)}:{number}: includes {target}, "
                             f"but {layer} may include only {rule}")
    return found


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    layers = read_map(root / "scripts" / "layers.txt")
    found = breaks(root, layers)
    for line in found:
        print(line)
    if found:
        print(f"layers: {len(found)} include(s) from a folder above their own")
        return 1
    print(f"layers: {len(layers)} layers, every include goes down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
