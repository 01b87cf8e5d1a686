/*
 * Rebuilds the strands of one groom from those of others, by a weighted average of near neighbours
 * or by blending towards the single nearest strand. merge() makes two parallel passes over the
 * enabled destination strands, density scales first, then shape and the other attributes; both
 * find neighbours in world space and weigh them with functors owned by the thread. Shapes return
 * to the groom's own space through the inverse surface matrix. emulate() runs serially and
 * compares and blends in the destination's space. Both leave root vertices in place and write
 * strands between startUpdatingStrands() and stopUpdatingStrands().
 */
#include "YMavoStrandMerge.h"

#include <orvo/Yhmat3.h>

#include <algorithm>
#include <cmath>

#include "YMavoFur.h"
#include "YMavoBVH.h"
#include "YMavoInterpolation.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"

namespace YMavoStrandMerge {

namespace {

using YMavoInterpolation::WorldVertex;

// Rounds a fraction to a byte: 0.25 gives 63.75 and then 64. The clamp comes before the cast
// because converting a float outside the byte's range is undefined, and weighted sums can exceed
// 1.
unsigned char toByte(float x) {
    const float b = std::trunc(255.0f * x + 0.49999997f);
    return static_cast<unsigned char>(std::max(0.0f, std::min(255.0f, b)));
}

// The value is looked up by the strand's index, so the attribute has to belong to the same groom
// as the strand.
float byteOf(const YMavoStrandAttributes::Attribute<YFraction1>* a, const YMavoStrand& s) {
    return float(a->value(s.index()).value) / 255.0f;
}

// Points are row vectors, so the matrix stands on the right. The product is taken in double and
// narrowed at the end.
Yvec3<float> toFur(const Yhmat3<double>& inverse, const Yvec3<float>& world) {
    const Yvec3<double> l = Yvec3<double>(world.x, world.y, world.z) * inverse;
    return Yvec3<float>(float(l.x), float(l.y), float(l.z));
}

// Runs `body(strand, weights functor)` for every enabled destination strand, in parallel, with a
// weighting functor of the settings' algorithm of each thread's own.
template <class Body>
void forEnabledStrands(YMavoFur& destination, const Settings& settings, const Body& body) {
    const long count = long(destination.numStrands());
    const int n = int(destination.numVerticesPerStrand());
    // The ratio sets the number of MLS levels: 16 vertices at 0.5 give 8 - 1 = 7, at 1.0 they give
    // 15. The clamp keeps at least one level, whatever the ratio or vertex count.
    int segments = int(double(n) * settings.activeStrandRatio) - 1;
    segments = std::min(std::max(segments, 1), std::max(n - 1, 1));
#pragma omp parallel
    {
        YMavoInterpolation::InverseDistanceWeights idw;
        idw.radiusScale = settings.relWeightRadius;
        YMavoInterpolation::MLSWeights mls;
        mls.radiusScale = settings.relWeightRadius;
        mls.sigmaR = settings.sigmaR;
        mls.sigmaN = settings.sigmaN;
        mls.numLevels = segments;
        // One buffer per thread, refilled by each weigh call, so the reference that weigh returns
        // is good only until the same thread weighs again.
        std::vector<float> weights;
#pragma omp for schedule(static)
        for (long i = 0; i < count; ++i) {
            YMavoStrand& s = *destination.strand(std::size_t(i));
            if (!s.isEnabled()) continue;
            const auto weigh = [&](const Yvec3<float>& p,
                                   const std::vector<YMavoStrandSearchResult>& found) -> const std::vector<float>& {
                weights.assign(found.size(), 0.0f);
                if (settings.algorithm == Shape)
                    mls(p, found.begin(), found.end(), weights.begin());
                else
                    idw(p, found.begin(), found.end(), weights.begin());
                return weights;
            };
            body(s, weigh);
        }
    }
}

}  // namespace

void neighbours(const std::vector<YMavoFur*>& sources, const Yvec3<float>& world, float radius, int maxCount,
                YMavoSelectMode mode, std::vector<YMavoStrandSearchResult>& merged) {
    merged.clear();
    // One source needs no merging: its own sorted answer is the list.
    if (sources.size() == 1) {
        sources.front()->nearestStrandsWorld(world, radius, maxCount, merged, mode, true);
        // Holds this path to the minimum of one result that the merging loop below also uses for a
        // maxCount under 1.
        if (maxCount < 1 && merged.size() > 1) merged.resize(1);
        return;
    }
    thread_local std::vector<YMavoStrandSearchResult> found, next;
    for (YMavoFur* source : sources) {
        found.clear();
        source->nearestStrandsWorld(world, radius, maxCount, found, mode, true);
        next.clear();
        std::size_t a = 0, b = 0;
        // Both lists are in order of distance, so merging can stop at the limit: with maxCount 2,
        // squared distances {1, 4} and {2, 3} give {1, 2}. A strand cut here cannot be needed
        // later, as enough nearer ones are already listed.
        while ((a < merged.size() || b < found.size()) && int(next.size()) < std::max(maxCount, 1)) {
            if (b == found.size() || (a < merged.size() && merged[a].distanceSquared <= found[b].distanceSquared))
                next.push_back(merged[a++]);
            else
                next.push_back(found[b++]);
        }
        // The swap also hands the old list's storage to the scratch vector for the next source.
        merged.swap(next);
    }
}

std::vector<YMavoStrandSearchResult> neighbours(const std::vector<YMavoFur*>& sources, const Yvec3<float>& world,
                                                float radius, int maxCount, YMavoSelectMode mode) {
    std::vector<YMavoStrandSearchResult> merged;
    neighbours(sources, world, radius, maxCount, mode, merged);
    return merged;
}

bool merge(YMavoFur& destination, const std::vector<YMavoFur*>& sources, const Settings& settings) {
    for (YMavoFur* s : sources)
        if (s == &destination || s->numVerticesPerStrand() != destination.numVerticesPerStrand()) return false;
    for (YMavoFur* s : sources) {
        // Both trees are brought up to date here, in one thread, before the parallel loops query
        // the sources: the density pass asks for all strands, the shape pass for enabled ones.
        s->updateStrandRootBVH();
        s->updateEnabledStrandRootBVH();
    }
    const YMavoStrandAttributes& dt = destination.attributes();
    Yhmat3<double> inverse;
    inverse.assign_inverse(destination.surfaceMatrix());
    const std::size_t n = destination.numVerticesPerStrand();
    // Averaging strands that point in different directions shortens them: two of length 1 at right
    // angles, weighted 0.5 each, average to about 0.71. The fit restores the weighted mean length,
    // here 1.
    const bool fitLength = settings.interpolateLength && settings.maxNeighbours != 1;

    destination.startUpdatingStrands();
    if (settings.density != NoDensity && destination.density() > 0.0f) {
        const float D = destination.density();
        float M = 0.0f;
        for (YMavoFur* s : sources) M = std::max(M, s->density());
        // With D = 50 and sources of density 200 and 100, the relative scale is 0.25, so full
        // density scales count as 50 and 25 and become 1 and 0.5 after the division by D.
        // Unscaled, 200 / 50 = 4 is clamped to full.
        const float scale = settings.density == RelativeDensity && M > 0.0f ? D / M : 1.0f;
        forEnabledStrands(destination, settings, [&](YMavoStrand& strand, const auto& weigh) {
            const Yvec3<float> p = WorldVertex(strand, 0);
            float V = 0.0f;
            thread_local std::vector<YMavoStrandSearchResult> found;
            // Each source is queried and weighed on its own and its density added to V, so
            // overlapping sources add up instead of competing for places in one neighbour list.
            for (YMavoFur* source : sources) {
                found.clear();
                source->nearestStrandsWorld(p, settings.radius, settings.maxNeighbours, found, YMavoSelectAllStrands,
                                            true);
                if (found.empty()) continue;
                const std::vector<float>& w = weigh(p, found);
                float sum = 0.0f;
                for (std::size_t i = 0; i < found.size(); ++i)
                    sum += w[i] * byteOf(source->attributes().densityScaleAttr(), *found[i].strand);
                V += scale * source->density() * sum;
            }
            // A strand with no source strand in reach has V = 0 and gets a density scale of 0,
            // although the next pass leaves its shape alone. D is above zero here by the test
            // around the pass.
            dt.densityScaleAttr()->value(strand.index()).value = toByte(V / D);
        });
    }
    forEnabledStrands(destination, settings, [&](YMavoStrand& strand, const auto& weigh) {
        const Yvec3<float> p = WorldVertex(strand, 0);
        // Each thread's own list, so that the loop allocates nothing per strand.
        thread_local std::vector<YMavoStrandSearchResult> found;
        neighbours(sources, p, settings.radius, settings.maxNeighbours, YMavoSelectEnabledStrands, found);
        if (found.empty()) return;
        const std::vector<float>& w = weigh(p, found);
        float width = 0.0f, wet = 0.0f, flex = 0.0f, length = 0.0f;
        Yvec3<float> R(0.0f, 0.0f, 0.0f);
        for (std::size_t i = 0; i < found.size(); ++i) {
            const YMavoStrand& g = *found[i].strand;
            const YMavoStrandAttributes& st = g.fur().attributes();
            width += w[i] * byteOf(st.widthScaleAttr(), g);
            wet += w[i] * byteOf(st.wetnessAttr(), g);
            flex += w[i] * byteOf(st.flexibilityAttr(), g);
            if (fitLength) length += w[i] * g.length();
            R += WorldVertex(g, 0) * w[i];
        }
        dt.widthScaleAttr()->value(strand.index()).value = toByte(width);
        dt.wetnessAttr()->value(strand.index()).value = toByte(wet);
        dt.flexibilityAttr()->value(strand.index()).value = toByte(flex);
        Yvec3<float>* v = strand.vertices();
        // The blended root rarely falls on the strand's own root. This offset, in the groom's
        // space, moves the blended shape back onto it; v[0] itself is not written.
        const Yvec3<float> shift = v[0] - toFur(inverse, R);
        for (std::size_t k = 1; k < n; ++k) {
            Yvec3<float> P(0.0f, 0.0f, 0.0f);
            for (std::size_t i = 0; i < found.size(); ++i) P += WorldVertex(*found[i].strand, k) * w[i];
            // With preserveTips the offset fades with the vertex's dist byte: 0 takes all of it,
            // 51 takes 0.8, and 255 stays at its blended place.
            const float h = settings.preserveTips ? 1.0f - float(strand.colours()[k].dist) / 255.0f : 1.0f;
            v[k] = toFur(inverse, P) + shift * h;
        }
        if (fitLength) strand.fitToLength(length, 0.35);
    });
    // Comes after both passes, so the choice of strands to rebuild rests on the flags from before
    // the merge, not on the new density scales.
    destination.setStrandsRootEnabledFlagsByDensityScale();
    destination.stopUpdatingStrands(YMavoFur::StrandSetChanged | YMavoFur::PositionsChanged);
    return true;
}

bool emulate(YMavoFur& destination, const YMavoFur& source, double blend, double q,
             const EmulationProgress& progress) {
    const auto tell = [&](const char* status, int value) {
        if (progress) progress(status, value);
    };
    tell("Building structures..", 25);
    if (source.numStrands() == 0 || source.numVerticesPerStrand() != destination.numVerticesPerStrand()) return false;
    // C: source space to destination space, through world space.
    Yhmat3<double> toDestination;
    toDestination.assign_inverse(destination.surfaceMatrix());
    Yhmat3<double> C = source.surfaceMatrix();
    // With row vectors the left factor acts first: source space to world, then world to
    // destination.
    C *= toDestination;
    const auto map = [&](const Yvec3<float>& p) {
        const Yvec3<double> d = Yvec3<double>(p.x, p.y, p.z) * C;
        return Yvec3<float>(float(d.x), float(d.y), float(d.z));
    };
    YMavoBVH::PointsPartition roots;
    for (const YMavoStrand* s : source.strands())
        roots.points.emplace_back(map(s->vertices()[0]), static_cast<std::uint32_t>(s->index()));
    roots.build(16);
    const YMavoStrandAttributes& dt = destination.attributes();
    const YMavoStrandAttributes& st = source.attributes();
    const float beta = float(blend);
    const std::size_t n = destination.numVerticesPerStrand();
    tell("Emulating..", 50);
    destination.startUpdatingStrands();
    const std::size_t m = destination.numStrands();
    int shown = 50;
    std::size_t k = 0;
    for (YMavoStrand* d : destination.strands()) {
        // Integer division makes the steps: five strands report 62, 75, 87 and 100. The first
        // value, 50, was already told, and repeats are dropped by the comparison with shown.
        const int value = m > 1 ? int(50 + (50 * k) / (m - 1)) : 100;
        if (value != shown) tell(nullptr, shown = value);
        ++k;
        YFraction1& density = dt.densityScaleAttr()->value(d->index());
        // Masked-out strands keep their shape and width. With q = 0.5 a density byte of 200
        // becomes 100; with q of 1 or more it stays.
        if (!d->isMaskEnabled()) {
            if (q < 1.0) density.value = toByte(float(double(density.value) / 255.0 * q));
            continue;
        }
        YMavoBVH::SearchRecord found;
        if (!YMavoBVH::FindNearest(found, roots, roots.bvh, &d->vertices()[0].x)) continue;
        // found.index is a position in the partition's points, not a strand index; the strand
        // index is stored beside the point.
        const YMavoStrand& s = *source.strand(roots.points[std::size_t(found.index)].second);
        const Yvec3<float> PD = d->calculateSurfacePosition();
        const Yvec3<float> PS = map(s.calculateSurfacePosition());
        Yvec3<float>* v = d->vertices();
        // Offsets from the surface position are blended, not positions, so the source's shape is
        // carried over to this root. A beta of 0.25 keeps three quarters of the strand's own
        // offset.
        for (std::size_t i = 1; i < n; ++i) v[i] = PD + (v[i] - PD) * (1.0f - beta) + (map(s.vertices()[i]) - PS) * beta;
        YFraction1& width = dt.widthScaleAttr()->value(d->index());
        width.value = toByte(beta * byteOf(st.widthScaleAttr(), s) + (1.0f - beta) * (float(width.value) / 255.0f));
        const double sd = double(st.densityScaleAttr()->value(s.index()).value) / 255.0;
        // For q = 2 a source scale of 0.8 counts as 0.4; blended half and half with an own scale
        // of 0.6 it gives 0.5.
        const double a = q > 1.0 ? sd / q : sd;
        density.value = toByte(float(a * blend + double(density.value) / 255.0 * (1.0 - blend)));
    }
    destination.stopUpdatingStrands(YMavoFur::StrandSetChanged | YMavoFur::PositionsChanged);
    if (!(q == 1.0)) destination.setStrandsRootEnabledFlagsByDensityScale();
    return true;
}

}  // namespace YMavoStrandMerge
