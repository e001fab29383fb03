#!/usr/bin/env python3
"""Prints the test command's last line: per stage, the tests run, passed,
failed and skipped, as the stage's own results recorded them.

usage: test_summary.py RESULTS_FOLDER EXIT_STATUS
RESULTS_FOLDER holds `stages` (the stages begun, in order), CTest's JUnit
files (normal.xml, asan.xml, windows.xml), windows-checks (the Windows
stage's end-to-end checks, "pass NAME" or "skip NAME"), package.log and
fuzz.log."""
import os
import re
import sys
import xml.etree.ElementTree as ET

ORDER = ["normal", "package", "asan", "windows", "fuzz"]


def junit_counts(path):
    """(passed, failed, skipped) of a CTest JUnit file, or None."""
    try:
        root = ET.parse(path).getroot()
    except (OSError, ET.ParseError):
        return None
    passed = failed = skipped = 0
    for case in root.iter("testcase"):
        status = case.get("status", "")
        if case.find("skipped") is not None or status in ("notrun", "disabled"):
            skipped += 1
        elif case.find("failure") is not None or case.find("error") is not None or status == "fail":
            failed += 1
        else:
            passed += 1
    return passed, failed, skipped


def read_lines(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read().splitlines()
    except OSError:
        return []


def main():
    folder, status = sys.argv[1], int(sys.argv[2])
    begun = read_lines(os.path.join(folder, "stages"))
    parts = []
    totals = [0, 0, 0]
    for stage in ORDER:
        if stage not in begun:
            parts.append(f"{stage} not run")
            continue
        # The stage that was running when the command ended with a failure.
        broke = status != 0 and stage == begun[-1]
        counts = None
        if stage in ("normal", "asan", "windows"):
            counts = junit_counts(os.path.join(folder, stage + ".xml"))
            if stage == "windows":
                checks = read_lines(os.path.join(folder, "windows-checks"))
                passed = sum(1 for c in checks if c.startswith("pass "))
                skipped = sum(1 for c in checks if c.startswith("skip "))
                if counts or checks:
                    p, f, s = counts or (0, 0, 0)
                    counts = (p + passed, f, s + skipped)
        elif stage == "package":
            log = read_lines(os.path.join(folder, "package.log"))
            if any(l.startswith("package test: skipped") for l in log):
                counts = (0, 0, 1)
            elif any(re.match(r"package test: .* installed, ran, removed", l) for l in log):
                counts = (1, 0, 0)
        elif stage == "fuzz":
            log = read_lines(os.path.join(folder, "fuzz.log"))
            passed = sum(1 for l in log if re.match(r"fuzz_\w+: .*no failure$", l))
            failed = sum(1 for l in log if re.match(r"fuzz_\w+: FAILED$", l))
            if passed or failed:
                counts = (passed, failed, 0)
        if counts is None:
            parts.append(f"{stage} failed before its tests ran" if broke else f"{stage} gave no results")
            continue
        p, f, s = counts
        if broke and f == 0:
            f = 1  # the stage's own failure, outside the counted tests
        totals = [totals[0] + p, totals[1] + f, totals[2] + s]
        parts.append(f"{stage} {p + f + s} run, {p} passed, {f} failed, {s} skipped")
    verdict = "PASSED" if status == 0 else f"FAILED (exit {status})"
    run = sum(totals)
    print(f"test command {verdict}: {run} run, {totals[0]} passed, {totals[1]} failed, {totals[2]} skipped"
          f" | " + " | ".join(parts))


if __name__ == "__main__":
    main()
