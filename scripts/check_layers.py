#!/usr/bin/env python3
"""Checks every #include of the sources against the layer table of
CONTRIBUTING.md ("Layers: who may include whom"), by folder: the top folder
of the including file against the top folder of the included header.

usage: check_layers.py [--graph] [SOURCE_FOLDER]
       check_layers.py --self-test

Prints each include the table forbids as FILE:LINE: why, and ends with 1
when there is one. A folder that holds C++ sources and is not in the table
fails too: a new folder gets its row here and in CONTRIBUTING.md first.
--graph prints how many includes go from each folder to each other one.
--self-test runs the check's own table of cases on made-up trees."""
import collections
import os
import re
import sys
import tempfile

# Folder -> the folders its files may include (its own is always allowed).
# The order below is the layers' order: nothing includes a folder after it.
MAY_INCLUDE = {
    "platform": set(),
    "engine": {"platform"},
    "lastaccess": {"platform"},
    "app": {"engine", "lastaccess", "platform"},
    "window": {"app", "engine", "lastaccess", "platform"},
    "shell": {"window", "app", "engine", "lastaccess", "platform"},
    "cli": {"app", "engine", "lastaccess", "platform"},
    "winwindow": {"app", "engine", "lastaccess", "platform"},
}
# Folders whose files may include anything: the tests with their fakes, the
# benchmarks and the fuzz targets.
INCLUDE_ANYTHING = {"tests", "bench", "fuzz"}
# Folders that include no Qt header, and the one file that may.
NO_QT = {"platform", "engine", "lastaccess", "app", "cli", "winwindow"}
QT_EXCEPTIONS = {"lastaccess/restart.cpp"}  # asks the login manager over Qt D-Bus
# The system's implementation folders of platform/, included only from inside
# platform/ (and by tests).
PLATFORM_INSIDE = ("platform/posix/", "platform/win32/")
# Headers made by the build (version.h.in), which include nothing of ours.
GENERATED = {"version.h"}
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".cxx")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
QT_HEADER = re.compile(r"^(Q[A-Z]\w*|Qt\w*)(/|$)")


def source_files(root):
    """(relative path) of every C++ source under |root|, build folders and
    hidden folders left out."""
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(
            d for d in subfolders
            if not d.startswith(".") and not os.path.exists(os.path.join(folder, d, "CMakeCache.txt")))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def top_folder(path):
    return path.split("/", 1)[0] if "/" in path else ""


def included_path(root, including, name):
    """The source-relative path of a quoted include, found as the compiler
    finds it (beside the including file first, then from the source folder),
    or None where it is no file of ours."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including), name))
    for candidate in (beside, os.path.normpath(name)):
        if not candidate.startswith("..") and os.path.isfile(os.path.join(root, candidate)):
            return candidate.replace(os.sep, "/")
    return None


def check(root):
    """(problems, graph): the forbidden includes as "path:line: why", and the
    count of includes per (including folder, included folder)."""
    problems = []
    graph = collections.Counter()
    for path in source_files(root):
        folder = top_folder(path)
        if folder in INCLUDE_ANYTHING:
            continue
        if folder not in MAY_INCLUDE:
            problems.append(f"{path}: folder {folder or '(top)'}/ is not in the layer table"
                            " (CONTRIBUTING.md and scripts/check_layers.py)")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            where = f"{path}:{number}"
            quote, name = match.groups()
            if quote == "<" or included_path(root, path, name) is None:
                if QT_HEADER.match(name) and folder in NO_QT and path not in QT_EXCEPTIONS:
                    problems.append(f"{where}: {folder}/ includes no Qt header: <{name}>")
                elif quote == '"' and name not in GENERATED:
                    problems.append(f'{where}: "{name}" is no file of the sources')
                continue
            target = included_path(root, path, name)
            to = top_folder(target)
            graph[(folder, to)] += 1
            if to != folder and to not in MAY_INCLUDE[folder]:
                allowed = ", ".join(f"{f}/" for f in sorted(MAY_INCLUDE[folder])) or "nothing of ours"
                problems.append(f"{where}: {folder}/ may include {allowed} only, not {target}")
            elif folder != "platform" and target.startswith(PLATFORM_INSIDE):
                problems.append(f"{where}: {target} is platform/'s own; include the header beside it")
    return problems, graph


def print_graph(graph):
    order = list(MAY_INCLUDE)
    for (source, target), count in sorted(graph.items(), key=lambda item: (order.index(item[0][0]),
                                                                           order.index(item[0][1]))):
        print(f"{source:>10}/ -> {target}/: {count}")


def self_test():
    """Each case: files of a made-up tree, and the problems expected (parts
    of the lines the check prints)."""
    cases = [
        ("engine includes platform", {"engine/a.cpp": '#include "platform/fs.h"', "platform/fs.h": ""}, []),
        ("engine includes app (upward)", {"engine/a.cpp": '#include "app/x.h"', "app/x.h": ""},
         ["engine/a.cpp:1: engine/ may include platform/ only, not app/x.h"]),
        ("the same, by a relative path", {"engine/sub/a.cpp": '#include "../../app/x.h"', "app/x.h": ""},
         ["engine/sub/a.cpp:1: engine/ may include platform/ only, not app/x.h"]),
        ("lastaccess beside engine", {"lastaccess/a.cpp": '#include "engine/x.h"', "engine/x.h": ""},
         ["lastaccess/a.cpp:1: lastaccess/ may include platform/ only"]),
        ("window includes shell", {"window/a.h": '#include "shell/x.h"', "shell/x.h": ""},
         ["window/a.h:1: window/ may include app/, engine/, lastaccess/, platform/ only, not shell/x.h"]),
        ("cli includes window", {"cli/a.cpp": '#  include "window/x.h"', "window/x.h": ""},
         ["cli/a.cpp:1: cli/ may include"]),
        ("shell includes window and below", {"shell/a.cpp": '#include "window/x.h"\n#include "platform/y.h"',
                                             "window/x.h": "", "platform/y.h": ""}, []),
        ("a header beside its file", {"app/a.cpp": '#include "b.h"', "app/b.h": ""}, []),
        ("Qt in app", {"app/a.cpp": "#include <QString>"}, ["app/a.cpp:1: app/ includes no Qt header: <QString>"]),
        ("Qt module path in engine", {"engine/a.cpp": "#include <QtCore/QDir>"}, ["engine/a.cpp:1: engine/"]),
        ("Qt D-Bus in restart.cpp", {"lastaccess/restart.cpp": "#include <QDBusReply>"}, []),
        ("Qt in another lastaccess file", {"lastaccess/store.cpp": "#include <QDBusReply>"},
         ["lastaccess/store.cpp:1: lastaccess/ includes no Qt header"]),
        ("Qt in window", {"window/a.cpp": "#include <QWidget>"}, []),
        ("tests include anything", {"tests/a.cpp": '#include "shell/x.h"\n#include <QTest>', "shell/x.h": ""}, []),
        ("platform's system folder from above", {"app/a.cpp": '#include "platform/posix/x.h"',
                                                 "platform/posix/x.h": ""},
         ["app/a.cpp:1: platform/posix/x.h is platform/'s own"]),
        ("platform's system folder inside", {"platform/posix/a.cpp": '#include "platform/posix/x.h"',
                                             "platform/posix/x.h": ""}, []),
        ("an unknown header", {"app/a.cpp": '#include "nowhere/x.h"'}, ['app/a.cpp:1: "nowhere/x.h" is no file']),
        ("the generated version", {"cli/a.cpp": '#include "version.h"'}, []),
        ("a folder not in the table", {"winui/a.cpp": '#include "app/x.h"', "app/x.h": ""},
         ["winui/a.cpp: folder winui/ is not in the layer table"]),
        ("a build folder is left out", {"build/CMakeCache.txt": "", "build/moc.cpp": '#include "window/x.h"',
                                        "engine/a.cpp": ""}, []),
        ("commented out", {"engine/a.cpp": '// #include "app/x.h"', "app/x.h": ""}, []),
    ]
    failed = 0
    for name, files, expected in cases:
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                    f.write(text + "\n")
            problems, _ = check(root)
        matched = len(problems) == len(expected) and all(
            any(part in problem for problem in problems) for part in expected)
        if not matched:
            failed += 1
            print(f"case '{name}': expected {expected}, got {problems}")
    # The table itself: each folder includes only folders before it, so no
    # circle can form.
    order = list(MAY_INCLUDE)
    for folder, allowed in MAY_INCLUDE.items():
        later = [other for other in allowed if order.index(other) >= order.index(folder)]
        if later:
            failed += 1
            print(f"table: {folder}/ may include {later}, which come after it")
    print(f"{len(cases)} cases and the table: {failed} wrong")
    return 1 if failed else 0


def main(args):
    if args == ["--self-test"]:
        return self_test()
    graph_wanted = "--graph" in args
    rest = [a for a in args if a != "--graph"]
    if len(rest) > 1 or any(a.startswith("-") for a in rest):
        print(__doc__, file=sys.stderr)
        return 2
    root = rest[0] if rest else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    problems, graph = check(root)
    if graph_wanted:
        print_graph(graph)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} includes against the layer table (CONTRIBUTING.md)")
        return 1
    print(f"layers: {sum(graph.values())} includes of ours, each as the table allows")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
