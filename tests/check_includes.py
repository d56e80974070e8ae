"""Every quoted #include is backed by a link: a file may include one of the project's headers
only when a target that owns the header is the including target itself or one it depends on,
directly or through static and header libraries (what it links, and a library it loads at run
time and so names a dependency); a shared library offers its dependents only the headers it
lists itself.

The targets, their sources, their include paths and their dependencies come from CMake's file
API (codemodel-v2) of a build tree configured here, so the rule follows the CMakeLists and needs
no list of its own. A header belongs to the targets that list it among their sources (a contract
of headers alone is an INTERFACE library listing them) and to those compiling its namesake
beside it (x.cpp, x_posix.cpp, x_win32.cpp, x_linux.cpp); with neither, to every target with
sources in its folder. A folder of several targets is judged so too: its lower target cannot
include the higher one's header. Each source is followed through the headers it reaches, with
its target's include paths, as the compiler follows it; a header no source reaches is read for
each of its owners. A source included by another is compiled into it and judged only by what it
includes; includes that resolve outside the source and build trees (third-party libraries) are
left alone.

Usage: check_includes.py CMAKE SOURCE_DIR WORK_DIR [CONFIGURE_ARGUMENT...]
(WORK_DIR is the build tree it configures with CMAKE and the arguments.)"""

import json
import os
import re
import subprocess
import sys
from pathlib import Path

HEADER_SUFFIXES = (".h", ".hpp", ".inc")
SOURCE_SUFFIXES = (".cpp", ".c")
# The targets whose dependencies their dependents reach too.
PASSED_ON = ("STATIC_LIBRARY", "OBJECT_LIBRARY", "INTERFACE_LIBRARY")
NAMESAKE_SUFFIXES = ("", "_posix", "_win32", "_linux")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
# Folders of the source tree that belong to no build of this project's C++.
SKIPPED_FOLDERS = ("build", "python", ".git")


def configure(cmake, source, work, arguments):
    query = work / ".cmake" / "api" / "v1" / "query"
    query.mkdir(parents=True, exist_ok=True)
    (query / "codemodel-v2").touch()
    done = subprocess.run([cmake, "-S", str(source), "-B", str(work), *arguments],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        sys.exit(f"check_includes: configuring {source} failed:\n{done.stdout}")


def read_targets(work):
    reply = work / ".cmake" / "api" / "v1" / "reply"
    index = max(reply.glob("index-*.json"))
    codemodel = json.loads(index.read_text())["reply"]["codemodel-v2"]["jsonFile"]
    model = json.loads((reply / codemodel).read_text())
    configuration, paths = model["configurations"][0], model["paths"]
    targets = {}
    for entry in configuration["targets"]:
        target = json.loads((reply / entry["jsonFile"]).read_text())
        sources = [Path(paths["source"], s["path"]).resolve() for s in target.get("sources", [])]
        includes = []
        for group in target.get("compileGroups", []):
            for include in group.get("includes", []):
                path = Path(include["path"]).resolve()
                if path not in includes:
                    includes.append(path)
        targets[target["name"]] = {
            "type": target["type"],
            "sources": sources,
            "includes": includes,
            "depends": [d["id"].split("::")[0] for d in target.get("dependencies", [])],
        }
    return targets


def closures(targets):
    """Each target with every target it depends on through static and header libraries, and the
    shared libraries and programs it depends on, which offer it only the headers they list."""
    reached, offering = {}, {}

    def visit(name):
        if name not in reached:
            reached[name], offering[name] = {name}, set()
            for dependency in targets[name]["depends"]:
                if targets[dependency]["type"] in PASSED_ON:
                    visit(dependency)
                    reached[name] |= reached[dependency]
                    offering[name] |= offering[dependency]
                else:
                    offering[name].add(dependency)

    for name in targets:
        visit(name)
    return reached, offering


class Owners:
    def __init__(self, targets):
        self.listed, self.by_folder = {}, {}
        for name, target in targets.items():
            for path in target["sources"]:
                self.listed.setdefault(path, set()).add(name)
                # A contract of headers owns what it lists and nothing more of its folder.
                if target["type"] != "INTERFACE_LIBRARY":
                    self.by_folder.setdefault(path.parent, {}).setdefault(name, set()).add(path)

    def of(self, path):
        """The targets that own a file; none when no target has sources in its folder."""
        folder = self.by_folder.get(path.parent, {})
        namesakes = {path.parent / (path.stem + suffix + extension)
                     for suffix in NAMESAKE_SUFFIXES for extension in SOURCE_SUFFIXES}
        owners = self.listed.get(path, set()) | {
            name for name, sources in folder.items() if sources & namesakes}
        return owners or set(folder)


def is_within(path, folder):
    return path == folder or folder in path.parents


def resolve(name, including, include_paths):
    for folder in [including.parent, *include_paths]:
        candidate = (folder / name).resolve()
        if candidate.is_file():
            return candidate, folder
    return None, None


def quoted_includes(path):
    text = path.read_text(encoding="utf-8", errors="replace")
    for match in INCLUDE.finditer(text):
        yield text.count("\n", 0, match.start()) + 1, match.group(1)


def headers(source, build):
    for folder, folders, files in os.walk(source):
        here = Path(folder)
        folders[:] = sorted(f for f in folders if not (here == source and f in SKIPPED_FOLDERS)
                            and not is_within(here / f, build))
        yield from (here / f for f in sorted(files) if f.endswith(HEADER_SUFFIXES))


def check(source, work):
    build = work.resolve()
    targets = read_targets(work)
    reach, offering = closures(targets)
    owners = Owners(targets)
    failures, visited = [], set()

    def shown(path):
        for root in (source, build):
            if is_within(path, root):
                return str(path.relative_to(root))
        return str(path)

    def owner_of(path, found_in):
        # A generated file nobody lists stands for the source folder of its path under the
        # include root it was found through (generated/panel/x.h is panel's).
        found = owners.of(path)
        if found or not is_within(path, build) or found_in is None:
            return found
        return owners.of(source / path.relative_to(found_in))

    def walk(name, path):
        if (name, path) in visited:
            return
        visited.add((name, path))
        for line, included in quoted_includes(path):
            target_path, found_in = resolve(included, path, targets[name]["includes"])
            if target_path is None or not (is_within(target_path, source)
                                           or is_within(target_path, build)):
                continue
            # A source included is compiled into the includer, which then needs no link to it.
            found = owner_of(target_path, found_in)
            if target_path.suffix in SOURCE_SUFFIXES:
                walk(name, target_path)
            elif not found:
                failures.append(f"{shown(path)}:{line}: \"{included}\" belongs to no target")
            elif not (found & reach[name]
                      or owners.listed.get(target_path, set()) & offering[name]):
                why = (f"which offers {name} only the headers it lists" if found & offering[name]
                       else f"which {name} does not link")
                failures.append(f"{shown(path)}:{line}: \"{included}\" is "
                                f"{' and '.join(sorted(found))}'s, {why}")
            else:
                walk(name, target_path)

    for name, target in sorted(targets.items()):
        for path in target["sources"]:
            if path.is_file() and (is_within(path, source) or is_within(path, build)):
                walk(name, path)
    reached = {path for _, path in visited}
    for path in headers(source, build):
        if path not in reached:
            for name in sorted(owners.of(path)):
                walk(name, path)
    return failures, len({path for _, path in visited})


def main():
    cmake, source, work = sys.argv[1], Path(sys.argv[2]).resolve(), Path(sys.argv[3]).resolve()
    configure(cmake, source, work, sys.argv[4:])
    failures, files = check(source, work)
    failures = list(dict.fromkeys(failures))
    for failure in failures:
        print(failure)
    if failures:
        sys.exit(f"check_includes: {len(failures)} includes reach a target not linked")
    print(f"includes: every quoted include of {files} files is backed by a link")


if __name__ == "__main__":
    main()
