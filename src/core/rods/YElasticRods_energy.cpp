// The rod's energy with its gradient, Gauss-Newton Hessian and parameter derivatives.
#include <algorithm>
#include <cmath>

#include "YElasticRods.h"
#include "detail/YRodFrames.h"

namespace YElasticRods {

namespace {

// The bend and twist parts of the last evaluation, read by the fitting operations' reports.
double s_energyBend = 0.0;
double s_energyTwist = 0.0;

constexpr double kTwoPi = 6.283185307179586476925286766559;

// Adds a vertex's 6×6 matrix (its two segments' angles, previous segment first) into the block
// rows of a matrix in the Hessian layout. `i` is the vertex: segment i-1 before it, segment i after.
void scatter(double* H, int i, const double (&L)[6][6]) {
    auto add = [&](double* block, int rowOff, int colOff) {
        for (int c = 0; c < 3; ++c)
            for (int a = 0; a < 3; ++a)
                block[3 * c + a] += L[rowOff + a][colOff + c];
    };
    const int rc = i - 1;  // block row of the segment after the vertex
    add(H + 27 * rc + 9, 3, 3);
    if (i >= 2) {
        const int rp = i - 2;
        add(H + 27 * rp + 9, 0, 0);
        add(H + 27 * rc + 0, 3, 0);
        add(H + 27 * rp + 18, 0, 3);
    }
}

// Adds a vertex's 6-vector into a gradient-layout array.
void scatter(double* g, int i, const double (&l)[6]) {
    for (int a = 0; a < 3; ++a) {
        g[3 * (i - 1) + a] += l[3 + a];
        if (i >= 2)
            g[3 * (i - 2) + a] += l[a];
    }
}

void resizeZero(std::vector<double>* v, std::size_t n) {
    v->assign(n, 0.0);
}

double smoothStep(double x) { return x * x * (3.0 - 2.0 * x); }

}  // namespace

double energyBend() { return s_energyBend; }
double energyTwist() { return s_energyTwist; }

double EvaluateEnergy(const RodStateVars& state, const RodProperties& p, std::vector<double>* gradient,
                      std::vector<double>* hessian, std::vector<double>* gradientDerivatives,
                      std::vector<double>* hessianDerivatives, double* curvatureGradient, double* curvatureHessian) {
    const int N = int(state.segments.size());
    if (curvatureGradient)
        std::fill(curvatureGradient, curvatureGradient + 3, 0.0);
    if (curvatureHessian)
        std::fill(curvatureHessian, curvatureHessian + 4, 0.0);
    const bool derivs = gradient && N >= 2;
    const std::size_t n = N >= 2 ? std::size_t(3 * (N - 1)) : 0;
    const std::size_t hn = N >= 2 ? std::size_t(27 * (N - 1)) : 0;
    if (gradient) {
        resizeZero(gradient, n);
        if (hessian)
            resizeZero(hessian, hn);
        if (gradientDerivatives)
            resizeZero(gradientDerivatives, 6 * n);
        if (hessian && hessianDerivatives)
            resizeZero(hessianDerivatives, 4 * hn);
    }
    const bool wantH = derivs && hessian;
    const bool wantGD = derivs && gradientDerivatives;
    const bool wantHD = wantH && hessianDerivatives;

    double eBend = 0.0, eTwist = 0.0, eGrav = 0.0;
    if (N < 2) {
        s_energyBend = s_energyTwist = 0.0;
        return 0.0;
    }
    const double h = p.length / (N - 0.5);
    const double B11 = p.bendStiffness11 / (2 * h), B12 = p.bendStiffness12 / (2 * h), B22 = p.bendStiffness22 / (2 * h);
    const double kp = p.twistStiffness / h;
    const double nu[2] = {h * p.naturalCurvature2, -h * p.naturalCurvature1};
    const double G = p.mass * kGravity * h / (N - 0.5);
    const double twist0 = h * p.naturalTwist;

    detail::FrameDerivs fP, fC;
    detail::frameWithDerivatives(fC, p.rootFrame);
    for (int i = 1; i < N; ++i) {
        fP = fC;
        const EulerAngles& aP = i == 1 ? p.rootFrame : state.segments[std::size_t(i - 1)];
        const EulerAngles& aC = state.segments[std::size_t(i)];
        detail::frameWithDerivatives(fC, aC);
        const detail::FrameDerivs* F[2] = {&fP, &fC};

        const Yvec3<double> X = y_cross(fP.t, fC.t);
        const double c = y_dot(fP.t, fC.t);
        const double den = 1.0 + c;
        const Yvec3<double> kb = (2.0 / den) * X;

        double d[2][2];  // d_F for F = P, C
        for (int f = 0; f < 2; ++f) {
            d[f][0] = y_dot(kb, F[f]->m2) - nu[0];
            d[f][1] = -y_dot(kb, F[f]->m1) - nu[1];
            eBend += 0.5 * (B11 * d[f][0] * d[f][0] + 2 * B12 * d[f][0] * d[f][1] + B22 * d[f][1] * d[f][1]);
        }

        // Twist: the angle between the frames after parallel transport, with a small shift that
        // keeps the transported direction defined for parallel tangents.
        const bool a = y_dot(fC.u, fP.t) > 0.0, b = c < 0.0;
        const double eps = a == b ? 1e-4 : -1e-4;
        const Yvec3<double> w = fC.t + eps * fC.u;
        const Yvec3<double> bp = y_cross(fP.t, w);
        double bu[2], bv[2], beta[2];
        for (int f = 0; f < 2; ++f) {
            bu[f] = y_dot(bp, F[f]->u);
            bv[f] = y_dot(bp, F[f]->v);
            beta[f] = std::atan2(bv[f], bu[f]);
        }
        const double K = std::remainder(aC.roll - aP.roll - (beta[1] - beta[0]) - twist0, kTwoPi);
        eTwist += 0.5 * kp * K * K;

        const double wg = G * (N - i - 0.5);
        eGrav += wg * fC.t.y;

        const double wt = smoothStep(smoothStep((i - 0.5) / (N - 1)));
        if (curvatureGradient) {
            for (int f = 0; f < 2; ++f) {
                const double Bd1 = B11 * d[f][0] + B12 * d[f][1];
                const double Bd2 = B12 * d[f][0] + B22 * d[f][1];
                curvatureGradient[0] += wt * h * Bd2;
                curvatureGradient[1] += -wt * h * Bd1;
            }
            curvatureGradient[2] += -wt * h * kp * K;
        }
        if (curvatureHessian) {
            curvatureHessian[0] += wt * h * p.bendStiffness22;
            curvatureHessian[1] += -wt * h * p.bendStiffness12;
            curvatureHessian[2] += wt * h * p.bendStiffness11;
            curvatureHessian[3] += wt * h * p.twistStiffness;
        }
        if (!derivs)
            continue;

        // Derivatives in the six local variables (roll, angleZ, angleY of P, then of C).
        Yvec3<double> dtP[6], dtC[6];
        for (int k = 0; k < 6; ++k)
            dtP[k] = dtC[k] = Yvec3<double>(0, 0, 0);
        dtP[1] = fP.dt[0];
        dtP[2] = fP.dt[1];
        dtC[4] = fC.dt[0];
        dtC[5] = fC.dt[1];
        double J[2][2][6];  // J[F][row][var]
        double gK[6];
        for (int k = 0; k < 6; ++k) {
            const Yvec3<double> dX = y_cross(dtP[k], fC.t) + y_cross(fP.t, dtC[k]);
            const double dc = y_dot(dtP[k], fC.t) + y_dot(fP.t, dtC[k]);
            const Yvec3<double> dkb = (2.0 * dX - dc * kb) / den;
            const int owner = k / 3, local = k % 3;
            for (int f = 0; f < 2; ++f) {
                Yvec3<double> dm1(0, 0, 0), dm2(0, 0, 0);
                if (f == owner) {
                    if (local == 0) {
                        dm1 = F[f]->m2;
                        dm2 = -F[f]->m1;
                    } else {
                        dm1 = F[f]->dm1[local - 1];
                        dm2 = F[f]->dm2[local - 1];
                    }
                }
                J[f][0][k] = y_dot(dkb, F[f]->m2) + y_dot(kb, dm2);
                J[f][1][k] = -(y_dot(dkb, F[f]->m1) + y_dot(kb, dm1));
            }
            // The exact differential of each frame's transported angle (the shift included).
            Yvec3<double> dw = dtC[k];
            if (owner == 1 && local > 0)
                dw += eps * fC.du[local - 1];
            const Yvec3<double> dbp = y_cross(dtP[k], w) + y_cross(fP.t, dw);
            double dbeta[2];
            for (int f = 0; f < 2; ++f) {
                Yvec3<double> du(0, 0, 0), dv(0, 0, 0);
                if (f == owner && local > 0) {
                    du = F[f]->du[local - 1];
                    dv = F[f]->dv[local - 1];
                }
                const double dbu = y_dot(dbp, F[f]->u) + y_dot(bp, du);
                const double dbv = y_dot(dbp, F[f]->v) + y_dot(bp, dv);
                dbeta[f] = (bu[f] * dbv - bv[f] * dbu) / (bu[f] * bu[f] + bv[f] * bv[f]);
            }
            gK[k] = -(dbeta[1] - dbeta[0]);
        }
        gK[0] -= 1.0;
        gK[3] += 1.0;
        if (i == 1)  // the root frame is clamped
            for (int k = 0; k < 3; ++k) {
                gK[k] = 0.0;
                for (int f = 0; f < 2; ++f)
                    J[f][0][k] = J[f][1][k] = 0.0;
            }

        double gl[6];
        for (int k = 0; k < 6; ++k) {
            double s = kp * K * gK[k];
            for (int f = 0; f < 2; ++f) {
                const double Bd1 = B11 * d[f][0] + B12 * d[f][1];
                const double Bd2 = B12 * d[f][0] + B22 * d[f][1];
                s += J[f][0][k] * Bd1 + J[f][1][k] * Bd2;
            }
            gl[k] = s;
        }
        gl[4] += wg * fC.dt[0].y;
        gl[5] += wg * fC.dt[1].y;
        scatter(gradient->data(), i, gl);

        if (wantH) {
            double Hl[6][6];
            // One triangle, mirrored, so that the blocks are symmetric to the bit.
            for (int r = 0; r < 6; ++r)
                for (int q = r; q < 6; ++q) {
                    double s = kp * gK[r] * gK[q];
                    for (int f = 0; f < 2; ++f)
                        s += J[f][0][r] * (B11 * J[f][0][q] + B12 * J[f][1][q]) +
                             J[f][1][r] * (B12 * J[f][0][q] + B22 * J[f][1][q]);
                    Hl[r][q] = Hl[q][r] = s;
                }
            Hl[4][4] += wg * fC.ddty[0];
            Hl[4][5] += wg * fC.ddty[1];
            Hl[5][4] += wg * fC.ddty[1];
            Hl[5][5] += wg * fC.ddty[2];
            scatter(hessian->data(), i, Hl);
        }
        if (wantGD) {
            double l[6][6];
            for (int k = 0; k < 6; ++k) {
                l[0][k] = l[1][k] = l[2][k] = l[4][k] = l[5][k] = 0.0;
                for (int f = 0; f < 2; ++f) {
                    l[0][k] += J[f][0][k] * d[f][0];
                    l[1][k] += J[f][0][k] * d[f][1] + J[f][1][k] * d[f][0];
                    l[2][k] += J[f][1][k] * d[f][1];
                    l[4][k] -= B11 * J[f][0][k] + B12 * J[f][1][k];
                    l[5][k] -= B12 * J[f][0][k] + B22 * J[f][1][k];
                }
                l[3][k] = K * gK[k];
            }
            for (int q = 0; q < 6; ++q)
                scatter(gradientDerivatives->data() + q * n, i, l[q]);
        }
        if (wantHD) {
            double l[4][6][6];
            for (int r = 0; r < 6; ++r)
                for (int q = r; q < 6; ++q) {
                    double v[4] = {0.0, 0.0, 0.0, gK[r] * gK[q]};
                    for (int f = 0; f < 2; ++f) {
                        v[0] += J[f][0][r] * J[f][0][q];
                        v[1] += J[f][0][r] * J[f][1][q] + J[f][1][r] * J[f][0][q];
                        v[2] += J[f][1][r] * J[f][1][q];
                    }
                    for (int m = 0; m < 4; ++m)
                        l[m][r][q] = l[m][q][r] = v[m];
                }
            for (int m = 0; m < 4; ++m)
                scatter(hessianDerivatives->data() + m * hn, i, l[m]);
        }
    }
    s_energyBend = eBend;
    s_energyTwist = eTwist;
    return eBend + eTwist + eGrav;
}

}  // namespace YElasticRods
