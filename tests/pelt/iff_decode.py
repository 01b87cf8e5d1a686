#!/usr/bin/python3
"""Decodes a tiled Maya IFF image on its own, from the format's published layout.

The file is an EA IFF-85 tree with 4-byte alignment: "FOR4" groups (tag, big-endian size, type,
then chunks), chunks of tag, big-endian size and data padded to a multiple of 4. The image is a
FOR4 group of type CIMG holding a TBHD header chunk (width, height u32; pixel ratio u16, u16;
flags u32, 1 = RGB, 2 = alpha; bytes u16, the sample size less one; tile count u16;
compression u32, 0 none, 1 run-length; optionally x, y u32) and a FOR4 group of type TBMP whose
RGBA chunks are the tiles: x1, y1, x2, y2 as u16, then the pixels of that inclusive box, rows
from y1 up.

A tile whose data is exactly width * height * channels * bytes long is stored as is: pixel after
pixel, each with its channels last to first (A B G R, or B G R), each sample big-endian. Any other
length is run-length coded: the bytes are split into planes of one byte per pixel, most significant
byte first and within a byte rank the channels last to first, each plane coded on its own in
packets of a header byte h and, when h has bit 7, one byte repeated (h & 127) + 1 times, else
h + 1 bytes copied.

Prints "width height channels bytes", then "tiles compressed stored", then one line per pixel,
"x y" and its samples (R G B [A]) as unsigned integers, 4-byte samples as the bits of their float,
pixels in order of y, then x, in the file's own coordinates (y = 0 the bottom row). A malformed
file is refused with a message and exit status 1.
"""

import struct
import sys

import numpy as np


class Malformed(Exception):
    pass


def padded(n):
    return (n + 3) & ~3


def chunks(data, start, end):
    """Yields (tag, payload start, payload end) for the chunks and groups in data[start:end]."""
    pos = start
    while pos < end:
        if end - pos < 8:
            raise Malformed("a chunk header runs past its group at %d" % pos)
        tag = data[pos:pos + 4]
        (size,) = struct.unpack(">I", data[pos + 4:pos + 8])
        if pos + 8 + size > end:
            raise Malformed("chunk %r of %d bytes runs past its group" % (tag, size))
        yield tag, pos + 8, pos + 8 + size
        pos += 8 + padded(size)


def unpack_plane(data, pos, end, count):
    """Decodes one run-length plane of `count` bytes from data[pos:end]; returns it and the new pos."""
    out = bytearray()
    while len(out) < count:
        if pos >= end:
            raise Malformed("run-length data ends inside a plane")
        h = data[pos]
        pos += 1
        n = (h & 0x7F) + 1
        if len(out) + n > count:
            raise Malformed("a run-length packet runs past its plane")
        if h & 0x80:
            if pos >= end:
                raise Malformed("a repeat packet has no byte")
            out.extend(bytes([data[pos]]) * n)
            pos += 1
        else:
            if pos + n > end:
                raise Malformed("a literal packet runs past the tile")
            out.extend(data[pos:pos + n])
            pos += n
    return bytes(out), pos


def decode_tile(data, pos, end, pixels, channels, nbytes):
    """The samples of one tile as an array (pixels, channels) of unsigned integers, R first; and
    whether the tile was run-length coded."""
    raw_size = pixels * channels * nbytes
    if end - pos == raw_size:
        dtype = {1: ">u1", 2: ">u2", 4: ">u4"}[nbytes]
        stored = np.frombuffer(data, dtype=dtype, count=pixels * channels, offset=pos)
        return stored.reshape(pixels, channels)[:, ::-1].astype(np.uint64), False
    planes = []
    for _ in range(channels * nbytes):
        plane, pos = unpack_plane(data, pos, end, pixels)
        planes.append(np.frombuffer(plane, dtype=np.uint8).astype(np.uint64))
    if pos != end:
        raise Malformed("%d bytes left over after a tile's planes" % (end - pos))
    samples = np.zeros((pixels, channels), dtype=np.uint64)
    k = 0
    for rank in range(nbytes):  # most significant byte first
        shift = 8 * (nbytes - 1 - rank)
        for c in reversed(range(channels)):
            samples[:, c] |= planes[k] << np.uint64(shift)
            k += 1
    return samples, True


def decode(data):
    if data[0:4] != b"FOR4" or data[8:12] != b"CIMG":
        raise Malformed("not a FOR4 CIMG image")
    (size,) = struct.unpack(">I", data[4:8])
    if 8 + size > len(data) or padded(8 + size) < len(data):
        raise Malformed("the outer group's size %d does not fit the file's %d bytes" % (size, len(data)))
    header = None
    image = None
    tiles_seen = compressed = stored = 0
    for tag, start, end in chunks(data, 12, 8 + size):
        if tag == b"TBHD":
            if end - start not in (24, 32):
                raise Malformed("a TBHD of %d bytes" % (end - start))
            width, height, _prnum, _prden, flags, bytes_field, tiles, compression = struct.unpack(
                ">IIHHIHHI", data[start:start + 24])
            if flags & 3 == 1:
                channels = 3
            elif flags & 3 == 3:
                channels = 4
            else:
                raise Malformed("flags 0x%x name neither RGB nor RGBA" % flags)
            nbytes = bytes_field + 1
            if nbytes not in (1, 2, 4) or compression not in (0, 1) or width == 0 or height == 0:
                raise Malformed("an unreadable TBHD")
            header = (width, height, channels, nbytes, tiles)
            image = np.zeros((height, width, channels), dtype=np.uint64)
            covered = np.zeros((height, width), dtype=np.uint32)
        elif tag == b"FOR4" and data[start:start + 4] == b"TBMP":
            if header is None:
                raise Malformed("tiles before the header")
            width, height, channels, nbytes, _tiles = header
            for ttag, tstart, tend in chunks(data, start + 4, end):
                if ttag != b"RGBA":
                    continue
                x1, y1, x2, y2 = struct.unpack(">HHHH", data[tstart:tstart + 8])
                if x1 > x2 or y1 > y2 or x2 >= width or y2 >= height:
                    raise Malformed("tile (%d, %d)-(%d, %d) outside the image" % (x1, y1, x2, y2))
                w, h = x2 - x1 + 1, y2 - y1 + 1
                samples, was_compressed = decode_tile(data, tstart + 8, tend, w * h, channels, nbytes)
                image[y1:y2 + 1, x1:x2 + 1, :] = samples.reshape(h, w, channels)
                covered[y1:y2 + 1, x1:x2 + 1] += 1
                tiles_seen += 1
                compressed += was_compressed
                stored += not was_compressed
    if header is None:
        raise Malformed("no TBHD header")
    width, height, channels, nbytes, tiles = header
    if tiles_seen != tiles:
        raise Malformed("%d tiles where the header counts %d" % (tiles_seen, tiles))
    if not (covered == 1).all():
        raise Malformed("the tiles do not cover every pixel exactly once")
    return header, image, compressed, stored


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    try:
        (width, height, channels, nbytes, tiles), image, compressed, stored = decode(data)
    except (Malformed, struct.error, ValueError) as e:
        print("%s: %s" % (sys.argv[1], e), file=sys.stderr)
        return 1
    lines = ["%d %d %d %d" % (width, height, channels, nbytes), "%d %d %d" % (tiles, compressed, stored)]
    for y in range(height):
        for x in range(width):
            lines.append("%d %d %s" % (x, y, " ".join(str(int(v)) for v in image[y, x])))
    sys.stdout.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
