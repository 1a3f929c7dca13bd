#!/usr/bin/env python3
"""Fails when a source file includes a header of a library it may not use.

The allowed edges are not written here: they are read from the CMake files, where each library
declares what it links (`velmora_layer(name folder DEPS ...)` in engine/CMakeLists.txt and the
`target_link_libraries` calls of engine/, kel/ and tools/). A library may include the headers of
what it links, directly or through those (a wrong include often still compiles, since headers
need no linking, so this check keeps the sources to the graph the build declares). Each source
file belongs to the library whose folder holds it most closely; an include is resolved against
the include folders to the file it names and so to its library."""
import pathlib
import re
import sys

# Include folders, as the targets' include directories declare them.
INCLUDE_ROOTS = ("engine", "kel", "kel/include", "tools")
# Libraries outside engine/'s layer table: target name, folder.
OTHER_LIBRARIES = {
    "kel_core": "kel",
    "kel_abi": "kel/include",
    "velmora_builder": "tools",
}
# The folders whose sources are checked (kel/dll, kel.lib's wrapper, and bootstrap/main_win.cpp,
# the stub's entry, count with the library of their folder).
CHECKED_ROOTS = ("engine", "kel", "tools")


def strip_comments(text: str) -> str:
    return re.sub(r"#[^\n]*", "", text)


def read_libraries(root: pathlib.Path):
    """Returns {target: folder} and {target: set of linked targets} from the CMake files."""
    folders = dict(OTHER_LIBRARIES)
    links = {name: set() for name in folders}
    engine = strip_comments((root / "engine/CMakeLists.txt").read_text())
    for args in re.findall(r"velmora_layer\(([^)]*)\)", engine):
        words = args.split()
        if words[0] == "name":  # the function's own definition
            continue
        target = "velmora_" + words[0]
        folders[target] = "engine/" + words[1]
        deps = set()
        if "DEPS" in words:
            for w in words[words.index("DEPS") + 1:]:
                if w == "EXCLUDE":
                    break
                deps.add("velmora_" + w)
        links[target] = deps
    for cmake in ("engine/CMakeLists.txt", "kel/CMakeLists.txt", "tools/CMakeLists.txt"):
        text = strip_comments((root / cmake).read_text())
        for args in re.findall(r"target_link_libraries\(([^)]*)\)", text):
            words = args.split()
            if words[0] in links:
                links[words[0]] |= {w for w in words[1:] if w in folders or w.startswith("velmora_")}
    return folders, links


def closure(links):
    allowed = {}
    for start in links:
        seen, todo = set(), list(links[start])
        while todo:
            t = todo.pop()
            if t in seen:
                continue
            seen.add(t)
            todo.extend(links.get(t, ()))
        allowed[start] = seen
    return allowed


def main(root: pathlib.Path) -> int:
    folders, links = read_libraries(root)
    allowed = closure(links)
    by_depth = sorted(folders.items(), key=lambda kv: -len(kv[1]))

    def library_of(rel: str):
        for target, folder in by_depth:
            if rel == folder or rel.startswith(folder + "/"):
                return target
        return None

    def library_of_include(name: str):
        for inc in INCLUDE_ROOTS:
            if (root / inc / name).is_file():
                return library_of(f"{inc}/{name}")
        return None

    include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
    errors = []
    files = sorted(f for r in CHECKED_ROOTS for f in (root / r).glob("**/*") if f.suffix in (".h", ".cpp"))
    for file in files:
        rel = file.relative_to(root).as_posix()
        library = library_of(rel)
        if library is None:
            continue
        for target in include.findall(file.read_text(encoding="latin-1")):
            if target.startswith("../"):
                errors.append(f"{rel}: relative include across folders: {target}")
                continue
            used = library_of_include(target)
            if used is None or used == library or used in allowed[library]:
                continue
            errors.append(f"{rel}: {library} may not include {target} ({used}); {library} links "
                          f"{', '.join(sorted(links[library])) or 'nothing'}")
    for e in errors:
        print(e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()))
