#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer it may not use.

The allowed graph is the one docs/architecture.md draws and engine/CMakeLists.txt links; a
wrong include would often still compile (headers), so this check keeps the two honest."""
import pathlib
import re
import sys

ALLOWED = {
    "core": set(),
    "payload": {"core"},
    "platform": {"core"},
    "state": {"core", "payload"},
    "components": {"core", "platform", "state", "payload"},
    "msi": {"core", "platform", "state", "payload"},
    "media": {"core", "platform", "state", "payload", "kel-abi"},
    "l10n": {"core", "platform", "state"},
    "script": {"core", "platform", "state", "payload", "components", "msi", "media", "l10n"},
    "forms": {"core"},
    "dialogs": {"core", "platform", "state", "payload", "components", "msi", "media", "l10n", "script", "forms",
                "kel-codec"},
    "bootstrap": {"core", "platform", "state", "payload", "components", "msi", "media", "l10n", "script",
                  "dialogs", "forms", "kel-abi"},
    "kel": {"core", "kel-abi", "kel-codec"},
}
LAYERS = set(ALLOWED) - {"kel"}


def layer_of_include(path: str):
    if path.startswith("kel/kel_abi.h"):
        return "kel-abi"
    if path.startswith(("codec/", "common/")):
        return "kel-codec"
    if path.startswith("bootstrap/payload/"):
        return "payload"
    if path.startswith("dialogs/forms/"):
        return "forms"
    head = path.split("/", 1)[0]
    return head if head in LAYERS and "/" in path else None


def layer_of_file(rel: pathlib.PurePosixPath):
    parts = rel.parts
    if parts[0] == "kel":
        return "kel"
    if parts[0] != "engine":
        return None
    if parts[1] == "bootstrap" and len(parts) > 2 and parts[2] == "payload":
        return "payload"
    if parts[1] == "dialogs" and len(parts) > 2 and parts[2] == "forms":
        return "forms"
    return parts[1]


def main(root: pathlib.Path) -> int:
    include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
    errors = []
    for file in sorted(list(root.glob("engine/**/*")) + list(root.glob("kel/**/*"))):
        if file.suffix not in (".h", ".cpp"):
            continue
        rel = pathlib.PurePosixPath(file.relative_to(root).as_posix())
        layer = layer_of_file(rel)
        if layer not in ALLOWED:
            continue
        for target in include.findall(file.read_text(encoding="latin-1")):
            if target.startswith("../"):
                errors.append(f"{rel}: relative include across folders: {target}")
                continue
            used = layer_of_include(target)
            if used is None or used == layer or used in ALLOWED[layer]:
                continue
            errors.append(f"{rel}: {layer} may not include {target} ({used})")
    for e in errors:
        print(e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()))
