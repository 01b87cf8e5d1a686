#pragma once
// Bulk edits of a groom's strands that the strands command runs on a fur node: masks as strand
// sets, repair of broken strands, unkinking, density and enablement, random colours and
// rebuilding or enabling strands with respect to a position. Each works on the fur alone, so
// headless tests reach it; the Maya side only finds the fur and reports.
#include <orvo/Yvec3.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <set>
#include <string>
#include <vector>

class YMavoFur;

namespace YMavoStrandOperations {

/// Union of two masks.
template <class T>
std::set<T> operator|(const std::set<T>& a, const std::set<T>& b) {
    std::set<T> out(a);
    out.insert(b.begin(), b.end());
    return out;
}

/// Intersection of two masks, ascending.
template <class T>
std::set<T> operator&(const std::set<T>& a, const std::set<T>& b) {
    std::set<T> out;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
}

/// The strand indices of a list separated by blanks, in the order given (duplicates kept). False,
/// with the offending piece in `bad` when given and `out` left empty, for a piece that is not a
/// decimal integer within 32 bits: such a piece would otherwise name strand 0.
bool parseIndexList(const std::string& text, std::vector<int>& out, std::string* bad = nullptr);

/// Every index in [0, count) that `mask` does not hold; indices of `mask` outside the range vanish.
std::set<int> invertMask(const std::set<int>& mask, std::size_t count);
/// Strands whose polyline length lies in [minimum, maximum).
std::set<int> strandsInLengthRange(const YMavoFur& fur, double minimum, double maximum);
/// Strands whose root's base face is one of `faces`.
std::set<int> strandsOnFaces(const YMavoFur& fur, const std::set<int>& faces);
/// Strands that cross the fur's own surface again after their first segment.
std::set<int> strandsReintersectingSurface(const YMavoFur& fur);

/// The turn cosine below which unkinking replaces a vertex: 2 x power - 1 (power 0 gives -1).
float unkinkThreshold(double power);
/// Replaces, until a pass from vertex 1 to n - 2 changes nothing, each vertex whose turn cosine
/// lies below 0.999 and below `threshold` by the midpoint of its neighbours, starting again at
/// vertex 1 after each change. A replacement that leaves the vertex where it is (its neighbours
/// coincide) is no change, and the restarts are capped, so the scan ends on every strand.
/// Returns the number of replacements.
std::size_t unkinkStrand(Yvec3<float>* p, std::size_t n, float threshold);
/// Unkinks every strand in one edit batch (positions); nothing for fewer than 3 vertices per strand.
void unkinkAll(YMavoFur& fur, double power);

/// What the repair found on one fur.
struct RepairReport {
    std::size_t numStrands = 0;
    std::vector<std::size_t> bad;  ///< bad strands in strand order
    /// Per problem bit (bad vertices, bad frame, collapsed vertices, collapsed frame): the bad
    /// strands counted under the first bit they show.
    std::size_t counts[4] = {0, 0, 0, 0};
    /// Bad strands left as they were: no donor, or a root place that is not on the surface.
    std::vector<std::size_t> unrepaired;
};
/// Rebuilds each bad strand (one verify() reports) as the nearest good strand, enabled ones taken
/// for an enabled strand, translated onto its root recomputed on the surface; with `show` it colours
/// the groom green and the bad strands red. Opens and closes one batch (0x7) only when there are
/// bad strands. A root face the surface does not have leaves the strand unchanged.
RepairReport fixAll(YMavoFur& fur, bool show);
/// The report's lines as the strands command shows them, after `prefix` ("<command> -- ").
std::string repairReportText(const RepairReport& report, const std::string& prefix);

/// Gives each strand, in strand order, a colour of hue drand48() x 360 degrees at saturation and
/// value 0.8 on all its vertices, keeping their root distances; one batch (colours).
void randomlyColourAll(YMavoFur& fur);

/// The master density that gives `count` strands on `area` at groom density scale `scale`, and
/// the ratio to the present one. False for a product master x scale that is not positive or an
/// area that is not positive (the ratio would divide by zero).
bool recalculatedMasterDensity(double master, double scale, float area, std::size_t count, double& newMaster,
                               double& ratio);
/// Divides the strand density scales by the largest one (which ends at 255), in one batch (0x3),
/// and returns that largest scale (0 for no strands or all zero scales: every byte becomes 255).
float normaliseDensityScales(YMavoFur& fur);

/// What re-enabling by density scale changed.
struct EnablementChanges {
    std::size_t numStrands = 0, changed = 0, enabledToDisabled = 0, disabledToEnabled = 0;
};
/// Sets every strand's root-enabled bit from its density scale and strand order, in one batch (0x3).
EnablementChanges recalculateEnablement(YMavoFur& fur);
/// x x 100 / count in single precision, truncated; 0 for no strands.
int wholePercent(std::size_t x, std::size_t count);

/// Root-enables or root-disables every strand, in one batch (0x3).
void rootEnableAll(YMavoFur& fur, bool enabled);
/// Re-shapes the strands that are not enabled by interpolation from the others, in one batch (0x3).
void reinterpolateDisabled(YMavoFur& fur);

/// A world-space point in the fur's own space (through the inverse of its surface transformation).
Yvec3<float> worldToFur(const YMavoFur& fur, const Yvec3<double>& world);
/// Rebuilds every strand straight from its root with its length, pointing away from `position`
/// (sign +1) or towards it (sign -1); `position` is in the fur's own space. One batch (0x3).
void rebuildFromPosition(YMavoFur& fur, const Yvec3<float>& position, float sign);
/// Root-enables exactly the strands whose root normal faces away from `position` (sign +1) or
/// towards it (sign -1); `position` in the fur's own space. One batch (0x3).
void enableFromPosition(YMavoFur& fur, const Yvec3<float>& position, float sign);

}  // namespace YMavoStrandOperations
