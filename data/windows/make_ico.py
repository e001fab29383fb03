#!/usr/bin/env python3
"""Writes a Windows icon file (.ico) holding the given PNG images as they are.

Since Windows Vista an icon's image may be a whole PNG file; each entry of
the directory gives the image's size (0 stands for 256), and the PNGs
follow the directory in the order given.

usage: make_ico.py OUT.ico IMAGE.png...
"""
import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_size(data, name):
    if data[:8] != PNG_SIGNATURE or data[12:16] != b"IHDR":
        sys.exit(f"make_ico: {name} is not a PNG file")
    width, height = struct.unpack(">II", data[16:24])
    if not (1 <= width <= 256 and 1 <= height <= 256):
        sys.exit(f"make_ico: {name} is {width}x{height}; an icon holds at most 256x256")
    return width, height


def main(out, images):
    if not images:
        sys.exit("usage: make_ico.py OUT.ico IMAGE.png...")
    pngs = []
    for name in images:
        with open(name, "rb") as f:
            data = f.read()
        pngs.append((png_size(data, name), data))
    header = struct.pack("<HHH", 0, 1, len(pngs))  # reserved, type 1 = icon, count
    offset = len(header) + 16 * len(pngs)
    entries, blobs = b"", b""
    for (width, height), data in pngs:
        # width, height (0 = 256), colours (0: no palette), reserved,
        # planes, bits per pixel, bytes, offset.
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
        blobs += data
        offset += len(data)
    with open(out, "wb") as f:
        f.write(header + entries + blobs)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
