#!/usr/bin/env python3
"""Drops the pages of every file under a folder from the page cache.

usage: drop_pages.py FOLDER

The next read of those files comes from their device, as a copy's source
usually does (only this tree's pages go; the rest of the cache stays).
"""
import os
import sys

for folder, _, names in os.walk(sys.argv[1]):
    for name in names:
        try:
            fd = os.open(os.path.join(folder, name), os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK)
        except OSError:
            continue
        try:
            os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        finally:
            os.close(fd)
