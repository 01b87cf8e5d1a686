#include <solvers/YLOBPCG.h>

#include <cmath>
#include <utility>

namespace YLOBPCG {
namespace internal {

namespace {

constexpr uint64_t Seed = 123456789ull;
constexpr uint64_t Multiplier = 6364136223846793005ull;
constexpr uint64_t Increment = 1442695040888963407ull;

// Start vector of every Rayleigh quotient iteration and its squared length, taken as given.
constexpr double StartVector[6] = {0.4862228129991343,  0.40130105239641367,  0.2839120701095299,
                                   -0.4839726783286238, -0.20448678058847086, 0.4818801198950805};
constexpr double StartLength2 = 0.986314068843255;
constexpr int MaxRqiSteps = 20;

// One Householder reflection H = I - 2 w w' acting on entries first..5 (w is of unit length).
struct Reflection {
    int first = 6;  // 6: identity
    double w[6] = {};

    void apply(double* v) const {
        double t = 0.0;
        for (int i = first; i < 6; ++i) t += w[i] * v[i];
        for (int i = first; i < 6; ++i) v[i] -= 2.0 * t * w[i];
    }
};

// Solves (T - sigma I) y = v for the tridiagonal T (diagonal d, sub-diagonal e) by elimination
// without pivoting; a singular system gives non-finite values.
void SolveShifted(double* y, const double* d, const double* e, double sigma, const double* v) {
    double m[6], r[6];
    m[0] = d[0] - sigma;
    r[0] = v[0];
    for (int i = 1; i < 6; ++i) {
        const double f = e[i - 1] / m[i - 1];
        m[i] = d[i] - sigma - f * e[i - 1];
        r[i] = v[i] - f * r[i - 1];
    }
    y[5] = r[5] / m[5];
    for (int i = 4; i >= 0; --i) y[i] = (r[i] - e[i] * y[i + 1]) / m[i];
}

double Dot6(const double* a, const double* b) {
    double s = 0.0;
    for (int i = 0; i < 6; ++i) s += a[i] * b[i];
    return s;
}

void Normalise6(double* v) {
    const double l = std::sqrt(Dot6(v, v));
    for (int i = 0; i < 6; ++i) v[i] /= l;
}

}  // namespace

void FillSeeded(double* values, std::size_t count) {
    uint64_t state = Seed;
    for (std::size_t i = 0; i < count; ++i) {
        state = state * Multiplier + Increment;
        values[i] = double(state) * 0x1p-64;
    }
}

double Dot(const double* a, const double* b, std::size_t n) {
    double s = 0.0;
    for (std::size_t i = 0; i < n; ++i) s += a[i] * b[i];
    return s;
}

void RemoveProjection(double* x, const double* s, std::size_t n) {
    const double c = Dot(s, x, n);
    for (std::size_t i = 0; i < n; ++i) x[i] -= c * s[i];
}

void CentreNormalise(double* x, std::size_t n) {
    double sum = 0.0, sum2 = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        sum += x[i];
        sum2 += x[i] * x[i];
    }
    const double mean = sum / double(n);
    const double length = std::sqrt(sum2 - sum * mean);
    for (std::size_t i = 0; i < n; ++i) x[i] = (x[i] - mean) / length;
}

ProjectedPairs SolveProjected(const double g[6][6]) {
    double a[6][6];
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) a[i][j] = g[i][j];

    // Tridiagonal form a = H3 H2 H1 H0 g H0 H1 H2 H3.
    Reflection h[4];
    for (int k = 0; k < 4; ++k) {
        const int f = k + 1;
        double len2 = 0.0;
        for (int i = f; i < 6; ++i) len2 += a[i][k] * a[i][k];
        const double lead = a[f][k];
        const double alpha = lead < 0.0 ? -std::sqrt(len2) : std::sqrt(len2);
        const double denom2 = 2.0 * alpha * (alpha - lead);
        // A column already in reduced form needs no reflection (and would divide 0 by 0).
        if (denom2 == 0.0) continue;
        const double scale = 1.0 / std::sqrt(denom2);
        Reflection& r = h[k];
        r.first = f;
        for (int i = f; i < 6; ++i) r.w[i] = a[i][k] * scale;
        r.w[f] = (lead - alpha) * scale;
        // a <- H a H = a - 2 (w q' + q w'), q = a w - (w' a w) w.
        double p[6] = {}, q[6];
        for (int i = 0; i < 6; ++i)
            for (int j = f; j < 6; ++j) p[i] += a[i][j] * r.w[j];
        double kk = 0.0;
        for (int i = f; i < 6; ++i) kk += r.w[i] * p[i];
        for (int i = 0; i < 6; ++i) q[i] = p[i] - kk * r.w[i];
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j) a[i][j] -= 2.0 * (r.w[i] * q[j] + q[i] * r.w[j]);
        a[f][k] = a[k][f] = alpha;
        for (int i = f + 1; i < 6; ++i) a[i][k] = a[k][i] = 0.0;
    }
    double d[6], e[5];
    for (int i = 0; i < 6; ++i) d[i] = a[i][i];
    for (int i = 0; i < 5; ++i) e[i] = a[i + 1][i];

    // Rayleigh quotient iteration from the fixed start vector, deflated by every pair found.
    struct Pair {
        double value;
        int k;
        double v[6];
    };
    Pair found[6];
    double c[6];
    for (int i = 0; i < 6; ++i) c[i] = StartVector[i];
    double c2 = StartLength2;
    for (int k = 0; k < 6; ++k) {
        double v[6];
        const double inv = 1.0 / std::sqrt(c2);
        for (int i = 0; i < 6; ++i) v[i] = c[i] * inv;
        double sigma = 0.0;
        for (int step = 0; step < MaxRqiSteps; ++step) {
            double y[6];
            SolveShifted(y, d, e, sigma, v);
            const double rho = Dot6(v, y);
            if (!std::isfinite(rho)) break;
            sigma += 1.0 / rho;
            const double ny = std::sqrt(Dot6(y, y));
            for (int i = 0; i < 6; ++i) v[i] = y[i] / ny;
            if (1.0 - std::abs(rho) / ny < 1e-12) break;
        }
        Pair& p = found[k];
        p.value = sigma;
        p.k = k;
        for (int i = 0; i < 6; ++i) p.v[i] = v[i];
        const double t = Dot6(c, v);
        for (int i = 0; i < 6; ++i) c[i] -= t * v[i];
        c2 -= t * t;
    }

    // Ascending by value, then by k; insertion sort keeps going whatever the values are.
    int order[6] = {0, 1, 2, 3, 4, 5};
    for (int i = 1; i < 6; ++i)
        for (int j = i; j > 0; --j) {
            const Pair& a0 = found[order[j - 1]];
            const Pair& a1 = found[order[j]];
            if (a1.value < a0.value || (a1.value == a0.value && a1.k < a0.k))
                std::swap(order[j - 1], order[j]);
            else
                break;
        }

    ProjectedPairs out;
    for (int b = 0; b < 2; ++b) {
        const Pair& p = found[order[b]];
        out.lambda[b] = p.value;
        double v[6];
        for (int i = 0; i < 6; ++i) v[i] = p.v[i];
        for (int k = 3; k >= 0; --k) h[k].apply(v);
        for (int i = 0; i < 6; ++i) out.y[b][i] = v[i];
    }
    return out;
}

void SearchDirections(const double g[6][6], const ProjectedPairs& pairs, double z[2][6], double pBlock[3]) {
    const double* y0 = pairs.y[0];
    const double* y1 = pairs.y[1];
    for (int b = 0; b < 2; ++b) {
        double u[6];
        for (int i = 0; i < 6; ++i) u[i] = i < 2 ? 0.0 : pairs.y[b][i];
        double* zb = z[b];
        const double t0 = Dot6(y0, u);
        for (int i = 0; i < 6; ++i) zb[i] = u[i] - y0[i] * t0;
        const double t1 = Dot6(y1, zb);
        for (int i = 0; i < 6; ++i) zb[i] -= y1[i] * t1;
        if (b == 1) {
            const double t2 = Dot6(z[0], zb);
            for (int i = 0; i < 6; ++i) zb[i] -= z[0][i] * t2;
        }
        Normalise6(zb);
    }
    double gz[2][6];
    for (int b = 0; b < 2; ++b)
        for (int i = 0; i < 6; ++i) gz[b][i] = Dot6(g[i], z[b]);
    pBlock[0] = Dot6(z[0], gz[0]);
    pBlock[1] = Dot6(z[0], gz[1]);
    pBlock[2] = Dot6(z[1], gz[1]);
}

}  // namespace internal
}  // namespace YLOBPCG
