#!/usr/bin/env python3
"""End-to-end check of a copy made by tamberlo-cli against its source tree.

usage: verify.py SOURCE DESTINATION DAY [--code-page 932|1252 [--time-step NS]]

Expects the copy to have been made with --modified-since DAY --keep-thumbs:
every file modified on or after DAY (local time) must be in DESTINATION with
the same bytes, mode and modification time (under its converted name when the
name starts like Shift-JIS text), no other file may be there, and every source
folder must be mirrored with the same modification time to the millisecond.
"""
import os
import sys
import time


def looks_shift_jis(name, code_page):
    if code_page != 932:
        return False
    try:
        legacy = name.encode("cp932", errors="replace")[:8]
    except Exception:
        return False
    i, double = 0, False
    while i < len(legacy):
        b = legacy[i]
        if 0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC:
            if i + 1 == len(legacy):
                legacy = legacy[:i]
                break
            double = True
            i += 2
        else:
            i += 1
    if not double:
        return False
    try:
        legacy.decode("cp932")
        return True
    except UnicodeDecodeError:
        return False


def convert(name):
    out = []
    for c in name:
        if c == "/":
            c = "_"
        elif c == "\u2013":
            c = "-"
        elif "A" <= c.upper() <= "Z" and len(c.upper()) == 1:
            c = c.upper().lower()
        out.append(c)
    return "".join(out)


def main():
    src, dst, day = sys.argv[1], sys.argv[2], sys.argv[3]
    code_page = int(sys.argv[5]) if len(sys.argv) > 5 else 932
    # --time-step NS: a copy made by Windows (under wine): times in whole
    # steps of NS (100), and no POSIX mode bits to compare (wine gives a
    # new .exe the execute bits).
    step = int(sys.argv[7]) if len(sys.argv) > 7 and sys.argv[6] == "--time-step" else 1
    modes = step == 1
    cutoff = time.mktime(time.strptime(day, "%Y-%m-%d"))
    expected_files, problems = set(), []
    for root, dirs, files in os.walk(src):
        rel = os.path.relpath(root, src)
        droot = os.path.normpath(os.path.join(dst, rel))
        if rel != ".":
            if not os.path.isdir(droot):
                problems.append("missing folder " + droot)
            elif int(os.stat(droot).st_mtime_ns // 10**6) != int(os.stat(root).st_mtime_ns // 10**6):
                problems.append("folder time differs " + droot)
        for f in files:
            s = os.stat(os.path.join(root, f))
            if s.st_mtime < cutoff:
                continue
            name = convert(f) if looks_shift_jis(f, code_page) else f
            d = os.path.join(droot, name)
            expected_files.add(os.path.normpath(d))
            try:
                ds = os.stat(d)
            except FileNotFoundError:
                problems.append("missing file " + d)
                continue
            if ds.st_mtime_ns // step != s.st_mtime_ns // step or (modes and ds.st_mode != s.st_mode) or ds.st_size != s.st_size:
                problems.append("attributes differ " + d)
            elif open(d, "rb").read() != open(os.path.join(root, f), "rb").read():
                problems.append("content differs " + d)
    for root, dirs, files in os.walk(dst):
        for f in files:
            p = os.path.normpath(os.path.join(root, f))
            if p not in expected_files:
                problems.append("unexpected file " + p)
    for p in problems[:20]:
        print(p)
    print("%d files expected, %d problems" % (len(expected_files), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
