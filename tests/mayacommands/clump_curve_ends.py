#!/usr/bin/python3
"""Ends of a cubic curve given as the host keeps it, evaluated with scipy.

argv[1]: a file whose first line holds the host's knots (n + 2 values for n control points) and
whose other lines hold one control point "x y z" each. The host leaves out the first and the last
knot of the full vector, so both ends gain one copy of their neighbour. Prints the point at the
start and at the end of the domain, one "x y z" per line.
"""
import sys

import numpy as np
from scipy.interpolate import BSpline

with open(sys.argv[1]) as f:
    lines = [line.split() for line in f.read().strip().split("\n")]
knots = [float(v) for v in lines[0]]
cvs = np.array([[float(v) for v in line] for line in lines[1:]])
degree = 3
full = np.array([knots[0]] + knots + [knots[-1]])
assert len(full) == len(cvs) + degree + 1
curve = BSpline(full, cvs, degree)
for u in (full[degree], full[len(cvs)]):
    print("%.17g %.17g %.17g" % tuple(curve(u)))
