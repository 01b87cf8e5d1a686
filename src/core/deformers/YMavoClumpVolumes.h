#pragma once
// Geometry of single clumps: strands sorted into per-clump ranges, a density grid per clump, the
// closed surface wrapping it with a root-to-tip parameter and a skeleton, and the clump's mean,
// median and centre curves and quad tube.

#include <orvo/Yvec2.h>
#include <orvo/Yvec3.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class YMavoFur;
class YMavoStrand;

/// Works on one groom clump by clump: initialize() sorts the strands by clump id, then
/// evalLocalDensities(c) builds the grid of clump c, from which the surface, its parameter, the
/// centre curve and the tube are derived on demand and cached until the next grid. The groom, its
/// strands and the clump ids must outlive the object; used from one thread (parallel inside).
class YMavoClumpVolumes {
public:
    YMavoClumpVolumes() = default;
    YMavoClumpVolumes(const YMavoClumpVolumes&) = delete;
    YMavoClumpVolumes& operator=(const YMavoClumpVolumes&) = delete;

    // ---- Clump ranges and density grids ----

    /// Sorts the groom's strands (all, or the enabled ones; with densityScale above 0 only those in
    /// the display density range) by the given ids and builds the clump ranges. False, nothing
    /// changed, for null ids. Ids negative or not below the strand count belong to no clump.
    bool initialize(const YMavoFur& fur, const int* clumpIds, bool enabledOnly, float densityScale);
    /// The same with the groom's clump-id attribute of that name; false when it is missing.
    bool initialize(const YMavoFur& fur, const char* attrName, bool enabledOnly, float densityScale);
    /// Replaces `strands` by the groom's strands (as initialize() selects them) sorted by clump id
    /// as unsigned numbers, so that strands of no clump come last. Does nothing for null ids.
    static void SortStrandsByClumpId(std::vector<const YMavoStrand*>& strands, const YMavoFur& fur,
                                     const int* clumpIds, bool enabledOnly, float densityScale);
    /// The same with the attribute's values, which it returns (null, nothing done, when missing).
    static const int* SortStrandsByClumpId(std::vector<const YMavoStrand*>& strands, const YMavoFur& fur,
                                           const char* attrName, bool enabledOnly, float densityScale);

    /// Number of clumps (ids 0 .. numClumps() - 1, some possibly empty).
    std::size_t numClumps() const { return clumpOffsets.size() < 2 ? 0 : clumpOffsets.size() - 1; }

    /// Samples the raw strand density of clump c (and its gradient) on a grid of cubic cells of
    /// cellRatio x radius, over the clump's box grown by the radius, coarsened to at most
    /// maxSamples cells. False, nothing changed, for a clump out of range or without strands, and
    /// for a radius or cell ratio that is not a positive finite number.
    bool evalLocalDensities(int clump, float radius, unsigned long maxSamples, float cellRatio,
                            bool withHalfRadius);

    // ---- Isosurface, surface parameter and skeleton ----

    /// Rebuilds the clump's closed surface when it is missing: the largest closed piece of the
    /// level where the density equals its local fall-off threshold.
    void updateIsosurface();
    /// The surface's arrays, valid until the next rebuild.
    void getTriangulatedIsosurface(const Yvec3<float>*& points, const unsigned*& triangles,
                                   unsigned long& numPoints, unsigned long& numTriangles);
    /// One value per surface vertex running from 0 at the clump's roots to 1 at its tips. A surface
    /// whose fitted field is constant (or cannot be fitted) gets 0 everywhere.
    const double* computeIsosurfaceU();
    /// Rebuilds the curve skeleton of the surface when it is missing.
    void updateSkeleton();

    // ---- Mean, median and centre curves ----

    /// The strands of clump c at least lengthRatio (clamped to [0, 1]) times its longest one.
    void computeMeanCurveStrands(std::vector<const YMavoStrand*>& strands, int c, float lengthRatio) const;
    /// Their vertex-by-vertex mean; false (empty curve) for a clump out of range or empty.
    bool computeMeanCurve(std::vector<Yvec3<float>>& curve, int c, float lengthRatio) const;
    /// The strand of clump c closest to the curve, vertex by vertex (the first among equals).
    const YMavoStrand* findMedianClumpStrand(const std::vector<Yvec3<float>>& curve, int c,
                                             float lengthRatio) const;
    /// The vertices of the strand nearest the mean curve; false as computeMeanCurve.
    bool computeMedianCurve(std::vector<Yvec3<float>>& curve, int c, float lengthRatio) const;
    /// The strand nearest the mean curve, or null.
    const YMavoStrand* computeMedianCurveStrand(int c, float lengthRatio) const;
    /// Centroids of the surface's cross-sections at evenly spaced parameter values, about
    /// segmentLength apart (5 to 4097 points), of the clump whose grid was built last. False,
    /// with an empty curve, when there is no surface or it has no extent along the parameter.
    bool computeCenterCurve(std::vector<Yvec3<float>>& curve, float segmentLength);

    // ---- Tube ----

    /// A quad tube of numSides vertices per ring, one ring per centre-curve point, each vertex the
    /// farthest point of the cross-section's outline in its direction; rings ring by ring, four
    /// indices per quad, and when given (U, side) texture coordinates with a seam column. False,
    /// with empty outputs, when the centre curve cannot be made or numSides is 0; also, with `why`
    /// naming the sides, rings and bytes, when the tube (with the host mesh made from it) needs more
    /// memory than the process can still take or more indices than a mesh's 32-bit ones hold.
    bool computeTubularMesh(std::vector<Yvec3<float>>& points, std::vector<unsigned>& quadIndices,
                            std::vector<Yvec2<float>>* uvs, std::vector<unsigned>* uvIndices,
                            unsigned long numSides, float segmentLength, std::string* why = nullptr);

    // ---- State (read by the clump commands) ----

    std::vector<const YMavoStrand*> sortedStrands;  ///< by clump id, unsigned order
    std::vector<std::uint64_t> clumpOffsets;        ///< clump c owns [offset c, offset c + 1)
    const int* clumpIds = nullptr;                  ///< per strand index; not owned
    std::vector<float> densities;                   ///< per grid node of the current clump
    std::vector<float> halfDensities;               ///< for half the radius, when asked for
    std::vector<Yvec3<float>> gradients;            ///< density gradient per node
    std::vector<Yvec3<float>> halfGradients;
    std::vector<float> levelSet;  ///< local threshold minus density; negative inside
    std::vector<Yvec3<float>> isoPoints;
    std::vector<std::uint32_t> isoTriangles;
    std::vector<double> isoU;
    std::vector<Yvec3<float>> skeletonPoints;
    std::vector<std::uint32_t> skeletonEdges;
    std::vector<std::pair<std::uint32_t, float>> skeletonParams;
    Yvec3<float> rootCentroid{0.0f, 0.0f, 0.0f};
    Yvec3<float> gridMin{0.0f, 0.0f, 0.0f};  ///< corners of the node grid
    Yvec3<float> gridMax{0.0f, 0.0f, 0.0f};
    float radiusInCells = 0.0f;
    std::uint64_t gridCells[3] = {0, 0, 0};  ///< node (x, y, z) at x + (nx + 1)(y + (ny + 1) z)

private:
    bool clumpRange(int c, std::uint64_t& begin, std::uint64_t& end) const;
    // The cross-section sums of the surface at levels 0 .. n (n + 1 rings); false without a
    // surface or extent.
    struct Sections;
    bool sampleSections(Sections& sections, float segmentLength);
};
