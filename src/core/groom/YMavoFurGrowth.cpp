// Growth: the strand count follows the density over the surface's area.

#include "YMavoFurGrowth.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>

#include <orvo/YMemoryHeadroom.h>

#include "YMavoBVH.h"
#include "YMavoFur.h"
#include "YMavoFurInterpolation.h"
#include "YMavoFurStrandFaces.h"
#include "YMavoStrand.h"
#include "YMavoVertexBuffer.h"
#include "YMavoMsg.h"
#include "YMavoSubd.h"
#include "YRandomizer.h"

namespace YMavoFurGrowth {

namespace {

// A vertex of the kept groom pose and of the pose built from it at a later key, as measured: the
// snapshot's point and the motion pose's own scratch.
constexpr std::uint64_t kPosedVertexBytes = 28;

}  // namespace

std::uint64_t leastStrandBytes(const YMavoFur& fur, std::size_t count) {
    const std::uint64_t perVertex = sizeof(Yvec3<float>) + sizeof(YMavoVertexBuffer::ColourAndDist);
    const std::uint64_t perStrand = sizeof(YMavoStrand) + perVertex * fur.numVerticesPerStrand();
    // Counts within the strand indices (under 2^32 vertices) keep this product far below 2^64.
    return perStrand * std::uint64_t(count);
}

namespace {

std::uint64_t strandBytes(std::uint64_t vertices, std::size_t count, const RenderCurves& curves) {
    const std::uint64_t cvs = curves.cvsPerCurve > 0 ? curves.cvsPerCurve : vertices;
    const std::uint64_t keys = curves.keys > 0 ? curves.keys : 1;
    const std::uint64_t point = sizeof(Yvec3<float>);
    // One key of linear curves: the peak of a render of straight strands grown from a groom file went
    // up by 181 bytes a strand and 36 a vertex (4 to 32 vertices, 1.2 million strands), rounded up.
    std::uint64_t perStrand = 200 + 40 * vertices;
    // The points array holds every key at once; its first key's points beyond the strand's vertices
    // (a cubic curve's doubled ends) are not in that figure.
    perStrand += point * (cvs > vertices ? cvs - vertices : 0) + point * cvs * (keys - 1);
    // Between keys the groom pose is kept in the strands' root frames (the snapshot), beside the
    // pose being built from it.
    if (curves.keepsGroomPose) perStrand += kPosedVertexBytes * vertices;
    if (curves.keepsVertices) perStrand += point * vertices;
    // The curve shape's counts stay small (a curve has a few CVs more than its strand has vertices,
    // keys are 8 bits), so this product stays far below 2^64 for counts the strand indices hold.
    return perStrand * std::uint64_t(count);
}

}  // namespace

std::uint64_t renderStrandBytes(const YMavoFur& fur, std::size_t count, const RenderCurves& curves) {
    return strandBytes(fur.numVerticesPerStrand(), count, curves);
}

std::uint64_t nodeStrandBytes(std::size_t verticesPerStrand, std::size_t count) {
    // A vertex count typed into the node reaches here before its indexing check: past 2^32 vertices the
    // strands are refused whatever they take.
    if (count != 0 && std::uint64_t(verticesPerStrand) > 0xFFFFFFFFull / std::uint64_t(count))
        return UINT64_MAX;
    // A node's strands are not a render's: it holds no curve arrays, but draws its strands through a
    // vertex buffer (a position, a packed tangent and a colour a vertex) and index lists. Grown from a
    // few strands and drawn once, a node's peak went up by 158 bytes a strand and 41 to 49 a vertex, and
    // resampled from 4 vertices a strand to 100,000 by 38 a vertex (bench_furnodepeak: 4 to 100,000
    // vertices a strand, 8 and 48.6 million vertices), rounded up.
    return (208 + 54 * std::uint64_t(verticesPerStrand)) * std::uint64_t(count);
}

bool fitsNode(std::size_t verticesPerStrand, std::size_t count, std::uint64_t scratch, std::uint64_t bound,
              std::string& why) {
    const std::uint64_t strands = nodeStrandBytes(verticesPerStrand, count);
    const std::uint64_t need = strands > UINT64_MAX - scratch ? UINT64_MAX : strands + scratch;
    if (bound == 0 || need <= bound) return true;
    std::ostringstream text;
    text << count << " strands of " << verticesPerStrand << " vertices need at least " << need
         << " bytes with their outputs and viewport draw; the process can take " << bound << " bytes.";
    why = text.str();
    return false;
}

std::uint64_t processMemoryBound() { return YMemoryHeadroom::processHeadroom(); }

bool fitsMemory(const YMavoFur& fur, float density, std::size_t count, std::uint64_t bound, std::string& why,
                const RenderCurves& curves) {
    const std::uint64_t need = renderStrandBytes(fur, count, curves);
    if (bound == 0 || need <= bound) return true;
    std::ostringstream text;
    text << "density " << density << " asks for " << count << " strands of " << fur.numVerticesPerStrand()
         << " vertices";
    if (curves.keys > 1) text << " in " << curves.keys << " motion keys";
    text << ", at least " << need << " bytes; the renderer can hold " << bound << " bytes.";
    why = text.str();
    return false;
}

std::size_t maxStrands(std::size_t verticesPerStrand) {
    // Vertex offsets are 32-bit and the interpolation's search trees hold under 2^31 roots.
    const std::size_t byOffsets = 0xFFFFFFFFull / (verticesPerStrand > 0 ? verticesPerStrand : 1);
    const std::size_t byTrees = YMavoBVH::MaxElements - 1;
    return byOffsets < byTrees ? byOffsets : byTrees;
}

namespace {

constexpr unsigned int kGrowthFlags = YMavoFur::StrandSetChanged | YMavoFur::PositionsChanged |
                                      YMavoFur::ColoursChanged | YMavoFur::TextureCoordinatesChanged |
                                      YMavoFur::VerifyStrands;

void report(const YMavoFur& fur) {
    const std::size_t total = fur.numStrands();
    const std::size_t enabled = fur.numEnabledStrands();
    yMavoMsg << yMavoDebug << "YMavoFur::grow() - strand report:\n\n      " << enabled << " enabled\n    + "
             << (total - enabled) << " disabled\n    --------------\n    = " << total << " total\n"
             << std::endl;
}

}  // namespace

bool targetCount(const YMavoFur& fur, float density, std::size_t& count, std::string& why) {
    count = 0;
    const float area = fur.calculateTotalArea();
    std::ostringstream text;
    if (!std::isfinite(density) || density < 0.0f) {
        text << "density " << density << " is outside the fur's range of 0 and more strands per unit area.";
        why = text.str();
        return false;
    }
    const float product = area * density;
    const std::size_t limit = maxStrands(fur.numVerticesPerStrand());
    // Checked in float first: a product at or beyond 2^32 (or infinite) is not converted at all.
    count = product < 4294967296.0f ? fur.numStrandsAtDensity(density) : limit + 1;
    if (count <= limit) return true;
    text << "density " << density << " over an area of " << area << " asks for ";
    if (product < 18446744073709551616.0f)
        text << static_cast<unsigned long long>(product);
    else
        text << product;
    text << " strands; a fur of " << fur.numVerticesPerStrand() << " vertices per strand holds at most " << limit
         << ".";
    why = text.str();
    count = 0;
    return false;
}

void grow(YMavoFur& fur, std::vector<YMavoStrand*>* newStrands) {
    if (newStrands) newStrands->clear();
    if (!fur.growthIsEnabled()) return;
    // Growth samples the strand faces, which setSurface builds: without them the area is 0 and the
    // count 0. Say why rather than grow nothing silently, and keep the strands there are.
    if (fur.density() > 0.0f && fur.strandFaces().numF1Faces() == 0) {
        if (fur.subd().numFaces() == 0) {
            yMavoMsg << yMavoError << "YMavoFur::grow() - the fur's surface has no faces: no strands grown."
                     << std::endl;
        } else {
            yMavoMsg << yMavoError
                     << "YMavoFur::grow() - the fur's surface was never set up (setSurface was not called): "
                        "no strands grown."
                     << std::endl;
            return;
        }
    }
    std::size_t target = 0;
    std::string why;
    if (!targetCount(fur, fur.density(), target, why)) {
        yMavoMsg << yMavoError << "YMavoFur::grow() - " << why << " Growth refused." << std::endl;
        return;
    }
    const std::size_t current = fur.numStrands();
    if (target == 0 && current == 0) return;
    YRandomizer& randomizer = *fur.growthRandomizer();

    if (fur.shouldGrowTotallyFresh() || current == 0) {
        yMavoMsg << yMavoDebug << "YMavoFur::grow() - creating " << target << " strands." << std::endl;
        randomizer.reseed(static_cast<std::uint32_t>(fur.growthSeed()));
        fur.startUpdatingStrands();
        fur.deleteStrands(0, false);
        fur.addRandomStraightStrands(target, newStrands);
        fur.stopUpdatingStrands(kGrowthFlags);
        randomizer.needsResync(false);
        fur.shouldGrowTotallyFresh() = false;
    } else if (target < current) {
        fur.clearStrandsSnapshot();
        yMavoMsg << yMavoDebug << "YMavoFur::grow() - removing " << (current - target) << " strands"
                 << std::endl;
        fur.startUpdatingStrands();
        fur.deleteStrands(target, false);
        fur.stopUpdatingStrands(kGrowthFlags);
        // Strands added later draw their jitter from the sequence restarted at the seed.
        randomizer.needsResync(true);
    } else if (current < target) {
        fur.clearStrandsSnapshot();
        if (randomizer.needsResync()) fur.resyncRandomizer();
        yMavoMsg << yMavoDebug << "YMavoFur::grow() - adding " << (target - current) << " strands"
                 << std::endl;
        fur.startUpdatingStrands();
        std::vector<YMavoStrand*> added;
        fur.addRandomStraightStrands(target - current, &added);
        // A failed density pass still leaves the shape pass to run: the stubs need shapes.
        YMavoFurInterpolation::interpolateStrands(fur, added, YMavoFurInterpolation::DensityPass);
        YMavoFurInterpolation::interpolateStrands(fur, added, YMavoFurInterpolation::ShapePass);
        if (newStrands) *newStrands = added;
        fur.stopUpdatingStrands(kGrowthFlags);
    }
    report(fur);
}

}  // namespace YMavoFurGrowth

void YMavoFur::grow(std::vector<YMavoStrand*>* newStrands) {
    YMavoFurGrowth::grow(*this, newStrands);
}
