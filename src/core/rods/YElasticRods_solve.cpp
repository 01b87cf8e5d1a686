// Equilibrium of rods: damped Newton over all angles, twist recovery, the planar variant and the
// block-tridiagonal solve they share.
#include <cmath>
#include <limits>

#include "Mat3VecProdAdd.h"
#include "YElasticRods.h"
#include "YMavoMsg.h"
#include "detail/YRodBlockSolve.h"
#include "detail/YRodSolverDetail.h"

namespace YElasticRods {
namespace detail {

namespace {

// Inverse of a symmetric 3×3 block (three columns) as adjugate over determinant, from the six
// cofactors of its lower triangle; false when singular or not finite.
bool invertSymmetric(Yvec3<double>* inv, const Yvec3<double>* m) {
    const double a00 = m[0].x, a10 = m[0].y, a20 = m[0].z, a11 = m[1].y, a21 = m[1].z, a22 = m[2].z;
    const double c00 = a11 * a22 - a21 * a21;
    const double c10 = a21 * a20 - a10 * a22;
    const double c20 = a10 * a21 - a11 * a20;
    const double c11 = a00 * a22 - a20 * a20;
    const double c21 = a10 * a20 - a00 * a21;
    const double c22 = a00 * a11 - a10 * a10;
    const double det = a00 * c00 + a10 * c10 + a20 * c20;
    if (det == 0.0 || !std::isfinite(det))
        return false;
    const double r = 1.0 / det;
    inv[0] = {c00 * r, c10 * r, c20 * r};
    inv[1] = {c10 * r, c11 * r, c21 * r};
    inv[2] = {c20 * r, c21 * r, c22 * r};
    return true;
}

Yvec3<double> mul(const Yvec3<double>* M, const Yvec3<double>& v) {
    Yvec3<double> r(0, 0, 0);
    Mat3VecProdAdd(r, M, v);
    return r;
}

// out = M·N (3×3 by columns); out may not alias either.
void mul(Yvec3<double>* out, const Yvec3<double>* M, const Yvec3<double>* N) {
    for (int c = 0; c < 3; ++c)
        out[c] = mul(M, N[c]);
}

}  // namespace

bool SolveBlocTridiagonal(Yvec3<double>* y, Yvec3<double>* M, int n) {
    Yvec3<double> inv[3], tmp[3];
    for (int r = 0; r < n; ++r) {
        Yvec3<double>* A = M + 9 * r;
        Yvec3<double>* B = A + 3;
        Yvec3<double>* C = A + 6;
        if (r > 0) {
            const Yvec3<double>* Cp = M + 9 * (r - 1) + 6;
            mul(tmp, A, Cp);
            for (int c = 0; c < 3; ++c)
                B[c] -= tmp[c];
            y[r] -= mul(A, y[r - 1]);
        }
        if (!invertSymmetric(inv, B))
            return false;
        y[r] = mul(inv, y[r]);
        mul(tmp, inv, C);
        for (int c = 0; c < 3; ++c)
            C[c] = tmp[c];
    }
    for (int r = n - 2; r >= 0; --r)
        y[r] -= mul(M + 9 * r + 6, y[r + 1]);
    return true;
}

bool SolveTridiagonal(const double* a, double* b, const double* c, double* r, int n) {
    for (int i = 0; i < n; ++i) {
        if (i > 0) {
            const double m = a[i] / b[i - 1];
            b[i] -= m * c[i - 1];
            r[i] -= m * r[i - 1];
        }
        if (b[i] == 0.0 || !std::isfinite(b[i]))
            return false;
    }
    r[n - 1] /= b[n - 1];
    for (int i = n - 2; i >= 0; --i)
        r[i] = (r[i] - c[i] * r[i + 1]) / b[i];
    return true;
}

}  // namespace detail

namespace {

// One Newton step on the rolls alone: the roll entries of the blocks form a tridiagonal system.
bool rollStep(RodStateVars& state, const std::vector<double>& g, std::vector<double>& H,
              std::vector<double>& scratch) {
    const int m = int(state.segments.size()) - 1;
    scratch.resize(std::size_t(m));
    // The Hessian's start is free once the roll entries are read: three rows of m values.
    const std::size_t count = std::size_t(m);
    std::vector<double> diag(count), sub(count), sup(count);
    for (int r = 0; r < m; ++r) {
        sub[r] = H[27 * r + 0];
        diag[r] = H[27 * r + 9];
        sup[r] = H[27 * r + 18];
        scratch[r] = g[3 * r];
    }
    if (!detail::SolveTridiagonal(sub.data(), diag.data(), sup.data(), scratch.data(), m))
        return false;
    for (int r = 0; r < m; ++r)
        state.segments[std::size_t(r + 1)].roll -= scratch[r];
    return true;
}

bool finite(double e) { return std::isfinite(e); }

}  // namespace

void RecoverTwisting(RodStateVars& state, const RodProperties& properties, std::vector<double>* work[3]) {
    const int N = int(state.segments.size());
    if (N < 2)
        return;
    std::vector<double>& g = *work[0];
    std::vector<double>& H = *work[1];
    std::vector<double>& s = *work[2];
    const double E0 = EvaluateEnergy(state, properties, &g, &H, nullptr, nullptr, nullptr, nullptr);
    if (!finite(E0))
        return;
    std::vector<double> before(std::size_t(N - 1));
    auto save = [&] {
        for (int r = 0; r < N - 1; ++r)
            before[r] = state.segments[std::size_t(r + 1)].roll;
    };
    auto undo = [&] {
        for (int r = 0; r < N - 1; ++r)
            state.segments[std::size_t(r + 1)].roll = before[r];
    };
    for (int step = 0; step < 5; ++step) {
        if (step > 0) {
            const double E = EvaluateEnergy(state, properties, &g, &H, nullptr, nullptr, nullptr, nullptr);
            // A non-finite energy counts as a rise: it is never kept.
            if (!(finite(E) && E <= E0)) {
                undo();
                return;
            }
        }
        save();
        if (!rollStep(state, g, H, s)) {
            yMavoMsg << yMavoDebug << "YElasticRods::RecoverTwisting() - the roll system is singular; rolls kept"
                     << std::endl;
            return;
        }
    }
    const double E = EvaluateEnergy(state, properties, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!(finite(E) && E <= E0))
        undo();
}

bool FindEquilibrium(RodStateVars& state, const RodProperties& properties, int maxIterations) {
    return detail::FindEquilibrium(state, properties, maxIterations, detail::EquilibriumHooks());
}

bool detail::FindEquilibrium(RodStateVars& state, const RodProperties& properties, int maxIterations,
                             const EquilibriumHooks& hooks) {
    if (state.segments.empty())
        return true;
    state.segments[0] = properties.rootFrame;
    const int N = int(state.segments.size());
    if (N < 2)
        return true;
    const int rows = N - 1;
    std::vector<double> g, H, gs, Hs, saved(std::size_t(3 * rows)), s;
    std::vector<double>* work[3] = {&g, &H, &s};
    double lambda = 0.015625;
    const double lambdaFloor = std::ldexp(1.0, -50);

    int trial = 0;
    auto trialEnergy = [&](bool full) {
        const double e = EvaluateEnergy(state, properties, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        return hooks.trialEnergy ? hooks.trialEnergy(trial, full, e) : e;
    };
    auto angles = [&](int r) -> EulerAngles& { return state.segments[std::size_t(r + 1)]; };
    auto move = [&](double f) {
        for (int r = 0; r < rows; ++r) {
            angles(r).roll -= f * gs[3 * r];
            angles(r).angleZ -= f * gs[3 * r + 1];
            angles(r).angleY -= f * gs[3 * r + 2];
        }
    };
    for (int it = 0; it < maxIterations; ++it) {
        UpdateEulerConventions(state);
        if (it == 0)
            RecoverTwisting(state, properties, work);
        const double E0 = EvaluateEnergy(state, properties, &g, &H, nullptr, nullptr, nullptr, nullptr);
        if (!finite(E0)) {
            yMavoMsg << yMavoWarn << "YElasticRods::FindEquilibrium() - the rod's energy is not finite; the solve stops"
                     << std::endl;
            return false;
        }
        for (int r = 0; r < rows; ++r) {
            saved[3 * r] = angles(r).roll;
            saved[3 * r + 1] = angles(r).angleZ;
            saved[3 * r + 2] = angles(r).angleY;
        }
        for (;;) {
            gs = g;
            Hs = H;
            for (int r = 0; r < rows; ++r)
                for (int a = 0; a < 3; ++a)
                    Hs[27 * r + 9 + 4 * a] *= 1.0 + lambda;
            if (!detail::SolveBlocTridiagonal(reinterpret_cast<Yvec3<double>*>(gs.data()),
                                              reinterpret_cast<Yvec3<double>*>(Hs.data()), rows)) {
                yMavoMsg << yMavoWarn << "YElasticRods::FindEquilibrium() - the damped system is singular; the solve stops"
                         << std::endl;
                return false;
            }
            move(0.5);
            const double Eh = trialEnergy(false);
            move(0.5);
            const double Ef = trialEnergy(true);
            // A trial energy that is not finite (NaN, or an infinity of either sign) counts as a
            // rise: the step is never kept for it.
            const bool okH = finite(Eh) && Eh <= E0, okF = finite(Ef) && Ef <= E0;
            detail::EquilibriumTrial record;
            if (hooks.trace) {
                record.iteration = it;
                record.lambda = lambda;
                record.energy0 = E0;
                record.energyHalf = Eh;
                record.energyFull = Ef;
            }
            ++trial;
            if (okH || okF) {
                if (lambda >= lambdaFloor)
                    lambda /= 4.0;
                // The full step unless only the half step is acceptable or it is strictly lower.
                const bool half = !okF || (okH && Ef > Eh);
                if (half)
                    move(-0.5);
                if (hooks.trace) {
                    record.end = half ? detail::TrialEnd::HalfStep : detail::TrialEnd::FullStep;
                    hooks.trace->push_back(record);
                }
                break;
            }
            if (hooks.trace)
                hooks.trace->push_back(record);
            for (int r = 0; r < rows; ++r) {
                angles(r).roll = saved[3 * r];
                angles(r).angleZ = saved[3 * r + 1];
                angles(r).angleY = saved[3 * r + 2];
            }
            lambda *= 2.0;
            if (!std::isfinite(lambda)) {
                yMavoMsg << yMavoWarn << "YElasticRods::FindEquilibrium() - no step lowers a non-finite trial energy; "
                         << "the solve stops" << std::endl;
                return false;
            }
        }
    }
    return true;
}

bool FindEquilibrium2D(std::vector<double>& angles, const RodProperties& p, int iterations) {
    const int N = int(angles.size());
    if (N == 0)
        return true;
    for (double& a : angles)
        a = -0.7853981633974483;
    angles[0] = p.rootFrame.roll;
    if (N < 2)
        return true;
    const double h = p.length / (N - 0.5);
    const double kb = (p.bendStiffness11 + p.bendStiffness22) / (2 * h);
    const double G = p.mass * kGravity * h / (N - 0.5);
    const int m = N - 1;
    const std::size_t count = std::size_t(m);
    std::vector<double> sub(count, -kb), diag(count), sup(count, -kb), r(count);
    constexpr double kTwoPi = 6.283185307179586476925286766559;
    for (int it = 0; it < iterations; ++it) {
        for (int i = 1; i < N; ++i) {
            const double w = G * (N - i - 0.5);
            const double D = std::remainder(angles[i] - angles[i - 1], kTwoPi);
            double gi = w * std::cos(angles[i]) + kb * D;
            if (i < N - 1)
                gi -= kb * std::remainder(angles[i + 1] - angles[i], kTwoPi);
            r[i - 1] = gi;
            diag[i - 1] = (i < N - 1 ? 2 * kb : kb) - w * std::sin(angles[i]);
        }
        if (!detail::SolveTridiagonal(sub.data(), diag.data(), sup.data(), r.data(), m)) {
            yMavoMsg << yMavoWarn << "YElasticRods::FindEquilibrium2D() - the system is singular; the solve stops"
                     << std::endl;
            return false;
        }
        for (int i = 1; i < N; ++i)
            angles[i] -= r[i - 1];
    }
    return true;
}

}  // namespace YElasticRods
