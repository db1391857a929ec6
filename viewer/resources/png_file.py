"""Writes square pictures of pixel rows as PNG files (8 bits a channel, no interlace)."""
import struct
import zlib


def write_png(path, size, pixels):
    """Writes `size` x `size` pixels, rows of RGB or RGBA tuples, to `path`."""
    colour_type = 6 if len(pixels[0][0]) == 4 else 2
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))

    header = struct.pack(">IIBBBBB", size, size, 8, colour_type, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
