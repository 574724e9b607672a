#!/usr/bin/env python3
"""Checks the house rules of src/ that a compiler does not.

1. Layers. src/README.md declares the layers bottom up (the fenced block marked `layers`): each
   with the files it owns and its CMake targets. A file may include files of its own layer and of
   the layers below it; a target may link targets of its own layer and below. An include or a
   link that points up the order is reported.
2. Homes. A CMake file builds only the sources of its own folder.
3. Handles. A raw CloseHandle, DestroyIcon, LocalFree, CoTaskMemFree or RegCloseKey outside the
   handle owners (platform/UniqueHandle.h) is reported: every handle has an owner that frees it.

Prints one line per finding and `layers: ok` when there is none; exits 1 on findings.
Usage: check-layers.py [SRC]   (default: the src/ folder beside this script's folder)
"""
import fnmatch
import os
import re
import sys

HANDLE_OWNERS = {"platform/UniqueHandle.h"}
RAW_FREE = re.compile(r"\b(CloseHandle|DestroyIcon|LocalFree|CoTaskMemFree|RegCloseKey)\s*\(")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCES = (".h", ".hpp", ".cpp", ".c", ".rc", ".manifest")


def read_layers(src):
    """[(name, [patterns], [targets])] bottom up, from the `layers` block of src/README.md."""
    text = open(os.path.join(src, "README.md"), encoding="utf-8").read()
    block = re.search(r"```layers\n(.*?)```", text, re.S)
    if not block:
        sys.exit("check-layers: src/README.md has no ```layers block")
    layers = []
    for line in block.group(1).splitlines():
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        name, files, targets = (part.strip() for part in line.split("|"))
        layers.append((name, files.split(), targets.split()))
    return layers


def literal_prefix(pattern):
    return len(re.split(r"[*?\[]", pattern, 1)[0])


def layer_of(path, layers):
    """Index of the layer owning path (relative to src/): the pattern with the longest literal
    prefix wins, so `app/Product.*` takes app/Product.h from `app/**`."""
    best = None
    for index, (_, patterns, _) in enumerate(layers):
        for pattern in patterns:
            if fnmatch.fnmatchcase(path, pattern.replace("**", "*")):
                key = literal_prefix(pattern)
                if best is None or key > best[0]:
                    best = (key, index)
    return None if best is None else best[1]


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def check_includes(src, layers, files, findings):
    for path in files:
        own = layer_of(path, layers)
        if own is None:
            findings.append(f"{path}: belongs to no declared layer")
            continue
        text = strip_comments(open(os.path.join(src, path), encoding="utf-8", errors="replace").read())
        for match in INCLUDE.finditer(text):
            name = match.group(1)
            candidates = [os.path.normpath(os.path.join(os.path.dirname(path), name)), os.path.normpath(name)]
            target = next((c for c in candidates if os.path.isfile(os.path.join(src, c))), None)
            if target is None:
                continue  # generated or system header
            other = layer_of(target, layers)
            if other is not None and other > own:
                line = text.count("\n", 0, match.start()) + 1
                findings.append(f"{path}:{line}: includes {target} "
                                f"({layers[own][0]} -> {layers[other][0]}: up the order)")


def cmake_files(src):
    """(path below src, text without comments) of every CMakeLists.txt below src."""
    for folder, _, names in os.walk(src):
        if "CMakeLists.txt" in names:
            path = os.path.join(folder, "CMakeLists.txt")
            yield os.path.relpath(path, src), re.sub(r"#[^\n]*", "", open(path, encoding="utf-8").read())


def check_links(src, layers, findings):
    layer_of_target = {t: i for i, (_, _, targets) in enumerate(layers) for t in targets}
    for path, text in cmake_files(src):
        # Every library or program built here stands in a layer (the fuzz targets are tools).
        for match in re.finditer(r"add_(?:library|executable)\s*\(\s*([\w-]+)", text):
            target = match.group(1)
            if target not in layer_of_target and not target.endswith("_fuzz"):
                findings.append(f"{path}: {target} belongs to no declared layer")
        for match in re.finditer(r"target_link_libraries\s*\(([^)]*)\)", text):
            words = match.group(1).split()
            if not words or words[0] not in layer_of_target:
                continue
            own = layer_of_target[words[0]]
            for dep in words[1:]:
                other = layer_of_target.get(dep)
                if other is not None and other > own:
                    findings.append(f"{path}: {words[0]} links {dep} "
                                    f"({layers[own][0]} -> {layers[other][0]}: up the order)")


def check_homes(src, findings):
    """Each folder builds its own files: a CMake file naming a source of another folder (`../x/`)
    hides where that file is built and tested."""
    for path, text in cmake_files(src):
        for match in re.finditer(r"(?:add_library|add_executable|target_sources)\s*\(([^)]*)\)", text):
            for word in match.group(1).split():
                if word.startswith("../") and word.endswith((".cpp", ".c", ".rc")):
                    findings.append(f"{path}: builds {word}, a file of another folder")


def check_raw_frees(src, files, findings):
    for path in files:
        if path in HANDLE_OWNERS or not path.endswith((".h", ".cpp", ".c")):
            continue
        text = strip_comments(open(os.path.join(src, path), encoding="utf-8", errors="replace").read())
        for match in RAW_FREE.finditer(text):
            line = text.count("\n", 0, match.start()) + 1
            findings.append(f"{path}:{line}: raw {match.group(1)} outside the handle owners")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    src = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "src"))
    layers = read_layers(src)
    files = sorted(os.path.relpath(os.path.join(d, n), src).replace(os.sep, "/")
                   for d, _, names in os.walk(src) for n in names if n.endswith(SOURCES))
    findings = []
    check_includes(src, layers, files, findings)
    check_links(src, layers, findings)
    check_homes(src, findings)
    check_raw_frees(src, files, findings)
    for finding in findings:
        print(f"layers: {finding}")
    if findings:
        print(f"layers: {len(findings)} finding(s)")
        return 1
    print("layers: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
