#!/usr/bin/env python3
"""Checks that a PNG decodes and is not blank: png_check.py FILE.

Exit status 0 when the whole image decodes and its top (up to 1.5 million
pixels) has more than one colour and a reasonable share of non-white pixels.
Standard library only (zlib, struct).
"""
import struct
import sys
import zlib


def unfilter(kind, line, prev, channels):
    """Undoes one scanline's filter in place: 1 Sub, 2 Up, 3 Average, 4 Paeth."""
    n = len(line)
    if kind == 0:
        return
    if kind == 1:
        for i in range(channels, n):
            line[i] = (line[i] + line[i - channels]) & 0xff
    elif kind == 2:
        line[:] = bytes((x + y) & 0xff for x, y in zip(line, prev))
    elif kind == 3:
        for i in range(n):
            a = line[i - channels] if i >= channels else 0
            line[i] = (line[i] + ((a + prev[i]) >> 1)) & 0xff
    elif kind == 4:
        for i in range(n):
            if i >= channels:
                a, c = line[i - channels], prev[i - channels]
            else:
                a = c = 0
            b = prev[i]
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
            line[i] = (line[i] + pred) & 0xff
    else:
        raise ValueError('bad filter type %d' % kind)


def decode(path, max_pixels=None):
    """Width, height, channels and the unfiltered rows (only the first rows
    up to max_pixels pixels, when given: pure Python is slow)."""
    data = open(path, 'rb').read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError('not a PNG file')
    pos, idat, ihdr = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc, = struct.unpack('>I', data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + body) & 0xffffffff != crc:
            raise ValueError('bad CRC in chunk %r' % kind)
        if kind == b'IHDR':
            ihdr = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat.append(body)
        elif kind == b'IEND':
            break
        pos += 12 + length
    if ihdr is None:
        raise ValueError('no IHDR chunk')
    width, height, depth, colour, _, _, interlace = ihdr
    channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace != 0:
        raise ValueError('unsupported PNG form (depth %d, colour type %d, interlace %d)'
                         % (depth, colour, interlace))
    raw = zlib.decompress(b''.join(idat))
    stride = width * channels
    if len(raw) != height * (stride + 1):
        raise ValueError('image data of the wrong size')
    for y in range(height):
        if raw[y * (stride + 1)] > 4:
            raise ValueError('bad filter type in row %d' % y)
    last = height
    if max_pixels is not None and width > 0:
        last = min(height, max(1, max_pixels // width))
    rows, prev = [], bytearray(stride)
    for y in range(last):
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        unfilter(raw[y * (stride + 1)], line, prev, channels)
        rows.append(bytes(line))
        prev = line
    return width, height, channels, rows


def main():
    if len(sys.argv) != 2:
        print('usage: png_check.py FILE.png', file=sys.stderr)
        return 2
    try:
        width, height, channels, rows = decode(sys.argv[1], max_pixels=1500000)
    except (OSError, ValueError, zlib.error, struct.error) as e:
        print('%s: %s' % (sys.argv[1], e), file=sys.stderr)
        return 1
    colours, nonwhite = set(), 0
    for line in rows:
        for x in range(width):
            px = line[x * channels:(x + 1) * channels]
            rgb = px[:3] if channels >= 3 else px[:1] * 3
            colours.add(bytes(rgb))
            if min(rgb) < 240:
                nonwhite += 1
    share = nonwhite / float(width * len(rows))
    print('%s: %dx%d, %d colours, %.1f%% non-white (top %d rows examined)'
          % (sys.argv[1], width, height, len(colours), 100 * share, len(rows)))
    if len(colours) < 2:
        print('blank picture', file=sys.stderr)
        return 1
    if share < 0.01 or share > 0.9:
        print('implausible share of non-white pixels', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
