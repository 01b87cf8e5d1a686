"""Write a guide-curve bind-pose file from its format tables with struct and gzip alone.

usage: bindpose_writer.py OUTPUT < binding.json
The JSON object holds: version (4, 5 or 6 for the body; "header" overrides the VERSION value),
time, desc (hex), V, strands [{index, verts [[x, y, z]...], clump}], curves [{index, matrix [16
values as the deformer holds them], base, sub, u, v, cvs [[x, y, z]...]}]. Formats 04 and 05 store
matrix elements 8 to 10 negated; format 04 has no indices and no clumps, its curve record c
belongs to curve c.
"""
import gzip
import json
import struct
import sys

MAGIC = bytes([0x3C, 0xB5] * 4)


def tag(name):
    return name.encode("ascii").ljust(8, b" ")


def points(pts):
    return b"".join(struct.pack("<3f", *p) for p in pts)


def stored_matrix(m, negate):
    m = list(m)
    if negate:
        for i in (8, 9, 10):
            m[i] = -m[i]
    return struct.pack("<16f", *m)


def body06(b, wide):
    n = "<q" if wide else "<i"
    out = [tag("GCDBTIME"), struct.pack("<q", b["time"])]
    desc = bytes.fromhex(b["desc"])
    out += [tag("GCDBDESC"), struct.pack("<Q", len(desc)), desc]
    out += [tag("GCDBNSTR"), struct.pack(n, len(b["strands"]))]
    out += [tag("GCDBNVST"), struct.pack(n, b["V"])]
    out += [tag("GCDBNNRB"), struct.pack(n, len(b["curves"]))]
    out.append(tag("GCDBSTRS"))
    identity = [1.0 if i % 5 == 0 else 0.0 for i in range(16)]
    for s in b["strands"]:
        out += [struct.pack(n, s["index"]), points(s["verts"])]
        if wide:
            out.append(struct.pack("<16f", *identity))
        out.append(struct.pack(n, s["clump"]))
    out.append(tag("GCDBNRBS"))
    for c in b["curves"]:
        out += [struct.pack(n, c["index"]), stored_matrix(c["matrix"], wide)]
        out += [struct.pack(n, c["base"]), struct.pack(n, c["sub"]), struct.pack("<2d", c["u"], c["v"])]
        out += [struct.pack(n, len(c["cvs"])), points(c["cvs"])]
    return out


def body04(b):
    out = [tag("GCDBNSTR"), struct.pack("<q", len(b["strands"]))]
    out += [tag("GCDBNVST"), struct.pack("<q", b["V"])]
    out += [tag("GCDBNNRB"), struct.pack("<q", len(b["curves"]))]
    out += [tag("GCDBNNRC"), struct.pack("<q", sum(len(c["cvs"]) for c in b["curves"]))]
    out.append(tag("GCDBSTR1"))
    out += [points(s["verts"]) for s in b["strands"]]
    out.append(tag("GCDBSTR2"))
    out += [struct.pack("<16f", *([2.0] * 16)) for _ in b["strands"]]
    out.append(tag("GCDBNRBS"))
    for c in b["curves"]:
        out += [stored_matrix(c["matrix"], True), struct.pack("<2q", c["base"], c["sub"])]
        out += [struct.pack("<2d", c["u"], c["v"]), struct.pack("<q", len(c["cvs"])), points(c["cvs"])]
    return out


def main():
    b = json.load(sys.stdin)
    version = b["version"]
    header = [MAGIC, tag("VERSION"), struct.pack("<q", b.get("header", version))]
    body = body04(b) if version == 4 else body06(b, version == 5)
    with gzip.open(sys.argv[1], "wb") as f:
        f.write(b"".join(header + body))


main()
