#pragma once
// The inner loop of a guide-curve deformation: one strand vertex carried by every control point
// of one curve and blended by distance. It runs a million strands times their vertices times the
// curve's control points per frame, so its per-control-point work is laid out as plain loops over
// arrays that the compiler turns into vector instructions.

#include <cstdint>
#include <cstring>
#include <vector>

namespace YMavoGuideCurveInternal {

/// e^x for x at most 0 (and any x down to -708), within a few units in the last place; 0 below
/// -708, where the weights it gives have long stopped counting. Written without library calls or
/// branches so that a loop of it vectorises; the same operations on every path, so its value does
/// not depend on how the loop was split.
inline double expNonPositive(double x) {
    const double clamped = x < -708.0 ? -708.0 : x;
    const double shifter = 6755399441055744.0;  // 1.5 * 2^52: adding it rounds to an integer
    const double kd = clamped * 1.4426950408889634 + shifter;
    const double k = kd - shifter;
    const double r = (clamped - k * 0.6931471803691238) - k * 1.9082149292705877e-10;
    double p = 1.6059043836821613e-10;  // 1 / 13!
    p = p * r + 2.08767569878681e-09;
    p = p * r + 2.505210838544172e-08;
    p = p * r + 2.755731922398589e-07;
    p = p * r + 2.7557319223985893e-06;
    p = p * r + 2.48015873015873e-05;
    p = p * r + 0.0001984126984126984;
    p = p * r + 0.001388888888888889;
    p = p * r + 0.008333333333333333;
    p = p * r + 0.041666666666666664;
    p = p * r + 0.16666666666666666;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;
    std::uint64_t kBits, pBits, shifterBits;
    std::memcpy(&kBits, &kd, 8);
    std::memcpy(&shifterBits, &shifter, 8);
    std::memcpy(&pBits, &p, 8);
    pBits += (kBits - shifterBits) << 52;
    double result;
    std::memcpy(&result, &pBits, 8);
    return x < -708.0 ? 0.0 : result;
}

/// One curve's control points as the inner loop reads them: per control point its bind position,
/// its current position and the row-vector matrix that carries a bind-pose point to its place in
/// the current pose, all in separate arrays.
struct CurveKernel {
    std::size_t m = 0;
    /// Every matrix maps without a division (fourth column 0, 0, 0, 1).
    bool affine = true;
    std::vector<double> bx, by, bz;        ///< bind control points
    std::vector<double> cx, cy, cz;        ///< current control points
    std::vector<double> a[16];             ///< a[4r + c]: element (r, c) of each control point's matrix
};

/// Scratch of one thread for the kernel, sized for the largest curve.
struct KernelScratch {
    std::vector<double> w, px, py, pz;
    void reserve(std::size_t m) {
        if (w.size() < m) {
            w.resize(m);
            px.resize(m);
            py.resize(m);
            pz.resize(m);
        }
    }
};

/// The vertex pb carried by every control point of the curve and blended with weights
/// e^(-distance * logSensitivity); with a pull b[j] (null for none) the carried point j is drawn
/// towards current control point j. False when no weight is above 0. The per-control-point
/// values stay in the scratch (w normalised).
bool blendCarriedVertex(const CurveKernel& k, double pbx, double pby, double pbz, double logSensitivity,
                        const double* pull, KernelScratch& s, double& rx, double& ry, double& rz);

}  // namespace YMavoGuideCurveInternal
