#!/usr/bin/env python3
"""Checks the map picture of a filed HTML report: the PNG embedded in the page decodes (with
zlib alone) to the same pixels as the PNG file beside it, and those pixels are exactly the
window's test map, drawn here from the map's own rules, with some count of plots in one brush.
Prints the brush ("written" or "verified") and the count.
    check_report_picture.py REPORT.html REPORT.png"""
import base64
import re
import struct
import sys
import zlib

WIDTH, HEIGHT = 501, 481
FRAME = (0x6D, 0x6D, 0x6D)
FINE = (0x36, 0x36, 0x36)
BACKGROUND = (0, 0, 0)
BRUSHES = {"written": (255, 255, 255), "verified": (0, 0xB4, 0)}


def decode_png(data):
    """An 8-bit RGB, non-interlaced PNG as rows of (r, g, b)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if zlib.crc32(kind + body) != struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0]:
            sys.exit("bad CRC in chunk %r" % kind)
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour != 2 or interlace != 0:
        sys.exit("not 8-bit RGB: %r" % (header,))
    raw = zlib.decompress(idat)
    stride = width * 3
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = previous[i]
            c = previous[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * 3:x * 3 + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def window_map(count, brush):
    """The map control's picture: background, fine grid every 5 pixels, frame, coarse grid every
    50 columns and 32 rows, then count plots of 4 by 4, 100 to a row, in brush."""
    img = [[BACKGROUND] * WIDTH for _ in range(HEIGHT)]
    for x in range(5, WIDTH, 5):
        for y in range(HEIGHT):
            img[y][x] = FINE
    for y in range(5, HEIGHT, 5):
        img[y] = [FINE] * WIDTH
    for x in range(WIDTH):
        img[0][x] = img[HEIGHT - 1][x] = FRAME
    for y in range(HEIGHT):
        img[y][0] = img[y][WIDTH - 1] = FRAME
    for x in range(50, WIDTH, 50):
        for y in range(HEIGHT):
            img[y][x] = FRAME
    for y in range(32, HEIGHT, 32):
        img[y] = [FRAME] * WIDTH
    for n in range(count):
        top, left = 1 + 5 * (n // 100), 1 + 5 * (n % 100)
        if top >= HEIGHT:
            break
        for y in range(top, min(top + 4, HEIGHT)):
            for x in range(left, min(left + 4, WIDTH)):
                img[y][x] = brush
    return img


def main():
    html = open(sys.argv[1], encoding="utf-8").read()
    found = re.search(r'<img alt="the test map" src="data:image/png;base64,([A-Za-z0-9+/=]+)"', html)
    if not found:
        sys.exit("no map picture in the page")
    embedded = decode_png(base64.b64decode(found.group(1)))
    beside = decode_png(open(sys.argv[2], "rb").read())
    if embedded != beside:
        sys.exit("the page's picture is not the PNG file's")
    width, height, rows = embedded
    if (width, height) != (WIDTH, HEIGHT):
        sys.exit("the map is %dx%d" % (width, height))
    # The plots are counted where they must start; the whole picture must then be the map's.
    for name, brush in BRUSHES.items():
        count = 0
        while count < 9600 and rows[1 + 5 * (count // 100)][1 + 5 * (count % 100)] == brush:
            count += 1
        if count and rows == window_map(count, brush):
            print(name, count)
            return
    if rows == window_map(0, BACKGROUND):
        print("empty 0")
        return
    sys.exit("the picture is not the window's map")


if __name__ == "__main__":
    main()
