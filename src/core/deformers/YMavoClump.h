#pragma once
// Clumps of a groom: the per-strand clump id, its detection by k-means, spectral clustering or
// jointly over two grooms, uniform resampling of curves and one representative strand per clump.
//
// A clump id is one 32-bit value per strand in the attribute "ClumpID" (or a name the caller
// gives): -1, or any negative value, for no clump, otherwise a clump number counted from 0.

#include <orvo/Yvec3.h>
#include <orvo/Yvec4.h>

#include <cstdint>
#include <vector>

#include "YMavoBVH.h"
#include "YMavoStrandAttributes.h"
#include "solvers/YMavoTriplet.h"

class YMavoFur;
class YMavoStrand;
class YMavoSubd;

namespace YMavoClump {

/// Name of the clump-id attribute when a caller passes none.
constexpr const char* DefaultAttrName = "ClumpID";
/// Flags of a new clump-id attribute: stored in groom files and offered for display.
constexpr unsigned int ClumpAttrFlags = 0x21;

/// The groom's int attribute of that name (null or empty: "ClumpID"), created with every value -1
/// when missing. Null, with an error message, when an attribute of that name holds another value
/// type: callers write ints into the values, which must not reinterpret someone else's data.
YMavoStrandAttributes::Attribute<int>* GetAttrClumpId(YMavoFur& fur, const char* attrName);

/// The first of the clump ids (one per strand index) of an int or unsigned int attribute of that
/// name, or null when there is none. Never creates the attribute.
const int* GetClumpIdValues(const YMavoFur& fur, const char* attrName);

/// Writes numSamples points spread evenly by arc length along the B-spline of the given degree
/// (1 to 4) over numCVs control points, knots holding numCVs + degree - 1 non-decreasing values
/// (the full knot vector without its two end values). `points` (3 numSamples floats) is also the
/// work area: nothing is allocated. One sample gives the start of the domain. A degree outside
/// 1 to 4, or fewer than degree + 1 control points, is reported and writes nothing.
void SampleBSplineUniformly(Yvec3<float>* points, unsigned long numSamples, const Yvec3<float>* cvs,
                            unsigned long numCVs, unsigned int degree, const float* knots);

/// One representative per clump id among the enabled strands: the strand closest to the mean of
/// the clump's members at least lengthRatio (clamped to [0, 1]) times its longest member.
/// Without removeEmpty entry c belongs to clump c (null when the clump has no enabled strand).
/// Ids are read as signed; ids not below numStrands cannot name a clump of the list and count as
/// no clump (reported once), so that an id from a file never sizes the result.
std::vector<const YMavoStrand*> ExtractRepresentativeStrands(const YMavoStrand* const* strands,
                                                             unsigned long numStrands,
                                                             const unsigned int* clumpIds, float lengthRatio,
                                                             bool removeEmpty);
/// The same over all strands of the groom with its clump-id attribute; an empty result and a
/// message when the attribute is missing.
std::vector<const YMavoStrand*> ExtractRepresentativeStrands(const YMavoFur& fur, float lengthRatio,
                                                             bool removeEmpty, const char* attrName);

// ---- K-means ----

/// Vertex mask of a comparison subset: 0 roots 0x1, 1 tips 0x4, 2 both 0x5, 3 triple 0x7,
/// 4 lower third 0x3, 5 upper third 0x6, 6 lower half 0x3, 7 upper half 0x6, 8 all 0x7; others 0x1.
unsigned int SelectStrandMaskFromPositionSubset(unsigned int subset);

/// The three-dimensional point of each strand k-means works on: its root (0x1), middle (0x2) and
/// tip (0x4) positions, concatenated, projected onto the three principal axes of all strands'
/// vectors (deflated dominant eigenvectors of the regularised covariance). Only the low three
/// mask bits count, 0 acting as 0x1. `axes` (9 x 3 doubles, may be null) receives the axes.
void ProjectStrandFeatures(Yvec3<float>* points, const YMavoStrand* const* strands, unsigned long numStrands,
                           unsigned int mask, double* axes);

/// One Lloyd iteration over projected points: assigns every point the id of its nearest live
/// centre (weight above 0; 0xFFFFFFFF when none lives; the first in the partition's order among
/// equal distances), then moves every centre to the weighted mean of its points (weight 1) or
/// kills it (weight 0) when it got none. The partition is rebuilt over the live centres.
void KMeansIteration(unsigned int* clumpIds, YMavoBVH::PointsPartition& partition, Yvec4<float>* centres,
                     unsigned long numClumps, const Yvec3<float>* points, unsigned long numStrands,
                     const float* weights);

/// numIterations of KMeansIteration from the given centres, the same ids and centres to the bit,
/// with distance bounds carried from one iteration to the next so that most points keep their
/// centre without a search. An iteration after the first that changes no id leaves the ids and
/// centres as every later one would, so the iterations end there. Returns the number of
/// iterations after which the ids and centres are those of numIterations: fewer when they ended
/// early, else numIterations.
unsigned long KMeansIterations(unsigned int* clumpIds, Yvec4<float>* centres, unsigned long numClumps,
                               const Yvec3<float>* points, unsigned long numStrands, const float* weights,
                               unsigned long numIterations);

/// K-means of the strands' projected points from the projected points of numClumps seed strands,
/// numIterations Lloyd iterations (0 writes no id), optional per-strand weights (null: 1). With
/// compact the ids in use are renumbered 0, 1, ... in the order of their seeds. The ids do not
/// depend on the thread count.
void ComputeClumpsKMeans(unsigned int* clumpIds, const YMavoStrand* const* strands, unsigned long numStrands,
                         const YMavoStrand* const* seeds, unsigned long numClumps,
                         unsigned long numIterations, unsigned int mask, const float* weights, bool compact);

/// K-means over a groom's strands (the enabled ones with enabledOnly), seeded with the first
/// numClumps of them, into its clump-id attribute; strands left out get -1. False, nothing
/// written, when the attribute holds another value type.
bool UpdateClumpsKMeans(YMavoFur& fur, unsigned long numClumps, unsigned long numIterations,
                        unsigned int mask, bool enabledOnly, const char* attrName, bool compact);

// ---- Spectral ----

/// Spectral clumping of the given strands: their similarity graph (neighbours within radius, at
/// most numNeighbours each, rootTipBias weighting roots (negative) or tips (positive)) split into
/// at most numClumps clusters, bisectMode 0 largest first, 1 minimum cut first (others write
/// nothing). Entry i of clumpIds receives the clump of strands[i].
void ComputeClumpsSpectral(unsigned int* clumpIds, const YMavoStrand* const* strands,
                           unsigned long numStrands, unsigned long numClumps, float radius,
                           unsigned int numNeighbours, float rootTipBias, int bisectMode);

/// Spectral clumping of a groom into its clump-id attribute; strands left out get -1. False when
/// the attribute holds another value type.
bool UpdateClumpsSpectral(YMavoFur& fur, unsigned long numClumps, float radius, unsigned int numNeighbours,
                          float rootTipBias, int bisectMode, bool enabledOnly, const char* attrName);

// ---- Joint detection over two grooms ----

/// Order of similarity triplets: by row, then column (unsigned); weights are not compared.
bool CmpTriplets(const YMavoTriplet& a, const YMavoTriplet& b);

/// The strand's root location evaluated on another surface of the same topology.
Yvec3<float> ReprojectStrandRoot(const YMavoStrand& strand, const YMavoSubd& subd);

/// Clumps two grooms grown on surfaces of one topology together, so that clump c of one is clump
/// c of the other: every strand of B takes the id of the strand of A whose root is nearest its
/// root re-evaluated on A's surface. False, nothing changed, when the surfaces' topologies differ
/// or an attribute holds another value type.
bool ComputeClumpsJoint(YMavoFur& furA, YMavoFur& furB, unsigned long numClumps, float radius,
                        unsigned int numNeighbours, float rootTipBias, int bisectMode, bool enabledOnly,
                        const char* attrName);

/// Fills the null entries of curves (indexed by clump id) whose refCurves entry is set with the
/// curve present before the call whose root, re-evaluated on subd, lies nearest to that
/// reference's root.
void RepairEmptyClumpCurves(const YMavoStrand** curves, const YMavoStrand* const* refCurves,
                            unsigned long count, const YMavoSubd& subd);

}  // namespace YMavoClump
