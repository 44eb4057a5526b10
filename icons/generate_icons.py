#!/usr/bin/env python3
"""Draws the application icon, a heart in the accent red #ef4444 on a
transparent background, and writes every icon file the app ships:

    32x32.png, 128x128.png, 128x128@2x.png, icon.icns, icon.ico

Run from anywhere: python3 icons/generate_icons.py. Uses only the standard
library (zlib and struct); the output is deterministic.
"""

import os
import struct
import zlib

ACCENT = (0xEF, 0x44, 0x44)
HERE = os.path.dirname(os.path.abspath(__file__))


def inside_heart(x, y):
    """The heart curve (x^2 + y^2 - 1)^3 - x^2 y^3 <= 0, point up at y < 0."""
    y = -y
    a = x * x + y * y - 1.0
    return a * a * a - x * x * y * y * y <= 0.0


def draw(size):
    """RGBA rows of the heart at size x size, anti-aliased by supersampling."""
    samples = 4 if size <= 256 else 3
    # The curve spans x in [-1.14, 1.14] and y in [-1.0, 1.25] (-1.25 to 1.0
    # flipped to image rows); centre it with a margin.
    span, centre_y = 2.9, -0.125
    rows = []
    for row in range(size):
        line = bytearray()
        for column in range(size):
            hits = 0
            for sy in range(samples):
                for sx in range(samples):
                    x = ((column + (sx + 0.5) / samples) / size - 0.5) * span
                    y = ((row + (sy + 0.5) / samples) / size - 0.5) * span + centre_y
                    hits += inside_heart(x, y)
            alpha = round(255 * hits / (samples * samples))
            line += bytes((*ACCENT, alpha))
        rows.append(bytes(line))
    return rows


def png(size):
    rows = draw(size)
    raw = b"".join(b"\x00" + row for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def icns(images):
    """Apple icon family holding PNG images (types icp4.. ic09)."""
    kinds = {16: b"icp4", 32: b"icp5", 64: b"icp6", 128: b"ic07", 256: b"ic08", 512: b"ic09"}
    body = b"".join(kinds[size] + struct.pack(">I", 8 + len(data)) + data for size, data in images)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def ico(images):
    """Windows icon directory holding PNG images."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, blobs = b"", b""
    for size, data in images:
        dimension = 0 if size >= 256 else size  # 0 means 256
        entries += struct.pack("<BBBBHHII", dimension, dimension, 0, 0, 1, 32, len(data), offset)
        blobs += data
        offset += len(data)
    return header + entries + blobs


def main():
    images = {size: png(size) for size in (16, 32, 48, 64, 128, 256, 512)}
    outputs = {
        "32x32.png": images[32],
        "128x128.png": images[128],
        "128x128@2x.png": images[256],
        "icon.icns": icns([(size, images[size]) for size in (16, 32, 64, 128, 256, 512)]),
        "icon.ico": ico([(size, images[size]) for size in (16, 32, 48, 256)]),
    }
    for name, data in outputs.items():
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(data)
        print(f"wrote icons/{name} ({len(data)} bytes)")


if __name__ == "__main__":
    main()
