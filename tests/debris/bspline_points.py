#!/usr/bin/python3
"""Points of the uniform cubic B-spline through a strand, evaluated with scipy.

argv[1]: one vertex "x y z" per line, then a line "at u1 u2 ..." of vertex coordinates.
The control polygon gains the mirrored points 2 P0 - P1 and 2 Pn-1 - Pn-2, so the curve runs
from the first to the last vertex; prints the point and the derivative at each coordinate.
"""
import sys

import numpy as np
from scipy.interpolate import BSpline

lines = sys.argv[1].strip().split("\n")
points = np.array([[float(v) for v in line.split()] for line in lines[:-1]])
at = [float(v) for v in lines[-1].split()[1:]]
ext = np.vstack([2 * points[0] - points[1], points, 2 * points[-1] - points[-2]])
n = len(points)
knots = np.arange(-3, n + 3, dtype=float)
curve = BSpline(knots, ext, 3)
slope = curve.derivative()
for u in at:
    print("%.17g %.17g %.17g %.17g %.17g %.17g" % (tuple(curve(u)) + tuple(slope(u))))
