#!/usr/bin/python3
"""Makes the fiber generator's 16 x 16 local density table (braids/core/FiberDensity.cpp).

The table answers: how dense is the fiber bundle around a fiber, relative to a lone fiber, when
the strand's cross-section has radius rho and holds its fibers spread evenly over the disk, and
the fiber sits at radial position r (0 at the centre, 1 on the rim)? Row y stands for the
compacted radius rho = y / 8 (y < 8) or rho = 8 / (16 - y) (y >= 8); column j for r = j / 15.

Four rows are known (0, 1, 8 and 15). They are what a uniform disk of radius rho looks like
through a fixed radially symmetric kernel K, normalised so that a disk shrunk to a point gives 1:

    T(rho, r) = 1 / (pi rho^2 K(0)) * integral over the disk of K(|x - p|) dx,  |p| = r rho.

The kernel is K(t) = (1 - t^2 / h^2)^k for t < h, 0 beyond. Around p the disk cuts the circle of
radius t in an arc of 2 t theta(t), so the area integral is the one-dimensional integral of
K(t) 2 t theta(t) dt (scipy.integrate.quad). The width h and the power k are fitted by least
squares on the relative errors of the 48 given values of rows 1, 8 and 15 (row 0 is the model's
limit, 1). The table is then the given rows verbatim and the model's values for rows 2 to 7 and
9 to 14.

Run it with the system's Python (numpy, scipy): it prints the fit, the worst relative error over
the 64 given values, the shape checks, and the table as C++ rows. It exits with status 1 when the
fit misses a given value by more than 1 % or a model row breaks the table's shape (values fall
down every column and never rise along a row from row 1 on).
"""
import sys

import numpy as np
from scipy import integrate, optimize

GIVEN = {
    0: [1.0] * 16,
    1: [0.96548, 0.965185, 0.964299, 0.962823, 0.96076, 0.958112, 0.954884, 0.951079,
        0.946704, 0.941764, 0.936268, 0.930222, 0.923636, 0.91652, 0.908882, 0.900735],
    8: [0.181924, 0.181923, 0.181902, 0.181784, 0.181378, 0.180371, 0.178363, 0.174924,
        0.169666, 0.162307, 0.152733, 0.141018, 0.127435, 0.112432, 0.096592, 0.080571],
    15: [0.002853, 0.002843, 0.002851, 0.002855, 0.002845, 0.002859, 0.002856, 0.002841,
         0.00284, 0.002864, 0.002852, 0.002834, 0.002825, 0.002844, 0.002759, 0.001402],
}
FITTED_ROWS = (1, 8, 15)
TOLERANCE = 0.01


def radius_of_row(y):
    return y / 8.0 if y < 8 else 8.0 / (16 - y)


def arc_angle(t, a, rho):
    """Half the angle of the circle of radius t about a point at distance a from the centre that
    lies inside the disk of radius rho."""
    if t <= rho - a:
        return np.pi
    if t >= rho + a:
        return 0.0
    return float(np.arccos(np.clip((t * t + a * a - rho * rho) / (2 * t * a), -1.0, 1.0)))


def kernel(h, k):
    return lambda t: (1.0 - t * t / (h * h)) ** k if t < h else 0.0


def model_value(h, k, y, j):
    if y == 0:
        return 1.0
    rho = radius_of_row(y)
    a = rho * j / 15.0
    K = kernel(h, k)
    top = min(h, rho + a)
    breaks = [p for p in (abs(rho - a), rho + a) if 0.0 < p < top]
    value, _ = integrate.quad(lambda t: K(t) * 2 * t * arc_angle(t, a, rho), 0.0, top,
                              points=breaks or None, limit=200, epsabs=1e-14, epsrel=1e-12)
    return value / (np.pi * rho * rho * K(0.0))


def model_rows(h, k, rows):
    return np.array([[model_value(h, k, y, j) for j in range(16)] for y in rows])


def main():
    given = np.array([GIVEN[y] for y in FITTED_ROWS])

    def residuals(p):
        return (model_rows(p[0], p[1], FITTED_ROWS) / given - 1.0).ravel()

    fit = optimize.least_squares(residuals, [1.0, 4.0], bounds=([0.1, 0.5], [5.0, 40.0]))
    h, k = fit.x
    print(f"kernel (1 - t^2/h^2)^k: h = {h:.6f}, k = {k:.6f}")

    ok = True
    worst = (0.0, None)
    for y, row in GIVEN.items():
        model = model_rows(h, k, [y])[0]
        err = np.abs(model / np.array(row) - 1.0)
        j = int(np.argmax(err))
        print(f"row {y:2d}: worst relative error {err[j] * 100:.3f} % (column {j})")
        if err[j] > worst[0]:
            worst = (err[j], (y, j))
    print(f"worst over the 64 given values: {worst[0] * 100:.3f} % at row {worst[1][0]}, column {worst[1][1]}")
    if worst[0] > TOLERANCE:
        print("the model misses a given value by more than 1 %: no table")
        return 1

    table = model_rows(h, k, range(16))
    literal = [[float(f"{v:.6g}") for v in table[y]] for y in range(16)]
    for y, row in GIVEN.items():
        literal[y] = list(row)
    T = np.array(literal)

    # The shape: values fall down every column, and from row 1 on never rise along a row. The
    # kernel has compact support, so where it does not reach the rim (the centre of a disk wider
    # than h) a row is flat: those equal neighbours are counted, not refused. The given row 15
    # rises here and there by a fraction of a per cent (its values scatter about the model's);
    # it is kept as given and its rises are listed.
    for y in range(1, 16):
        for j in range(16):
            if not T[y, j] < T[y - 1, j]:
                print(f"column {j} does not fall from row {y - 1} to row {y}")
                ok = False
    flat = 0
    for y in range(1, 16):
        for j in range(1, 16):
            if T[y, j] == T[y, j - 1]:
                flat += 1
            elif T[y, j] > T[y, j - 1]:
                where = "given" if y in GIVEN else "model"
                print(f"row {y} ({where}) rises from column {j - 1} to column {j}: "
                      f"{T[y, j - 1]} then {T[y, j]} ({(T[y, j] / T[y, j - 1] - 1) * 100:.2f} %)")
                if y not in GIVEN:
                    ok = False
    print(f"every column falls; model rows never rise; {flat} equal neighbours along rows (the plateau)")

    def cxx(v):
        text = f"{v:.6g}"
        return (text if "." in text else text + ".0") + "f"

    print("C++ rows:")
    for y in range(16):
        source = "known" if y in GIVEN else "kernel"
        print(f"    // row {y}, radius {radius_of_row(y):g} ({source})")
        print("    {" + ", ".join(cxx(v) for v in literal[y]) + "},")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
