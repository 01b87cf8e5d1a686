#pragma once

// The pieces of clump application that run on its worker threads: the addressable random stream, the
// gradient noise, the per-sample volume matrices, the twist and the pull of one strand, and the split
// of the clump list over threads. Nothing here calls the host: the clumps' curve data are gathered on
// the calling thread before any worker starts.

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "orvo/Yhmat3.h"
#include "orvo/Yvec3.h"

#include "YsplineAttr.h"

class YMavoClumpedStrand;
class YMavoSingleClump;

namespace YMavoClumpApply {

/// The state of the 64-bit linear congruential stream seeded with `seed` after `draw` steps, reached
/// by jump-ahead in O(log draw): every draw is addressed by seed and number, so threads share nothing.
std::uint64_t streamState(std::uint64_t seed, std::uint64_t draw);
/// That state as a double in [0, 1).
double streamValue(std::uint64_t seed, std::uint64_t draw);
/// The values of `count` consecutive draws from number `first` on: one jump, then single steps.
void streamValues(std::uint64_t seed, std::uint64_t first, std::size_t count, double* out);
/// A seed from an integer parameter: its 32-bit signed value extended with its sign.
inline std::uint64_t seedOf(std::int32_t value) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(value)); }

/// Three channels of gradient noise for `id` at arc length `s` (all 0 without octaves).
Yvec3<float> noise(std::uint64_t id, float s, unsigned octaves, float period, float ratio);
/// noise(id, s[i], ...) into out[i] for the `count` arc lengths of one strand, bit for bit: the
/// samples eight to a vector where the processor has AVX2 (sharing each octave's lattice gradients),
/// otherwise one by one, reusing an octave's gradients while the samples stay between the same points.
void noiseAlong(std::uint64_t id, const float* s, std::size_t count, unsigned octaves, float period, float ratio,
                Yvec3<float>* out);
/// True when noiseAlong takes its samples eight to a vector on this processor.
bool noiseAlongInLanes();

/// Worker count for `ids` clumps on `hardware` threads (0 counts as 1); none without ids.
unsigned threadCount(std::size_t ids, unsigned hardware);
/// How many ids each of `threads` workers takes from the front: the next ceil(remaining / threads
/// left), so shares differ by at most one and the earlier ones are larger.
std::vector<std::size_t> threadShares(std::size_t ids, unsigned threads);
/// Runs `work(begin, end)` over [0, ids) split into the shares of threadCount(ids, hardware) plain
/// threads, created in share order and each joined as soon as its share has ended, all before it
/// returns; a single share runs on the calling thread. A share whose thread cannot be created runs on the
/// calling thread once the other threads are started, so every share runs exactly once; the first creation
/// error (std::system_error from startWorker) is then thrown after every thread is joined.
void runShares(std::size_t ids, unsigned hardware, const std::function<void(std::size_t, std::size_t)>& work);

/// One worker thread of runShares, joined like a std::thread (destroying it while it is joinable
/// terminates the program), with a stack of kWorkerStackBytes. A thread made with the process's
/// default stack size (8 MiB on most systems) has its stack mapped anew, and unmapped again at its
/// join, whenever more than a few such stacks are in use: the C library keeps only about 40 MiB of
/// ended threads' stacks for reuse. The stacks of thirty-odd workers of this size fit in that, so the
/// workers of one application after another reuse their stacks instead.
class WorkerThread {
public:
    WorkerThread() = default;
    WorkerThread(WorkerThread&& other) noexcept;
    WorkerThread& operator=(WorkerThread&& other) noexcept;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    ~WorkerThread();
    bool joinable() const { return m_joinable; }
    /// Waits for the thread to end; std::system_error when it cannot be joined.
    void join();

private:
    friend WorkerThread startWorker(std::function<void()> body);
    pthread_t m_id{};
    bool m_joinable = false;
};
/// The stack size of a worker thread: over thirty times what clump application takes (every effect
/// runs within 32 KiB; the address-sanitizer build's tests within 64 KiB).
constexpr std::size_t kWorkerStackBytes = std::size_t(1) << 20;
/// Creates the worker thread that runs `body`, which must not throw (an exception leaving it ends the
/// program, as it would on a std::thread); std::system_error when the thread cannot be created.
WorkerThread startWorker(std::function<void()> body);
/// Makes the thread that runs `body` (startWorker for runShares above).
using ThreadStarter = std::function<WorkerThread(std::function<void()> body)>;
/// runShares with the workers' threads made by `startThread`.
void runShares(std::size_t ids, unsigned hardware, const std::function<void(std::size_t, std::size_t)>& work,
               const ThreadStarter& startThread);

/// The volume deformation's matrix of one sample from its noise channels (A, B), already weighted by
/// the opacity: stretched along the twisted axis a, shrunk by the same factor along b, the point at
/// -radius along a kept in place.
Yhmat3<float> volumeMatrix(float A, float B, const Yvec3<double>& majorAxis, const Yvec3<double>& minorAxis,
                           float radius, float stretchMagnitude, float twistMagnitude);
/// A point (row vector) times a homogeneous matrix, divided by the resulting fourth coordinate.
Yvec3<float> transformPoint(const Yvec3<float>& p, const Yhmat3<float>& m);

/// Writes the record's working offsets twisted about the clump's curve by `twist` per segment,
/// weighted along the strand, choosing the sense that overshoots less.
void twistedStrand(const YMavoSingleClump& clump, double twist, const std::vector<float>& twistWeights,
                   double overShootThreshold, YMavoClumpedStrand& record);

/// Pulls the record's current shape towards the clump's samples from its working offsets; `noise`
/// (with `arcLengths`) and `volumeMatrices` may be null. Vertex 0 is never written.
void clumpStrand(YMavoClumpedStrand& record, const YMavoSingleClump& clump, const std::vector<float>& weights,
                 const std::vector<float>& splineWeights, const Yvec3<float>* noise, const float* arcLengths,
                 float maxRadialOvershoot, const Yhmat3<float>* volumeMatrices, bool useMap);

}  // namespace YMavoClumpApply

class YMavoClumpAttrData;
struct YMavoClumpCurveSamples;

namespace YMavoClumpApply {

/// The per-vertex profiles and twist steps of one application, built once on the calling thread and
/// read by every worker.
struct Tables {
    std::size_t vertexCount = 0;
    std::vector<float> weight1, weight2, spline, twist, stochasticOpacity, volumeOpacity;
    bool mirrorTwist = false, mirrorPerStrand = false;
    double twistStep = 0, twistMin = 0, twistMax = 0;
    /// The wave strength profile along the strand; without keys unless the set waves its strands.
    YsplineAttr eccentricityOpacity;
};
/// The tables for strands of `vertexCount` vertices (ramps sampled at i / (n - 1)).
Tables makeTables(const YMavoClumpAttrData& attr, std::size_t vertexCount);

/// One clump to apply: the clump, its curve as gathered on the calling thread, and for each member
/// whether its strand is enabled (in member order).
struct Job {
    YMavoSingleClump* clump = nullptr;
    const YMavoClumpCurveSamples* curve = nullptr;
    std::vector<bool> enabled;
    /// When set, `enabled` is not read: the worker applying the job asks this once for each member, in
    /// member order, with the member's strand index, and applies the members it says are enabled.
    std::function<bool(std::uint64_t strandIndex)> enabledIf;
};

/// Asks for the cache line at `p` ahead of its use; changes nothing. The empty volatile statement beside
/// the prefetch keeps the compiler from taking a function that only prefetches for one without effects
/// and removing the calls to it (GCC does, a prefetch writing no memory), which would drop the prefetch.
inline void prefetchLine(const void* p) {
    __builtin_prefetch(p);
    asm volatile("" : : "r"(p));
}

/// Asks for the cache lines of `bytes` bytes from `p` ahead of their use; changes nothing.
inline void prefetchSpan(const void* p, std::size_t bytes) {
    if (!p || bytes == 0) return;
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t(63);
    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(p) + bytes - 1) & ~std::uintptr_t(63);
    for (std::uintptr_t line = first; line <= last; line += 64) prefetchLine(reinterpret_cast<const void*>(line));
}

/// Where a worker writes a finished strand: vertices 1 .. n-1 of the strand of that index, the points
/// that are not finite left out. Called from the worker that owns the strand's clump. A writer may also
/// be told which strands it is to write next, so that it can ask for their memory while the worker still
/// computes the strand in hand: a hint that writes nothing and changes no result.
class StrandWriter {
public:
    using Write = std::function<void(std::uint64_t strandIndex, const std::vector<Yvec3<float>>& shape)>;
    /// Told the index of a strand that will be written `distance` (1, 2 or 3) strands from now, at most
    /// once for each distance before it is written (a disabled member is told of but not written).
    using Ahead = std::function<void(std::uint64_t strandIndex, unsigned distance)>;

    StrandWriter() = default;
    StrandWriter(std::nullptr_t) {}
    /// A writer from anything a `Write` can be made of (a lambda, a std::function), with no look-ahead.
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, StrandWriter> &&
                                                !std::is_same_v<std::decay_t<F>, std::nullptr_t> &&
                                                std::is_constructible_v<Write, F>>>
    StrandWriter(F&& write) : m_write(std::forward<F>(write)) {}
    StrandWriter(Write write, Ahead ahead) : m_write(std::move(write)), m_ahead(std::move(ahead)) {}

    explicit operator bool() const noexcept { return bool(m_write); }
    void operator()(std::uint64_t strandIndex, const std::vector<Yvec3<float>>& shape) const {
        m_write(strandIndex, shape);
    }
    /// True when the writer wants to be told of the strands ahead.
    bool looksAhead() const noexcept { return bool(m_write) && bool(m_ahead); }
    void ahead(std::uint64_t strandIndex, unsigned distance) const { m_ahead(strandIndex, distance); }

private:
    Write m_write;
    Ahead m_ahead;
};

/// Gives the strand of that index, as the writer just left it, the eccentric wave of the frequency and
/// amplitude (strength along the strand from `opacity`) and hands its vertices 1 .. n-1 back into `shape`;
/// the strands beyond the share the set's effect allows stay as they are. Called from the worker that
/// owns the strand's clump, after the writer.
using StrandWaver = std::function<void(std::uint64_t strandIndex, double frequency, double amplitude,
                                       const YsplineAttr& opacity, std::vector<Yvec3<float>>& shape)>;

/// Applies the parameters to the enabled members of one clump (recomputing its samples and offsets
/// when one of its four copied parameters changed).
void applyToClump(const YMavoClumpAttrData& attr, const Tables& tables, const Job& job,
                  const Yhmat3<double>& surfaceMatrix, bool fixLengthEnabled, const StrandWriter& write,
                  const StrandWaver& wave = StrandWaver());

/// applyToClump over every job, split over threadCount(jobs, hardwareThreads) plain threads.
void applyClumps(const YMavoClumpAttrData& attr, const Tables& tables, const std::vector<Job>& jobs,
                 const Yhmat3<double>& surfaceMatrix, bool fixLengthEnabled, const StrandWriter& write,
                 unsigned hardwareThreads, const StrandWaver& wave = StrandWaver());

}  // namespace YMavoClumpApply
