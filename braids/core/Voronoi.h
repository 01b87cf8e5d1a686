#pragma once
// Lloyd relaxation of points in the unit disk: each pass snaps the sites to a 1/16383 grid, builds
// their Voronoi diagram clipped to the unit circle with exact integer predicates, and moves every
// site to its cell's area centroid. The tuft generator packs the strands of a tuft with it.
#include <cstdint>
#include <vector>

namespace orvo::trelix {

/// Sites in, relaxed sites and their clipped cells out. Each cell is a closed counter-clockwise
/// cycle of vertex indices, the first repeated at the end; bit 31 of an entry marks a step that
/// runs along the unit circle from the previous entry. After a successful update every pointer
/// refers to the record's own storage.
struct VoronoiDiagram {
    double* sites = nullptr;              ///< 2 doubles per site (in: the caller's; out: relaxed)
    double* vertices = nullptr;           ///< 2 doubles per vertex
    std::uint64_t* cellVertices = nullptr;
    std::uint64_t* cellOffsets = nullptr;  ///< numSites + 1 offsets into cellVertices
    std::uint64_t numSites = 0;
    std::vector<double> doubleStorage;        ///< relaxed sites, then vertices
    std::vector<std::uint64_t> indexStorage;  ///< cell offsets, then cycles

    ~VoronoiDiagram();
};

/// Flag of a cycle entry reached along the unit circle.
constexpr std::uint64_t kVoronoiArcStep = std::uint64_t(1) << 31;
/// The most sites one update takes: the generator pair table holds pair numbers below 2048.
constexpr std::uint64_t kVoronoiMaxSites = 60;

struct VoronoiBuilder;

VoronoiBuilder* VoronoiBuilderMake();
/// Frees the builder; null is ignored.
void VoronoiBuilderDelete(VoronoiBuilder* builder);

/// Runs 101 relaxation passes from the diagram's sites (which must lie in the closed unit disk).
/// False, with the diagram left as it was, for no site, more than kVoronoiMaxSites sites, a site
/// outside the disk or not finite, or a construction whose edges do not pair up. One site gets the
/// whole disk and the centre. A cell left empty by coincident sites keeps its site where it was.
bool VoronoiBuilderUpdate(VoronoiDiagram& diagram, VoronoiBuilder* builder);
/// The same with a given number of passes (at least 1).
bool VoronoiBuilderRelax(VoronoiDiagram& diagram, VoronoiBuilder* builder, unsigned passes);

}  // namespace orvo::trelix
