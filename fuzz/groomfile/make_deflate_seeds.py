#!/usr/bin/python3
"""Writes the damaged-deflate seeds of the groom and update file fuzz targets.

Each seed is a plain seed gzipped, with one byte inside its deflate data changed so that zlib
refuses the file: some anywhere in the data, and some near its end whose data inflates to the
whole body and then more (a reader that stops at the body's end never reaches the member's
trailer, so only the end check can refuse them).
Run from anywhere; the seeds are written beside the plain ones as deflate-<base>-<kind>-<n>.
"""
import gzip
import os
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
BASES = {
    os.path.join(HERE, "seeds"): ["format24", "format13"],
    os.path.join(HERE, "..", "updatefile", "seeds"): ["format09", "format07"],
}
MASKS = [0x01, 0x80, 0x10, 0xFF, 0x04, 0x5A, 0x40, 0x02, 0x20, 0x08]
PER_KIND = 3


def inflated_length(data):
    """Bytes zlib inflates before it stops, and whether it refused the file."""
    d = zlib.decompressobj(wbits=31)
    try:
        out = d.decompress(data)
        out += d.flush()
        return len(out), not d.eof
    except zlib.error:
        return -1, True


def main():
    for folder, names in BASES.items():
        for name in names:
            with open(os.path.join(folder, name), "rb") as f:
                plain = f.read()
            packed = gzip.compress(plain, compresslevel=6, mtime=0)
            longer, other = [], []
            for k, at in enumerate(range(10, len(packed) - 8)):
                # Near the end of the data every value is tried, for the changes that make it go
                # on past the body; elsewhere a few masks.
                masks = range(1, 256) if at >= len(packed) - 24 else [MASKS[k % len(MASKS)]]
                for mask in masks:
                    damaged = bytearray(packed)
                    damaged[at] ^= mask
                    if not inflated_length(bytes(damaged))[1]:
                        continue
                    # Whether the deflate data, read alone, gives the whole body and then more.
                    d = zlib.decompressobj(wbits=-15)
                    try:
                        out = d.decompress(bytes(damaged[10:]))
                        whole_and_more = len(out) > len(plain) and out[: len(plain)] == plain
                    except zlib.error:
                        whole_and_more = False
                    if whole_and_more:
                        longer.append(bytes(damaged))
                    elif mask == MASKS[k % len(MASKS)]:
                        other.append(bytes(damaged))
            chosen = [("longer", s) for s in longer[:: max(1, len(longer) // PER_KIND)][:PER_KIND]]
            chosen += [("damaged", s) for s in other[:: max(1, len(other) // PER_KIND)][:PER_KIND]]
            for n, (kind, seed) in enumerate(chosen):
                with open(os.path.join(folder, "deflate-%s-%s-%d" % (name, kind, n)), "wb") as f:
                    f.write(seed)


if __name__ == "__main__":
    main()
