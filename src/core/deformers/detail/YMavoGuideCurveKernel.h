#pragma once
// The inner loop of a guide-curve deformation: one strand vertex carried by every control point
// of one curve and blended by distance. It runs a million strands times their vertices times the
// curve's control points per frame, so its per-control-point work is laid out as plain loops over
// arrays that the compiler turns into vector instructions.

#include <cstdint>
#include <cstring>
#include <vector>

namespace YMavoGuideCurveInternal {

/// Coefficients of the Taylor polynomial of e^r, 1/13! first, for |r| at most ln 2 / 2.
inline constexpr double kExpCoefficients[14] = {1.6059043836821613e-10,
                                                2.08767569878681e-09,
                                                2.505210838544172e-08,
                                                2.755731922398589e-07,
                                                2.7557319223985893e-06,
                                                2.48015873015873e-05,
                                                0.0001984126984126984,
                                                0.001388888888888889,
                                                0.008333333333333333,
                                                0.041666666666666664,
                                                0.16666666666666666,
                                                0.5,
                                                1.0,
                                                1.0};

/// The exponential's steps on one value or on the lanes of a vector, the same operations in the
/// same order (no fused multiply-adds), so that every lane gives the scalar value to the bit.
/// `Bits` reads and writes a value's 64-bit patterns.
template <class T, class Bits>
inline T expNonPositiveSteps(T x) {
    const T limit = T() - 708.0;
    const auto below = x < limit;
    const T clamped = below ? limit : x;
    const T shifter = T() + 6755399441055744.0;  // 1.5 * 2^52: adding it rounds to an integer
    const T kd = clamped * 1.4426950408889634 + shifter;
    const T k = kd - shifter;
    const T r = (clamped - k * 0.6931471803691238) - k * 1.9082149292705877e-10;
    // The terms from r^3 up by Estrin's scheme (pairs, then pairs of pairs: four multiply-adds
    // deep instead of ten, so that neighbouring lanes' work overlaps), the last three by Horner's,
    // which keeps the rounding of the terms that count most.
    const T r2 = r * r;
    const T r4 = r2 * r2;
    const T r8 = r4 * r4;
    const T e0 = (r * kExpCoefficients[7] + kExpCoefficients[8]) * r2 +
                 (r * kExpCoefficients[9] + kExpCoefficients[10]);
    const T e1 = (r * kExpCoefficients[3] + kExpCoefficients[4]) * r2 +
                 (r * kExpCoefficients[5] + kExpCoefficients[6]);
    const T e2 = r2 * kExpCoefficients[0] + (r * kExpCoefficients[1] + kExpCoefficients[2]);
    const T high = e2 * r8 + (e1 * r4 + e0);
    const T p = ((high * r + kExpCoefficients[11]) * r + kExpCoefficients[12]) * r + kExpCoefficients[13];
    const T value = Bits::fromBits(Bits::toBits(p) + ((Bits::toBits(kd) - Bits::toBits(shifter)) << 52));
    return below ? T() : value;
}

/// 64-bit patterns of one double.
struct ScalarBits {
    static std::uint64_t toBits(double v) {
        std::uint64_t b;
        std::memcpy(&b, &v, 8);
        return b;
    }
    static double fromBits(std::uint64_t b) {
        double v;
        std::memcpy(&v, &b, 8);
        return v;
    }
};

/// e^x for x at most 0 (and any x down to -708), within a few units in the last place; 0 below
/// -708, where the weights it gives have long stopped counting. Written without library calls or
/// branches so that the same steps run on vector lanes.
inline double expNonPositive(double x) {
    return expNonPositiveSteps<double, ScalarBits>(x);
}

/// What the vertex-lane kernel reads of one control point of an affine curve, in two cache lines:
/// the bind position, then the matrix elements 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13 and 14.
struct alignas(64) PackedControlPoint {
    double v[16];
};

/// One curve's control points as the inner loop reads them: per control point its bind position,
/// its current position and the row-vector matrix that carries a bind-pose point to its place in
/// the current pose, all in separate arrays.
struct CurveKernel {
    std::size_t m = 0;
    /// Every matrix maps without a division (fourth column 0, 0, 0, 1).
    bool affine = true;
    /// The bind points and affine matrix elements again, one record per control point: a strand
    /// goes to a curve the thread has usually not seen for a while, and records in consecutive
    /// lines arrive together where a dozen scattered arrays each cost a wait. Built by pack().
    std::vector<PackedControlPoint> packed;
    std::vector<double> bx, by, bz;  ///< bind control points
    std::vector<double> cx, cy, cz;  ///< current control points
    std::vector<double> a[16];       ///< a[4r + c]: element (r, c) of each control point's matrix

    /// Fills `packed` from the arrays; call once they hold the curve's m control points.
    void pack() {
        static const int rows[12] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};
        packed.resize(m);
        for (std::size_t j = 0; j < m; ++j) {
            double* v = packed[j].v;
            v[0] = bx[j];
            v[1] = by[j];
            v[2] = bz[j];
            for (int i = 0; i < 12; ++i) v[3 + i] = a[rows[i]][j];
            v[15] = 0.0;
        }
    }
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
/// weights (not normalised) and carried points stay in the scratch.
bool blendCarriedVertex(const CurveKernel& k, double pbx, double pby, double pbz, double logSensitivity,
                        const double* pull, KernelScratch& s, double& rx, double& ry, double& rz);

/// Two vertices (pb[0..2] and pb[3..5]) against the same curve without a pull, each giving
/// exactly what blendCarriedVertex gives it: found[v], the result r[3v..3v+2] and the scratch
/// s[v] (sized here). The two vertices' steps are independent, so the processor overlaps them.
void blendCarriedVertexPair(const CurveKernel& k, const double* pb, double logSensitivity, KernelScratch* s,
                            bool* found, double* r);

/// True when blendCarriedLanes runs on this processor (for curves that allow it).
bool haveWideLanes();

/// How many entries beyond `count` the arrays of blendCarriedLanes must hold: the lanes of a last,
/// short block of vertices.
constexpr std::size_t kLanePadding = 11;

/// Vertices 0 to count - 1 (x[v], y[v], z[v]) against the same affine curve without a pull, side
/// by side on the processor's widest lanes, each giving exactly what blendCarriedVertex gives it:
/// sum[v], the sum of its weights (the vertex has a target when it is above 0), and the target
/// (rx[v], ry[v], rz[v]), meaningful only then. Every array holds count + kLanePadding entries;
/// the spare entries of x, y and z are overwritten and the spare results are undefined. False,
/// with nothing written, when the curve divides, is not packed or the processor has no such lanes.
bool blendCarriedLanes(const CurveKernel& k, double* x, double* y, double* z, std::size_t count,
                       double logSensitivity, double* sum, double* rx, double* ry, double* rz);

/// blendCarriedLanes on the packed records a[0..m-1] of an affine curve (the caller has checked
/// that its kernel allows the lanes): for a loop that keeps the records' places in a table of its
/// own instead of reading each curve's kernel. False, with nothing written, when m is 0 or the
/// processor has no such lanes.
bool blendPackedLanes(const PackedControlPoint* a, std::size_t m, double* x, double* y, double* z,
                      std::size_t count, double logSensitivity, double* sum, double* rx, double* ry,
                      double* rz);

/// Any number of vertices (pb[3v..3v+2]) against the same affine curve without a pull, side by
/// side on the processor's widest lanes, each giving exactly what blendCarriedVertex gives it:
/// found[v] and r[3v..3v+2] (0 where not found). Keeps no per-control-point scratch. False, with
/// nothing written, when the curve divides, is not packed or the processor has no such lanes.
bool blendCarriedVertices(const CurveKernel& k, const double* pb, std::size_t count, double logSensitivity,
                          bool* found, double* r);

}  // namespace YMavoGuideCurveInternal
