#pragma once

#include <orvo/Ybbox3.h>

#include <cstddef>

class YMavoFur;
class YMavoSubd;

/// The cached boxes of a fur, in the fur's space: of its surface's limit points, of the vertices
/// of its enabled strands, and their union. Each is recomputed on the next request after the fur's
/// dirty flag for it was set (surfaceBoundingBoxIsDirty(), strandBoundingBoxIsDirty()).
///
/// An empty set of points gives the inverted box (minimum at the largest float, maximum at its
/// negative). Root-extension vertices do not count.
class YMavoFurBBox {
public:
    explicit YMavoFurBBox(YMavoFur& fur);
    YMavoFurBBox(const YMavoFurBBox&) = delete;
    YMavoFurBBox& operator=(const YMavoFurBBox&) = delete;

    /// Box of the surface's limit points (one per base face, edge and vertex).
    const Ybbox3<float>& surfaceBoundingBox();
    /// Box of the vertices of the strands whose root and mask are enabled. A fur without strands
    /// keeps its flag set, so the box is looked at again on every request.
    const Ybbox3<float>& strandBoundingBox();
    /// Union of the two; rebuilt when either flag is set or either box was recomputed since.
    const Ybbox3<float>& boundingBox();

    /// The box of a surface's limit points, computed in per-thread chunks.
    static Ybbox3<float> ComputeSurfaceBox(const YMavoSubd& surface);
    /// The box of the enabled strands' vertices, computed in per-thread batches; false (box
    /// inverted) for a fur without strands or vertices.
    static bool ComputeStrandBox(const YMavoFur& fur, Ybbox3<float>& box);

    /// Grows `box` by the vertices of the strands in [first, end) whose root and mask are enabled,
    /// `n` consecutive vertices per strand from positions[strand * n]. Ordered comparisons: a NaN
    /// coordinate never enters the box.
    static void GrowByEnabledStrands(Ybbox3<float>& box, const Yvec3<float>* positions,
                                     const unsigned char* flags, std::size_t first, std::size_t end,
                                     std::size_t n);
    /// Grows `box` by `other`, with the same ordered comparisons.
    static void GrowByBox(Ybbox3<float>& box, const Ybbox3<float>& other);
    /// Takes `box` as the strand box and clears the fur's strand flag (see
    /// YMavoFur::adoptStrandBoundingBox).
    void adoptStrandBox(const Ybbox3<float>& box);

private:
    YMavoFur& m_fur;
    Ybbox3<float> m_surfaceBox;
    Ybbox3<float> m_strandBox;
    Ybbox3<float> m_combinedBox;
    // A box recomputed on its own request clears its flag, yet the union still holds the old box.
    bool m_combinedIsStale = true;
};
