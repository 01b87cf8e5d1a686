// Fitting a rod's natural curvature, twist and stiffness to a given shape.
#include <cmath>
#include <cstdio>

#include "Mat3VecProdAdd.h"
#include "YElasticRods.h"
#include "YMavoMsg.h"
#include "detail/YRodBlockSolve.h"
#include "detail/YRodSolverDetail.h"

namespace YElasticRods {

namespace {

// The per-iteration lines: thousands of clumps fit at once, so they are debug messages.
void debugLine(const char* text) {
    yMavoMsg << yMavoDebug << text;
    yMavoMsg.flush();
}

double dot(const double* a, const double* b, std::size_t n) {
    double s = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        s += a[i] * b[i];
    return s;
}

bool solveBlocks(std::vector<double>& x, std::vector<double>& scratch, const std::vector<double>& H, int rows) {
    scratch = H;
    return detail::SolveBlocTridiagonal(reinterpret_cast<Yvec3<double>*>(x.data()),
                                        reinterpret_cast<Yvec3<double>*>(scratch.data()), rows);
}

// y = D·x for a matrix in the Hessian layout.
void blockProduct(double* y, const double* D, const double* x, int rows) {
    const Yvec3<double>* M = reinterpret_cast<const Yvec3<double>*>(D);
    const Yvec3<double>* v = reinterpret_cast<const Yvec3<double>*>(x);
    Yvec3<double>* out = reinterpret_cast<Yvec3<double>*>(y);
    for (int r = 0; r < rows; ++r) {
        Yvec3<double> s(0, 0, 0);
        if (r > 0)
            Mat3VecProdAdd(s, M + 9 * r, v[r - 1]);
        Mat3VecProdAdd(s, M + 9 * r + 3, v[r]);
        if (r + 1 < rows)
            Mat3VecProdAdd(s, M + 9 * r + 6, v[r + 1]);
        out[r] = s;
    }
}

// LDLᵀ without pivoting of a symmetric 6×6 system; false when a pivot vanishes.
bool solveLDLT6(double (&M)[6][6], double (&b)[6], double (&x)[6]) {
    double L[6][6] = {}, D[6];
    for (int j = 0; j < 6; ++j) {
        double d = M[j][j];
        for (int k = 0; k < j; ++k)
            d -= L[j][k] * L[j][k] * D[k];
        if (d == 0.0 || !std::isfinite(d))
            return false;
        D[j] = d;
        L[j][j] = 1.0;
        for (int i = j + 1; i < 6; ++i) {
            double s = M[i][j];
            for (int k = 0; k < j; ++k)
                s -= L[i][k] * L[j][k] * D[k];
            L[i][j] = s / d;
        }
    }
    double z[6];
    for (int i = 0; i < 6; ++i) {
        z[i] = b[i];
        for (int k = 0; k < i; ++k)
            z[i] -= L[i][k] * z[k];
    }
    for (int i = 0; i < 6; ++i)
        z[i] /= D[i];
    for (int i = 5; i >= 0; --i) {
        x[i] = z[i];
        for (int k = i + 1; k < 6; ++k)
            x[i] -= L[k][i] * x[k];
    }
    return true;
}

}  // namespace

bool FindCurvature(RodProperties& p, const RodStateVars& state, int iterations) {
    RodStateVars copy = state;
    std::vector<double> g, H, s;
    std::vector<double>* work[3] = {&g, &H, &s};
    for (int i = 0; i < iterations; ++i) {
        RecoverTwisting(copy, p, work);
        double cg[3], ch[4];
        EvaluateEnergy(copy, p, nullptr, nullptr, nullptr, nullptr, cg, ch);
        const double eb0 = energyBend(), et0 = energyTwist();
        const double gb0 = std::sqrt(cg[0] * cg[0] + cg[1] * cg[1]), gt0 = std::fabs(cg[2]);
        const double det = ch[0] * ch[2] - ch[1] * ch[1];
        const double n1 = p.naturalCurvature1 - (ch[2] * cg[0] - ch[1] * cg[1]) / det;
        const double n2 = p.naturalCurvature2 - (ch[0] * cg[1] - ch[1] * cg[0]) / det;
        const double tw = p.naturalTwist - cg[2] / ch[3];
        if (!(std::isfinite(n1) && std::isfinite(n2) && std::isfinite(tw))) {
            yMavoMsg << yMavoWarn << "YElasticRods::FindCurvature() - the curvature system is singular (det " << det
                     << ", twist " << ch[3] << "); the natural curvature and twist are kept" << std::endl;
            return false;
        }
        p.naturalCurvature1 = n1;
        p.naturalCurvature2 = n2;
        p.naturalTwist = tw;
        EvaluateEnergy(copy, p, nullptr, nullptr, nullptr, nullptr, cg, ch);
        const double eb1 = energyBend(), et1 = energyTwist();
        const double gb1 = std::sqrt(cg[0] * cg[0] + cg[1] * cg[1]), gt1 = std::fabs(cg[2]);
        char line[512];
        std::snprintf(line, sizeof line, "iter %d: eb %g->%g ( bend: %g->%g ) et %g->%g ( twist: %g->%g )\n", i, eb0,
                      eb1, gb0, gb1, et0, et1, gt0, gt1);
        debugLine(line);
    }
    return true;
}

bool FindStiffness(RodProperties& p, const RodStateVars& state, int iterations) {
    const int N = int(state.segments.size());
    if (N < 2)
        return true;
    const std::size_t n = std::size_t(3 * (N - 1));
    const double h = p.length / (N - 0.5);
    std::vector<double> g, a;
    for (int it = 0; it < iterations; ++it) {
        EvaluateEnergy(state, p, &g, nullptr, &a, nullptr, nullptr, nullptr);
        const double* v[3] = {a.data(), a.data() + 2 * n, a.data() + 3 * n};
        double G[3][3], r[3];
        for (int i = 0; i < 3; ++i) {
            r[i] = dot(v[i], g.data(), n);
            for (int j = 0; j < 3; ++j)
                G[i][j] = dot(v[i], v[j], n);
        }
        const double c00 = G[1][1] * G[2][2] - G[1][2] * G[2][1];
        const double c01 = G[1][2] * G[2][0] - G[1][0] * G[2][2];
        const double c02 = G[1][0] * G[2][1] - G[1][1] * G[2][0];
        const double det = G[0][0] * c00 + G[0][1] * c01 + G[0][2] * c02;
        const double c11 = G[0][0] * G[2][2] - G[0][2] * G[2][0];
        const double c12 = G[0][2] * G[1][0] - G[0][0] * G[1][2];
        const double c22 = G[0][0] * G[1][1] - G[0][1] * G[1][0];
        const double x0 = (c00 * r[0] + c01 * r[1] + c02 * r[2]) / det;
        const double x1 = (c01 * r[0] + c11 * r[1] + c12 * r[2]) / det;
        const double x2 = (c02 * r[0] + c12 * r[1] + c22 * r[2]) / det;
        if (!(std::isfinite(x0) && std::isfinite(x1) && std::isfinite(x2))) {
            yMavoMsg << yMavoWarn << "YElasticRods::FindStiffness() - the stiffness system is singular (det " << det
                     << "); the stiffness is kept" << std::endl;
            return false;
        }
        const double b11 = p.bendStiffness11, b22 = p.bendStiffness22, tk = p.twistStiffness;
        p.bendStiffness11 -= 2 * h * x0;
        p.bendStiffness22 -= 2 * h * x1;
        p.twistStiffness -= h * x2;
        char line[512];
        std::snprintf(line, sizeof line, "bend stiff. (%g, %g)->(%g, %g)  twist stiff. %g->%g\n", b11, b22,
                      p.bendStiffness11, p.bendStiffness22, tk, p.twistStiffness);
        debugLine(line);
    }
    return true;
}

bool detail::LimitedPropertyStep(double (&M)[6][6], double (&c)[6], const RodProperties& saved, double h,
                                 double (&dx)[6]) {
    // Each stiffness may lose at most 90 % (bending) or 50 % (twisting) of its size in one step; a
    // variable once fixed stays fixed, so the limits always settle.
    const double limitOf[4] = {std::fabs(saved.bendStiffness11), std::fabs(saved.bendStiffness12),
                               std::fabs(saved.bendStiffness22), std::fabs(saved.twistStiffness)};
    const double scale[4] = {2 * h, 2 * h, 2 * h, h};
    const double share[4] = {0.45, 0.45, 0.45, 0.5};
    bool fixed[4] = {false, false, false, false};
    for (;;) {
        if (!solveLDLT6(M, c, dx))
            return false;
        bool more = false;
        for (int v = 0; v < 4; ++v) {
            if (fixed[v] || !(scale[v] * dx[v] > limitOf[v]))
                continue;
            const double value = share[v] * limitOf[v] / h;
            for (int q = 0; q < 6; ++q) {
                c[q] -= M[q][v] * value;
                M[q][v] = M[v][q] = 0.0;
            }
            M[v][v] = 1.0;
            c[v] = value;
            fixed[v] = true;
            more = true;
        }
        if (!more)
            return true;
    }
}

void FindProperties(RodProperties& p, const RodStateVars& state, int iterations) {
    const int N = int(state.segments.size());
    if (N < 2)
        return;
    const int rows = N - 1;
    const std::size_t n = std::size_t(3 * rows), hn = std::size_t(27 * rows);
    const double h = p.length / (N - 0.5);
    RodStateVars copy = state;
    std::vector<double> g, H, a, D, s, delta, scratch, rhs(n), x[6];
    std::vector<double>* work[3] = {&g, &H, &s};
    double lambda = 0.015625;
    const double lambdaFloor = std::ldexp(1.0, -50), lambdaCeil = std::ldexp(1.0, 52);
    for (int it = 0; it < iterations; ++it) {
        RecoverTwisting(copy, p, work);
        EvaluateEnergy(copy, p, &g, &H, &a, &D, nullptr, nullptr);
        delta = g;
        if (!solveBlocks(delta, scratch, H, rows)) {
            yMavoMsg << yMavoWarn << "YElasticRods::FindProperties() - the rod's Hessian is singular; the properties are kept"
                     << std::endl;
            return;
        }
        const double s0 = dot(delta.data(), delta.data(), n);
        bool solved = true;
        for (int k = 0; k < 6 && solved; ++k) {
            if (k < 4)
                blockProduct(rhs.data(), D.data() + k * hn, delta.data(), rows);
            else
                std::fill(rhs.begin(), rhs.end(), 0.0);
            for (std::size_t j = 0; j < n; ++j)
                rhs[j] -= a[k * n + j];
            x[k] = rhs;
            solved = solveBlocks(x[k], scratch, H, rows);
        }
        if (!solved) {
            yMavoMsg << yMavoWarn << "YElasticRods::FindProperties() - the rod's Hessian is singular; the properties are kept"
                     << std::endl;
            return;
        }
        double A[6][6], b[6];
        for (int q = 0; q < 6; ++q) {
            b[q] = -dot(delta.data(), x[q].data(), n);
            for (int r = 0; r < 6; ++r)
                A[q][r] = dot(x[q].data(), x[r].data(), n);
        }
        const RodProperties saved = p;
        for (;;) {
            double M[6][6], c[6];
            for (int q = 0; q < 6; ++q) {
                c[q] = b[q];
                for (int r = 0; r < 6; ++r)
                    M[q][r] = A[q][r];
            }
            for (int q = 3; q < 6; ++q)
                M[q][q] *= 1.0 + lambda;
            for (int q = 0; q < 6; ++q)
                M[1][q] = M[q][1] = 0.0;
            M[1][1] = 1.0;
            c[1] = 0.0;
            const double iso = ((1.0 + lambda) * (A[0][0] + A[2][2]) + 2.0 * A[0][2]) / 2.0;
            M[0][0] = M[2][2] = iso;
            for (int q = 3; q < 6; ++q)
                M[0][q] = M[2][q] = M[q][0] = M[q][2] = (A[0][q] + A[2][q]) / 2.0;
            M[0][2] = M[2][0] = 0.0;
            c[0] = c[2] = (b[0] + b[2]) / 2.0;

            double dx[6];
            if (!detail::LimitedPropertyStep(M, c, saved, h, dx)) {
                yMavoMsg << yMavoDebug << "YElasticRods::FindProperties() - the damped system is singular; this "
                         << "iteration keeps the properties" << std::endl;
                break;
            }
            p.bendStiffness11 -= 2 * h * dx[0];
            p.bendStiffness12 -= 2 * h * dx[1];
            p.bendStiffness22 -= 2 * h * dx[2];
            p.twistStiffness -= h * dx[3];
            p.naturalCurvature2 -= dx[4] / h;
            p.naturalCurvature1 += dx[5] / h;
            EvaluateEnergy(copy, p, &g, &H, nullptr, nullptr, nullptr, nullptr);
            delta = g;
            const bool solvedTrial = solveBlocks(delta, scratch, H, rows);
            const double s1 = solvedTrial ? dot(delta.data(), delta.data(), n) : std::nan("");
            if (s1 < s0) {
                if (lambda >= lambdaFloor)
                    lambda /= 4.0;
                break;
            }
            p = saved;
            if (lambda < lambdaCeil) {
                lambda *= 2.0;
                continue;
            }
            break;
        }
    }
}

void AlignMaterialFramesToNaturalCurvature(RodProperties& p, RodStateVars* state) {
    const double k1 = p.naturalCurvature1, k2 = p.naturalCurvature2;
    const double k = std::hypot(k1, k2);
    if (!(k > 0.0) || !std::isfinite(k))
        return;  // no rest bend, no direction to align with
    const double alpha = std::atan2(k2, k1), c = k1 / k, s = k2 / k;
    const double B11 = p.bendStiffness11, B12 = p.bendStiffness12, B22 = p.bendStiffness22;
    p.naturalCurvature1 = k;
    p.naturalCurvature2 = 0.0;
    p.bendStiffness11 = c * c * B11 + s * s * B22 + 2 * c * s * B12;
    p.bendStiffness22 = s * s * B11 + c * c * B22 - 2 * c * s * B12;
    p.bendStiffness12 = (c * c - s * s) * B12 + c * s * (B22 - B11);
    p.rootFrame.roll += alpha;
    if (state)
        for (EulerAngles& e : state->segments)
            e.roll += alpha;
}

}  // namespace YElasticRods
