#pragma once
// Working storage of one guide-curve deformation pass.

#include <cstddef>
#include <vector>

#include "YAlignedAllocator.h"
#include "YLargePageAllocator.h"
#include "YMavoGuideCurveDeformer.h"
#include "detail/YMavoGuideCurveKernel.h"

/// Every curve's frames and kernel arrays. The deformer keeps them from pass to pass, so that a
/// frame reuses their allocations: making and freeing thousands of small arrays per frame cost
/// milliseconds, the freeing on one thread after the parallel work.
struct YMavoGuideCurveDeformer::PassStorage {
    std::vector<CurvePoseData> curveData;
    std::vector<YMavoGuideCurveInternal::CurveKernel> kernels;

    /// The bound strands the pass moves, in strand order in a few contiguous arrays, so that the
    /// strand loop reads them front to back instead of through the tree of bound strands. Built
    /// again when the binding changed or the groom's strand or vertex count is another.
    /// The flat binding's arrays, on 2 MB pages once they reach that size (a million strands' bind
    /// vertices are 144 MB, their links 24 MB); smaller ones are ordinary storage.
    template <class T>
    using FlatArray = std::vector<T, YLargePageAllocator<T>>;
    struct FlatBinding {
        bool built = false;
        std::size_t numVertices = 0;  ///< vertices per strand it was built for
        std::size_t numStrands = 0;   ///< strands of the groom it was built for
        /// Per strand of the groom: its entry, or -1 when the pass leaves it (no bound strand,
        /// no principal clump, or another vertex count).
        FlatArray<int> entry;
        /// Per entry: numVertices bind vertices. Growing it leaves the new entries unset: the
        /// threads that copy the bound strands in write (and so first touch) every one of them.
        FlatArray<Yvec3<float>> bind;
        /// Per entry and one more: where its clumps start in clumpKeys and clumpCurves.
        FlatArray<std::size_t> clumpStart;
        /// The clump lists, principal clump first.
        FlatArray<int> clumpKeys;
        /// The clumps' curves as places in the pass's curve arrays (-1 for a key naming no curve),
        /// found against curveKeys.
        FlatArray<int> clumpCurves;
        /// The curve keys, in order, that clumpCurves was found against.
        std::vector<int> curveKeys;
        /// What the strand loop reads of the above for one strand, in one record: one stream
        /// instead of the entry, clump start and first clump's curve read apart.
        struct StrandLink {
            std::size_t clumpFirst = 0;  ///< where its clumps start in clumpCurves
            int entry = -1;              ///< as in `entry`
            int principal = -1;          ///< its first clump's curve, -1 without clumps
            std::size_t numClumps = 0;
        };
        /// Per strand of the groom, found with clumpCurves.
        FlatArray<StrandLink> links;
    };
    FlatBinding flat;
};
