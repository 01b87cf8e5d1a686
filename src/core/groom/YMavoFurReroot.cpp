// Root frames, root-space transforms and re-rooting of whole furs.

#include "YMavoFurReroot.h"

#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <vector>

#include "YMavoFur.h"
#include "YMavoFurBBox.h"
#include "YMavoFurStrandFaces.h"
#include "YMavoFurWrap.h"
#include "YMavoMath.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoSubd.h"
#include "YMavoSubdPatchEval.h"
#include "YStreamingStore.h"

namespace {

bool skipped(const unsigned char* flags, std::size_t i) {
    return flags && !(flags[i] & YMavoStrand::RootEnabled);
}

// Root-space coordinates of p in frame m.
inline Yvec3<float> toRootSpace(const YMavoAffineMatrix<float>& m, const Yvec3<float>& p) {
    const Yvec3<float> d = p - m.translation;
    return Yvec3<float>(y_dot(d, m.xAxis), y_dot(d, m.yAxis), y_dot(d, m.zAxis));
}

// The point of root-space coordinates p in frame m, its extent about the origin scaled.
inline Yvec3<float> fromRootSpace(const YMavoAffineMatrix<float>& m, const Yvec3<float>& p, float scale) {
    return m.translation + scale * (m.xAxis * p.x + m.yAxis * p.y + m.zAxis * p.z);
}

// Strand i's per vertices of v out of frame old into frame next, in place.
inline void carryInPlace(Yvec3<float>* v, long i, std::size_t per, const YMavoAffineMatrix<float>& old,
                         const YMavoAffineMatrix<float>& next, float scale) {
    Yvec3<float>* p = v + static_cast<std::size_t>(i) * per;
    for (std::size_t k = 0; k < per; ++k) p[k] = fromRootSpace(next, toRootSpace(old, p[k]), scale);
}

// Strand i's per vertices of v from their root-space copies in saved into frame next.
inline void carryFromSnapshot(Yvec3<float>* v, const Yvec3<float>* saved, long i, std::size_t per,
                              const YMavoAffineMatrix<float>& next, float scale) {
    Yvec3<float>* p = v + static_cast<std::size_t>(i) * per;
    const Yvec3<float>* from = saved + static_cast<std::size_t>(i) * per;
    for (std::size_t k = 0; k < per; ++k) p[k] = fromRootSpace(next, from[k], scale);
}

// Work pieces per thread when the faces are split up: several, so that a thread slowed by other
// work on the machine leaves its remaining pieces to the others.
constexpr std::size_t kChunksPerThread = 4;
// Fewer strands than this are not worth waking the other threads for.
constexpr std::size_t kParallelMinStrands = 4096;
// Strands per block of the walk in strand order. Blocks are fixed by strand index, never by the
// thread count, and one thread runs a whole block in order: per-block results merged in block
// order are the same on any number of threads.
constexpr std::size_t kStrandBlock = 1024;
// Strands whose root frames are evaluated together before their strands move.
constexpr std::size_t kFrameBatch = 32;
// Patch slot of a strand the face tables do not reach. Slots count the level-1 faces holding
// strands, each holding at least one 32-bit strand index, so a real slot never reaches it.
constexpr std::uint32_t kUnreached = 0xFFFFFFFFu;

// Buffers of one root-frame walk, kept for the next call so that a frame neither allocates nor
// faults in fresh pages: every strand's patch slot (all kUnreached between calls) and one patch
// per level-1 face holding strands. A walk holds them while it runs; a concurrent one gets
// buffers of its own.
struct RootFrameScratch {
    std::vector<std::uint32_t> slotOfStrand;
    std::vector<YMavoSubdPatchEval> patches;
    std::vector<std::uint64_t> chunkSlots;

    // Shrinks buffers far larger than needed, so that a big groom's buffers do not outlive it by
    // much.
    template <class V>
    static void fit(V& v, std::size_t n, const typename V::value_type& fill) {
        if (v.size() >= n && v.size() / 4 <= n) return;
        V(n, fill).swap(v);
    }
};

class ScratchLease {
public:
    ScratchLease() : m_lock(mutex(), std::try_to_lock) {}
    RootFrameScratch& scratch() { return m_lock.owns_lock() ? shared() : m_own; }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static RootFrameScratch& shared() {
        static RootFrameScratch s;
        return s;
    }
    std::unique_lock<std::mutex> m_lock;
    RootFrameScratch m_own;
};

// Calls visit(strand, frame) with the root frame now evaluated at every strand below
// strandCount (with flags, root-enabled only) that the face tables reach, at its face
// parameters on its face block's patch, and pass(strand) for every other strand below
// strandCount. The patches are set up face by face first; the strands are then walked in index
// order, block by block (kStrandBlock), so that the callers' per-strand data stream through
// memory, and blockDone(first, end) follows each block on the thread that walked it, while the
// block's data are still in its caches. Blocks run in parallel, each strand once. False, with
// nothing called, when the surface has no positions or there are no strands.
template <class Visit, class Pass, class BlockDone>
bool forEachRootFrame(const YMavoSubd& surface, const YMavoFurStrandFaces& f, const Yvec2<float>* faceParams,
                      const unsigned char* flags, std::size_t strandCount, const Visit& visit,
                      const Pass& pass, const BlockDone& blockDone) {
    if (!surface.hasPositions() || strandCount == 0) return false;
    const std::size_t bases =
        std::min<std::size_t>(surface.numFaces(), f.faceF1Offsets.empty() ? 0 : f.faceF1Offsets.size() - 1);
    ScratchLease lease;
    RootFrameScratch& scratch = lease.scratch();
    RootFrameScratch::fit(scratch.slotOfStrand, strandCount, kUnreached);

    // The base faces in chunks; a chunk's level-1 faces that hold strands take consecutive patch
    // slots from the chunk's first one. Which thread fills a slot does not change its content.
    const bool parallel = strandCount >= kParallelMinStrands;
    const std::size_t chunks = std::max<std::size_t>(
        1, std::min<std::size_t>(bases, std::size_t(omp_get_max_threads()) * kChunksPerThread));
    const auto chunkBegin = [bases, chunks](std::size_t c) { return bases * c / chunks; };
    const auto forEachBlock = [&f](std::size_t base, const auto& onBlock) {
        for (std::uint64_t linear = f.faceF1Offsets[base]; linear < f.faceF1Offsets[base + 1]; ++linear) {
            if (linear >= f.f1StrandData.size()) break;
            const YMavoFurStrandFaces::F1StrandData block = f.f1StrandData[linear];
            if (block.count != 0) onBlock(static_cast<std::uint32_t>(linear - f.faceF1Offsets[base]), block);
        }
    };
    std::vector<std::uint64_t>& slots = scratch.chunkSlots;
    slots.assign(chunks + 1, 0);
    const long chunkCount = static_cast<long>(chunks);
#pragma omp parallel for schedule(dynamic, 1) if (parallel)
    for (long c = 0; c < chunkCount; ++c) {
        std::uint64_t held = 0;
        for (std::size_t base = chunkBegin(c); base < chunkBegin(c + 1); ++base)
            forEachBlock(base, [&held](std::uint32_t, const YMavoFurStrandFaces::F1StrandData&) { ++held; });
        slots[c + 1] = held;
    }
    for (std::size_t c = 0; c < chunks; ++c) slots[c + 1] += slots[c];
    RootFrameScratch::fit(scratch.patches, slots[chunks], YMavoSubdPatchEval());

    YMavoSubdPatchEval* patches = scratch.patches.data();
    std::uint32_t* slotOfStrand = scratch.slotOfStrand.data();
    const std::uint32_t* strandIds = f.strandIds.data();
    const std::uint64_t numIds = f.strandIds.size();
#pragma omp parallel for schedule(dynamic, 1) if (parallel)
    for (long c = 0; c < chunkCount; ++c) {
        std::uint64_t slot = slots[c];
        for (std::size_t base = chunkBegin(c); base < chunkBegin(c + 1); ++base) {
            forEachBlock(base, [&](std::uint32_t subFace, const YMavoFurStrandFaces::F1StrandData& block) {
                patches[slot].initialize(surface, static_cast<std::uint32_t>(base), subFace);
                const std::uint64_t end =
                    std::min<std::uint64_t>(std::uint64_t(block.first) + block.count, numIds);
                for (std::uint64_t j = block.first; j < end; ++j)
                    if (strandIds[j] < strandCount)
                        slotOfStrand[strandIds[j]] = static_cast<std::uint32_t>(slot);
                ++slot;
            });
        }
    }

    const long strands = static_cast<long>(strandCount);
    const long blocks = static_cast<long>((strandCount + kStrandBlock - 1) / kStrandBlock);
#pragma omp parallel for schedule(dynamic, 1) if (parallel)
    for (long b = 0; b < blocks; ++b) {
        const long end = std::min<long>(strands, (b + 1) * long(kStrandBlock));
        // The frames of a batch first, then the strands: frames of neighbouring strands do not
        // depend on each other, and evaluated side by side their square roots and divisions overlap.
        YMavoAffineMatrix<float> frames[kFrameBatch];
        Yvec3<float> points[kFrameBatch], du[kFrameBatch], dv[kFrameBatch];
        bool reached[kFrameBatch];
        for (long batch = b * long(kStrandBlock); batch < end; batch += long(kFrameBatch)) {
            const long batchEnd = std::min<long>(end, batch + long(kFrameBatch));
            for (long i = batch; i < batchEnd; ++i) {
                const std::uint32_t slot = slotOfStrand[i];
                bool& on = reached[i - batch];
                on = slot != kUnreached;
                if (!on) continue;
                // Reset as read: every slot is kUnreached again for the next call.
                slotOfStrand[i] = kUnreached;
                on = !skipped(flags, static_cast<std::size_t>(i));
                if (!on) continue;
                const long k = i - batch;
                points[k] = patches[slot].computePoint(du[k], dv[k], faceParams[i]);
            }
            for (long k = 0; k < batchEnd - batch; ++k)
                if (reached[k]) frames[k] = RootFrame(points[k], du[k], dv[k]);
            for (long i = batch; i < batchEnd; ++i) {
                if (reached[i - batch])
                    visit(i, frames[i - batch]);
                else
                    pass(i);
            }
        }
        blockDone(b * long(kStrandBlock), end);
        // The callbacks may write with streaming stores: a block is done only once they are ordered.
        YStreamingStore::fence();
    }
    return true;
}

// One block's box on a cache line of its own: neighbouring blocks run on other threads, and a box
// shared a line with them would bounce between cores on every strand.
struct alignas(64) BlockBox {
    Ybbox3<float> box;
};

// The box of the enabled strands' vertices, built in the same pass that moves them: one box per
// block of kStrandBlock strands, merged in block order at the end.
class BlockBoxes {
public:
    // Empty (and add() never called) when the flags or the vertex buffer do not cover every strand:
    // the fur's own box walk then decides which strands count.
    BlockBoxes(const YMavoFur& fur, std::vector<BlockBox>& boxes)
        : m_boxes(boxes),
          m_positions(fur.vertexBuffer().positions.data()),
          m_flags(fur.attributes().flagsAttr()->values().data()),
          m_n(fur.numVerticesPerStrand()) {
        const std::size_t strands = fur.numStrands();
        const bool covered = strands > 0 && m_n > 0 &&
                             fur.attributes().flagsAttr()->values().size() >= strands &&
                             fur.vertexBuffer().positions.size() / m_n >= strands;
        boxes.assign(covered ? (strands + kStrandBlock - 1) / kStrandBlock : 0, BlockBox());
    }
    bool active() const { return !m_boxes.empty(); }
    // The enabled strands of [first, end), all in one block, as they now stand.
    void addBlock(long first, long end) const {
        YMavoFurBBox::GrowByEnabledStrands(m_boxes[std::size_t(first) / kStrandBlock].box, m_positions, m_flags,
                                           std::size_t(first), std::size_t(end), m_n);
    }
    // Every strand from `first` on, a block at a time in parallel.
    void addFrom(std::size_t first, std::size_t strands) const {
        const long blocks = static_cast<long>(m_boxes.size());
        const long firstBlock = static_cast<long>(first / kStrandBlock);
#pragma omp parallel for schedule(dynamic, 1) if (strands - first >= kParallelMinStrands)
        for (long b = firstBlock; b < blocks; ++b) {
            const std::size_t begin = std::max(first, std::size_t(b) * kStrandBlock);
            const std::size_t end = std::min(strands, std::size_t(b + 1) * kStrandBlock);
            YMavoFurBBox::GrowByEnabledStrands(m_boxes[std::size_t(b)].box, m_positions, m_flags, begin, end,
                                               m_n);
        }
    }
    Ybbox3<float> merged() const {
        Ybbox3<float> box;
        for (const BlockBox& b : m_boxes) YMavoFurBBox::GrowByBox(box, b.box);
        return box;
    }

private:
    std::vector<BlockBox>& m_boxes;
    const Yvec3<float>* m_positions;
    const unsigned char* m_flags;
    std::size_t m_n;
};

// dst = map(matrices[i], src) for every vertex of every strand i below strandCount that the
// flags keep; dst may equal src.
template <class Map>
void mapStrandVertices(Yvec3<float>* dst, const Yvec3<float>* src, const YMavoAffineMatrix<float>* matrices,
                       const unsigned char* flags, unsigned long strandCount, unsigned long verticesPerStrand,
                       const Map& map) {
    const long count = static_cast<long>(strandCount);
#pragma omp parallel for schedule(dynamic, 1024)
    for (long i = 0; i < count; ++i) {
        if (skipped(flags, static_cast<std::size_t>(i))) continue;
        const unsigned long first = static_cast<unsigned long>(i) * verticesPerStrand;
        for (unsigned long k = first; k < first + verticesPerStrand; ++k) dst[k] = map(matrices[i], src[k]);
    }
}

}  // namespace

void TransformStrandsInverse(Yvec3<float>* dst, const Yvec3<float>* src,
                             const YMavoAffineMatrix<float>* matrices, const unsigned char* flags,
                             unsigned long strandCount, unsigned long verticesPerStrand) {
    mapStrandVertices(dst, src, matrices, flags, strandCount, verticesPerStrand, toRootSpace);
}

void TransformStrandsForward(Yvec3<float>* dst, const Yvec3<float>* src,
                             const YMavoAffineMatrix<float>* matrices, const unsigned char* flags,
                             unsigned long strandCount, unsigned long verticesPerStrand, float scale) {
    mapStrandVertices(dst, src, matrices, flags, strandCount, verticesPerStrand,
                      [scale](const YMavoAffineMatrix<float>& m, const Yvec3<float>& p) {
                          return fromRootSpace(m, p, scale);
                      });
}

YMavoAffineMatrix<float> RootFrame(const Yvec3<float>& position, const Yvec3<float>& du,
                                   const Yvec3<float>& dv) {
    YMavoAffineMatrix<float> frame;
    YMavoMath::surfaceTangentsToCoordinateSystem(du, dv, frame.xAxis, frame.yAxis, frame.zAxis);
    frame.translation = position;
    return frame;
}

void ComputeStrandRootMatrices(YMavoAffineMatrix<float>* matrices, const YMavoSubd& surface,
                               YMavoFurStrandFaces& faces, const Yvec2<float>* faceParams,
                               const unsigned char* flags, unsigned long strandCount) {
    forEachRootFrame(
        surface, faces, faceParams, flags, strandCount,
        [matrices](long s, const YMavoAffineMatrix<float>& frame) { matrices[s] = frame; }, [](long) {},
        [](long, long) {});
}

namespace YMavoFurReroot {

void updateAllRootSubdMatrices(YMavoFur& fur, bool enabledOnly) {
    YMavoStrandAttributes& a = fur.attributes();
    ComputeStrandRootMatrices(a.rootSubdMatrixAttr()->values().data(), fur.subd(), fur.strandFaces(),
                              a.rootSubdF1ParamsAttr()->values().data(),
                              enabledOnly ? a.flagsAttr()->values().data() : nullptr, fur.numStrands());
}

bool snapshotMatches(const YMavoFur& fur) {
    const YMavoStrandsSnapshot& snapshot = fur.strandsSnapshot();
    const std::size_t numStrands = fur.numStrands();
    const std::size_t strandVertices = numStrands * fur.numVerticesPerStrand();
    const std::size_t extensionVertices = numStrands * fur.numRootExtensionVerticesPerStrand();
    return snapshot.numStrandVertices == strandVertices &&
           snapshot.vertices.size() == strandVertices + extensionVertices;
}

void rerootStrands(YMavoFur& fur, const YMavoFurWrap* wrap, float shapeScale, bool displayedOnly,
                   bool fromSnapshot, bool captureForDeformers) {
    fur.startUpdatingStrands();
    const std::size_t numStrands = fur.numStrands();
    const std::size_t n = fur.numVerticesPerStrand();
    const std::size_t m = fur.numRootExtensionVerticesPerStrand();
    YMavoStrandAttributes& a = fur.attributes();

    std::size_t count = numStrands;
    const unsigned char* filter = nullptr;
    if (displayedOnly) {
        // Single precision, as the display range of the root-enabled flags is taken.
        const float shown = fur.displayDensityScale() * static_cast<float>(numStrands);
        count =
            shown >= static_cast<float>(numStrands) ? numStrands : (shown > 0.0f ? std::size_t(shown) : 0);
        filter = a.flagsAttr()->values().data();
    }

    // A snapshot captured before the strands or their vertex counts changed would be read past its
    // end: re-root in place instead.
    bool useSnapshot = fromSnapshot;
    if (useSnapshot && !snapshotMatches(fur)) {
        yMavoMsg << yMavoWarn << "YMavoFur::rerootStrands() - the strands snapshot holds "
                 << fur.strandsSnapshot().vertices.size() << " vertices, not those of " << numStrands
                 << " strands; re-rooting in place" << std::endl;
        useSnapshot = false;
    }

    YMavoAffineMatrix<float>* frames = a.rootSubdMatrixAttr()->values().data();
    Yvec3<float>* vertices = fur.vertexBuffer().positions.data();
    Yvec3<float>* extensions = fur.rootExtensionBuffer().positions.data();
    // The extension buffer is trusted only when it holds m vertices for every strand.
    const std::size_t me = m > 0 && fur.rootExtensionBuffer().size() == numStrands * m ? m : 0;
    const Yvec3<float>* snapshot = useSnapshot ? fur.strandsSnapshot().vertices.data() : nullptr;
    const Yvec3<float>* snapshotExtensions = snapshot ? snapshot + numStrands * n : nullptr;

    // The strand box comes out of the same pass, so that nobody walks the moved vertices again.
    static thread_local std::vector<BlockBox> boxScratch;
    const BlockBoxes boxes(fur, boxScratch);
    const bool boxed = boxes.active();
    // So does the deformers' copy of the positions, unless a wrap blends the strands after the pass
    // or the buffer holds other than n vertices for every strand.
    const bool wrapBlends = wrap && wrap->matches(fur);
    const bool fused =
        captureForDeformers && !wrapBlends && fur.vertexBuffer().positions.size() == numStrands * n;
    Yvec3<float>* deformerCopy = fused ? fur.transformedStrandCacheToFill() : nullptr;
    // Streaming stores: the cache is read by the deformers only after this whole pass.
    const auto copyForDeformers = [deformerCopy, vertices, n](long first, long end) {
        const std::size_t from = static_cast<std::size_t>(first) * n;
        YStreamingStore::copy(deformerCopy + from, vertices + from,
                              static_cast<std::size_t>(end - first) * n * sizeof(*vertices));
    };

    // One pass in strand order: each strand leaves its stored frame (or the snapshot's root-space
    // copy) for the new frame, which is then stored. Strands the face tables do not reach are left
    // as they are.
    const bool walked = forEachRootFrame(
        fur.subd(), fur.strandFaces(), a.rootSubdF1ParamsAttr()->values().data(), filter, count,
        [&](long i, const YMavoAffineMatrix<float>& frame) {
            if (snapshot) {
                carryFromSnapshot(vertices, snapshot, i, n, frame, shapeScale);
                if (me) carryFromSnapshot(extensions, snapshotExtensions, i, me, frame, shapeScale);
            } else {
                const YMavoAffineMatrix<float> old = frames[i];
                carryInPlace(vertices, i, n, old, frame, shapeScale);
                if (me) carryInPlace(extensions, i, me, old, frame, shapeScale);
            }
            frames[i] = frame;
        },
        [](long) {},
        [&](long first, long end) {
            if (boxed) boxes.addBlock(first, end);
            if (deformerCopy) copyForDeformers(first, end);
        });
    // Strands beyond the walk (not displayed, or no walk at all) count as they stand.
    const std::size_t unwalked = walked ? count : 0;
    if (boxed) boxes.addFrom(unwalked, numStrands);
    if (deformerCopy) {
        const long first = static_cast<long>(unwalked), strands = static_cast<long>(numStrands);
        const bool parallel = numStrands - unwalked >= kParallelMinStrands;
        const long blocks = (strands - first + long(kStrandBlock) - 1) / long(kStrandBlock);
#pragma omp parallel for schedule(static) if (parallel)
        for (long b = 0; b < blocks; ++b) {
            const long begin = first + b * long(kStrandBlock);
            copyForDeformers(begin, std::min(strands, begin + long(kStrandBlock)));
            YStreamingStore::fence();
        }
    }

    const bool blended = wrap && wrap->blendWrappedFur(fur);
    if (captureForDeformers && !deformerCopy) fur.captureTransformedStrandsForDeformers();
    fur.strandRootBVHIsDirty() = true;
    fur.enabledStrandBVHIsDirty() = true;
    fur.stopUpdatingStrands(YMavoFur::PositionsChanged | YMavoFur::RootExtensionsChanged);
    // Wrapped strands moved again after the pass: their box is the fur's own walk.
    if (boxed && !blended) fur.adoptStrandBoundingBox(boxes.merged());
}

}  // namespace YMavoFurReroot

void YMavoFur::updateAllRootSubdMatrices(bool enabledOnly) {
    YMavoFurReroot::updateAllRootSubdMatrices(*this, enabledOnly);
}

void YMavoFur::rerootStrands(float shapeScale, bool displayedOnly, bool fromSnapshot,
                             bool captureForDeformers) {
    YMavoFurReroot::rerootStrands(*this, m_furWrap.get(), shapeScale, displayedOnly, fromSnapshot,
                                  captureForDeformers);
}
