#!/usr/bin/python3
"""An independent reader and writer of the clump parameters' binary record (little-endian, no gaps).

  clump_record.py write CASE        writes the case's record to standard output
  clump_record.py check CASE FILE   exits 0 when FILE holds exactly the values the case reads back as
"""
import struct
import sys

# Stream order: (name, kind). R ramp, ? bool, i int32, I uint32, f float32, d float64.
FIELDS = [
    ("clumpWeights1", "R"), ("splineWeights", "R"), ("twistWeights", "R"),
    ("useEccentricity", "?"), ("randomSeed", "i"), ("mirror", "?"), ("randomizeWaveLength", "?"),
    ("waveLengthMin", "d"), ("waveLengthMax", "d"), ("randomizeAmplitude", "?"),
    ("amplitudeMin", "d"), ("amplitudeMax", "d"),
    ("EccentricityOpacity", "R"),
    ("twist", "d"), ("mirrorTwist", "?"), ("mirrorPerStrand", "?"), ("randomizeTwist", "?"),
    ("randomTwistSeed", "i"), ("twistScaleMin", "d"), ("twistScaleMax", "d"),
    ("overShootThreshold", "d"), ("trim", "?"), ("trimPercentage", "d"),
    ("clumpWeights2", "R"),
    ("clumpWeightSeed", "i"), ("clumpRandomThreshold", "d"), ("effect", "d"),
    ("compensateVolume", "?"), ("useMap", "?"),
    ("clumpWeightScaler", "d"), ("adjustStrandLength", "?"), ("compensationMagnitude", "f"),
    ("compensationLength", "f"), ("packingMagnitude", "f"), ("packingLength", "f"),
    ("numOctaves", "I"), ("octaveRatio", "f"), ("rootPeriod", "f"), ("angularMagnitude", "f"),
    ("radialMagnitude", "f"), ("tangentialMagnitude", "f"), ("maxRadialOvershoot", "f"),
    ("deformedStrandsRatio", "f"),
    ("StochasticDeformOpacity", "R"),
    ("volNumOctaves", "I"), ("volOctaveRatio", "f"), ("volRootPeriod", "f"),
    ("volStretchMagnitude", "f"), ("volTwistMagnitude", "f"),
    ("VolumeDeformOpacity", "R"),
]
assert len(FIELDS) == 50

DEFAULT_RAMP = [(0.0, 1.0, 2)]
DEFAULTS = {name: (list(DEFAULT_RAMP) if kind == "R" else 0) for name, kind in FIELDS}
DEFAULTS.update(clumpWeightScaler=1.0, twistScaleMin=1.0, twistScaleMax=1.0, overShootThreshold=0.3,
                trimPercentage=1.0, effect=100.0, compensateVolume=1, adjustStrandLength=1,
                compensationMagnitude=1.0, compensationLength=1.0, packingMagnitude=1.0, packingLength=1.0,
                numOctaves=8, octaveRatio=0.25, rootPeriod=10.0, volNumOctaves=8, volOctaveRatio=0.25,
                volRootPeriod=10.0)


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def distinct(position, kind):
    """A value of the field's kind that no other field shares."""
    if kind == "R":
        # Several keys, written out of position order on purpose.
        return [(0.5, f32(position / 10.0), 3), (0.0, 1.0, 2), (1.0, 0.25, 1)]
    if kind == "?":
        return 1 - DEFAULTS[FIELDS[position - 1][0]]
    if kind == "i":
        return -1000 * position - 7
    if kind == "I":
        return 3 * position + 1
    if kind == "f":
        return f32(position + 0.25)
    return position + 0.125


FULL = {name: distinct(p, kind) for p, (name, kind) in enumerate(FIELDS, 1)}


def pack(values, upto=50, ramp_count_override=None):
    out = b""
    for p, (name, kind) in enumerate(FIELDS, 1):
        if p > upto:
            break
        v = values[name]
        if kind == "R":
            keys = sorted(v, key=lambda k: k[0])
            count = len(keys) if ramp_count_override is None or ramp_count_override[0] != p else ramp_count_override[1]
            out += struct.pack("<i", count)
            for pos, val, code in keys:
                out += struct.pack("<ffh", pos, val, code)
        elif kind == "?":
            out += struct.pack("<B", 1 if v else 0)
        else:
            out += struct.pack("<" + kind, v)
    return out


def unpack(data):
    values, at = {}, 0
    for name, kind in FIELDS:
        if kind == "R":
            (count,) = struct.unpack_from("<i", data, at)
            at += 4
            keys = []
            for _ in range(count):
                keys.append(struct.unpack_from("<ffh", data, at))
                at += 10
            values[name] = keys
        else:
            fmt = "<B" if kind == "?" else "<" + kind
            (v,) = struct.unpack_from(fmt, data, at)
            at += struct.calcsize(fmt)
            values[name] = v
    if at != len(data):
        raise ValueError("%d bytes left over" % (len(data) - at))
    return values


def normal(values):
    """Values as the binary form holds them: ramps sorted, floats at their stored precision."""
    out = {}
    for name, kind in FIELDS:
        v = values[name]
        if kind == "R":
            out[name] = sorted((f32(a), f32(b), c) for a, b, c in v)
        elif kind == "?":
            out[name] = 1 if v else 0
        elif kind == "f":
            out[name] = f32(v)
        else:
            out[name] = v
    return out


def cut(upto, empty_late_ramp):
    """What a reader that starts from the defaults holds after a record cut after field `upto`."""
    values = dict(DEFAULTS)
    for p, (name, _) in enumerate(FIELDS, 1):
        if p <= upto:
            values[name] = FULL[name]
    if empty_late_ramp:
        values[FIELDS[upto][0]] = []
    return values


# case: (record, values read back, or None when the record must be refused)
CASES = {
    "default": (lambda: pack(DEFAULTS), lambda: DEFAULTS),
    "full": (lambda: pack(FULL), lambda: FULL),
    "required": (lambda: pack(FULL, upto=29), lambda: cut(29, False)),
    # The record ends exactly where the stochastic ramp would start: that ramp is read as empty.
    "cut43": (lambda: pack(FULL, upto=43), lambda: cut(43, True)),
    "negativecount": (lambda: pack(FULL, ramp_count_override=(2, -1)), lambda: None),
    "oversizedcount": (lambda: pack(FULL, ramp_count_override=(13, 1 << 30)), lambda: None),
    "shortrequired": (lambda: pack(FULL, upto=28), lambda: None),
    "insidefield": (lambda: pack(FULL, upto=36)[:-2], lambda: None),
}


def main():
    if sys.argv[1] == "write":
        sys.stdout.buffer.write(CASES[sys.argv[2]][0]())
        return 0
    if sys.argv[1] == "size":
        print(len(pack(DEFAULTS)))
        return 0
    expected = CASES[sys.argv[2]][1]() or DEFAULTS
    with open(sys.argv[3], "rb") as f:
        got = normal(unpack(f.read()))
    want = normal(expected)
    bad = [name for name, _ in FIELDS if got[name] != want[name]]
    for name in bad:
        print("%s: got %r, want %r" % (name, got[name], want[name]))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
