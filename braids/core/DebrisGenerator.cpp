/*
 * Scatters small instances over the hulls of strands and turns them into 3 x 4 transforms, in two
 * stages that share one Internals object. setStrands twists the strands and stores their hull
 * points; update then builds fiber offsets, prefix sums of face areas and a scale table, counts
 * the instances, checks the memory they need and writes compact records strand by strand. The bake
 * calls read those records back: a frame on the smooth hull first, optionally moved onto a fiber,
 * then tilt, spin, scale and axis mapping. Fiber properties must be set before setStrands, because
 * the twist is applied there. Random values come from seeds and indices alone, so results do not
 * depend on the number of threads.
 */
#include "core/DebrisGenerator.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include <orvo/YMemoryHeadroom.h>

#include "core/BraidRandom.h"
#include "core/FiberBundle.h"
#include "core/FibersGenerator.h"
#include "core/Strand.h"

namespace orvo::trelix {

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;
constexpr float kFltMax = 3.4028235e38f;
/// Instances one strand may draw: a density or an area from a scene or a prim must not turn into
/// an allocation of any size.
constexpr double kMaxInstancesPerStrand = double(1 << 26);
/// Ring faces and segments the instance record can name.
constexpr std::uint32_t kMaxRing = 256;
// A face id keeps the ring face in its top 8 bits and the segment in its low 24, hence 256 and
// 2^24.
constexpr std::uint32_t kMaxSegments = 1u << 24;
/// Below this many items a loop runs on the calling thread: waking the team costs more.
constexpr long long kParallelItems = 4096;

// The factor is 2^-64. The largest integers round up to 2^64 when cast to double, so the result
// lies in [0, 1] with 1 included.
double Uniform(std::uint64_t z) {
    return static_cast<double>(z) * 5.421010862427522e-20;
}

/// The ring size whose hull points the world hull writes (16 for a strand without a ring).
std::uint32_t RingOf(const Strand& s) {
    return s.numHullVertices ? s.numHullVertices : 16u;
}

/// Whether placement and hull baking can address the strand's faces.
bool Placeable(const Strand& s) {
    // The sample test comes first so that the unsigned numSamples - 1 cannot wrap. The highest
    // indices that pass are ring face 255 and segment 2^24 - 1, which just fill their bit fields.
    return s.numSamples >= 2 && RingOf(s) <= kMaxRing && s.numSamples - 1 <= kMaxSegments;
}

/// Morton code of a cell of the 32 x 32 grid over [-1, 1]^2: x in the even bits, y in the odd.
std::uint32_t CellCode(double x, double y) {
    auto cell = [](double c) {
        // Maps -1 to cell 0, 0 to cell 16 and 1 to 32, which the clamp brings back to 31. Clamping
        // before the cast keeps values outside the square from becoming invalid integers.
        const double t = std::trunc((c + 1.0) * 16.0);
        return static_cast<std::uint32_t>(std::clamp(t, 0.0, 31.0));
    };
    const std::uint32_t cx = cell(x), cy = cell(y);
    std::uint32_t code = 0;
    // Cell (3, 1) gives bits 0 and 2 from x and bit 1 from y, so code 7. Codes run from 0 to 1023,
    // and the cells of an aligned 2^w x 2^w block share code >> 2w, which the widening search for
    // fibers relies on.
    for (int b = 0; b < 5; ++b) code |= ((cx >> b) & 1u) << (2 * b) | ((cy >> b) & 1u) << (2 * b + 1);
    return code;
}

/// Uniform cubic B-spline weights at t and their derivatives.
void BSplineWeights(float w[4], float d[4], float t) {
    // The weights sum to 1 and the derivatives to 0 for t outside [0, 1] too, so a caller may
    // extend a patch past its ends. At t = 0 the weights are 1/6, 4/6, 1/6 and 0.
    const float t2 = t * t, t3 = t2 * t, s = 1.0f - t;
    w[0] = s * s * s / 6.0f;
    w[1] = (3.0f * t3 - 6.0f * t2 + 4.0f) / 6.0f;
    w[2] = (-3.0f * t3 + 3.0f * t2 + 3.0f * t + 1.0f) / 6.0f;
    w[3] = t3 / 6.0f;
    d[0] = -s * s / 2.0f;
    d[1] = (9.0f * t2 - 12.0f * t) / 6.0f;
    d[2] = (-9.0f * t2 + 6.0f * t + 3.0f) / 6.0f;
    d[3] = t2 / 2.0f;
}

// A zero vector is left at zero instead of being divided by its length.
void Normalise(float* v) {
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 0)
        for (int a = 0; a < 3; ++a) v[a] /= l;
}

void Cross(float* out, const float* a, const float* b) {
    // All three components are computed before the first write, so out may be the same array as a
    // or b.
    const float x = a[1] * b[2] - a[2] * b[1], y = a[2] * b[0] - a[0] * b[2], z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

/// Columns of a transform.
void GetColumn(const Transform& t, int c, float* v) {
    for (int r = 0; r < 3; ++r) v[r] = t.m[r][c];
}
void SetColumn(Transform& t, int c, const float* v) {
    for (int r = 0; r < 3; ++r) t.m[r][c] = v[r];
}

/// How the computed columns (front X'', up Y', side Z'') land on the prototype's axes: the axis of
/// each and its sign, the side's sign making the frame right-handed.
struct AxisMapping {
    // axis[k] is the matrix column that receives computed column k, and sign[k] is the factor
    // applied to it.
    int axis[3];
    float sign[3];
};

AxisMapping MappingOf(std::int32_t frameAndSeed) {
    // Axis of the front and axis of the up direction, for the six ordered choices of two different
    // axes.
    static const int kPairs[6][2] = {{0, 1}, {0, 2}, {1, 2}, {1, 0}, {2, 0}, {2, 1}};
    const std::uint32_t bits = static_cast<std::uint32_t>(frameAndSeed);
    std::uint32_t pair = (bits >> 2) & 7u;
    // Three bits can hold 6 and 7, which wrap to pairs 0 and 1 so that the table index stays in
    // range.
    if (pair >= 6) pair -= 6;
    const std::uint32_t flip = bits & 3u;
    AxisMapping m;
    m.axis[0] = kPairs[pair][0];
    m.axis[1] = kPairs[pair][1];
    // The axes 0, 1 and 2 sum to 3, so the remainder is the axis not yet used.
    m.axis[2] = 3 - m.axis[0] - m.axis[1];
    m.sign[0] = (flip & 2u) ? -1.0f : 1.0f;
    m.sign[1] = (flip & 1u) ? -1.0f : 1.0f;
    // The parity of (front, up, side) as a permutation of (x, y, z).
    const bool even = (m.axis[1] - m.axis[0] + 3) % 3 == 1;
    // With the value 4 the pair is 1 and no flip is set: front goes to x, up to z and side to y.
    // That order is an odd permutation, so the side gets sign -1 and the frame stays right-handed.
    m.sign[2] = m.sign[0] * m.sign[1] * (even ? 1.0f : -1.0f);
    return m;
}

}  // namespace

void LocalDebrisInstances::setNumInstances(std::size_t numStrands, const std::size_t* counts) {
    // Offsets are running sums with one extra entry: counts 3, 0, 2 give 0, 3, 3, 5. Strand i owns
    // the records from offsets[i] up to but not including offsets[i + 1], and an empty strand has
    // two equal offsets.
    offsets.assign(numStrands + 1, 0);
    for (std::size_t i = 0; i < numStrands; ++i) offsets[i + 1] = offsets[i] + counts[i];
    // resize keeps the records already present, so counts can be filled in strand by strand in
    // ascending order without losing earlier strands.
    instances.resize(offsets[numStrands]);
}

// Permutes the array in place. It is cut into numStrands equal blocks of 4G transforms, whatever
// the real count of each strand. Group g of all blocks is gathered, read across the blocks and
// dealt back in fours.
void InterleaveStrandInstances(Transform* xforms, std::size_t count, std::size_t numStrands) {
    const std::size_t b = numStrands;
    // The buffer holds 4 x 16 transforms, so more than 16 blocks leave the order as it is.
    if (b == 0 || b > 16) return;
    // With 19 transforms and 2 blocks G is 2: each block has 8 transforms and the last 3 stay
    // where they are.
    const std::size_t G = (count / 4) / b;
    Transform buffer[64];
    for (std::size_t g = 0; g < G; ++g) {
        // Row by row of the matrix whose entry (e, i) is element e of group g of block i.
        for (std::size_t e = 0; e < 4; ++e)
            for (std::size_t i = 0; i < b; ++i) buffer[e * b + i] = xforms[4 * G * i + 4 * g + e];
        for (std::size_t i = 0; i < b; ++i) {
            // The rotation by g gives a block a different chunk from one group to the next. With 2
            // blocks, chunk 0 holds elements 0 and 1 of both and chunk 1 holds elements 2 and 3;
            // block 0 takes chunk 0 in group 0 and chunk 1 in group 1.
            const std::size_t chunk = (g + i) % b;
            for (std::size_t e = 0; e < 4; ++e) xforms[4 * G * i + 4 * g + e] = buffer[4 * chunk + e];
        }
    }
}

// Builds the inverse of a cumulative distribution. The density is a quadratic Bezier curve shaped
// by balance and bias; it is integrated over 256 steps, scaled to a total of 256 and inverted, so
// table[j] is the x below which j/256 of the area lies. Balance 0 makes the density flat, and with
// bias 0 as well table[j] is j/256.
void ComputeSimpleCDFTable(double (&table)[257], double balance, double bias) {
    const double a = balance, b = bias;
    double x[257], y[257], c[257];
    x[0] = 0;
    y[0] = 1 - a;
    c[0] = 0;
    const double P[3][2] = {{0, 1 - a}, {(b + 1) / 2, 1 - a * b}, {1, 1 + a}};
    for (int i = 1; i <= 256; ++i) {
        const double t = i / 256.0;
        // de Casteljau.
        double q[2][2];
        for (int k = 0; k < 2; ++k)
            for (int d = 0; d < 2; ++d) q[k][d] = P[k][d] + t * (P[k + 1][d] - P[k][d]);
        x[i] = q[0][0] + t * (q[1][0] - q[0][0]);
        y[i] = q[0][1] + t * (q[1][1] - q[0][1]);
        // Trapezoid rule without the factor 1/2, which the later scaling to 256 cancels.
        c[i] = c[i - 1] + (y[i - 1] + y[i]) * (x[i] - x[i - 1]);
    }
    // A density without area (or a broken one) is taken as uniform.
    if (!(c[256] > 0) || !std::isfinite(c[256])) {
        for (int j = 0; j <= 256; ++j) table[j] = j / 256.0;
        return;
    }
    for (double& v : c) v *= 256.0 / c[256];
    // j carries on across the intervals, because both the table index and the cumulative curve
    // ascend. One interval may fill several entries or none.
    int j = 0;
    for (int i = 1; i <= 255; ++i)
        while (j <= 256 && j <= c[i]) {
            const double d = c[i] - c[i - 1];
            // Linear interpolation inside the interval where the curve reaches j; an interval
            // without area has no slope to divide by and yields its right end.
            table[j] = d > 0 ? x[i - 1] + (j - c[i - 1]) / d * (x[i] - x[i - 1]) : x[i];
            ++j;
        }
    // The last interval is handled apart, with 256 and 1 as exact end values. Rounding in the
    // scaled c[256] could otherwise leave the last entries unset.
    const double span = 256.0 - c[255];
    for (; j <= 256; ++j) table[j] = span > 0 ? x[255] + (j - c[255]) / span * (1.0 - x[255]) : 1.0;
}

double DrawFromCDFTable(const double (&table)[257], std::uint64_t z) {
    // The top 8 bits select the table interval and the low 56 bits the place within it, the
    // multiplier being about 2^-56. The index is at most 255, so e + 1 stays within the 257
    // entries. A top byte of 128 with zeros below returns table[128].
    const std::size_t e = static_cast<std::size_t>(z >> 56);
    const double fraction = static_cast<double>(z & ((std::uint64_t(1) << 56) - 1)) * 1.38777878078e-17;
    return table[e] + fraction * (table[e + 1] - table[e]);
}

// Bounds the translations only, not the extent of what is placed there. For count 0 the box stays
// inverted, min at the largest float and max at its negative.
void ComputeXformsBBox(float* min, float* max, const Transform* xforms, std::size_t count) {
    // Rounded up so that 16 chunks cover everything: 20 transforms give chunks of 2, ten of them
    // filled and six empty. Each iteration writes its own row of lo and hi, so the threads need no
    // locking.
    const std::size_t chunk = (count + 15) / 16;
    float lo[16][3], hi[16][3];
#pragma omp parallel for schedule(static) if (static_cast<long long>(count) >= kParallelItems)
    for (int k = 0; k < 16; ++k) {
        for (int a = 0; a < 3; ++a) {
            lo[k][a] = kFltMax;
            hi[k][a] = -kFltMax;
        }
        const std::size_t first = std::min(count, chunk * k), last = std::min(count, chunk * (k + 1));
        for (std::size_t i = first; i < last; ++i)
            for (int a = 0; a < 3; ++a) {
                lo[k][a] = std::min(lo[k][a], xforms[i].m[a][3]);
                hi[k][a] = std::max(hi[k][a], xforms[i].m[a][3]);
            }
    }
    for (int a = 0; a < 3; ++a) {
        min[a] = kFltMax;
        max[a] = -kFltMax;
        for (int k = 0; k < 16; ++k) {
            min[a] = std::min(min[a], lo[k][a]);
            max[a] = std::max(max[a], hi[k][a]);
        }
    }
}

// State shared by placement and baking. The pointer vectors point into the flat buffers beside
// them, so a buffer must not be resized without rebuilding its pointers.
struct DebrisGenerator::Internals {
    DebrisProperties debrisProperties;
    FiberProperties fiberProperties;
    std::vector<std::size_t> instanceCounts;
    std::vector<Strand> strands;
    // Start of the world hull points per strand, null where a strand has none. Points are stored
    // ring vertex by ring vertex, each with its samples in a row.
    std::vector<const float*> hullPoints;
    std::vector<float> hullPointBuffer;
    std::vector<const float*> ringPointers;
    // Per strand, the area before each face and the total as the last entry.
    std::vector<const double*> faceAreaPointers;
    std::vector<double> faceAreas;
    std::vector<std::uint32_t> permutation;
    // Fibers of strand i have the global indices from fiberOffsets[i] up to fiberOffsets[i + 1].
    std::vector<std::uint64_t> fiberOffsets;
    std::vector<double> fiberSeeds;
    double scaleTable[257] = {};

    void resetStrands(const Strand* const* in, std::size_t count);
    void computePerStrandFiberOffset();
    void computeAreaPerFace();
    void computeScaleLUT() {
        ComputeSimpleCDFTable(scaleTable, debrisProperties.DebrisScaleDistrBalance,
                              debrisProperties.DebrisScaleDistrBias);
    }
    DebrisRefusal refused;

    /// The instances strand s draws and the random state after the draw of their count.
    std::size_t drawCount(std::size_t s, std::uint64_t& z) const;
    void computeDebrisInstances(LocalDebrisInstances& out, std::size_t s);
    void attachDebrisToFibers(LocalDebrisInstances& out, std::size_t s);
    // Attachment reads the offsets, face ids and radii that placement has just written, so the
    // order is fixed.
    void updateStrandInstances(LocalDebrisInstances& out, std::size_t s) {
        computeDebrisInstances(out, s);
        attachDebrisToFibers(out, s);
    }
    void bakeBaseHullXforms(Transform* out, const DebrisInstance* in, std::size_t count, std::size_t s);
    // Expects the hull frames from bakeBaseHullXforms in out and turns them; it does not build a
    // frame from nothing.
    void bakeFiberFrames(Transform* out, const DebrisInstance* in, std::size_t count, const FiberBundle& bundle,
                         std::size_t s);
    void bakeScaleAndRotation(Transform* out, const DebrisInstance* in, std::size_t count);
    void bake(std::vector<Transform>& out, const LocalDebrisInstances& in, const FiberBundle* bundle);
};

// Works in two passes: the point buffer gets its final size before pointers into it are taken. The
// size comes from the input strands and the filling from the twisted copies, so twisting must keep
// ring size and sample count.
void DebrisGenerator::Internals::resetStrands(const Strand* const* in, std::size_t count) {
    // A null input keeps its default strand here, so indices still match those of the caller.
    strands.assign(count, Strand());
    hullPoints.assign(count, nullptr);
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (in[i] && in[i]->numSamples >= 2) total += std::size_t(RingOf(*in[i])) * in[i]->numSamples;
    hullPointBuffer.assign(3 * total, 0.0f);
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!in[i]) continue;
        TwistStrand(strands[i], *in[i], fiberProperties.FiberTwisting);
        if (strands[i].numSamples < 2) continue;
        float(*P)[3] = reinterpret_cast<float(*)[3]>(hullPointBuffer.data()) + at;
        strands[i].computeHullVerticesWorld(P, nullptr, nullptr, false, 0);
        hullPoints[i] = P[0];
        at += std::size_t(RingOf(strands[i])) * strands[i].numSamples;
    }
    // Cleared areas are the signal for computeAreaPerFace to compute them again; without this the
    // sums of the former hulls would be reused.
    faceAreaPointers.clear();
    faceAreas.clear();
}

// Deals the fibers out as evenly as possible, rounding up so that the first strands take the
// surplus. Ten fibers over four strands give 3, 3, 2, 2 and offsets 0, 3, 6, 8, 10.
void DebrisGenerator::Internals::computePerStrandFiberOffset() {
    const std::size_t n = strands.size();
    fiberOffsets.assign(n + 1, 0);
    // A count below 1 deals nothing, as in the fibers generator.
    std::uint64_t remaining = fiberProperties.NumFibers > 0 ? static_cast<std::uint64_t>(fiberProperties.NumFibers) : 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t share = (remaining + (n - i) - 1) / (n - i);
        fiberOffsets[i + 1] = fiberOffsets[i] + share;
        remaining -= share;
    }
}

void DebrisGenerator::Internals::computeAreaPerFace() {
    // The areas depend only on the hull points, so they are kept between updates until the strands
    // are reset.
    if (!faceAreaPointers.empty() && !faceAreas.empty()) return;
    std::size_t total = 0;
    for (std::size_t i = 0; i < strands.size(); ++i)
        total += (hullPoints[i] ? std::size_t(strands[i].numSamples - 1) * RingOf(strands[i]) : 0) + 1;
    // A strand without faces still gets one entry, holding a total of 0.
    faceAreas.assign(total, 0.0);
    faceAreaPointers.assign(strands.size(), nullptr);
    std::size_t at = 0;
    for (std::size_t i = 0; i < strands.size(); ++i) {
        double* C = faceAreas.data() + at;
        faceAreaPointers[i] = C;
        const Strand& s = strands[i];
        const std::size_t F = hullPoints[i] ? std::size_t(s.numSamples - 1) * RingOf(s) : 0;
        at += F + 1;
        if (F == 0) continue;
        const std::size_t S = s.numSamples, R = RingOf(s);
        const float(*P)[3] = reinterpret_cast<const float(*)[3]>(hullPoints[i]);
        const long long ring = static_cast<long long>(R);
#pragma omp parallel for schedule(static) if (ring * static_cast<long long>(S) >= kParallelItems)
        for (long long k = 0; k < ring; ++k) {
            // The last ring vertex joins the first one and closes the tube.
            const std::size_t k1 = (static_cast<std::size_t>(k) + 1) % R;
            for (std::size_t j = 0; j + 1 < S; ++j) {
                const float* a = P[k * S + j];
                const float* b = P[k1 * S + j + 1];
                const float* c = P[k1 * S + j];
                const float* d = P[k * S + j + 1];
                // The differences are the two diagonals of the quad, and half the length of their
                // cross product is its area. A unit square has diagonals of length sqrt(2) at
                // right angles, so the product is 2 and the area 1.
                const float D1[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
                const float D2[3] = {c[0] - d[0], c[1] - d[1], c[2] - d[2]};
                float n[3];
                Cross(n, D1, D2);
                // Faces are numbered ring face first, then segment; placement undoes this with % R
                // and / R. Threads own different k, so they write different entries.
                C[j * R + k] = 0.5f * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            }
        }
        // Exclusive prefix sums, the total last.
        double sum = 0;
        // Areas 2, 3, 1 become 0, 2, 5 with the total 6 behind them. The sum runs on one thread,
        // so its rounding is the same each time.
        for (std::size_t f = 0; f < F; ++f) {
            const double a = C[f];
            C[f] = sum;
            sum += a;
        }
        C[F] = sum;
    }
}

// Changes no state but z, so update can count first and placement can repeat the draw with the
// same result. The face areas must have been computed.
std::size_t DebrisGenerator::Internals::drawCount(std::size_t s, std::uint64_t& z) const {
    const Strand& strand = strands[s];
    const DebrisProperties& p = debrisProperties;
    const bool placeable = hullPoints[s] && Placeable(strand);
    const std::size_t F = placeable ? std::size_t(strand.numSamples - 1) * RingOf(strand) : 0;
    const double A = F ? faceAreaPointers[s][F] : 0.0;
    z = LcgAdvance(std::uint64_t(strand.seed), 1431655765ull);
    // The low five bits select the axis mapping, so only those above them enter the seed. The cast
    // to unsigned makes the shift fill with zeros for negative values.
    z += static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.DebrisFrameAndSeed) >> 5);
    z = LcgStep(LcgStep(z));
    const double x0 = Uniform(z);
    // Rounds at random so that the mean is kept: an expected 2.3 gives 3 when x0 is at least 0.7
    // and 2 otherwise.
    double expected = std::floor(p.DebrisDensity * A + x0);
    // The negated test also catches NaN, which would pass a plain < 0.
    if (!(expected >= 0) || !placeable) expected = 0;
    // The limit is applied while the value is still a double, so infinity or a huge product never
    // reaches the integer cast.
    return static_cast<std::size_t>(std::min(expected, kMaxInstancesPerStrand));
}

// Places the instances by stratified sampling: the hull area is cut into n equal parts and each
// gets one random position. The records are then stored in shuffled order. Strands must be handled
// in ascending order, with the counts of later ones still 0, so that the array only grows at its
// end.
void DebrisGenerator::Internals::computeDebrisInstances(LocalDebrisInstances& out, std::size_t s) {
    const Strand& strand = strands[s];
    const DebrisProperties& p = debrisProperties;
    const bool placeable = hullPoints[s] && Placeable(strand);
    const std::size_t R = RingOf(strand);
    const std::size_t F = placeable ? std::size_t(strand.numSamples - 1) * R : 0;
    const double* C = faceAreaPointers[s];
    const double A = F ? C[F] : 0.0;
    std::uint64_t z = 0;
    const std::size_t n = drawCount(s, z);
    instanceCounts[s] = n;
    out.setNumInstances(strands.size(), instanceCounts.data());
    if (n == 0) return;
    // Area per instance, the width of one stratum.
    const double m = A / static_cast<double>(n);
    permutation.resize(n);
    for (std::size_t i = 0; i < n; ++i) permutation[i] = static_cast<std::uint32_t>(i);
    for (std::size_t i = n; i-- > 0;) {
        z = LcgStep(z);
        // Scales the upper 32 random bits to [0, n): half of their range with n = 10 gives 5. n is
        // at most 2^26, so the product fits in 64 bits.
        const std::size_t j = static_cast<std::size_t>(((z >> 32) * std::uint64_t(n)) >> 32);
        std::swap(permutation[i], permutation[j]);
    }
    DebrisInstance* records = out.instances.data() + out.offsets[s];
    // Makes the radius below uniform in area rather than in distance. With a maximum depth of 0.5
    // this is 0.75, and the radius runs from 1 down to sqrt(1 - 0.75) = 0.5.
    const double depth = 1.0 - (1.0 - p.DebrisMaxDepth) * (1.0 - p.DebrisMaxDepth);
    std::size_t face = 0;
    double accumulated = 0;
    for (std::size_t q = 0; q < n; ++q) {
        DebrisInstance r;
        // An instance takes seven draws in a fixed order: position, u, v, scale, tilt, spin and
        // radius. Adding, dropping or moving one changes the values of all that follow.
        z = LcgStep(z);
        const double position = accumulated + m * Uniform(z);
        // Strata ascend, so the face search below only moves forward and the strand costs one pass
        // over faces and instances. Its limit of F - 1 keeps a position rounded past the total on
        // the last face.
        accumulated += m;
        while (face < F - 1 && C[face + 1] < position) ++face;
        z = LcgStep(z);
        r.u = static_cast<float>(Uniform(z));
        z = LcgStep(z);
        r.v = static_cast<float>(Uniform(z));
        z = LcgStep(z);
        r.scale = static_cast<float>(p.DebrisScaleMin +
                                     (p.DebrisScaleMax - p.DebrisScaleMin) * DrawFromCDFTable(scaleTable, z));
        z = LcgStep(z);
        // Uniform between minus and plus the tilt angle, in degrees.
        r.tilt = static_cast<float>(Uniform(z) * 2 * p.DebrisTiltAngle - p.DebrisTiltAngle);
        z = LcgStep(z);
        r.spin = static_cast<float>(Uniform(z) * 2 * p.DebrisSpinAngle - p.DebrisSpinAngle);
        z = LcgStep(z);
        r.radius = std::sqrt(static_cast<float>(1.0 - Uniform(z) * depth));
        // Face 35 on a ring of 16 is ring face 3 of segment 2, stored as 0x03000002.
        r.faceId = static_cast<std::uint32_t>((face % R) << 24 | ((face / R) & 0xFFFFFFu));
        r.fiberIds = 0;
        records[permutation[q]] = r;
    }
}

// Gives an instance five candidate fibers near its place in the cross-section, one per level.
// Level 0 searches up to 1023 fibers and later levels ever shorter prefixes of the same list, so
// if a bundle lacks the first choice a lower index can stand in.
void DebrisGenerator::Internals::attachDebrisToFibers(LocalDebrisInstances& out, std::size_t s) {
    const std::size_t n = out.offsets[s + 1] - out.offsets[s];
    if (n == 0) return;
    const Strand& strand = strands[s];
    const std::size_t R = RingOf(strand);
    const std::uint64_t f0 = fiberOffsets[s];
    // The cap keeps fiber indices within the 10 bits of level 0.
    const std::size_t g = static_cast<std::size_t>(std::min<std::uint64_t>(fiberOffsets[s + 1] - f0, 1023));
    // Without fibers every pick stays 0: there is nothing to widen the search to.
    if (g == 0) return;
    fiberSeeds.resize(2 * g);
    FibersGenerator::GenerateFiberSeeds(reinterpret_cast<double(*)[2]>(fiberSeeds.data()), f0, f0 + g, strand.seed);
    // Per level, the level's fibers sorted by cell (fiber order within a cell) and each cell's start.
    static const std::size_t kLevelSize[5] = {1023, 256, 64, 16, 4};
    // The fields are 10, 8, 6, 4 and 2 bits wide, 30 in all; bakeFiberFrames unpacks them with the
    // same shifts.
    static const int kShift[5] = {0, 10, 18, 24, 28};
    std::vector<std::uint32_t> codes(g);
    for (std::size_t f = 0; f < g; ++f) codes[f] = CellCode(fiberSeeds[2 * f], fiberSeeds[2 * f + 1]);
    std::vector<std::uint32_t> starts(5 * 1025, 0), sorted(5 * g, 0);
    for (int L = 0; L < 5; ++L) {
        const std::size_t count = std::min(g, kLevelSize[L]);
        std::uint32_t* start = &starts[1025 * L];
        // Counting sort: a cell's count goes one slot higher, so after the running sum start[c] is
        // where cell c begins and start[c + 1] where it ends. That is why a level needs 1025
        // entries for 1024 cells.
        for (std::size_t f = 0; f < count; ++f) ++start[codes[f] + 1];
        for (std::size_t c = 0; c < 1024; ++c) start[c + 1] += start[c];
        // The insertion positions advance in a copy, since the search still needs the untouched
        // starts.
        std::vector<std::uint32_t> fill(start, start + 1024);
        for (std::size_t f = 0; f < count; ++f) sorted[g * L + fill[codes[f]]++] = static_cast<std::uint32_t>(f);
    }
    DebrisInstance* records = out.instances.data() + out.offsets[s];
    const long long numInstances = static_cast<long long>(n);
#pragma omp parallel for schedule(static) if (numInstances >= kParallelItems / 8)
    for (long long q = 0; q < numInstances; ++q) {
        DebrisInstance& r = records[q];
        // Ring face plus v as a fraction of a full turn: face 4 of 16 with v = 0 lies at a quarter
        // turn. With the radius this gives a point in the unit disc, put on the same grid as the
        // fiber seeds.
        const double angle = (double((r.faceId >> 24) & 0xFFu) + r.v) * kTwoPi / static_cast<double>(R);
        const std::uint32_t code = CellCode(r.radius * std::cos(angle), r.radius * std::sin(angle));
        // The state depends on q alone and leaves five steps per instance, one for each level, so
        // the loop may be split among threads in any way.
        std::uint64_t z = LcgAdvance(0, 5 * static_cast<std::uint64_t>(q));
        std::uint32_t ids = 0;
        int widen = 0;  // block of 4^widen cells, carried over to the next levels
        // widen is not reset between levels: a later level holds a subset of the fibers, so a
        // block found empty before is empty there too.
        for (int L = 0; L < 5; ++L) {
            const std::uint32_t* start = &starts[1025 * L];
            std::uint32_t first = 0, count = 0;
            for (;; ++widen) {
                // Clears the low 2 * widen bits to get the first cell of the block: code 27 with
                // widen 1 covers cells 24 to 27. At widen 5 the block is the whole grid.
                const std::uint32_t lo = (code >> (2 * widen)) << (2 * widen);
                const std::uint32_t hi = std::min<std::uint32_t>(lo + (1u << (2 * widen)), 1024);
                first = start[lo];
                count = start[hi] - first;
                if (count > 0 || widen == 5) break;
            }
            z = LcgStep(z);
            const std::uint32_t pick =
                count ? first + static_cast<std::uint32_t>((std::uint64_t(count - 1) * (z >> 32)) >> 32) : 0;
            if (count) ids |= sorted[g * L + pick] << kShift[L];
        }
        r.fiberIds = ids;
    }
}

// Evaluates a bicubic B-spline patch of the hull at the record's u, along the strand, and v,
// around it. Position and frame come from the same 4 x 4 points; the record's radius plays no part
// here.
void DebrisGenerator::Internals::bakeBaseHullXforms(Transform* out, const DebrisInstance* in, std::size_t count,
                                                    std::size_t s) {
    const Strand& strand = strands[s];
    const std::size_t S = strand.numSamples, R = RingOf(strand);
    // No 4 x 4 patch below 4 samples: such a strand's instances stay all zero.
    if (S < 4 || !hullPoints[s] || R > kMaxRing) {
        std::fill(out, out + count, Transform());
        return;
    }
    const float(*P)[3] = reinterpret_cast<const float(*)[3]>(hullPoints[s]);
    ringPointers.resize(R + 3);
    // One ring vertex is repeated in front and two behind, so ring[k] to ring[k + 3] are the
    // vertices k - 1 to k + 2 without a modulo in the inner loop. For R = 16 the order is 15, 0,
    // 1, ..., 15, 0, 1.
    for (std::size_t e = 0; e < R + 3; ++e) ringPointers[e] = P[((e + R - 1) % R) * S];
    const float* const* ring = ringPointers.data();
    const long long n = static_cast<long long>(count);
#pragma omp parallel for schedule(static) if (n >= kParallelItems / 8)
    for (long long i = 0; i < n; ++i) {
        const DebrisInstance& r = in[i];
        const std::size_t j = std::min<std::size_t>(r.faceId & 0xFFFFFFu, S - 2);
        const std::size_t k = ((r.faceId >> 24) & 0xFFu) % R;
        // The patch reads samples h - 1 to h + 2, so h must stay within 1 and S - 3. The two end
        // segments borrow the patch next to them and shift t by one to compensate: with S = 10 and
        // j = 8, h is 7 and t runs from 1 to 2.
        const std::size_t h = std::clamp<std::size_t>(j, 1, S - 3);
        float t = r.u;
        if (j == 0) t -= 1.0f;
        if (j >= S - 2) t += 1.0f;
        float wu[4], du[4], wv[4], dv[4];
        BSplineWeights(wu, du, t);
        BSplineWeights(wv, dv, r.v);
        float pos[3] = {0, 0, 0}, dPu[3] = {0, 0, 0}, dPv[3] = {0, 0, 0};
        for (int b = 0; b < 4; ++b) {
            const float(*run)[3] = reinterpret_cast<const float(*)[3]>(ring[k + b]);
            for (int a = 0; a < 4; ++a) {
                const float* q = run[h - 1 + a];
                for (int c = 0; c < 3; ++c) {
                    pos[c] += wu[a] * wv[b] * q[c];
                    dPu[c] += du[a] * wv[b] * q[c];
                    dPv[c] += wu[a] * dv[b] * q[c];
                }
            }
        }
        float X[3] = {dPu[0], dPu[1], dPu[2]}, Y[3], Z[3];
        Normalise(X);
        // Perpendicular to both surface tangents, hence the hull normal. X and Y are unit vectors
        // at right angles, so Z needs no normalising.
        Cross(Y, dPv, dPu);
        Normalise(Y);
        Cross(Z, X, Y);
        Transform& T = out[i];
        SetColumn(T, 0, X);
        SetColumn(T, 1, Y);
        SetColumn(T, 2, Z);
        SetColumn(T, 3, pos);
    }
}

// Moves the hull frames onto fibers: the position comes from the chosen fiber's curve, and the
// frame is turned by the smallest rotation that takes its X axis to the fiber direction.
void DebrisGenerator::Internals::bakeFiberFrames(Transform* out, const DebrisInstance* in, std::size_t count,
                                                 const FiberBundle& bundle, std::size_t s) {
    const std::size_t S = strands[s].numSamples;
    // The strand index is compared with the bundle's count before the per-strand arrays are read.
    // If the bundle does not match the strand, F is 0 and the strand's transforms become all zero.
    const bool usable = S >= 4 && s < bundle.numStrands && bundle.positions && bundle.tangents &&
                        bundle.samplesPerFiber[s] == S;
    const std::size_t F = usable ? bundle.fibersPerStrand[s] : 0;
    const long long n = static_cast<long long>(count);
#pragma omp parallel for schedule(static) if (n >= kParallelItems / 8)
    for (long long i = 0; i < n; ++i) {
        Transform& T = out[i];
        const DebrisInstance& r = in[i];
        const std::size_t j = std::min<std::size_t>(r.faceId & 0xFFFFFFu, S >= 2 ? S - 2 : 0);
        static const int kShift[5] = {0, 10, 18, 24, 28}, kBits[5] = {10, 8, 6, 4, 2};
        auto vertex = [&](std::size_t f, std::size_t v) { return bundle.vertexOffsets[s] + f * S + v; };
        // A sample with a zero tangent counts as absent.
        auto present = [&](std::size_t v) {
            const float* t = bundle.tangents[v];
            return t[0] != 0.0f || t[1] != 0.0f || t[2] != 0.0f;
        };
        // F is no valid index, so it stands for no fiber found yet.
        std::size_t chosen = F;
        for (int L = 0; L < 5 && chosen == F; ++L) {
            const std::size_t f = (r.fiberIds >> kShift[L]) & ((1u << kBits[L]) - 1u);
            // Both ends of the segment must be present; otherwise the next level's candidate is
            // tried.
            if (f < F && present(vertex(f, j)) && present(vertex(f, j + 1))) chosen = f;
        }
        if (chosen == F) {
            T = Transform();
            continue;
        }
        const float(*P)[3] = bundle.positions;
        float p[4][3];
        const std::size_t v1 = vertex(chosen, j), v2 = v1 + 1;
        for (int c = 0; c < 3; ++c) {
            p[1][c] = P[v1][c];
            p[2][c] = P[v2][c];
            // A missing neighbour is replaced by the mirrored point, which continues the segment
            // in a straight line: 1 and 2 give 0 in front and 3 behind. Testing j first keeps the
            // look-up from reaching into the fiber before.
            p[0][c] = j > 0 && present(v1 - 1) ? P[v1 - 1][c] : 2 * p[1][c] - p[2][c];
            p[3][c] = j + 2 < S && present(v2 + 1) ? P[v2 + 1][c] : 2 * p[2][c] - p[1][c];
        }
        float w[4], d[4];
        BSplineWeights(w, d, r.u);
        float pos[3] = {0, 0, 0}, Fd[3] = {0, 0, 0};
        for (int a = 0; a < 4; ++a)
            for (int c = 0; c < 3; ++c) {
                pos[c] += w[a] * p[a][c];
                Fd[c] += d[a] * p[a][c];
            }
        Normalise(Fd);
        float X[3], Y[3], Z[3];
        GetColumn(T, 0, X);
        GetColumn(T, 1, Y);
        GetColumn(T, 2, Z);
        // For unit vectors this is the cosine of the turn, and the cross product q below is its
        // axis scaled by the sine.
        const float cosine = X[0] * Fd[0] + X[1] * Fd[1] + X[2] * Fd[2];
        float q[3];
        Cross(q, X, Fd);
        auto turn = [&](float* v) {
            // R v = c v + q x v + q (q . v) / (1 + c).
            float qv[3];
            Cross(qv, q, v);
            const float k = (q[0] * v[0] + q[1] * v[1] + q[2] * v[2]) / (1.0f + cosine);
            for (int c = 0; c < 3; ++c) v[c] = cosine * v[c] + qv[c] + q[c] * k;
        };
        // The formula divides by 1 + cosine, which vanishes when the two directions are opposite.
        if (1.0f + cosine > 1e-6f) {
            turn(Y);
            turn(Z);
        } else {
            // The fiber runs against the hull direction: half a turn about the hull normal Y.
            for (float& c : Z) c = -c;
        }
        SetColumn(T, 0, Fd);
        SetColumn(T, 1, Y);
        SetColumn(T, 2, Z);
        SetColumn(T, 3, pos);
    }
}

// Tilts about X, then spins about the tilted Y, then scales and sends the columns to the
// prototype's axes. The translation column is not touched, and an all-zero transform stays zero.
void DebrisGenerator::Internals::bakeScaleAndRotation(Transform* out, const DebrisInstance* in, std::size_t count) {
    const AxisMapping map = MappingOf(debrisProperties.DebrisFrameAndSeed);
    const long long n = static_cast<long long>(count);
#pragma omp parallel for schedule(static) if (n >= kParallelItems / 8)
    for (long long i = 0; i < n; ++i) {
        Transform& T = out[i];
        float X[3], Y[3], Z[3];
        GetColumn(T, 0, X);
        GetColumn(T, 1, Y);
        GetColumn(T, 2, Z);
        // Degrees to radians.
        const float a = in[i].tilt * 0.017453292f, b = in[i].spin * 0.017453292f;
        const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
        float Y1[3], Z1[3], X2[3], Z2[3];
        for (int c = 0; c < 3; ++c) {
            // A tilt of 90 degrees takes Y to Z and Z to -Y.
            Y1[c] = Y[c] * ca + Z[c] * sa;
            Z1[c] = Z[c] * ca - Y[c] * sa;
        }
        for (int c = 0; c < 3; ++c) {
            X2[c] = X[c] * cb - Z1[c] * sb;
            Z2[c] = Z1[c] * cb + X[c] * sb;
        }
        // The columns are read out before the first write, so the mapping can reorder them in
        // place.
        const float* columns[3] = {X2, Y1, Z2};
        for (int k = 0; k < 3; ++k) {
            float v[3];
            for (int c = 0; c < 3; ++c) v[c] = columns[k][c] * in[i].scale * map.sign[k];
            SetColumn(T, map.axis[k], v);
        }
    }
}

// Runs the baking steps strand by strand on the strand's own range of records, then mixes the
// result.
void DebrisGenerator::Internals::bake(std::vector<Transform>& out, const LocalDebrisInstances& in,
                                      const FiberBundle* bundle) {
    const std::size_t numStrands = in.offsets.empty() ? 0 : in.offsets.size() - 1;
    out.assign(in.instances.size(), Transform());
    for (std::size_t s = 0; s < numStrands; ++s) {
        // The end is limited to the records that exist, so offsets that reach further do not lead
        // past the array.
        const std::uint64_t first = in.offsets[s], last = std::min<std::uint64_t>(in.offsets[s + 1], out.size());
        if (last <= first) continue;
        // Records of strands the generator does not have stay all zero.
        if (s >= strands.size()) continue;
        Transform* o = out.data() + first;
        const DebrisInstance* r = in.instances.data() + first;
        const std::size_t count = static_cast<std::size_t>(last - first);
        bakeBaseHullXforms(o, r, count, s);
        // The hull step has left this strand at zero, so there is no frame to turn or scale.
        if (strands[s].numSamples < 4 || !hullPoints[s]) continue;
        if (bundle) bakeFiberFrames(o, r, count, *bundle, s);
        bakeScaleAndRotation(o, r, count);
    }
    // Must come last, because the steps above find a strand by its offsets. Afterwards out[i] need
    // not belong to in.instances[i].
    InterleaveStrandInstances(out.data(), out.size(), numStrands);
}

DebrisGenerator::DebrisGenerator() : m(new Internals()) {}

DebrisGenerator::~DebrisGenerator() {
    delete m;
}

// Density, scale and angles take effect at the next update, but the axis mapping is read while
// baking and so changes the next bake at once.
void DebrisGenerator::setDebrisProperties(const DebrisProperties& properties) {
    m->debrisProperties = properties;
}

// The twist is used by setStrands and the fiber count by update, so strands already set keep their
// former twist.
void DebrisGenerator::setFiberProperties(const FiberProperties& properties) {
    m->fiberProperties = properties;
}

void DebrisGenerator::setStrands(const Strand* const* strands, std::size_t count) {
    m->resetStrands(strands, count);
}

// A headroom of 0 does not count as a bound; the fixed limit applies instead. The refusal is
// written only when the bytes exceed the bound, and exactly the bound still fits.
bool DebrisGenerator::FitsDebrisBytes(std::uint64_t items, std::uint64_t bytes, DebrisRefusal& refusal) {
    const std::uint64_t headroom = YMemoryHeadroom::processHeadroom();
    const std::uint64_t bound = headroom != 0 && headroom < kMaxDebrisBytes ? headroom : kMaxDebrisBytes;
    if (bytes <= bound) return true;
    refusal = {items, bytes, bound};
    return false;
}

const DebrisRefusal& DebrisGenerator::refused() const {
    return m->refused;
}

// Counts the instances of all strands before it makes room for the first record, so a demand that
// is too large is turned down early. On failure it returns false with an empty out, and a recorded
// bound of 0 tells a failed allocation from an exceeded limit.
bool DebrisGenerator::update(LocalDebrisInstances& out) {
    Internals& I = *m;
    I.refused = DebrisRefusal();
    // Counted again by the placement from the same draws: the count is what the slot allocates by.
    std::uint64_t instances = 0;
    try {
        // Zeros for strands not yet placed let the record array grow strand by strand.
        I.instanceCounts.assign(I.strands.size(), 0);
        I.computePerStrandFiberOffset();
        I.computeAreaPerFace();
        I.computeScaleLUT();
        if (I.strands.empty()) return true;
        for (std::size_t s = 0; s < I.strands.size(); ++s) {
            std::uint64_t z = 0;
            instances += I.drawCount(s, z);
        }
        // The product is capped at the largest integer, so an overflow cannot wrap to a small
        // number and pass the check.
        const std::uint64_t bytes =
            instances > UINT64_MAX / kInstanceBytes ? UINT64_MAX : instances * kInstanceBytes;
        if (FitsDebrisBytes(instances, bytes, I.refused)) {
            for (std::size_t s = 0; s < I.strands.size(); ++s) I.updateStrandInstances(out, s);
            return true;
        }
    } catch (const std::bad_alloc&) {
        // Only the calling thread allocates here (the parallel loops write what it sized), so
        // the failure is caught here and refused as a bound would be.
        I.refused = {instances, instances * kInstanceBytes, 0};
    }
    // Drops records already written for earlier strands, so a caller does not see a half-filled
    // result.
    out = LocalDebrisInstances();
    return false;
}

void DebrisGenerator::bakeHullInstances(std::vector<Transform>& out, const LocalDebrisInstances& in) {
    m->bake(out, in, nullptr);
}

// Instances with no usable fiber among their five candidates come out as all-zero transforms
// instead of staying on the hull.
void DebrisGenerator::bakeFiberInstances(std::vector<Transform>& out, const LocalDebrisInstances& in,
                                         const FiberBundle& bundle) {
    m->bake(out, in, &bundle);
}

}  // namespace orvo::trelix
