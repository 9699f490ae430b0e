"""Screenshots read from xwd, for the tests that drive a real window from
outside the program."""

import struct
import subprocess
import zlib


class Screenshot:
    """What xwd takes with `args` (-root, or -id WINDOW): shot(x, y) gives (r, g, b)."""

    def __init__(self, *args):
        data = subprocess.run(["xwd", "-silent", *args], check=True, capture_output=True).stdout
        h = struct.unpack(">25I", data[:100])
        header_size, self.width, self.height = h[0], h[4], h[5]
        byte_order, bits_per_pixel, self.stride = h[7], h[11], h[12]
        ncolors = h[19]
        if bits_per_pixel not in (24, 32):
            raise SystemExit("unexpected xwd pixel size %d" % bits_per_pixel)
        self.pixels = data[header_size + 12 * ncolors:]
        self.size = bits_per_pixel // 8
        self.order = "little" if byte_order == 0 else "big"
        self.masks = [(m, (m & -m).bit_length() - 1) for m in h[14:17]]

    def __call__(self, x, y):
        start = y * self.stride + x * self.size
        v = int.from_bytes(self.pixels[start:start + self.size], self.order)
        return tuple((v & mask) >> shift for mask, shift in self.masks)


    def png(self, path):
        """Writes the screenshot to `path` as a PNG file."""
        raw = b"".join(b"\0" + bytes(c for x in range(self.width) for c in self(x, y)) for y in range(self.height))

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))
