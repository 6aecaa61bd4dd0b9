#!/usr/bin/env python3
"""Writes a large non-interlaced 8-bit RGB PNG: a diagonal ramp under grain,
which keeps zlib and the row filters as busy as a photograph does. ImageMagick's
default limits refuse to draw 100 megapixels, so it is written here.

usage: big_png.py WIDTH HEIGHT OUT.png"""
import os
import random
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def main():
    width, height, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    rng = random.Random(7)
    grains = [bytes(rng.randrange(64) for _ in range(width * 3)) for _ in range(61)]
    deflate = zlib.compressobj(6)
    with open(out + ".tmp", "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        for y in range(height):
            lift = 32 + 160 * y // height
            ramp = bytes(min(255, v + lift) for v in range(256))
            data = deflate.compress(b"\x00" + grains[y % len(grains)].translate(ramp))
            if data:
                f.write(chunk(b"IDAT", data))
        f.write(chunk(b"IDAT", deflate.flush()))
        f.write(chunk(b"IEND", b""))
    os.replace(out + ".tmp", out)


main()
