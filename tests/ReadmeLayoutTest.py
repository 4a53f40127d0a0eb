#!/usr/bin/env python3
"""Checks README's section "Layout" against the tree and the layers the build made.

    ReadmeLayoutTest.py SOURCE LAYERS

LAYERS is the file the configuration writes (tests/CMakeLists.txt): one line per layer, its
library, its folder and what it links ("vorlund_xml vorlund/xml vorlund_metaobject"). The
section's table names, row by row "from the bottom up", folders and the libraries made of them:

- every layer is in a row that names its library and its folder;
- every library a row names is a layer or a library some CMakeLists.txt makes;
- no row comes before a row of a layer its libraries link (the order is the links');
- every path the section names is in the tree (a layer's folder may be missing: a layer without
  sources is a library all the same), and the rows of platform/, app/ and tools/ leave out none
  of their folders and files.

Each fault is printed; the test fails when there is one.
"""

import fnmatch
import os
import re
import sys

TOP_FOLDERS = ("vorlund/", "platform/", "app/", "tools/", "tests/", "bench/", "fuzz/",
               "bundles/", "scripts/", "cmake/", ".ci/")


def layout_section(readme):
    """The lines of README's "## Layout" section."""
    lines = readme.splitlines()
    start = lines.index("## Layout") + 1
    end = next((i for i in range(start, len(lines)) if lines[i].startswith("## ")), len(lines))
    return lines[start:end]


def table_rows(section):
    """The table's rows after its header and rule, each as its cells."""
    rows = [line for line in section if line.startswith("|")]
    return [[cell.strip() for cell in row.strip("|").split("|")] for row in rows[2:]]


def quoted(text):
    """The texts between backticks."""
    return re.findall(r"`([^`]+)`", text)


def expanded(name):
    """A name with its {a,b} alternatives spelt out."""
    match = re.search(r"\{([^{}]*)\}", name)
    if not match:
        return [name]
    names = []
    for choice in match.group(1).split(","):
        names += expanded(name[:match.start()] + choice + name[match.end():])
    return names


def read_layers(path):
    layers = {}
    with open(path, encoding="utf-8") as file:
        for line in file:
            words = line.split()
            if words:
                links = words[2].split(",") if len(words) > 2 else []
                layers[words[0]] = (words[1].rstrip("/") + "/", links)
    return layers


def made_libraries(source):
    """The libraries the CMakeLists.txt files make with add_library."""
    names = set()
    for folder, subfolders, files in os.walk(source):
        subfolders[:] = [name for name in subfolders if name not in (".git", "build")]
        if "CMakeLists.txt" in files:
            with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8") as file:
                names.update(re.findall(r"add_library\((\w+)", file.read()))
    return names


def check(source, layers):
    with open(os.path.join(source, "README.md"), encoding="utf-8") as file:
        section = layout_section(file.read())
    rows = table_rows(section)
    faults = []

    def row_of(library):
        for index, row in enumerate(rows):
            if any(fnmatch.fnmatchcase(library, name) for name in quoted(row[1])):
                return index
        return None

    for library, (folder, links) in sorted(layers.items()):
        index = row_of(library)
        if index is None:
            faults.append(f"the layer {library} ({folder}) is in no row")
            continue
        folders = [name for token in quoted(rows[index][0]) for name in expanded(token)]
        if folder not in folders:
            faults.append(f"the row of {library} does not name its folder {folder}")
        for link in links:
            if link in layers and (row_of(link) or 0) > index:
                faults.append(f"{library} links {link}, whose row comes after it")

    others = made_libraries(source)
    for row in rows:
        for name in quoted(row[1]):
            if "*" not in name and name not in layers and name not in others:
                faults.append(f"the library {name} is made by no CMakeLists.txt")
            if "*" in name and not any(fnmatch.fnmatchcase(layer, name) for layer in layers):
                faults.append(f"no layer is named like {name}")

    layer_folders = {folder for folder, _ in layers.values()}
    for token in quoted("\n".join(section)):
        for path in expanded(token):
            if not path.startswith(TOP_FOLDERS) or "<" in path or path in layer_folders:
                continue
            pattern = os.path.join(source, path.rstrip("/"))
            if not (os.path.exists(pattern) or any(glob_matches(pattern))):
                faults.append(f"{path} is not in the tree")

    def row_naming(folder):
        return next((row for row in rows if f"`{folder}`" in row[0]), None)

    for folder in ("platform/", "app/", "tools/"):
        row = row_naming(folder)
        if row is None:
            faults.append(f"no row names {folder}")
            continue
        text = " ".join(rows_text(rows))
        for entry in sorted(os.listdir(os.path.join(source, folder))):
            full = os.path.join(source, folder, entry)
            if entry == "CMakeLists.txt" or entry.startswith(("__", ".")):
                continue
            if os.path.isdir(full):
                named = f"`{entry}/`" in row[2] or f"`{folder}{entry}/`" in text
            else:
                named = f"`{entry}`" in row[2] or f"`{folder}{entry}`" in text
            if not named and os.path.splitext(entry)[1] not in (".cpp", ".h"):
                faults.append(f"{folder}{entry} is named in no row")
    return faults


def rows_text(rows):
    return [" | ".join(row) for row in rows]


def glob_matches(pattern):
    folder, name = os.path.split(pattern)
    if not os.path.isdir(folder):
        return []
    return [entry for entry in os.listdir(folder) if fnmatch.fnmatchcase(entry, name)]


def main():
    source, layers_file = sys.argv[1], sys.argv[2]
    faults = check(source, read_layers(layers_file))
    for fault in faults:
        print(f"README.md, Layout: {fault}")
    if faults:
        return 1
    print("README.md, Layout: the table is the tree's")
    return 0


if __name__ == "__main__":
    sys.exit(main())
