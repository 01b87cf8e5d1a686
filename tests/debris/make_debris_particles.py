#!/usr/bin/python3
"""Writes debris particle files (PDC and PDB, both byte orders) with the struct module.

  make_debris_particles.py OUTDIR           the files into OUTDIR, what they hold on stdout
  make_debris_particles.py --seeds DIR      a few small files as fuzzing seeds

Description lines:
  file NAME
  particle NAME INDEX KEY VALUE...          KEY id|strandID|strandDebrisID (ints),
                                            tPosition|temperature (one float), offset|worldOffset|
                                            scalePP|colorPP (three floats); floats as float.hex()
"""
import os
import struct
import sys


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


# name: (kind, values per particle); kinds int, float, vec3.
FULL = [
    ("id", "int", [5, 7, 100, 3, 9, 2, 11]),
    ("strandID", "int", [0, 1, 2, 1, -1, 9, 2]),
    ("strandDebrisID", "int", [0, 0, 0, 3, 0, 0, 1]),
    ("tPosition", "float", [0.25, 0.5, 1.0, 0.125, 0.5, 0.5, 0.75]),
    ("offset", "vec3", [(0.0, 0.0, 0.0), (0.1, 0.0, -0.2), (0.0, 0.5, 0.0), (1.0, 2.0, 3.0),
                        (0.0, 0.0, 0.0), (0.0, 0.0, 0.0), (-0.25, 0.0, 0.0)]),
    ("scalePP", "vec3", [(2.0, 1.0, 1.0), (1.0, 1.0, 1.0), (0.5, 0.5, 0.5), (1.0, 3.0, 1.0),
                         (1.0, 1.0, 1.0), (1.0, 1.0, 1.0), (1.5, 1.0, 0.75)]),
    ("temperature", "float", [36.6, -4.0, 0.0, 1.0e-3, 2.0, 3.0, 1.0 / 3.0]),
    ("kind", "int", [1, 2, 3, 4, 5, 6, -7]),
    ("colorPP", "vec3", [(1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0), (0.5, 0.5, 0.5),
                         (0.1, 0.2, 0.3), (0.4, 0.5, 0.6), (0.7, 0.8, 0.9)]),
]
IDS_ONLY = [("id", "int", [5, 7])]
ID_AND_POSITION = [("id", "int", [0, 1, 2]),
                   ("position", "vec3", [(9.0, 9.0, 9.0), (8.0, 8.0, 8.0), (7.0, 7.0, 7.0)])]
WORLD_OFFSET = [("id", "int", [0, 1]), ("strandID", "int", [0, 3]), ("tPosition", "float", [0.5, 0.5]),
                ("worldOffset", "vec3", [(0.0, 0.0, 0.25), (0.5, 0.0, 0.0)])]
FLOAT_ID = [("id", "float", [1.0, 2.0])]
STRAND_IDS_AFTER_ID = [("id", "int", [4, 4, 1]), ("strandID", "int", [6, 2, 6])]


def pdc(attrs, order):
    e = ">" if order == "big" else "<"
    n = len(attrs[0][2])
    data = b"PDC " + struct.pack(e + "iiiiii", 1 if order == "big" else 0, 1 if order == "big" else 0,
                                 0, 0, n, len(attrs))
    for name, kind, values in attrs:
        data += struct.pack(e + "i", len(name)) + name.encode()
        # Per-particle types: 1 int, 3 double, 5 three doubles.
        atype = {"int": 1, "float": 3, "vec3": 5}[kind]
        data += struct.pack(e + "i", atype)
        for v in values:
            data += struct.pack(e + {"int": "i", "float": "d", "vec3": "ddd"}[kind],
                                *(v if kind == "vec3" else (v,)))
    return data


def pdb(attrs, order):
    e = ">" if order == "big" else "<"
    n = len(attrs[0][2])
    data = struct.pack(e + "i", 670) + bytes(12) + struct.pack(e + "ii", n, len(attrs)) + bytes(40)
    for name, kind, values in attrs:
        atype, size = {"vec3": (1, 12), "float": (2, 4), "int": (3, 4)}[kind]
        block = bytearray(72)
        block[8:12] = struct.pack(e + "i", atype)
        data += bytes(6) + bytes(block) + name.encode() + b"\0"
        block = bytearray(32)
        block[4:8] = struct.pack(e + "i", size)
        data += bytes(block)
        for v in values:
            data += struct.pack(e + {"int": "i", "float": "f", "vec3": "fff"}[kind],
                                *(v if kind == "vec3" else (v,)))
    return data


def files():
    out = {}
    for stem, attrs in (("full", FULL), ("ids_only", IDS_ONLY), ("id_position", ID_AND_POSITION),
                        ("world_offset", WORLD_OFFSET), ("float_id", FLOAT_ID),
                        ("strandids_after_id", STRAND_IDS_AFTER_ID)):
        for order in ("big", "little"):
            short = "be" if order == "big" else "le"
            out["%s_%s.pdc" % (stem, short)] = (pdc(attrs, order), attrs)
            out["%s_%s.pdb" % (stem, short)] = (pdb(attrs, order), attrs)
    return out


def describe(name, attrs, lines):
    lines.append("file " + name)
    n = len(attrs[0][2])
    for i in range(n):
        for key, kind, values in attrs:
            v = values[i]
            text = str(v) if kind == "int" else " ".join(f32(x).hex() for x in
                                                        (v if kind == "vec3" else (v,)))
            lines.append("particle %s %d %s %s" % (name, i, key, text))


def main(argv):
    made = files()
    if len(argv) == 3 and argv[1] == "--seeds":
        for name in ("full_be.pdc", "full_le.pdb", "ids_only_le.pdc", "world_offset_be.pdb"):
            with open(os.path.join(argv[2], name), "wb") as f:
                f.write(made[name][0])
        return 0
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    lines = []
    for name, (data, attrs) in sorted(made.items()):
        with open(os.path.join(argv[1], name), "wb") as f:
            f.write(data)
        describe(name, attrs, lines)
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
