# Double-precision reference of the hair shading tables, written from the formulas with numpy and scipy.
# Arguments: eta vR vTT vTRT ngTT ngTRT radius medulla maxSigma db alphaTT alphaTRT betaTT betaTRT.
# Standard input: lines "table texel"; output: one line of channel values per input line.
# A first output line holds the mapped Gauss-Legendre rule: 64 nodes then 64 weights.
import sys
import numpy as np
from scipy.special import erf

(eta, vR, vTT, vTRT, ngTT, ngTRT, R, Rm, S, db, aTT, aTRT, bTT, bTRT) = map(float, sys.argv[1:15])
x, w = np.polynomial.legendre.leggauss(64)
h = (1 + x) / 2
wq = w / 2
print(' '.join(repr(float(v)) for v in np.concatenate([h, wq])))


def fresnel(a):
    f0 = ((eta - 1) / (eta + 1)) ** 2
    return f0 + (1 - f0) * (1 - np.cos(a)) ** 5


def eta_prime(theta):
    return np.sqrt(eta * eta - np.sin(theta) ** 2) / max(np.cos(theta), 0.001)


def exitance(v, phi, phid):
    total = 0.0
    for s in (0, 2 * np.pi, -2 * np.pi, 4 * np.pi, -4 * np.pi):
        for d in (np.abs(phi + s - phid), np.abs(phi + s + phid)):
            total = total + np.where(d < 5 * np.sqrt(v), np.exp(-d * d / (2 * v)), 0.0)
    return total / np.sqrt(2 * np.pi * v)


def absorption(theta, etap, gamma, sigma):
    s = sigma / max(1e-5, (etap / eta) * max(np.cos(theta), 0.001))
    gt = np.arcsin(np.sin(gamma) / etap)
    l = 2 * R * np.cos(gt)
    med = 2 * np.sqrt(np.maximum(Rm * Rm - (R * R - l * l / 4), 0))
    return np.exp(-s * (l - med))


def sigma_of(i):
    return S * (0.01 ** (1 - i / 63.0) - 0.01) / 0.99


def single(r, d, lo, hi):
    return np.abs(0.5 * (erf((d - lo) * r) - erf((d - hi) * r)))


for line in sys.stdin:
    table, texel = line.split()
    texel = int(texel)
    xi, yi, zi = texel % 64, (texel // 64) % 64, texel // 4096
    if table == 'NR':
        c = 2 * xi / 63.0 - 1
        phi = np.pi * yi / 63.0
        print(repr(float(0.25 * abs(np.cos(phi / 2)) * fresnel(0.5 * np.arccos(c)))))
    elif table in ('NTTTRT', 'NG'):
        theta = np.pi * yi / 63.0 - np.pi / 2
        phi = np.pi * zi / 63.0
        etap = eta_prime(theta)
        sigma = sigma_of(xi)
        if table == 'NTTTRT':
            gamma = np.arcsin(h)
            gt = np.arcsin(h / etap)
            fr = fresnel(np.arccos(np.cos(gamma) * np.cos(theta)))
            ft = 1 - fr
            t = 0.5 * wq * ft * ft * exitance(vTT, phi, np.pi - 2 * gamma + 2 * gt)
            u = 0.5 * wq * ft * ft * fr * exitance(vTRT, phi, 4 * gt - 2 * gamma)
            a = absorption(theta, etap, np.abs(gamma), sigma)
            print(repr(float(np.sum(a * t))), repr(float(np.sum(a * a * u))))
        else:
            hh = (2 * np.arange(64) - 63) / 64.0
            gamma = np.arcsin(hh)
            gt = np.arcsin(hh / etap)
            fr = fresnel(np.arccos(np.cos(gamma) * np.cos(theta)))
            ft = 1 - fr
            A = absorption(theta, etap, np.abs(gamma), sigma)
            pR, pTT, pTRT = 2 * gamma, np.pi - 2 * gamma + 2 * gt, 4 * gt - 2 * gamma
            wR, wTT = fr / 64, ft * ft * A / 64
            wTRT = fr * A * wTT
            rR, rTT, rTRT = 1 / np.sqrt(2 * vR), 1 / np.sqrt(2 * ngTT), 1 / np.sqrt(2 * ngTRT)
            lo, hi, tp = -np.pi / 2, np.pi / 2, 2 * np.pi
            ngr = np.sum(wR * (single(rR, pR - phi, lo, hi) + single(rR, pR - phi, lo - tp, hi - tp)))
            ngtt = np.sum(wTT * (single(rTT, pTT - phi, lo, hi) + single(rTT, pTT - phi, lo + tp, hi + tp)))
            ngtrt = np.sum(wTRT * (single(rTRT, pTRT - phi, lo, hi) + single(rTRT, pTRT - phi, lo - tp, hi - tp)))
            print(repr(float(ngr)), repr(float(ngtt)), repr(float(ngtrt)), '0.0')
    else:
        th = np.pi / 2 * xi / 63.0
        sigma = sigma_of(yi)
        m = np.log(1 + min(sigma * (R - Rm), 2))
        f0 = 1 + (-1.88596 + 0.891153 * m) * m
        f105 = -1.13549 * (m - 1.10154) * (0.799486 + (m - 1.63409) * m)
        b0 = -0.592276 * (m - 1.10807) * (1.52372 + (m - 2.24622) * m)
        b105 = 0.944518 * (m - 1.79260) * (m - 1.09983) * (0.537005 + (m - 1.30629) * m)
        qf0 = np.polyval([-0.125708, 0.162225, -0.144755, 0.0180368, 0.781160], th)
        qf2 = np.polyval([0.210908, -0.430706, 0.325446, -0.0837184, 0.0620434], th)
        qb0 = np.polyval([0.0162618, 0.0872991, -0.0374420, 0.0263989, 0.215458], th)
        qb2 = np.polyval([0.577159, -1.67333, 1.82613, -0.830547, 0.144527, 0.0335505], th)
        lerp = lambda p, q, k: p + (q - p) * k
        t = (th / 1.27627) ** 2
        af = lerp(lerp(qf2, qf0, f0), lerp(qf2, qf0, f105), t)
        ab = lerp(lerp(qb2, qb0, b0), lerp(qb2, qb0, b105), t)
        k = 1 - af * af
        Ab = ab * af * af / k + ab ** 3 * af * af / k ** 3
        Db = aTRT * (1 - 2 * ab * ab / k ** 2) + aTT * (2 * k * k + 4 * af * af * ab * ab) / k ** 3
        Sb = 2 * (1 + db * af * af) * (ab * np.sqrt(2 * bTT ** 2 + bTRT ** 2) + ab ** 3 * np.sqrt(2 * bTT ** 2 + 3 * bTRT ** 2)) / (ab + ab ** 3 * (2 * bTT + 3 * bTRT))
        print(repr(float(Ab)), repr(float(Db)), repr(float(Sb)), repr(float(af)))
