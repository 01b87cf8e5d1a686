#include "YMavoClumpApply.h"

#include <emmintrin.h>
#include <math.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "YMavoClumpAttrData.h"
#include "YMavoClumpRotation.h"
#include "YMavoClumpedStrand.h"
#include "YMavoSingleClump.h"
#include "YsplineAttr.h"

namespace YMavoClumpApply {

namespace Rot = YMavoClumpRotation;

namespace {

template <class T>
T lerp(const T& a, const T& b, float t) {
    return a + (b - a) * t;
}

// What the per-vertex loops of one clump turn offsets by, made once per clump: its sample frames and
// their inverses as matrices, its sample tangents as unit axes, and per curve segment the frames and
// axes of both ends side by side in the two lanes of SSE2 registers, so that an offset carried to both
// ends and turned there takes one packed operation where two scalar ones did the same arithmetic.
struct ClumpRotations {
    std::vector<Ymat3<double>> frames, inverses;
    std::vector<Rot::Axis> axes;
    struct Segment {
        __m128d frame[9];  // entry (r, c) at 3r + c; lane 0 the segment's start, lane 1 its end
        __m128d axis[3];
        __m128d none;  // all bits set in a lane whose tangent is zero (no turn there)
    };
    std::vector<Segment> segments;

    explicit ClumpRotations(const YMavoSingleClump& clump) {
        frames.reserve(clump.sampleFrames.size());
        inverses.reserve(clump.sampleFrames.size());
        for (const MQuaternion& q : clump.sampleFrames) {
            frames.push_back(Rot::frameMatrix(q));
            inverses.push_back(Rot::inverseFrameMatrix(q));
        }
        axes.reserve(clump.sampleTangents.size());
        for (const MVector& t : clump.sampleTangents) axes.push_back(Rot::axisOf(t));
        const std::size_t count = std::min(frames.size(), axes.size());
        segments.resize(count > 1 ? count - 1 : 0);
        for (std::size_t j = 0; j + 1 < count; ++j) {
            Segment& g = segments[j];
            for (int e = 0; e < 9; ++e) g.frame[e] = _mm_set_pd(frames[j + 1].m[e], frames[j].m[e]);
            for (int c = 0; c < 3; ++c) g.axis[c] = _mm_set_pd(axes[j + 1].unit[c], axes[j].unit[c]);
            g.none = _mm_castsi128_pd(_mm_set_epi64x(axes[j + 1].none ? -1 : 0, axes[j].none ? -1 : 0));
        }
    }

    // The offset o0 (in the root's frame) carried to both ends of segment j by their frames, then
    // turned about their tangents by the angle whose half has sine s and cosine c: lane by lane the
    // arithmetic of `o0 * frames[e] * Rot::turnMatrix(axes[e], s, c)`, rounded to float.
    void carry(std::size_t j, const Yvec3<double>& o0, double s, double c, Yvec3<float>& atStart,
               Yvec3<float>& atEnd) const {
        const Segment& g = segments[j];
        const __m128d ox = _mm_set1_pd(o0.x), oy = _mm_set1_pd(o0.y), oz = _mm_set1_pd(o0.z);
        __m128d v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = _mm_add_pd(_mm_add_pd(_mm_mul_pd(ox, g.frame[k]), _mm_mul_pd(oy, g.frame[3 + k])),
                              _mm_mul_pd(oz, g.frame[6 + k]));
        // The quaternion (axis s, c), or (0, 0, 0, 1) without an axis, normalised.
        const __m128d sv = _mm_set1_pd(s), one = _mm_set1_pd(1.0), two = _mm_set1_pd(2.0);
        __m128d x = _mm_andnot_pd(g.none, _mm_mul_pd(g.axis[0], sv));
        __m128d y = _mm_andnot_pd(g.none, _mm_mul_pd(g.axis[1], sv));
        __m128d z = _mm_andnot_pd(g.none, _mm_mul_pd(g.axis[2], sv));
        __m128d w = _mm_or_pd(_mm_and_pd(g.none, one), _mm_andnot_pd(g.none, _mm_set1_pd(c)));
        const __m128d len = _mm_sqrt_pd(_mm_add_pd(
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(x, x), _mm_mul_pd(y, y)), _mm_mul_pd(z, z)), _mm_mul_pd(w, w)));
        // A length of exactly 1 divides nothing; a length of 0 leaves the quaternion as it is.
        if (_mm_movemask_pd(_mm_cmpneq_pd(len, one))) {
            const __m128d positive = _mm_cmpgt_pd(len, _mm_setzero_pd());
            auto divided = [&](__m128d q) {
                return _mm_or_pd(_mm_and_pd(positive, _mm_div_pd(q, len)), _mm_andnot_pd(positive, q));
            };
            x = divided(x), y = divided(y), z = divided(z), w = divided(w);
        }
        const __m128d xx = _mm_mul_pd(x, x), yy = _mm_mul_pd(y, y), zz = _mm_mul_pd(z, z);
        const __m128d xy = _mm_mul_pd(x, y), xz = _mm_mul_pd(x, z), yz = _mm_mul_pd(y, z);
        const __m128d wx = _mm_mul_pd(w, x), wy = _mm_mul_pd(w, y), wz = _mm_mul_pd(w, z);
        const __m128d m00 = _mm_sub_pd(one, _mm_mul_pd(two, _mm_add_pd(yy, zz)));
        const __m128d m01 = _mm_mul_pd(two, _mm_add_pd(xy, wz)), m02 = _mm_mul_pd(two, _mm_sub_pd(xz, wy));
        const __m128d m10 = _mm_mul_pd(two, _mm_sub_pd(xy, wz));
        const __m128d m11 = _mm_sub_pd(one, _mm_mul_pd(two, _mm_add_pd(xx, zz)));
        const __m128d m12 = _mm_mul_pd(two, _mm_add_pd(yz, wx));
        const __m128d m20 = _mm_mul_pd(two, _mm_add_pd(xz, wy)), m21 = _mm_mul_pd(two, _mm_sub_pd(yz, wx));
        const __m128d m22 = _mm_sub_pd(one, _mm_mul_pd(two, _mm_add_pd(xx, yy)));
        const __m128d rx =
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(v[0], m00), _mm_mul_pd(v[1], m10)), _mm_mul_pd(v[2], m20));
        const __m128d ry =
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(v[0], m01), _mm_mul_pd(v[1], m11)), _mm_mul_pd(v[2], m21));
        const __m128d rz =
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(v[0], m02), _mm_mul_pd(v[1], m12)), _mm_mul_pd(v[2], m22));
        alignas(16) float fx[4], fy[4], fz[4];
        _mm_store_ps(fx, _mm_cvtpd_ps(rx));
        _mm_store_ps(fy, _mm_cvtpd_ps(ry));
        _mm_store_ps(fz, _mm_cvtpd_ps(rz));
        atStart = Yvec3<float>(fx[0], fy[0], fz[0]);
        atEnd = Yvec3<float>(fx[1], fy[1], fz[1]);
    }
};

// A strand's points on the stack while it has no more vertices than this, otherwise on the heap.
constexpr std::size_t kStackVertices = 64;
class Scratch {
public:
    explicit Scratch(std::size_t n)
        : m_heap(n > kStackVertices ? n : 0), m_data(n > kStackVertices ? m_heap.data() : m_stack) {}
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    Yvec3<float>& operator[](std::size_t i) { return m_data[i]; }
    const Yvec3<float>* data() const { return m_data; }

private:
    Yvec3<float> m_stack[kStackVertices];
    std::vector<Yvec3<float>> m_heap;
    Yvec3<float>* m_data;
};

void twistWith(const YMavoSingleClump& clump, const Rot::Axis* axes, double twist,
               const std::vector<float>& twistWeights, double overShootThreshold,
               YMavoClumpedStrand& record) {
    const std::size_t n = record.unweightedOffsets.size();
    if (n < 2 || clump.samplePositions.size() < n || clump.sampleTangents.size() < n ||
        twistWeights.size() < n)
        return;
    record.workingOffsets.resize(n);
    Scratch plus(n), minus(n);
    double acc = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // The sample index times the accumulated weighted twist.
        const double angle = double(i) * acc;
        const Yvec3<double> o(record.unweightedOffsets[i]);
        plus[i] = clump.samplePositions[i] + Yvec3<float>(o * Rot::turnMatrix(axes[i], angle));
        minus[i] = clump.samplePositions[i] + Yvec3<float>(o * Rot::turnMatrix(axes[i], -angle));
        acc += double(twistWeights[i]) * twist;
    }
    const float lenPlus = yClumpPolylineLength(plus.data(), n);
    const float lenMinus = yClumpPolylineLength(minus.data(), n);
    const double limit = double(record.originalLength) * clump.curveScale * overShootThreshold;
    Scratch& chosen = (lenPlus < limit && lenPlus < lenMinus) ? minus : plus;
    for (std::size_t i = 1; i < n; ++i) record.workingOffsets[i] = chosen[i] - clump.samplePositions[i];
}

}  // namespace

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

WorkerThread::WorkerThread(WorkerThread&& other) noexcept
    : m_id(other.m_id), m_joinable(std::exchange(other.m_joinable, false)) {}

WorkerThread& WorkerThread::operator=(WorkerThread&& other) noexcept {
    if (m_joinable) std::terminate();
    m_id = other.m_id;
    m_joinable = std::exchange(other.m_joinable, false);
    return *this;
}

WorkerThread::~WorkerThread() {
    if (m_joinable) std::terminate();
}

void WorkerThread::join() {
    const int failed = m_joinable ? pthread_join(m_id, nullptr) : EINVAL;
    if (failed) throw std::system_error(failed, std::generic_category(), "joining a clump worker thread");
    m_joinable = false;
}

WorkerThread startWorker(std::function<void()> body) {
    auto held = std::make_unique<std::function<void()>>(std::move(body));
    pthread_attr_t attributes;
    int failed = pthread_attr_init(&attributes);
    if (failed) throw std::system_error(failed, std::generic_category(), "creating a clump worker thread");
    failed = pthread_attr_setstacksize(&attributes, kWorkerStackBytes);
    WorkerThread worker;
    if (!failed)
        failed = pthread_create(
            &worker.m_id, &attributes,
            [](void* argument) noexcept -> void* {
                const std::unique_ptr<std::function<void()>> run(
                    static_cast<std::function<void()>*>(argument));
                (*run)();
                return nullptr;
            },
            held.get());
    pthread_attr_destroy(&attributes);
    if (failed) throw std::system_error(failed, std::generic_category(), "creating a clump worker thread");
    held.release();  // the thread owns it now
    worker.m_joinable = true;
    return worker;
}

void runShares(std::size_t ids, unsigned hardware, const std::function<void(std::size_t, std::size_t)>& work,
               const ThreadStarter& startThread) {
    const std::vector<std::size_t> shares = threadShares(ids, threadCount(ids, hardware));
    if (shares.size() == 1) {
        work(0, ids);
        return;
    }
    // A thread that cannot be created leaves its share to the calling thread, after the others are
    // started; no thread is left unjoined, and the first such error is thrown once all are joined.
    std::vector<WorkerThread> threads(shares.size());
    std::vector<std::size_t> begins(shares.size() + 1, 0);
    for (std::size_t j = 0; j < shares.size(); ++j) begins[j + 1] = begins[j] + shares[j];
    std::vector<std::size_t> leftToCaller;
    std::exception_ptr error;
    // Each worker reports its share's end here, and the caller joins the workers in the order they
    // finish. A join frees the thread's stack, and beyond the few stacks the C library keeps for reuse
    // it unmaps it, which flushes every core's address translations: joined in share order, the early
    // finishers wait for the slowest share (often the first, whose thread gets a core last) and all
    // their stacks are unmapped one after another once it ends. Joined as they finish, that work falls
    // while the last shares still run, and the call ends about one join after its slowest share.
    struct Ends {
        std::mutex lock;
        std::condition_variable reported;
        std::vector<std::size_t> order;
    } ends;
    ends.order.reserve(shares.size());
    for (std::size_t j = 0; j < shares.size(); ++j) {
        const std::size_t begin = begins[j], end = begins[j + 1];
        try {
            // Each thread holds a reference to the one function, not a copy of it.
            threads[j] = startThread([&work, &ends, begin, end, j] {
                work(begin, end);
                {
                    const std::lock_guard<std::mutex> hold(ends.lock);
                    ends.order.push_back(j);
                }
                // The caller cannot return before it has joined this thread, so `ends` outlives it.
                ends.reported.notify_one();
            });
        } catch (...) {
            if (!error) error = std::current_exception();
            leftToCaller.push_back(j);
        }
    }
    try {
        for (std::size_t j : leftToCaller) work(begins[j], begins[j + 1]);
    } catch (...) {
        for (WorkerThread& t : threads)
            if (t.joinable()) t.join();
        throw;
    }
    const std::size_t started = shares.size() - leftToCaller.size();
    std::unique_lock<std::mutex> hold(ends.lock);
    for (std::size_t joined = 0; joined < started;) {
        ends.reported.wait(hold, [&] { return ends.order.size() > joined; });
        const std::size_t j = ends.order[joined++];
        hold.unlock();
        if (threads[j].joinable()) threads[j].join();
        hold.lock();
    }
    hold.unlock();
    if (error) std::rethrow_exception(error);
}

void runShares(std::size_t ids, unsigned hardware, const std::function<void(std::size_t, std::size_t)>& work) {
    static const ThreadStarter plain = startWorker;
    runShares(ids, hardware, work, plain);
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
    std::vector<Rot::Axis> axes;
    for (const MVector& t : clump.sampleTangents) axes.push_back(Rot::axisOf(t));
    twistWith(clump, axes.data(), twist, twistWeights, overShootThreshold, record);
}

namespace {

template <class T>
void prefetchList(const std::vector<T>& list) {
    prefetchSpan(list.data(), list.size() * sizeof(T));
}

// The members of a clump lie apart on the heap (map node, record, its point lists), and the strand in
// hand is long enough to hide a memory load: so while member m is applied, the map node of member m + 4,
// the record of m + 2 and the point lists of m + 1 are asked for, each step reading only what the step
// before it brought in (the node four on, as the writer's look-ahead reads the node three on). Nothing
// here changes a value.
void prefetchMembers(const std::vector<YMavoSingleClump::Member>& members, std::size_t m) {
    const std::size_t count = members.size();
    if (m + 4 < count && members[m + 4]) prefetchLine(members[m + 4]);
    if (m + 2 < count && members[m + 2])
        if (const YMavoClumpedStrand* r = members[m + 2]->second.get()) prefetchSpan(r, sizeof(*r));
    if (m + 1 < count && members[m + 1])
        if (const YMavoClumpedStrand* r = members[m + 1]->second.get()) {
            prefetchList(r->originalShape);
            prefetchList(r->currentShape);
            prefetchList(r->unweightedOffsets);
            prefetchList(r->workingOffsets);
        }
}

// Makes `to` equal to `from`; when it already is, bit for bit, nothing is written (the usual case
// between applications without twist), which spares the memory traffic of storing the list again.
void assignUnlessEqual(std::vector<Yvec3<float>>& to, const std::vector<Yvec3<float>>& from) {
    if (to.size() == from.size() &&
        (to.empty() || std::memcmp(to.data(), from.data(), to.size() * sizeof(Yvec3<float>)) == 0))
        return;
    to = from;
}

void pullStrand(YMavoClumpedStrand& record, const YMavoSingleClump& clump, const std::vector<float>& weights,
                const std::vector<float>& splineWeights, const Yvec3<float>* noise, const float* arcLengths,
                float maxRadialOvershoot, const Yhmat3<float>* volumeMatrices, bool useMap,
                const ClumpRotations* rotations) {
    const std::size_t n = record.workingOffsets.size();
    if (n <= 1) return;
    // Every per-vertex list must reach the strand's last vertex; a record of another vertex count is
    // left as it is until its offsets are rebuilt.
    if (clump.samplePositions.size() < n || clump.sampleFrames.size() < n || clump.sampleTangents.size() < n ||
        weights.size() < n || splineWeights.size() < n || record.originalShape.size() < n)
        return;
    record.currentShape.resize(std::max(record.currentShape.size(), n));
    if (!noise || !arcLengths || !rotations) {
        // Without noise each vertex takes its own sample: the lists read through plain pointers, as
        // the shape written cannot overlap them.
        const Yvec3<float>* offsets = record.workingOffsets.data();
        const Yvec3<float>* samples = clump.samplePositions.data();
        const Yvec3<float>* original = record.originalShape.data();
        const float* clumpWeights = weights.data();
        const float* spline = splineWeights.data();
        const float mapValue = record.mapValue;
        Yvec3<float>* out = record.currentShape.data();
        for (std::size_t i = 1; i < n; ++i) {
            Yvec3<float> o = offsets[i];
            if (volumeMatrices) o = transformPoint(o, volumeMatrices[i]);
            float cw = clumpWeights[i];
            const float sw = spline[i];
            if (useMap) cw = (cw - 1.0f) * mapValue + 1.0f;
            out[i] = (samples[i] + o * cw) * sw + original[i] * (1.0f - sw);
        }
        return;
    }
    const float reach = maxRadialOvershoot + clump.radius;
    std::size_t j = 0;
    for (std::size_t i = 1; i < n; ++i) {
        const float alpha = noise[i].x, rho = noise[i].y, tau = noise[i].z;
        const float a = std::clamp(arcLengths[i] + tau, 0.0f, arcLengths[n - 1]);
        while (j + 2 < n && arcLengths[j + 1] <= a) ++j;
        while (j > 0 && arcLengths[j] > a) --j;
        const float span = arcLengths[j + 1] - arcLengths[j];
        // A zero-length curve segment is taken at its start.
        const float t = span > 0.0f ? (a - arcLengths[j]) / span : 0.0f;
        // The same turn about the tangents at both ends of the segment: one half angle.
        double sh, ch;
        ::sincos(double(alpha) / 2, &sh, &ch);
        const Yvec3<double> o0 = Yvec3<double>(record.workingOffsets[i]) * rotations->inverses[i];
        Yvec3<float> oA, oB;
        rotations->carry(j, o0, sh, ch, oA, oB);
        const Yvec3<float> P = lerp(clump.samplePositions[j], clump.samplePositions[j + 1], t);
        Yvec3<float> o = lerp(oA, oB, t);
        float cw = lerp(weights[j], weights[j + 1], t);
        const float sw = lerp(splineWeights[j], splineWeights[j + 1], t);
        const float r = o.length();
        if (r != 0.0f) {
            float pushed = std::min(r + rho, std::max(reach, r));
            pushed = std::max(pushed, -reach);
            o = o * (pushed / r);
        }
        if (volumeMatrices)
            o = lerp(transformPoint(o, volumeMatrices[j]), transformPoint(o, volumeMatrices[j + 1]), t);
        if (useMap) cw = (cw - 1.0f) * record.mapValue + 1.0f;
        record.currentShape[i] = (P + o * cw) * sw + record.originalShape[i] * (1.0f - sw);
    }
}

}  // namespace

void clumpStrand(YMavoClumpedStrand& record, const YMavoSingleClump& clump, const std::vector<float>& weights,
                 const std::vector<float>& splineWeights, const Yvec3<float>* noise, const float* arcLengths,
                 float maxRadialOvershoot, const Yhmat3<float>* volumeMatrices, bool useMap) {
    if (noise && arcLengths) {
        const ClumpRotations rotations(clump);
        pullStrand(record, clump, weights, splineWeights, noise, arcLengths, maxRadialOvershoot,
                   volumeMatrices, useMap, &rotations);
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
    const bool twisting = std::fabs(tables.twistStep) > 1e-5;
    const std::size_t k = K.samplePositions.size();
    // The frames' rotations turn the volume's axes and carry noisy offsets along the curve; the unit
    // tangents are the twist's and the noise's axes.
    std::unique_ptr<ClumpRotations> rotations;
    if (stochastic || volume || twisting) rotations = std::make_unique<ClumpRotations>(K);
    // The arc lengths only for the noise and the volume: without them a clump allocates nothing here.
    std::vector<float> arc(stochastic || volume ? k : 0, 0.0f);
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
            const Yvec3<double> u = K.majorAxis * rotations->frames[i];
            const Yvec3<double> v = K.minorAxis * rotations->frames[i];
            matrices.push_back(volumeMatrix(nz.x * o, nz.y * o, u, v, K.radius, attr.volStretchMagnitude,
                                            attr.volTwistMagnitude));
        }
    }
    const bool clumpMirrored =
        tables.mirrorTwist && streamValue(seedOf(attr.randomTwistSeed), K.clumpId + 1) >= 0.5;
    const std::uint64_t seed = seedOf(attr.randomSeed);
    // A strand's draws are read by the trim (1), the per-strand mirror and the random twist (2), the
    // wave's mirror, length and amplitude (3, 4) and the choice of noisy strands (5).
    const bool drawsRead = attr.trim || tables.mirrorPerStrand || attr.randomizeTwist || attr.mirror ||
                           stochastic || attr.useEccentricity;
    std::vector<Yvec3<float>> strandNoise;
    // The writer is told of the next three members (their strands lie apart in the groom, as the records
    // do on the heap), each index read from a map node that prefetchMembers asked for a member before.
    const bool writeAhead = write.looksAhead();
    auto tellWriter = [&](std::size_t m) {
        const std::size_t count = K.members.size();
        for (unsigned d = 1; d <= 3; ++d)
            if (m + d < count && K.members[m + d]) write.ahead(K.members[m + d]->first, d);
    };
    for (std::size_t m = 0; m < K.members.size(); ++m) {
        prefetchMembers(K.members, m);
        if (writeAhead) tellWriter(m);
        auto* member = K.members[m];
        if (!member) continue;
        const bool enabled = job.enabledIf ? job.enabledIf(member->first) : m < job.enabled.size() && job.enabled[m];
        if (!enabled || !member->second) continue;
        YMavoClumpedStrand& R = *member->second;
        const std::uint64_t x = member->first;
        // Draws 4x + 1 ... 4x + 5, in u[1] ... u[5], made when something reads them.
        double u[6] = {0, 0, 0, 0, 0, 0};
        if (drawsRead) streamValues(seed, 4 * x + 1, 5, u + 1);
        bool flip = false, flipWave = false, flipAmplitude = false;
        if (tables.mirrorPerStrand) flip = flipAndRemap(u[2]);
        if (attr.mirror) {
            flipWave = flipAndRemap(u[3]);
            flipAmplitude = flipAndRemap(u[4]);
        }
        double twist = attr.randomizeTwist ? (1 - u[2]) * tables.twistMin + u[2] * tables.twistMax : tables.twistStep;
        if (clumpMirrored != flip) twist = -twist;
        if (twisting)
            R.workingOffsets = R.unweightedOffsets;
        else
            assignUnlessEqual(R.workingOffsets, R.unweightedOffsets);
        if (twisting) twistWith(K, rotations->axes.data(), twist, tables.twist, attr.overShootThreshold, R);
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
        pullStrand(R, K, K.useFirstWeights ? tables.weight1 : tables.weight2, tables.spline, noisePtr,
                   arc.data(), attr.maxRadialOvershoot, volume ? matrices.data() : nullptr, attr.useMap,
                   stochastic ? rotations.get() : nullptr);
        const float L = R.length();
        float target = float(K.curveScale);
        if (attr.trim && L < R.originalLength) {
            const float kept = float(u[1] * L + (1 - u[1]) * double(float(attr.trimPercentage * L)));
            target = target * float(kept / R.originalLength);
        }
        if (fixLengthEnabled) R.fixLength(target, L);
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
