#include "YMavoClumpApply.h"

#include <maya/MMatrix.h>
#include <maya/MQuaternion.h>
#include <maya/MVector.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>

#include "YMavoClumpAttrData.h"
#include "YMavoClumpedStrand.h"
#include "YMavoSingleClump.h"
#include "YsplineAttr.h"

namespace YMavoClumpApply {

namespace {
// The multiplier and increment of PCG's 64-bit stream.
constexpr std::uint64_t kMultiplier = 6364136223846793005ull;
constexpr std::uint64_t kIncrement = 1442695040888963407ull;

MVector toMVector(const Yvec3<float>& v) { return MVector(v.x, v.y, v.z); }
Yvec3<float> toVec(const MVector& v) { return Yvec3<float>(float(v.x), float(v.y), float(v.z)); }

template <class T>
T lerp(const T& a, const T& b, float t) {
    return a + (b - a) * t;
}
}  // namespace

namespace {
// The affine step of `draw` single steps, state -> mult * state + plus, by squaring the step's
// multiplier and increment per bit of the step count (Brown's jump-ahead).
struct Jump {
    std::uint64_t mult = 1, plus = 0;
};
Jump jumpOf(std::uint64_t draw) {
    Jump acc;
    std::uint64_t curMult = kMultiplier, curPlus = kIncrement;
    for (std::uint64_t delta = draw; delta; delta >>= 1) {
        if (delta & 1) {
            acc.mult *= curMult;
            acc.plus = acc.plus * curMult + curPlus;
        }
        curPlus = (curMult + 1) * curPlus;
        curMult *= curMult;
    }
    return acc;
}

// The jumps to the first draws, which the noise's lattice gradients address over and over, looked up
// instead of rebuilt; the arithmetic is exact modulo 2^64, so a looked-up state equals a jumped one.
constexpr std::uint64_t kJumpTableSize = 4096;
const std::vector<Jump>& jumpTable() {
    static const std::vector<Jump> table = [] {
        std::vector<Jump> t(kJumpTableSize);
        for (std::uint64_t m = 0; m < kJumpTableSize; ++m) t[m] = jumpOf(m);
        return t;
    }();
    return table;
}

std::uint64_t stateAt(const std::vector<Jump>& table, std::uint64_t seed, std::uint64_t draw) {
    const Jump j = draw < kJumpTableSize ? table[draw] : jumpOf(draw);
    return j.mult * seed + j.plus;
}

std::uint64_t nextState(std::uint64_t state) { return state * kMultiplier + kIncrement; }

double valueOf(std::uint64_t state) {
    // The state as a double from its exact halves, rounded once by the sum: the same double as the
    // direct conversion, without the branch on the top bit that the direct one compiles to.
    const double exact = double(std::uint32_t(state >> 32)) * 0x1p32 + double(std::uint32_t(state));
    // The states nearest 2^64 round up to it: the draw stays below 1.
    return std::min(exact * 0x1p-64, 0x1.fffffffffffffp-1);
}

// The six gradients of one octave about lattice point k (channels 0..2 at k, then at k + 1): draws
// 3k + 5 ... 3k + 10 are consecutive, so one jump, then single steps.
void latticeGradients(const std::vector<Jump>& table, std::uint64_t seed, std::uint64_t k, float (&g)[6]) {
    std::uint64_t state = stateAt(table, seed, 3 * k + 5);
    for (int d = 0; d < 6; ++d) {
        g[d] = float(2.0 * valueOf(state) - 1.0);
        state = nextState(state);
    }
}

// One sample of noise; `cache` (one entry per octave, or null) keeps the last lattice point's
// gradients, which the next sample along a strand mostly shares.
struct OctaveCache {
    std::uint64_t k = 0;
    bool valid = false;
    float g[6];
};
constexpr unsigned kCachedOctaves = 32;

Yvec3<float> noiseAt(const std::vector<Jump>& table, std::uint64_t id, float s, unsigned octaves, float period,
                     float ratio, OctaveCache* cache) {
    float sum[3] = {0, 0, 0};
    float a = 1.0f, f = 1.0f / period;
    for (unsigned o = 0; o < octaves; ++o) {
        const float x = s * f;
        const float whole = std::floor(x);
        // A lattice point beyond any strand's reach gives no gradient rather than an undefined index.
        if (!(whole >= 0.0f && whole < 1.8e19f)) break;
        const std::uint64_t k = static_cast<std::uint64_t>(whole);
        const float phi = x - whole;
        const std::uint64_t seed = static_cast<std::uint32_t>(o | static_cast<std::uint32_t>(id << 16));
        const float fade = phi * phi * phi * (phi * (6.0f * phi - 15.0f) + 10.0f);
        float local[6];
        const float* g = local;
        if (cache && o < kCachedOctaves) {
            OctaveCache& c = cache[o];
            if (!c.valid || c.k != k) {
                latticeGradients(table, seed, k, c.g);
                c.k = k;
                c.valid = true;
            }
            g = c.g;
        } else {
            latticeGradients(table, seed, k, local);
        }
        for (int c = 0; c < 3; ++c) sum[c] += (g[c] * phi * (1.0f - fade) + g[c + 3] * (phi - 1.0f) * fade) * a;
        a *= ratio;
        f *= 2.0f;
    }
    return Yvec3<float>(sum[0], sum[1], sum[2]);
}
}  // namespace

std::uint64_t streamState(std::uint64_t seed, std::uint64_t draw) {
    const Jump j = jumpOf(draw);
    return j.mult * seed + j.plus;
}

double streamValue(std::uint64_t seed, std::uint64_t draw) { return valueOf(streamState(seed, draw)); }

Yvec3<float> noise(std::uint64_t id, float s, unsigned octaves, float period, float ratio) {
    return noiseAt(jumpTable(), id, s, octaves, period, ratio, nullptr);
}

void noiseAlong(std::uint64_t id, const float* s, std::size_t count, unsigned octaves, float period, float ratio,
                Yvec3<float>* out) {
    const std::vector<Jump>& table = jumpTable();
    OctaveCache cache[kCachedOctaves];
    for (std::size_t i = 0; i < count; ++i) out[i] = noiseAt(table, id, s[i], octaves, period, ratio, cache);
}

unsigned threadCount(std::size_t ids, unsigned hardware) {
    const unsigned t = hardware == 0 ? 1u : hardware;
    return ids < t ? static_cast<unsigned>(ids) : t;
}

std::vector<std::size_t> threadShares(std::size_t ids, unsigned threads) {
    std::vector<std::size_t> shares;
    std::size_t remaining = ids;
    for (unsigned j = 0; j < threads; ++j) {
        const std::size_t left = threads - j;
        const std::size_t share = (remaining + left - 1) / left;
        shares.push_back(share);
        remaining -= share;
    }
    return shares;
}

void runShares(std::size_t ids, unsigned hardware, const std::function<void(std::size_t, std::size_t)>& work) {
    const std::vector<std::size_t> shares = threadShares(ids, threadCount(ids, hardware));
    if (shares.size() == 1) {
        work(0, ids);
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(shares.size());
    std::size_t begin = 0;
    for (std::size_t share : shares) {
        threads.emplace_back(work, begin, begin + share);
        begin += share;
    }
    for (std::thread& t : threads) t.join();
}

Yvec3<float> transformPoint(const Yvec3<float>& p, const Yhmat3<float>& m) {
    float out[4];
    for (int c = 0; c < 4; ++c) out[c] = p.x * m(0, c) + p.y * m(1, c) + p.z * m(2, c) + m(3, c);
    return Yvec3<float>(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
}

Yhmat3<float> volumeMatrix(float A, float B, const Yvec3<double>& u, const Yvec3<double>& v, float radius,
                           float stretchMagnitude, float twistMagnitude) {
    const double theta = double(std::atan2(B, A) * twistMagnitude);
    const double ct = std::cos(theta), st = std::sin(theta);
    const Yvec3<double> a = u * ct + v * st;
    const Yvec3<double> b = v * ct - u * st;
    const Yvec3<double> c = y_cross(a, b);
    const double g = std::min(double(std::sqrt(A * A + B * B)), 1.0);
    const double stretch = 1.0 + g * double(stretchMagnitude);
    Yhmat3<float> m;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            m(r, k) = float(stretch * a[r] * a[k] + b[r] * b[k] / stretch + c[r] * c[k]);
    const Yvec3<double> t = a * ((stretch - 1.0) * double(radius));
    m(3, 0) = float(t.x), m(3, 1) = float(t.y), m(3, 2) = float(t.z);
    m(0, 3) = m(1, 3) = m(2, 3) = 0.0f;
    m(3, 3) = 1.0f;
    return m;
}

void twistedStrand(const YMavoSingleClump& clump, double twist, const std::vector<float>& twistWeights,
                   double overShootThreshold, YMavoClumpedStrand& record) {
    const std::size_t n = record.unweightedOffsets.size();
    if (n < 2 || clump.samplePositions.size() < n || clump.sampleTangents.size() < n || twistWeights.size() < n)
        return;
    record.workingOffsets.resize(n);
    std::vector<Yvec3<float>> plus(n), minus(n);
    double acc = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // The sample index times the accumulated weighted twist.
        const double angle = double(i) * acc;
        const MVector o = toMVector(record.unweightedOffsets[i]);
        plus[i] = clump.samplePositions[i] + toVec(o.rotateBy(MQuaternion(angle, clump.sampleTangents[i])));
        minus[i] = clump.samplePositions[i] + toVec(o.rotateBy(MQuaternion(-angle, clump.sampleTangents[i])));
        acc += double(twistWeights[i]) * twist;
    }
    const float lenPlus = yClumpPolylineLength(plus);
    const float lenMinus = yClumpPolylineLength(minus);
    const double limit = double(record.originalLength) * clump.curveScale * overShootThreshold;
    const std::vector<Yvec3<float>>& chosen = (lenPlus < limit && lenPlus < lenMinus) ? minus : plus;
    for (std::size_t i = 1; i < n; ++i) record.workingOffsets[i] = chosen[i] - clump.samplePositions[i];
}

namespace {
// The rotations of a clump's sample frames and of their inverses as matrices, made once per clump: a
// vector rotated by a quaternion is the vector times the quaternion's matrix.
struct FrameMatrices {
    std::vector<MMatrix> frames, inverses;
    explicit FrameMatrices(const YMavoSingleClump& clump) {
        frames.reserve(clump.sampleFrames.size());
        inverses.reserve(clump.sampleFrames.size());
        for (const MQuaternion& q : clump.sampleFrames) {
            frames.push_back(q.asMatrix());
            inverses.push_back(q.inverse().asMatrix());
        }
    }
};

void pullStrand(YMavoClumpedStrand& record, const YMavoSingleClump& clump, const std::vector<float>& weights,
                const std::vector<float>& splineWeights, const Yvec3<float>* noise, const float* arcLengths,
                float maxRadialOvershoot, const Yhmat3<float>* volumeMatrices, bool useMap,
                const FrameMatrices* frameMatrices) {
    const std::size_t n = record.workingOffsets.size();
    if (n <= 1) return;
    // Every per-vertex list must reach the strand's last vertex; a record of another vertex count is
    // left as it is until its offsets are rebuilt.
    if (clump.samplePositions.size() < n || clump.sampleFrames.size() < n || clump.sampleTangents.size() < n ||
        weights.size() < n || splineWeights.size() < n || record.originalShape.size() < n)
        return;
    record.currentShape.resize(std::max(record.currentShape.size(), n));
    const float reach = maxRadialOvershoot + clump.radius;
    std::size_t j = 0;
    for (std::size_t i = 1; i < n; ++i) {
        Yvec3<float> o, P;
        float cw, sw;
        if (!noise || !arcLengths || !frameMatrices) {
            o = record.workingOffsets[i];
            P = clump.samplePositions[i];
            cw = weights[i];
            sw = splineWeights[i];
            if (volumeMatrices) o = transformPoint(o, volumeMatrices[i]);
        } else {
            const float alpha = noise[i].x, rho = noise[i].y, tau = noise[i].z;
            const float a = std::clamp(arcLengths[i] + tau, 0.0f, arcLengths[n - 1]);
            while (j + 2 < n && arcLengths[j + 1] <= a) ++j;
            while (j > 0 && arcLengths[j] > a) --j;
            const float span = arcLengths[j + 1] - arcLengths[j];
            // A zero-length curve segment is taken at its start.
            const float t = span > 0.0f ? (a - arcLengths[j]) / span : 0.0f;
            const MVector o0 = toMVector(record.workingOffsets[i]) * frameMatrices->inverses[i];
            const MVector oA = (o0 * frameMatrices->frames[j]).rotateBy(MQuaternion(double(alpha), clump.sampleTangents[j]));
            const MVector oB =
                (o0 * frameMatrices->frames[j + 1]).rotateBy(MQuaternion(double(alpha), clump.sampleTangents[j + 1]));
            P = lerp(clump.samplePositions[j], clump.samplePositions[j + 1], t);
            o = lerp(toVec(oA), toVec(oB), t);
            cw = lerp(weights[j], weights[j + 1], t);
            sw = lerp(splineWeights[j], splineWeights[j + 1], t);
            const float r = o.length();
            if (r != 0.0f) {
                float pushed = std::min(r + rho, std::max(reach, r));
                pushed = std::max(pushed, -reach);
                o = o * (pushed / r);
            }
            if (volumeMatrices)
                o = lerp(transformPoint(o, volumeMatrices[j]), transformPoint(o, volumeMatrices[j + 1]), t);
        }
        if (useMap) cw = (cw - 1.0f) * record.mapValue + 1.0f;
        record.currentShape[i] = (P + o * cw) * sw + record.originalShape[i] * (1.0f - sw);
    }
}

}  // namespace

void clumpStrand(YMavoClumpedStrand& record, const YMavoSingleClump& clump, const std::vector<float>& weights,
                 const std::vector<float>& splineWeights, const Yvec3<float>* noise, const float* arcLengths,
                 float maxRadialOvershoot, const Yhmat3<float>* volumeMatrices, bool useMap) {
    if (noise && arcLengths) {
        const FrameMatrices frames(clump);
        pullStrand(record, clump, weights, splineWeights, noise, arcLengths, maxRadialOvershoot, volumeMatrices, useMap,
                   &frames);
    } else {
        pullStrand(record, clump, weights, splineWeights, noise, arcLengths, maxRadialOvershoot, volumeMatrices, useMap,
                   nullptr);
    }
}

}  // namespace YMavoClumpApply

namespace YMavoClumpApply {

Tables makeTables(const YMavoClumpAttrData& attr, std::size_t n) {
    Tables t;
    t.vertexCount = n;
    YsplineAttr w1, w2, sp, tw, so, vo;
    w1.set(attr.clumpWeights1);
    w2.set(attr.clumpWeights2);
    sp.set(attr.splineWeights);
    tw.set(attr.twistWeights);
    so.set(attr.StochasticDeformOpacity);
    vo.set(attr.VolumeDeformOpacity);
    for (std::size_t i = 0; i < n; ++i) {
        const float u = float(n > 1 ? double(i) / double(n - 1) : 0.0);
        t.weight1.push_back(float(double(w1.getValue(u)) * attr.clumpWeightScaler));
        t.weight2.push_back(float(double(w2.getValue(u)) * attr.clumpWeightScaler));
        t.spline.push_back(sp.getValue(u));
        t.twist.push_back(tw.getValue(u));
        t.stochasticOpacity.push_back(so.getValue(u));
        t.volumeOpacity.push_back(vo.getValue(u));
    }
    t.mirrorTwist = attr.mirrorTwist;
    t.mirrorPerStrand = attr.mirrorPerStrand;
    // One-vertex strands have no segment to twist.
    t.twistStep = n > 1 ? M_PI * attr.twist / 180.0 / double(n - 1) : 0.0;
    t.twistMin = attr.randomizeTwist ? t.twistStep * attr.twistScaleMin : t.twistStep;
    t.twistMax = attr.randomizeTwist ? t.twistStep * attr.twistScaleMax : t.twistStep;
    if (attr.useEccentricity) t.eccentricityOpacity.set(attr.EccentricityOpacity);
    return t;
}

namespace {
// A draw above one half sets its flag; the draw is then stretched back over [0, 1).
bool flipAndRemap(double& u) {
    const bool flip = u > 0.5;
    u = flip ? 2 * (u - 0.5) : 2 * u;
    return flip;
}
}  // namespace

void applyToClump(const YMavoClumpAttrData& attr, const Tables& tables, const Job& job,
                  const Yhmat3<double>& surfaceMatrix, bool fixLengthEnabled, const StrandWriter& write,
                  const StrandWaver& wave) {
    if (!job.clump || !job.curve) return;
    YMavoSingleClump& K = *job.clump;
    if (K.members.empty()) return;
    if (K.compensationMagnitude != attr.compensationMagnitude || K.compensationLength != attr.compensationLength ||
        K.packingMagnitude != attr.packingMagnitude || K.packingLength != attr.packingLength) {
        K.compensationMagnitude = attr.compensationMagnitude;
        K.compensationLength = attr.compensationLength;
        K.packingMagnitude = attr.packingMagnitude;
        K.packingLength = attr.packingLength;
        K.calculateUnweightedShapes(*job.curve, surfaceMatrix);
    }
    const bool stochastic = attr.deformedStrandsRatio > 0 &&
                            (attr.angularMagnitude > 0 || attr.radialMagnitude > 0 || attr.tangentialMagnitude > 0);
    const bool volume = attr.volStretchMagnitude > 0 || attr.volTwistMagnitude > 0;
    const std::size_t k = K.samplePositions.size();
    std::vector<float> arc(k, 0.0f);
    if (stochastic || volume)
        for (std::size_t i = 1; i < k; ++i) arc[i] = arc[i - 1] + (K.samplePositions[i - 1] - K.samplePositions[i]).length();
    std::vector<Yhmat3<float>> matrices;
    if (volume) {
        matrices.reserve(k);
        std::vector<Yvec3<float>> volumeNoise(k);
        noiseAlong(K.clumpId, arc.data(), k, attr.volNumOctaves, attr.volRootPeriod, attr.volOctaveRatio,
                   volumeNoise.data());
        for (std::size_t i = 0; i < k; ++i) {
            const Yvec3<float> nz = volumeNoise[i];
            const float o = i < tables.volumeOpacity.size() ? tables.volumeOpacity[i] : 0.0f;
            const MVector u = MVector(K.majorAxis.x, K.majorAxis.y, K.majorAxis.z).rotateBy(K.sampleFrames[i]);
            const MVector v = MVector(K.minorAxis.x, K.minorAxis.y, K.minorAxis.z).rotateBy(K.sampleFrames[i]);
            matrices.push_back(volumeMatrix(nz.x * o, nz.y * o, Yvec3<double>(u.x, u.y, u.z), Yvec3<double>(v.x, v.y, v.z),
                                            K.radius, attr.volStretchMagnitude, attr.volTwistMagnitude));
        }
    }
    // The frames' rotations are read by the noise's carrying of offsets along the curve only.
    std::unique_ptr<FrameMatrices> frames;
    if (stochastic) frames = std::make_unique<FrameMatrices>(K);
    const bool clumpMirrored =
        tables.mirrorTwist && streamValue(seedOf(attr.randomTwistSeed), K.clumpId + 1) >= 0.5;
    const std::uint64_t seed = seedOf(attr.randomSeed);
    std::vector<Yvec3<float>> strandNoise;
    for (std::size_t m = 0; m < K.members.size(); ++m) {
        auto* member = K.members[m];
        if (!member || !member->second || m >= job.enabled.size() || !job.enabled[m]) continue;
        YMavoClumpedStrand& R = *member->second;
        const std::uint64_t x = member->first;
        // Draws 4x + 1 ... 4x + 5 are consecutive: one jump, then single steps.
        double u[6];
        std::uint64_t state = streamState(seed, 4 * x + 1);
        for (int d = 1; d <= 5; ++d, state = nextState(state)) u[d] = valueOf(state);
        bool flip = false, flipWave = false, flipAmplitude = false;
        if (tables.mirrorPerStrand) flip = flipAndRemap(u[2]);
        if (attr.mirror) {
            flipWave = flipAndRemap(u[3]);
            flipAmplitude = flipAndRemap(u[4]);
        }
        double twist = attr.randomizeTwist ? (1 - u[2]) * tables.twistMin + u[2] * tables.twistMax : tables.twistStep;
        if (clumpMirrored != flip) twist = -twist;
        R.workingOffsets = R.unweightedOffsets;
        if (std::fabs(tables.twistStep) > 1e-5) twistedStrand(K, twist, tables.twist, attr.overShootThreshold, R);
        const Yvec3<float>* noisePtr = nullptr;
        if (stochastic && double(attr.deformedStrandsRatio) > u[5]) {
            // The root's sample is never moved, so its noise is never read.
            strandNoise.assign(k, Yvec3<float>(0, 0, 0));
            if (k > 1)
                noiseAlong(x, arc.data() + 1, k - 1, attr.numOctaves, attr.rootPeriod, attr.octaveRatio,
                           strandNoise.data() + 1);
            for (std::size_t i = 1; i < k; ++i) {
                const Yvec3<float> nz = strandNoise[i];
                const float o = i < tables.stochasticOpacity.size() ? tables.stochasticOpacity[i] : 0.0f;
                strandNoise[i] = Yvec3<float>(nz.x * o * attr.angularMagnitude, nz.y * o * attr.radialMagnitude,
                                              nz.z * o * attr.tangentialMagnitude);
            }
            noisePtr = strandNoise.data();
        }
        pullStrand(R, K, K.useFirstWeights ? tables.weight1 : tables.weight2, tables.spline, noisePtr, arc.data(),
                   attr.maxRadialOvershoot, volume ? matrices.data() : nullptr, attr.useMap, frames.get());
        const float L = R.length();
        float target = float(K.curveScale);
        if (attr.trim && L < R.originalLength) {
            const float kept = float(u[1] * L + (1 - u[1]) * double(float(attr.trimPercentage * L)));
            target = target * float(kept / R.originalLength);
        }
        if (fixLengthEnabled) R.fixLength(target);
        if (write) write(x, R.currentShape);
        if (attr.useEccentricity && wave) {
            double waveLength = attr.randomizeWaveLength
                                    ? attr.waveLengthMin * (1 - u[3]) + u[3] * attr.waveLengthMax
                                    : attr.waveLengthMin;
            double amplitude =
                attr.randomizeAmplitude ? attr.amplitudeMin * (1 - u[4]) + u[4] * attr.amplitudeMax : attr.amplitudeMin;
            if (flipWave) waveLength = -waveLength;
            if (flipAmplitude) amplitude = -amplitude;
            // Waves shorter than a thousandth are left out, and so is an endless one (no frequency).
            if (std::fabs(waveLength) >= 0.001 && amplitude != 0 && 1.0 / waveLength != 0.0)
                wave(x, 1.0 / waveLength, amplitude, tables.eccentricityOpacity, R.currentShape);
        }
    }
}

void applyClumps(const YMavoClumpAttrData& attr, const Tables& tables, const std::vector<Job>& jobs,
                 const Yhmat3<double>& surfaceMatrix, bool fixLengthEnabled, const StrandWriter& write,
                 unsigned hardwareThreads, const StrandWaver& wave) {
    runShares(jobs.size(), hardwareThreads, [&](std::size_t begin, std::size_t end) {
        for (std::size_t j = begin; j < end; ++j)
            applyToClump(attr, tables, jobs[j], surfaceMatrix, fixLengthEnabled, write, wave);
    });
}

}  // namespace YMavoClumpApply
