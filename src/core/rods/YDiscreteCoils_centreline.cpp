// The hanging coil's centreline: a trust-region SQP over the segment vectors that lowers the coil's
// energy among the shapes whose segments are in axial force balance.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "YDiscreteCoils.h"
#include "YMavoMsg.h"
#include "detail/YRodBlockSolve.h"

namespace YDiscreteCoils {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTiny = 2.2250738585072014e-308;
constexpr int kBisections = 30;

bool debugOn() { return YMavoMsgDebug <= yMavoMsg.level(); }

// The per-iteration lines: a coil of many segments prints many of them, so they are debug messages.
void debugLine(const char* text) {
    yMavoMsg << yMavoDebug << text;
    yMavoMsg.flush();
}

template <class... A>
void debugf(const char* format, A... args) {
    char line[256];
    std::snprintf(line, sizeof line, format, args...);
    debugLine(line);
}

void debugVector(const char* header, const std::vector<double>& v) {
    debugLine(header);
    for (std::size_t i = 0; i < v.size(); ++i)
        debugf("%s % .6e\n", i % 3 == 0 ? "*" : " ", v[i]);
}

double dot(const std::vector<double>& a, const std::vector<double>& b) {
    double s = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        s += a[i] * b[i];
    return s;
}

double norm(const std::vector<double>& a) { return std::sqrt(dot(a, a)); }

bool allFinite(const std::vector<double>& a) {
    for (double x : a)
        if (!std::isfinite(x))
            return false;
    return true;
}

// The natural helix and the hair's material, in the units of the coil settings.
struct Material {
    double L0, k0, t0, Kb, Kt, gamma;
};

Material materialOf(const CoilProperties& p) {
    Material m;
    const double R0 = p.NaturalRadius, P0 = p.NaturalPitch;
    m.L0 = std::sqrt(4.0 * kPi * kPi * R0 * R0 + P0 * P0);
    m.k0 = 4.0 * kPi * kPi * std::fabs(R0) / (m.L0 * m.L0);
    m.t0 = 2.0 * kPi * std::fabs(P0) / (m.L0 * m.L0);
    m.Kb = p.BendingStiffness;
    m.Kt = p.TwistingStiffness;
    m.gamma = 0.001 * p.LinearMassDensity * 980.665 * m.L0;
    return m;
}

// Radius of a helix of pitch P that keeps the natural turn length; past 0.95 L0 it follows the
// tangent line there, so a segment stretched beyond its straight length still has an energy.
double radiusAt(double P, double L0) {
    if (P < 0.95 * L0)
        return std::sqrt(std::max(0.0, L0 * L0 - P * P)) / (2.0 * kPi);
    return (3.202563076101742 * L0 - 3.0424349222966547 * P) / (2.0 * kPi);
}

// Curvature at phase phi of a helix (radius R, advance c per radian) wound about an arc of
// curvature kb, the phase measured from the arc's outward normal.
double woundCurvature(double phi, double R, double c, double kb) {
    const double cp = std::cos(phi), sp = std::sin(phi);
    const Yvec3<double> d1(c * (1.0 + kb * R * cp), -R * sp, R * cp);
    const Yvec3<double> d2(-2.0 * c * kb * R * sp, -(c * c * kb * (1.0 + kb * R * cp) + R * cp), -R * sp);
    const double l = d1.length();
    if (l == 0.0)
        return 0.0;
    return y_cross(d1, d2).length() / (l * l * l);
}

// The energy one segment (length len, |turns| a) brings to a joint of axis curvature kb.
double segmentJointEnergy(double len, double a, double kb, double alpha, const Material& m) {
    const double P = len / a;
    const double R = radiusAt(P, m.L0);
    const double L2 = m.L0 * m.L0;
    const double ks = 4.0 * kPi * kPi * R / L2, ts = 2.0 * kPi * P / L2;
    const double c = P / (2.0 * kPi);
    double bend = 0.0;
    for (int i = 0; i < 4; ++i) {
        const double d = woundCurvature((2 * i + 1) * kPi / 8.0, R, c, kb) - ks;
        bend += d * d;
    }
    return 0.5 * a * m.L0 * alpha *
           (m.Kb * (0.25 * bend + (ks - m.k0) * (ks - m.k0)) + m.Kt * (ts - m.t0) * (ts - m.t0));
}

double jointEnergy(const double* x, double a1, double a2, double alpha1, double alpha2, const Material& m) {
    const Yvec3<double> e1(x[0], x[1], x[2]), e2(x[3], x[4], x[5]);
    const double l1 = e1.length(), l2 = e2.length();
    const double kb = 4.0 * y_cross(e1, e2).length() / ((y_dot(e1, e2) + l1 * l2) * (l1 + l2));
    return segmentJointEnergy(l1, a1, kb, alpha1, m) + segmentJointEnergy(l2, a2, kb, alpha2, m);
}

// Energy of a segment's straight helix at pitch P, and the axial force and stiffness it gives.
double straightEnergy(double P, double a, const Material& m) {
    const double L2 = m.L0 * m.L0;
    const double ks = 4.0 * kPi * kPi * radiusAt(P, m.L0) / L2, ts = 2.0 * kPi * P / L2;
    return 0.5 * a * m.L0 * (m.Kt * (ts - m.t0) * (ts - m.t0) + m.Kb * (ks - m.k0) * (ks - m.k0));
}

void axialForce(double len, double a, const Material& m, double& F, double& dF) {
    const double P = len / a, d = 0.0001 * m.L0;
    const double Ep = straightEnergy(P + d, a, m), Em = straightEnergy(P - d, a, m), E0 = straightEnergy(P, a, m);
    F = (Ep - Em) * 0.5 / (d * a);
    dF = (Ep + Em - 2.0 * E0) / ((d * a) * (d * a));
}

// A square matrix of half-bandwidth k, with room for the fill of partial pivoting.
struct Band {
    int n = 0, k = 0;
    std::vector<double> a;
    void reset(int n_, int k_) {
        n = n_;
        k = k_;
        a.assign(std::size_t(n) * std::size_t(3 * k + 1), 0.0);
    }
    double& at(int i, int j) { return a[std::size_t(i) * std::size_t(3 * k + 1) + std::size_t(j - i + k)]; }
    double get(int i, int j) const {
        if (j - i < -k || j - i > k || i < 0 || j < 0 || i >= n || j >= n)
            return 0.0;
        return a[std::size_t(i) * std::size_t(3 * k + 1) + std::size_t(j - i + k)];
    }
    void apply(std::vector<double>& y, const std::vector<double>& x) const {
        for (int i = 0; i < n; ++i) {
            double s = 0.0;
            for (int j = std::max(0, i - k); j <= std::min(n - 1, i + k); ++j)
                s += get(i, j) * x[std::size_t(j)];
            y[std::size_t(i)] = s;
        }
    }
};

// Solves M x = b in place (M overwritten) by banded Gaussian elimination with row pivoting
// inside the band; false when a pivot is zero or not finite.
bool solveBand(Band& M, std::vector<double>& b) {
    const int n = M.n, k = M.k;
    for (int c = 0; c < n; ++c) {
        int p = c;
        const int last = std::min(n - 1, c + k);
        for (int r = c + 1; r <= last; ++r)
            if (std::fabs(M.at(r, c)) > std::fabs(M.at(p, c)))
                p = r;
        const double pivot = M.at(p, c);
        if (pivot == 0.0 || !std::isfinite(pivot))
            return false;
        const int end = std::min(n - 1, c + 2 * k);
        if (p != c) {
            for (int j = c; j <= end; ++j)
                std::swap(M.at(c, j), M.at(p, j));
            std::swap(b[std::size_t(c)], b[std::size_t(p)]);
        }
        for (int r = c + 1; r <= last; ++r) {
            const double f = M.at(r, c) / M.at(c, c);
            if (f == 0.0)
                continue;
            for (int j = c; j <= end; ++j)
                M.at(r, j) -= f * M.at(c, j);
            b[std::size_t(r)] -= f * b[std::size_t(c)];
        }
    }
    for (int i = n - 1; i >= 0; --i) {
        double s = b[std::size_t(i)];
        for (int j = i + 1; j <= std::min(n - 1, i + 2 * k); ++j)
            s -= M.at(i, j) * b[std::size_t(j)];
        b[std::size_t(i)] = s / M.at(i, i);
    }
    return allFinite(b);
}

// min g·y + ½ yᵀ B y over |y| ≤ r in two dimensions (B symmetric): the interior minimum when
// there is one, else the boundary point where (B + λ I) y = -g, found by bisection in λ.
// Returns whether the solution lies on the boundary.
bool trustRegion2D(double y[2], const double B[2][2], const double g[2], double r) {
    const double tr = B[0][0] + B[1][1], det = B[0][0] * B[1][1] - B[0][1] * B[1][0];
    const double disc = std::sqrt(std::max(0.0, 0.25 * tr * tr - det));
    const double lmin = 0.5 * tr - disc;
    auto solve = [&](double lambda, double out[2]) {
        const double a = B[0][0] + lambda, d = B[1][1] + lambda, b = B[0][1];
        const double D = a * d - b * b;
        out[0] = -(d * g[0] - b * g[1]) / D;
        out[1] = -(a * g[1] - b * g[0]) / D;
    };
    if (lmin > 0.0) {
        solve(0.0, y);
        if (std::hypot(y[0], y[1]) <= r)
            return false;
    }
    double lo = std::max(0.0, -lmin), hi = lo + 1.0;
    double t[2];
    const double gn = std::hypot(g[0], g[1]);
    if (gn == 0.0 || r <= 0.0) {
        y[0] = y[1] = 0.0;
        // No gradient: the lowest direction of an indefinite B, to the boundary.
        if (lmin < 0.0 && r > 0.0) {
            double v0 = B[0][1], v1 = lmin - B[0][0];
            if (std::hypot(v0, v1) == 0.0) {
                v0 = lmin - B[1][1];
                v1 = B[0][1];
            }
            const double l = std::hypot(v0, v1);
            if (l > 0.0) {
                y[0] = r * v0 / l;
                y[1] = r * v1 / l;
            }
        }
        return true;
    }
    // |y(λ)| falls from (near) infinity at -lmin to 0; widen hi until it is inside.
    hi = lo + gn / r + std::fabs(lmin) + 1e-300;
    solve(lo + 1e-12 * (1.0 + std::fabs(lo)), t);
    if (!(std::hypot(t[0], t[1]) > r)) {
        // The hard case: g has no part along the lowest direction; step along it to the boundary.
        y[0] = t[0];
        y[1] = t[1];
        double v0 = B[0][1], v1 = lmin - B[0][0];
        if (std::hypot(v0, v1) == 0.0) {
            v0 = lmin - B[1][1];
            v1 = B[0][1];
        }
        const double l = std::hypot(v0, v1), yl = std::hypot(y[0], y[1]);
        if (l > 0.0 && yl < r) {
            const double tau = std::sqrt(r * r - yl * yl);
            y[0] += tau * v0 / l;
            y[1] += tau * v1 / l;
        }
        return true;
    }
    const bool talk = debugOn();
    for (int i = 0; i < kBisections * 2; ++i) {
        const double mid = 0.5 * (lo + hi);
        solve(mid, t);
        const double l = std::hypot(t[0], t[1]);
        if (talk && i < kBisections)
            debugf("iter %d:  f:[%.12g %.12g] = [%.12g %.12g]\n", i, lo, hi, l - r, mid);
        (l > r ? lo : hi) = mid;
    }
    solve(hi, y);
    return true;
}

// One subproblem of the step: min gᵀx + ½ xᵀ B x over x in the plane of d1 and d2, |x| ≤ r.
// B is given by its products with the plane's directions (computed by `product`); `keep` tells
// whether a unit direction belongs to the subproblem's space, so that a direction made only of
// rounding noise drops out instead of steering the step.
template <class Product, class Keep>
bool planeSubproblem(std::vector<double>& x, const std::vector<double>& d1, const std::vector<double>& d2,
                     const std::vector<double>& g, double r, Product product, Keep keep) {
    const std::size_t n = d1.size();
    // An orthonormal basis of the plane.
    std::vector<double> q1 = d1, q2 = d2;
    const double l1 = norm(q1);
    int dims = 0;
    if (l1 > 0.0) {
        for (double& v : q1)
            v /= l1;
        if (keep(q1))
            dims = 1;
    }
    if (dims == 1) {
        const double a = dot(q1, q2);
        for (std::size_t i = 0; i < n; ++i)
            q2[i] -= a * q1[i];
    }
    const double l2 = norm(q2);
    if (l2 > 1e-12 * (norm(d2) + kTiny)) {
        for (double& v : q2)
            v /= l2;
        if (keep(q2)) {
            if (dims == 0)
                q1.swap(q2);
            ++dims;
        }
    }
    x.assign(n, 0.0);
    if (dims == 0)
        return false;
    std::vector<double> b1(n), b2(n);
    product(b1, q1);
    double B[2][2] = {{dot(q1, b1), 0.0}, {0.0, 1.0}}, gr[2] = {dot(g, q1), 0.0}, y[2];
    if (dims == 2) {
        product(b2, q2);
        B[0][1] = B[1][0] = 0.5 * (dot(q1, b2) + dot(q2, b1));
        B[1][1] = dot(q2, b2);
        gr[1] = dot(g, q2);
    }
    if (debugOn())
        debugf("h:[ %g %g %g ]  g:[ %g %g ]  q:[ %g %g %g ]\n", B[0][0], B[0][1], B[1][1], gr[0], gr[1], l1 * l1,
               dot(d1, d2), dot(d2, d2));
    bool boundary;
    if (dims == 2) {
        boundary = trustRegion2D(y, B, gr, r);
    } else {
        // One direction: the minimum along it, held to [-r, r].
        const double step = B[0][0] > 0.0 ? -gr[0] / B[0][0] : (gr[0] > 0.0 ? -r : r);
        y[0] = std::max(-r, std::min(r, step));
        y[1] = 0.0;
        boundary = std::fabs(step) >= r;
    }
    for (std::size_t i = 0; i < n; ++i)
        x[i] = y[0] * q1[i] + (dims == 2 ? y[1] * q2[i] : 0.0);
    if (debugOn()) {
        const double d = norm(x);
        debugf("distance: %g < %g => %s\n", d, r, d <= r * (1.0 + 1e-9) ? "OK" : "ERROR");
    }
    return boundary;
}

// Everything the SQP knows about the segments at one point.
class Centreline {
public:
    Centreline(const std::vector<double>& turns, const Material& material, const Yvec3<double>& root)
        : m_mat(material), m_root(root), m_m(int(turns.size())) {
        m_abs.resize(turns.size());
        for (std::size_t j = 0; j < turns.size(); ++j)
            m_abs[j] = std::fabs(turns[j]);
        m_weight.assign(turns.size(), 0.0);
        double below = 0.0;
        for (std::size_t j = turns.size(); j-- > 0;) {
            m_weight[j] = material.gamma * (0.5 * m_abs[j] + below);
            below += m_abs[j];
        }
        const std::size_t n3 = 3 * turns.size();
        g.assign(n3, 0.0);
        c.assign(turns.size(), 0.0);
        A.assign(6 * turns.size(), 0.0);
        H.reset(int(n3), 5);
    }

    int segments() const { return m_m; }

    /// Objective and normalised constraints at e (3m values); with derivatives, also the
    /// gradient, the Hessian and the constraint rows, reduced at the root segment.
    double evaluate(const std::vector<double>& e, bool derivatives) {
        const int m = m_m;
        double f = 0.0;
        if (derivatives) {
            std::fill(g.begin(), g.end(), 0.0);
            std::fill(H.a.begin(), H.a.end(), 0.0);
        }
        for (int j = 0; j < m; ++j) {
            f += m_weight[std::size_t(j)] * e[std::size_t(3 * j + 1)];
            if (derivatives)
                g[std::size_t(3 * j + 1)] += m_weight[std::size_t(j)];
        }
        for (int p = 1; p < m; ++p) {
            const double a1 = m_abs[std::size_t(p - 1)], a2 = m_abs[std::size_t(p)];
            const double al1 = p == 1 ? 1.0 : 0.5, al2 = p == m - 1 ? 1.0 : 0.5;
            double x[6];
            std::copy(&e[std::size_t(3 * (p - 1))], &e[std::size_t(3 * (p - 1))] + 6, x);
            const double E0 = jointEnergy(x, a1, a2, al1, al2, m_mat);
            f += E0;
            if (!derivatives)
                continue;
            const double l1 = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
            const double l2 = std::sqrt(x[3] * x[3] + x[4] * x[4] + x[5] * x[5]);
            const double h = 0.000001 * std::min(l1, l2);
            double Ep[6], Em[6];
            for (int i = 0; i < 6; ++i) {
                double y[6];
                std::copy(x, x + 6, y);
                y[i] = x[i] + h;
                Ep[i] = jointEnergy(y, a1, a2, al1, al2, m_mat);
                y[i] = x[i] - h;
                Em[i] = jointEnergy(y, a1, a2, al1, al2, m_mat);
            }
            const int base = 3 * (p - 1);
            for (int i = 0; i < 6; ++i) {
                g[std::size_t(base + i)] += (Ep[i] - Em[i]) / (2.0 * h);
                H.at(base + i, base + i) += (Ep[i] + Em[i] - 2.0 * E0) / (h * h);
                for (int k = i + 1; k < 6; ++k) {
                    double y[6];
                    std::copy(x, x + 6, y);
                    y[i] += h;
                    y[k] += h;
                    const double Ek = jointEnergy(y, a1, a2, al1, al2, m_mat);
                    const double v = (Ek + E0 - Ep[i] - Ep[k]) / (h * h);
                    H.at(base + i, base + k) += v;
                    H.at(base + k, base + i) += v;
                }
            }
        }
        constraints(e);
        if (derivatives)
            reduceRoot();
        return f;
    }

    /// |c| after the last evaluate.
    double constraintNorm() const { return norm(c); }

    /// y = A x and y = Aᵀ x for the constraint rows.
    void rows(std::vector<double>& y, const std::vector<double>& x) const {
        for (int k = 0; k < m_m; ++k) {
            double s = 0.0;
            for (int i = 0; i < 6 && 3 * k + i < 3 * m_m; ++i)
                s += A[std::size_t(6 * k + i)] * x[std::size_t(3 * k + i)];
            y[std::size_t(k)] = s;
        }
    }
    void rowsT(std::vector<double>& y, const std::vector<double>& x) const {
        std::fill(y.begin(), y.end(), 0.0);
        for (int k = 0; k < m_m; ++k)
            for (int i = 0; i < 6 && 3 * k + i < 3 * m_m; ++i)
                y[std::size_t(3 * k + i)] += A[std::size_t(6 * k + i)] * x[std::size_t(k)];
    }
    /// Solves (A Aᵀ) y = r in place (tridiagonal); false when it is singular.
    bool solveNormal(std::vector<double>& r) const {
        const int m = m_m;
        std::vector<double> sub(std::size_t(m), 0.0), diag(std::size_t(m), 0.0), sup(std::size_t(m), 0.0);
        for (int k = 0; k < m; ++k) {
            for (int i = 0; i < 6; ++i)
                diag[std::size_t(k)] += A[std::size_t(6 * k + i)] * A[std::size_t(6 * k + i)];
            if (k + 1 < m) {
                double s = 0.0;
                for (int i = 0; i < 3; ++i)
                    s += A[std::size_t(6 * k + 3 + i)] * A[std::size_t(6 * (k + 1) + i)];
                sup[std::size_t(k)] = s;
                sub[std::size_t(k + 1)] = s;
            }
        }
        return YElasticRods::detail::SolveTridiagonal(sub.data(), diag.data(), sup.data(), r.data(), m) &&
               allFinite(r);
    }

    /// The Newton direction n of H n + Aᵀλ = u, A n = 0, through the block-tridiagonal KKT matrix
    /// (per segment its three step components, then its constraint's multiplier).
    bool newtonDirection(std::vector<double>& n, const std::vector<double>& u) {
        const int m = m_m, N = 4 * m;
        K.reset(N, 7);
        auto index = [](int v) { return 4 * (v / 3) + v % 3; };
        for (int i = 0; i < 3 * m; ++i)
            for (int j = std::max(0, i - 5); j <= std::min(3 * m - 1, i + 5); ++j)
                if (double h = H.get(i, j); h != 0.0)
                    K.at(index(i), index(j)) = h;
        for (int k = 0; k < m; ++k)
            for (int i = 0; i < 6 && 3 * k + i < 3 * m; ++i) {
                const double a = A[std::size_t(6 * k + i)];
                if (a == 0.0)
                    continue;
                K.at(4 * k + 3, index(3 * k + i)) = a;
                K.at(index(3 * k + i), 4 * k + 3) = a;
            }
        rhs.assign(std::size_t(N), 0.0);
        for (int i = 0; i < 3 * m; ++i)
            rhs[std::size_t(index(i))] = u[std::size_t(i)];
        if (!solveBand(K, rhs))
            return false;
        n.assign(std::size_t(3 * m), 0.0);
        for (int i = 0; i < 3 * m; ++i)
            n[std::size_t(i)] = rhs[std::size_t(index(i))];
        return true;
    }

    std::vector<double> g, c, A;
    Band H;

private:
    void constraints(const std::vector<double>& e) {
        const int m = m_m;
        std::vector<double> F(std::size_t(m), 0.0), dF(std::size_t(m), 0.0), G(std::size_t(m), 0.0);
        std::vector<Yvec3<double>> dG(std::size_t(m), Yvec3<double>(0, 0, 0)), unit(dG);
        for (int j = 0; j < m; ++j) {
            const Yvec3<double> v(e[std::size_t(3 * j)], e[std::size_t(3 * j + 1)], e[std::size_t(3 * j + 2)]);
            const double l = v.length(), a = m_abs[std::size_t(j)];
            axialForce(l, a, m_mat, F[std::size_t(j)], dF[std::size_t(j)]);
            const double w = 0.5 * m_mat.gamma * a;
            G[std::size_t(j)] = w * v.y / l;
            dG[std::size_t(j)] = (Yvec3<double>(0, 1, 0) - v * (v.y / (l * l))) * (w / l);
            unit[std::size_t(j)] = v / l;
        }
        std::fill(A.begin(), A.end(), 0.0);
        for (int k = 0; k < m; ++k) {
            const std::size_t K0 = std::size_t(k);
            Yvec3<double> own = unit[K0] * dF[K0] + dG[K0];
            double value = F[K0] + G[K0];
            Yvec3<double> next(0, 0, 0);
            if (k + 1 < m) {
                value += G[K0 + 1] - F[K0 + 1];
                next = dG[K0 + 1] - unit[K0 + 1] * dF[K0 + 1];
            }
            double* row = &A[6 * K0];
            row[0] = own.x, row[1] = own.y, row[2] = own.z;
            row[3] = next.x, row[4] = next.y, row[5] = next.z;
            if (k + 1 < m) {
                double l = 0.0;
                for (int i = 0; i < 6; ++i)
                    l += row[i] * row[i];
                l = std::sqrt(l);
                if (l > 0.0) {
                    value /= l;
                    for (int i = 0; i < 6; ++i)
                        row[i] /= l;
                }
            }
            c[K0] = value;
        }
    }

    // The root segment only changes its length: its gradient, Hessian and constraint entries keep
    // their component along the root direction, in the third slot.
    void reduceRoot() {
        const double r[3] = {m_root.x, m_root.y, m_root.z};
        g[2] = g[0] * r[0] + g[1] * r[1] + g[2] * r[2];
        g[0] = g[1] = 0.0;
        double rr = 0.0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                rr += r[i] * H.get(i, j) * r[j];
        double couple[3] = {0.0, 0.0, 0.0};
        const int n3 = 3 * m_m;
        for (int j = 3; j < std::min(6, n3); ++j) {
            couple[j - 3] = r[0] * H.get(0, j) + r[1] * H.get(1, j) + r[2] * H.get(2, j);
            for (int i = 0; i < 3; ++i)
                H.at(i, j) = H.at(j, i) = 0.0;
            H.at(2, j) = H.at(j, 2) = couple[j - 3];
        }
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                H.at(i, j) = 0.0;
        H.at(0, 0) = H.at(1, 1) = 1.0;
        H.at(2, 2) = rr;
        const double a = A[0] * r[0] + A[1] * r[1] + A[2] * r[2];
        A[0] = A[1] = 0.0;
        A[2] = a;
    }

    std::vector<double> m_abs, m_weight;
    Material m_mat;
    Yvec3<double> m_root;
    int m_m;
    Band K;
    std::vector<double> rhs;
};

// The trial segments e + d, the root segment moved along its direction by d's third component.
void applyStep(std::vector<double>& out, const std::vector<double>& e, const std::vector<double>& d,
               const Yvec3<double>& root) {
    out = e;
    out[0] += d[2] * root.x;
    out[1] += d[2] * root.y;
    out[2] += d[2] * root.z;
    for (std::size_t i = 3; i < e.size(); ++i)
        out[i] += d[i];
}

// Moves the segments (3m values) by `iterations` trust-region SQP steps; false, keeping the last
// accepted segments, when the energy is not finite or a step's system is singular.
bool TrustRegionSQP(std::vector<double>& edges, const std::vector<double>& turns, const CoilProperties& properties,
                    const Yvec3<double>& rootDirection, std::uint32_t iterations) {
    const std::size_t m = turns.size();
    if (m == 0 || edges.size() != 3 * m)
        return false;
    Centreline line(turns, materialOf(properties), rootDirection);
    const std::size_t n3 = 3 * m;
    std::vector<double> v(n3), t(n3), d(n3), u(n3), p(n3), nd(n3), work(n3), y(m), Ad(m), trial(n3), work2(m);
    double radius = 1.0, nu = 1.0;
    const bool talk = debugOn();
    for (std::uint32_t it = 0; it < iterations; ++it) {
        const double f = line.evaluate(edges, true);
        const std::vector<double> c = line.c;
        const double cn = norm(c);
        if (!std::isfinite(f) || !allFinite(line.g) || !allFinite(line.H.a) || !allFinite(c)) {
            yMavoMsg << yMavoDebug << "YDiscreteCoils::FindCenterlineEquilibrium() - the coil's energy is not finite; "
                                      "the centreline is kept"
                     << std::endl;
            return false;
        }
        // Normal part: towards the linearised constraints, within 0.8 of the radius.
        y = c;
        if (!line.solveNormal(y)) {
            yMavoMsg << yMavoDebug << "YDiscreteCoils::FindCenterlineEquilibrium() - the constraints are singular; "
                                      "the centreline is kept"
                     << std::endl;
            return false;
        }
        std::vector<double> vmin(n3);
        line.rowsT(vmin, y);
        for (double& x : vmin)
            x = -x;
        const double vr = 0.8 * radius;
        if (norm(vmin) <= vr) {
            v = vmin;
        } else {
            std::vector<double> gradc(n3), gn(n3);
            line.rowsT(gradc, c);
            for (std::size_t i = 0; i < n3; ++i)
                gn[i] = 2.0 * gradc[i];
            planeSubproblem(v, vmin, gradc, gn, vr, [&](std::vector<double>& out, const std::vector<double>& q) {
                std::vector<double> aq(m);
                line.rows(aq, q);
                line.rowsT(out, aq);
                for (double& x : out)
                    x *= 2.0;
            },
            [](const std::vector<double>&) { return true; });
        }
        line.rows(Ad, v);
        double res = 0.0;
        for (std::size_t k = 0; k < m; ++k)
            res += (c[k] + Ad[k]) * (c[k] + Ad[k]);
        if (talk)
            debugf("residualSq: %g ( uv = %g %g )\n", res, norm(v), norm(vmin));
        // Tangential part: the model's minimum in the constraints' null space, within what is left.
        line.H.apply(u, v);
        for (std::size_t i = 0; i < n3; ++i)
            u[i] += line.g[i];
        line.rows(y, u);
        if (!line.solveNormal(y) || !line.newtonDirection(nd, u)) {
            yMavoMsg << yMavoDebug << "YDiscreteCoils::FindCenterlineEquilibrium() - the step's system is singular; "
                                      "the centreline is kept"
                     << std::endl;
            return false;
        }
        line.rowsT(work, y);
        for (std::size_t i = 0; i < n3; ++i)
            p[i] = u[i] - work[i];
        if (talk) {
            debugVector("Gv:\n", u);
            debugVector("Gv_proj:\n", p);
            debugVector("Bv:\n", nd);
        }
        const double tr = std::sqrt(std::max(0.0, radius * radius - dot(v, v)));
        const bool boundary = planeSubproblem(t, p, nd, u, tr, [&](std::vector<double>& out, const std::vector<double>& q) {
            line.H.apply(out, q);
        },
            [&](const std::vector<double>& q) {
                // The tangential step stays in the constraints' null space.
                line.rows(work2, q);
                return norm(work2) <= 1e-8 * (norm(line.A) + kTiny);
            });
        // The model's change over the whole step: the normal part moves the objective too, and
        // leaving it out predicts decreases that the trials never show.
        line.H.apply(work, t);
        double q = dot(u, t) + 0.5 * dot(t, work);
        line.H.apply(work, v);
        q += dot(line.g, v) + 0.5 * dot(v, work);
        for (std::size_t i = 0; i < n3; ++i)
            d[i] = v[i] + t[i];
        line.rows(Ad, d);
        double cd = 0.0, cv = 0.0;
        {
            std::vector<double> Av(m);
            line.rows(Av, vmin);
            double cm = 0.0;
            for (std::size_t k = 0; k < m; ++k) {
                cd += (c[k] + Ad[k]) * (c[k] + Ad[k]);
                cm += (c[k] + Av[k]) * (c[k] + Av[k]);
            }
            cv = std::sqrt(res);
            if (talk) {
                debugf("constraints: 0->%g  v->%g (%g)  step->%g\n", cn, cv, std::sqrt(cm), std::sqrt(cd));
                debugf("reduction: %g\n", q);
            }
        }
        const double s = std::sqrt(cd) - cn;
        applyStep(trial, edges, d, rootDirection);
        const double ft = line.evaluate(trial, false);
        const double ctn = line.constraintNorm();
        // The constraints' weight in the merit: raised (never lowered) until the step's predicted
        // decrease is at least 0.3 of its weighted constraint decrease.
        if (s < 0.0 && q + nu * s > 0.3 * nu * s)
            nu = std::max(nu, q / (-0.7 * s));
        const double predicted = q + nu * s;
        const double actual = (ft - f) + nu * (ctn - cn);
        double ratio = predicted < 0.0 ? std::min(actual, 0.0) / predicted : 0.0;
        // A trial whose energy or constraints are not finite is rejected.
        if (!std::isfinite(ratio) || !std::isfinite(ft) || !std::isfinite(ctn) || !allFinite(trial))
            ratio = 0.0;
        if (talk) {
            debugf("predicted reduction: %g (%g, %g)\n", predicted, q, s);
            debugf("   actual reduction: %g (%g, %g)   ck=%g->%g\n", actual, ft - f, ctn - cn, cn, ctn);
            debugf("              ratio: %g\n", ratio);
        }
        if (ratio < 0.25)
            radius = 0.25 * std::min(norm(d), radius);
        else if (ratio > 0.75 && boundary)
            radius = std::min(2.0 * radius, 100.0);
        if (ratio > 0.125)
            edges = trial;
    }
    return true;
}

double limitedTurns(double n) { return n < -0.001 ? n : (n < 0.0 ? -0.001 : std::max(n, 0.001)); }
}  // namespace

bool FindCenterlineEquilibrium(std::vector<Yvec3<double>>& points, CoilStateVars& state,
                               const CoilProperties& properties, std::uint32_t iterations) {
    const std::size_t m = state.pitch.size();
    if (m == 0)
        return true;
    if (points.size() != m + 1) {
        yMavoMsg << yMavoError << "YDiscreteCoils::FindCenterlineEquilibrium() - " << points.size()
                 << " centreline samples for " << m << " segments" << std::endl;
        return false;
    }
    const Material mat = materialOf(properties);
    std::vector<double> edges(3 * m), turns(m);
    for (std::size_t j = 0; j < m; ++j) {
        const Yvec3<double> e = points[j + 1] - points[j];
        edges[3 * j] = e.x, edges[3 * j + 1] = e.y, edges[3 * j + 2] = e.z;
        turns[j] = limitedTurns(e.length() / state.pitch[j]);
        if (!std::isfinite(turns[j]) || e.length() == 0.0) {
            yMavoMsg << yMavoDebug << "YDiscreteCoils::FindCenterlineEquilibrium() - segment " << j
                     << " has no length or no finite turns; the centreline is kept" << std::endl;
            return false;
        }
    }
    if (!(mat.L0 > 0.0) || !std::isfinite(mat.L0)) {
        yMavoMsg << yMavoDebug << "YDiscreteCoils::FindCenterlineEquilibrium() - the natural helix has no length; "
                                  "the centreline is kept"
                 << std::endl;
        return false;
    }
    const Yvec3<double> e0(edges[0], edges[1], edges[2]);
    const Yvec3<double> root = e0 / (e0.length() + kTiny);
    const bool ok = TrustRegionSQP(edges, turns, properties, root, iterations);
    const double cap = 0.9999 * mat.L0;
    for (std::size_t j = 0; j < m; ++j) {
        const Yvec3<double> e(edges[3 * j], edges[3 * j + 1], edges[3 * j + 2]);
        double P = e.length() / turns[j];
        P = std::max(-cap, std::min(cap, P));
        state.pitch[j] = limitedTurns(P);
        points[j + 1] = points[j] + e;
    }
    return ok;
}

}  // namespace YDiscreteCoils
