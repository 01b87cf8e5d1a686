/*
 * Gathers the ends of a braid's strands into a tie and a brush-like tuft, by rewriting their
 * samples from the transition zone to the tip. An update finds the zones as fractional ("loose")
 * sample indices on the root curve, then packs the strands' cross-section into a unit disk split
 * into Voronoi cells. After that it treats the strands one by one: first the transition that eases
 * each onto its packed site, then the tie and tuft, whose frames continue from the transition's
 * last sample. Packing reads positions that these passes overwrite, so it has to finish for the
 * whole set first.
 */
#include "core/TuftGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/SampledCurve.h"
#include "core/SegmentDistribution.h"
#include "core/Strand.h"
#include "core/detail/Vector3.h"

namespace orvo::trelix {

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

using detail::Cross3;
using detail::Dot3;
using detail::Norm3;
using detail::Normalise3;
// Does not clamp: a has to lie in [0, 1]. The slope is zero at both ends, so zones blended with it
// join without a kink; 0.25 gives 0.0625 * 2.5 = 0.15625.
inline double smoothstep(double a) {
    return a * a * (3.0 - 2.0 * a);
}

// Uniform Catmull-Rom through p0..p3 at t in [0, 1].
inline double catmullRom(double p0, double p1, double p2, double p3, double t) {
    // At t = 0 this is p1 and at t = 1 it is p2; p0 and p3 only shape the slopes. Values read at
    // whole indices are therefore the samples themselves.
    return 0.5 * (2.0 * p1 + (p2 - p0) * t + (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) * t * t +
                  (3.0 * p1 - p0 - 3.0 * p2 + p3) * t * t * t);
}

// Loose index of the point `distance` from the tip along the polyline; the last index when the
// distance is not positive, 0 beyond the root.
double looseIndexFromTip(const SampledCurve& curve, double distance) {
    // Needs at least one sample, since N - 1 is unsigned; update turns away curves with fewer than
    // two.
    const std::uint32_t N = curve.numSamples;
    const double* P = curve.positions();
    double g = 0.0;  // length from the tip to sample i + 1
    for (std::uint32_t i = N - 1; i-- > 0;) {
        const double d[3] = {P[3 * (i + 1)] - P[3 * i], P[3 * (i + 1) + 1] - P[3 * i + 1], P[3 * (i + 1) + 2] - P[3 * i + 2]};
        const double h = g + Norm3(d);
        // The first test makes h > g, so the division never meets a zero-length segment. With five
        // samples one unit apart and a distance of 1.5, the segment from 2 to 3 has g = 1 and h =
        // 2, giving 2 + 0.5 = 2.5.
        if (g < distance && distance <= h) return static_cast<double>(i) + (h - distance) / (h - g);
        g = h;
    }
    return distance > g ? 0.0 : static_cast<double>(N - 1);
}

// The first sample strictly past a loose index: 2.5 gives 3, and 3.0 gives 4. For a loose index of
// N - 1 the result is N, one past the last sample, so loops that start or end here also test
// against N.
std::size_t indexAfter(double loose) {
    return static_cast<std::size_t>(std::floor(loose)) + 1;
}

// The values a strand carries through the transition window, per window sample.
struct WindowSample {
    double u, v;           // place relative to the root, in the root's normal and binormal units
    double twist;          // accumulated turn of the strand's normal about its tangent
    double normalRatio;    // |normal| / |root normal|
    double binormalRatio;  // |binormal| / |root normal|
};

}  // namespace

// What one update hands from step to step. The topology and hasTuft outlive it for the getters and
// the SVG export.
struct TuftGenerator::State {
    TuftProperties properties;
    TuftTopology topology;
    VoronoiDiagram diagram;
    bool hasTuft = false;
    // Owned: made in the constructor and released in the destructor before the state that holds
    // the pointer.
    VoronoiBuilder* builder = nullptr;
    // Running start of each strand's ring in packedRings, counted in doubles, with the total as
    // last entry: rings of 8 and 6 vertices give 0, 16, 28.
    std::vector<std::size_t> ringOffsets;
    // Scratch that transition refills for each strand.
    std::vector<WindowSample> window;

    void measureZones(const SampledCurve& curve);
    bool pack(Strand* const* strands, std::size_t count, const Strand* const* measuring, const SampledCurve& curve);
    void packFallback(Strand* const* strands, std::size_t count);
    void transition(Strand& strand, std::size_t i, const SampledCurve& curve);
    void tieAndTuft(Strand& strand, std::size_t i, const SampledCurve& curve);
};

TuftGenerator::TuftGenerator() : m_state(new State()) {
    m_state->builder = VoronoiBuilderMake();
}

TuftGenerator::~TuftGenerator() {
    VoronoiBuilderDelete(m_state->builder);
    delete m_state;
}

void TuftGenerator::setTuftProperties(const TuftProperties& properties) {
    m_state->properties = properties;
}

const TuftProperties& TuftGenerator::getTuftProperties() const {
    return m_state->properties;
}

bool TuftGenerator::hasTuft() const {
    return m_state->hasTuft;
}

const TuftTopology& TuftGenerator::getTopology() const {
    return m_state->topology;
}

// Distances run back from the tip, so a longer one gives a smaller index. Taking negative lengths
// as 0 keeps transitionStart <= tieStart <= tieEnd, which the later loops rely on. With 11 samples
// one unit apart, a tie start of 4, a transition of 2 and a tie length of 1 give 4, 6 and 7, and
// the indices 5, 7 and 8. A tie longer than its start distance ends at the tip.
void TuftGenerator::State::measureZones(const SampledCurve& curve) {
    const TuftProperties& p = properties;
    TuftTopology& t = topology;
    t.transitionStart = looseIndexFromTip(curve, p.TuftTieStart + std::max(p.TuftTransitionLen, 0.0));
    t.tieStart = looseIndexFromTip(curve, p.TuftTieStart);
    t.tieEnd = looseIndexFromTip(curve, p.TuftTieStart - std::max(p.TuftTieLen, 0.0));
    t.transitionIndex = indexAfter(t.transitionStart);
    t.tieIndex = indexAfter(t.tieStart);
    t.tieEndIndex = indexAfter(t.tieEnd);
}

namespace {

// The boundary of a cell sampled at h points: h segments shared among its edges by length.
void sampleCellRing(double* out, std::size_t h, const VoronoiDiagram& d, std::size_t cell) {
    // Edges join consecutive entries of the cell's run. None is made from the last entry back to
    // the first, so a closed cell has to repeat its first vertex at the end.
    const std::uint64_t begin = d.cellOffsets[cell], end = d.cellOffsets[cell + 1];
    struct EdgeEnds {
        double a[2], b[2], angle;
        bool arc;
    };
    std::vector<EdgeEnds> edges;
    std::vector<std::pair<std::uint64_t, double>> weights;
    for (std::uint64_t e = begin + 1; e < end; ++e) {
        // The arc bit shares the word with the vertex index and has to be masked off before
        // indexing. It is read from the later entry of the pair: the flag describes the step that
        // arrives at a vertex.
        const std::uint64_t i0 = d.cellVertices[e - 1] & ~kVoronoiArcStep, i1 = d.cellVertices[e] & ~kVoronoiArcStep;
        EdgeEnds ed{{d.vertices[2 * i0], d.vertices[2 * i0 + 1]}, {d.vertices[2 * i1], d.vertices[2 * i1 + 1]}, 0.0,
                    (d.cellVertices[e] & kVoronoiArcStep) != 0};
        double w;
        if (ed.arc) {
            // Cells run counter-clockwise, so an arc turns counter-clockwise, by more than pi on a
            // cell that holds most of the circle.
            ed.angle = std::atan2(ed.a[0] * ed.b[1] - ed.a[1] * ed.b[0], ed.a[0] * ed.b[0] + ed.a[1] * ed.b[1]);
            // atan2 stops at half a turn, so a three-quarter arc comes out as -pi/2 and becomes 3
            // pi/2 here. An arc that ends where it starts gives 0 and becomes the full circle.
            if (ed.angle <= 0.0) ed.angle += kTwoPi;
            // On the unit circle the angle is the arc's length, so it can be weighed against the
            // straight edges' lengths.
            w = ed.angle;
        } else {
            w = std::hypot(ed.b[0] - ed.a[0], ed.b[1] - ed.a[1]);
        }
        edges.push_back(ed);
        weights.emplace_back(0, w);
    }
    if (edges.empty()) return;
    // Fills in each weight's segment count. The loop below writes one point per segment, so the
    // counts must add up to h, the number of points the caller reserved.
    DistributeSegmentsAmongEdges(weights, h);
    std::vector<std::size_t> kept;
    for (std::size_t k = 0; k < edges.size(); ++k)
        if (weights[k].first > 0) kept.push_back(k);
    std::size_t n = 0;
    for (std::size_t q = 0; q < kept.size(); ++q) {
        const EdgeEnds& ed = edges[kept[q]];
        const std::uint64_t k = weights[kept[q]].first;
        // An edge with k segments gives k - 1 inner points here and one vertex point after the
        // loop. Its start is left to the edge before it. A square cell with h = 8 gets two
        // segments a side and so yields midpoint, corner, midpoint, corner and so on.
        for (std::uint64_t j = 1; j < k; ++j) {
            const double f = static_cast<double>(j) / static_cast<double>(k);
            if (ed.arc) {
                // Rotates the arc's start about the disk's centre, which is the origin, so the
                // points stay on the circle instead of on the chord.
                const double c = std::cos(f * ed.angle), s = std::sin(f * ed.angle);
                out[2 * n] = c * ed.a[0] - s * ed.a[1];
                out[2 * n + 1] = s * ed.a[0] + c * ed.a[1];
            } else {
                out[2 * n] = ed.a[0] + f * (ed.b[0] - ed.a[0]);
                out[2 * n + 1] = ed.a[1] + f * (ed.b[1] - ed.a[1]);
            }
            ++n;
        }
        // The vertex point: the mean of this edge's end and the next kept edge's start, so a run
        // of edges without segments collapses to the midpoint of its ends.
        const EdgeEnds& next = edges[kept[(q + 1) % kept.size()]];
        // For neighbouring edges both ends are the same vertex and the mean changes nothing. If a
        // short edge from (1, 0) to (1, 0.2) got no segment, the point lands at (1, 0.1).
        out[2 * n] = 0.5 * (ed.b[0] + next.a[0]);
        out[2 * n + 1] = 0.5 * (ed.b[1] + next.a[1]);
        ++n;
    }
}

}  // namespace

// Measures the strands in the root's cross-section half way through the transition and turns their
// places into sites, cell rings and cell radii in the unit disk. Returns false when no strand lies
// off the centreline or a distance is infinite, as there is then no scale to normalise by. A
// failed diagram still returns true, with circles in place of cells.
bool TuftGenerator::State::pack(Strand* const* strands, std::size_t count, const Strand* const* measuring,
                                const SampledCurve& curve) {
    TuftTopology& t = topology;
    // transition brings the strands onto their sites from this same loose index; the two have to
    // agree or the tie would miss the packed places.
    const double m = 0.5 * (t.tieStart + t.transitionStart);
    double C[3], T[3], Nn[3], B[3];
    curve.evaluateAtLooseIndex(C, T, Nn, B, m);
    Normalise3(Nn);
    Normalise3(B);
    t.packedSites.assign(2 * count, 0.0);
    double largest = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        double X[3], tx[3], nx[3], bx[3];
        measuring[i]->evaluateAtLooseIndex(X, tx, nx, bx, m);
        const double d[3] = {X[0] - C[0], X[1] - C[1], X[2] - C[2]};
        t.packedSites[2 * i] = Dot3(d, Nn);
        t.packedSites[2 * i + 1] = Dot3(d, B);
        largest = std::max(largest, std::hypot(t.packedSites[2 * i], t.packedSites[2 * i + 1]));
    }
    if (!(largest > 0.0) || !std::isfinite(largest)) return false;
    // The farthest site lands at 0.99, just inside the disk, and the others keep their
    // proportions: a largest distance of 2 scales all of them by 0.495.
    for (double& v : t.packedSites) v *= 0.99 / largest;

    // The diagram borrows the site array here, so packedSites must not be resized while the
    // builder works on it.
    diagram.sites = t.packedSites.data();
    diagram.numSites = count;
    const bool relaxed = VoronoiBuilderUpdate(diagram, builder);
    // Laid out before the outcome is looked at, because the fallback writes its rings through the
    // same offsets.
    ringOffsets.assign(count + 1, 0);
    for (std::size_t i = 0; i < count; ++i) ringOffsets[i + 1] = ringOffsets[i] + 2 * strands[i]->numHullVertices;
    t.packedRings.assign(ringOffsets[count], 0.0);
    t.packedRadii.assign(count, 0.0);
    if (!relaxed) {
        packFallback(strands, count);
        return true;
    }
    // Cells, radii and rings below belong to the sites the diagram holds after the update, so
    // those replace the measured ones before anything is derived from them.
    std::copy(diagram.sites, diagram.sites + 2 * count, t.packedSites.begin());
    for (std::size_t i = 0; i < count; ++i) {
        // The radius is the distance from the site to the cell's farthest vertex. Times the tie
        // radius it becomes the length of the strand's frame in the tie.
        double r = 0.0;
        for (std::uint64_t e = diagram.cellOffsets[i]; e < diagram.cellOffsets[i + 1]; ++e) {
            const std::uint64_t v = diagram.cellVertices[e] & ~kVoronoiArcStep;
            r = std::max(r, std::hypot(diagram.vertices[2 * v] - t.packedSites[2 * i],
                                       diagram.vertices[2 * v + 1] - t.packedSites[2 * i + 1]));
        }
        t.packedRadii[i] = r;
        sampleCellRing(t.packedRings.data() + ringOffsets[i], strands[i]->numHullVertices, diagram, i);
    }
    return true;
}

// Without a usable diagram every strand keeps its measured place, with a circle around it that
// reaches half way to the nearest other site and stays inside the disk.
void TuftGenerator::State::packFallback(Strand* const* strands, std::size_t count) {
    TuftTopology& t = topology;
    for (std::size_t i = 0; i < count; ++i) {
        const double x = t.packedSites[2 * i], y = t.packedSites[2 * i + 1];
        // The gap to the disk's rim, which is above zero because sites reach out to 0.99 at most.
        // For sites (0, 0) and (0.99, 0) the first gets min(1, 0.495) = 0.495 and the second 0.01.
        double r = 1.0 - std::hypot(x, y);
        for (std::size_t j = 0; j < count; ++j)
            if (j != i) {
                const double d = 0.5 * std::hypot(t.packedSites[2 * j] - x, t.packedSites[2 * j + 1] - y);
                // A strand at exactly the same place is passed over; its distance of 0 would
                // shrink the circle to a point.
                if (d > 0.0) r = std::min(r, d);
            }
        t.packedRadii[i] = r;
        const std::size_t h = strands[i]->numHullVertices;
        for (std::size_t v = 0; v < h; ++v) {
            const double angle = kTwoPi * static_cast<double>(v) / static_cast<double>(h);
            t.packedRings[ringOffsets[i] + 2 * v] = x + r * std::cos(angle);
            t.packedRings[ringOffsets[i] + 2 * v + 1] = y + r * std::sin(angle);
        }
    }
}

// Eases one strand from its woven path onto its packed site over samples d to c - 1. The weave is
// first read into a window, as the samples it comes from are overwritten afterwards. Positions
// come next, then tangents, and last the frames, which need the tangents of the moved samples.
void TuftGenerator::State::transition(Strand& strand, std::size_t i, const SampledCurve& curve) {
    const TuftTopology& t = topology;
    const std::int64_t N = curve.numSamples;
    const std::int64_t d = static_cast<std::int64_t>(t.transitionIndex), c = static_cast<std::int64_t>(t.tieIndex);
    const double* P = curve.positions();
    const double* Nr = curve.normals();
    const double* Br = curve.binormals();
    const double* Tr = curve.tangents();
    double* X = strand.positions();
    double* T = strand.tangents();
    double* Ns = strand.normals();
    double* Bs = strand.binormals();
    const double radius = properties.TuftTieRadius;
    const double site[2] = {t.packedSites[2 * i], t.packedSites[2 * i + 1]};
    // The window can reach below sample 0 (d = 1 starts it at -1) and past the tip (c may be N),
    // where the end sample is repeated.
    auto clampIndex = [&](std::int64_t k) { return std::min<std::int64_t>(std::max<std::int64_t>(k, 0), N - 1); };

    // 1. The window d - 2 .. c + 1.
    const std::int64_t first = d - 2, last = c + 1;
    // These are the samples a four-point spline needs between transitionStart and tieStart. For 4
    // and 6, d = 5 and c = 7 give 3 to 8: reading at 4 takes 3 to 6, and reading at 6 takes 5 to
    // 8.
    window.assign(static_cast<std::size_t>(last - first + 1), WindowSample());
    double previousNormal[3] = {0, 0, 0};
    std::int64_t previous = -1;
    for (std::int64_t w = first; w <= last; ++w) {
        const std::int64_t k = clampIndex(w);
        WindowSample& ws = window[static_cast<std::size_t>(w - first)];
        const double* p = P + 3 * k;
        const double* nr = Nr + 3 * k;
        const double* br = Br + 3 * k;
        const double rel[3] = {X[3 * k] - p[0], X[3 * k + 1] - p[1], X[3 * k + 2] - p[2]};
        // Dividing by the squared length gives multiples of the root normal, so the place scales
        // with the root's thickness: an offset of 3 along a normal of length 2 is 6 / 4 = 1.5.
        ws.u = Dot3(rel, nr) / Dot3(nr, nr);
        ws.v = Dot3(rel, br) / Dot3(br, br);
        const double rootLength = Norm3(nr);
        ws.normalRatio = Norm3(Ns + 3 * k) / rootLength;
        ws.binormalRatio = Norm3(Bs + 3 * k) / rootLength;
        if (previous < 0) {
            ws.twist = 0.0;
        } else {
            double carried[3];
            CarryNormalByDoubleReflection(carried, X + 3 * previous, T + 3 * previous, previousNormal, X + 3 * k, T + 3 * k);
            double cr[3];
            Cross3(cr, carried, Ns + 3 * k);
            const double angle = std::atan2(Dot3(cr, T + 3 * k), Dot3(carried, Ns + 3 * k));
            // Each step adds the signed angle between the normal carried over without twist and
            // the strand's real one. Summing steps lets the total pass half a turn, which a single
            // atan2 could not show.
            ws.twist = window[static_cast<std::size_t>(w - first - 1)].twist + angle;
        }
        for (int a = 0; a < 3; ++a) previousNormal[a] = Ns[3 * k + a];
        previous = k;
    }
    // 2. Catmull-Rom of a window value at a loose index.
    auto cr = [&](double x, double WindowSample::*field) {
        const double j = std::floor(x), tt = x - j;
        auto at = [&](double s) {
            const std::int64_t idx = std::min<std::int64_t>(std::max<std::int64_t>(static_cast<std::int64_t>(s) - first, 0),
                                                            last - first);
            return window[static_cast<std::size_t>(idx)].*field;
        };
        return catmullRom(at(j - 1), at(j), at(j + 1), at(j + 2), tt);
    };
    // 3. The offset that brings the strand's place at the packing point onto its site.
    const double m = 0.5 * (t.tieStart + t.transitionStart);
    // Together with grow this makes the end exact. At S = 1 the place is cr(m) * radius + (site -
    // cr(m)) * radius = site * radius, the same place the tie uses.
    const double o[2] = {(site[0] - cr(m, &WindowSample::u)) * radius, (site[1] - cr(m, &WindowSample::v)) * radius};
    // 4. Positions through the transition.
    const double span = t.tieStart - t.transitionStart;
    std::vector<double> twistAt, normalRatioAt, binormalRatioAt, blend;
    for (std::int64_t s = d; s < c && s < N; ++s) {
        const double a = (static_cast<double>(s) - t.transitionStart) / span;
        const double S = smoothstep(a);
        // The weave is read at a slowing pace: the slope is 1 at a = 0 and 0 at a = 1, where x
        // arrives at half the span, the packing point m. With a start of 10 and a span of 4, a =
        // 0.5 reads at 11.625 and a = 1 at 12.
        const double x = t.transitionStart + (a - a * a * a + 0.5 * a * a * a * a) * span;
        const double grow = 1.0 + (radius - 1.0) * S;
        const double qu = cr(x, &WindowSample::u) * grow + o[0] * S, qv = cr(x, &WindowSample::v) * grow + o[1] * S;
        for (int k = 0; k < 3; ++k) X[3 * s + k] = P[3 * s + k] + qu * Nr[3 * s + k] + qv * Br[3 * s + k];
        twistAt.push_back(cr(x, &WindowSample::twist));
        normalRatioAt.push_back(cr(x, &WindowSample::normalRatio));
        binormalRatioAt.push_back(cr(x, &WindowSample::binormalRatio));
        blend.push_back(S);
    }
    // 5. The tie's first samples at the packed place.
    for (std::int64_t s = c; s <= c + 1 && s < N; ++s)
        for (int k = 0; k < 3; ++k)
            X[3 * s + k] = P[3 * s + k] + radius * (site[0] * Nr[3 * s + k] + site[1] * Br[3 * s + k]);
    // 6. Tangents of the moved samples.
    strand.updateTangents(static_cast<std::uint32_t>(d), static_cast<std::uint32_t>(c));
    // 7. Frames.
    double n[3] = {Ns[3 * (d - 1)], Ns[3 * (d - 1) + 1], Ns[3 * (d - 1) + 2]};
    // Sample d - 1 is the last one left in the weave, and d is at least 1, so there is a frame to
    // start from.
    Normalise3(n);
    const double twist0 = window[1].twist;  // window sample d - 1
    // The same factor tieAndTuft applies to the root normal's length, so the frame's size runs on
    // into the tie without a jump.
    const double target = t.packedRadii[i] * radius;
    for (std::int64_t s = d; s < c && s < N; ++s) {
        const std::size_t q = static_cast<std::size_t>(s - d);
        const double S = blend[q];
        const double rn = (1.0 - S) * normalRatioAt[q] + S * target;
        const double rb = (1.0 - S) * binormalRatioAt[q] + S * target;
        double* Ts = T + 3 * s;
        const double* tr = Tr + 3 * s;
        const double along = Dot3(Ts, tr);
        // The part along the root tangent is kept while the part across it shrinks by 1 - S.
        // Blending towards the projection also keeps the strand's own sense of direction.
        for (int k = 0; k < 3; ++k) Ts[k] = (1.0 - S) * Ts[k] + S * along * tr[k];
        Normalise3(Ts);
        double carried[3];
        CarryNormalByDoubleReflection(carried, X + 3 * (s - 1), T + 3 * (s - 1), n, X + 3 * s, Ts);
        // n stays the untwisted carried normal, and the weave's turn is applied to a copy. Storing
        // the turned normal would add the accumulated twist again at the next sample.
        for (int k = 0; k < 3; ++k) n[k] = carried[k];
        // Measured from sample d - 1, where n starts. As twistAt was read at the slowing index,
        // the turning too comes to rest at the tie.
        const double turn = twistAt[q] - twist0;
        double side[3];
        Cross3(side, Ts, n);
        double normal[3];
        for (int k = 0; k < 3; ++k) normal[k] = std::cos(turn) * n[k] + std::sin(turn) * side[k];
        double binormal[3];
        Cross3(binormal, Ts, normal);
        const double rootLength = Norm3(Nr + 3 * s);
        const double nl = Norm3(normal), bl = Norm3(binormal);
        for (int k = 0; k < 3; ++k) {
            Ns[3 * s + k] = nl > 0.0 ? normal[k] / nl * rn * rootLength : 0.0;
            Bs[3 * s + k] = bl > 0.0 ? binormal[k] / bl * rb * rootLength : 0.0;
        }
    }
}

// Places one strand in the tie and the tuft and writes its hull there. The cell ring is first
// renumbered to match the strand's own vertex order. Each sample from c on then carries its frame
// from the one before, so the samples go in rising order and transition has to have run.
void TuftGenerator::State::tieAndTuft(Strand& strand, std::size_t i, const SampledCurve& curve) {
    const TuftTopology& t = topology;
    const TuftProperties& p = properties;
    const std::int64_t N = curve.numSamples;
    const std::int64_t c = static_cast<std::int64_t>(t.tieIndex);
    const std::size_t h = strand.numHullVertices;
    const double site[2] = {t.packedSites[2 * i], t.packedSites[2 * i + 1]};
    const double radius = p.TuftTieRadius;
    const double packedRadius = t.packedRadii[i];
    const double* P = curve.positions();
    const double* Nr = curve.normals();
    const double* Br = curve.binormals();
    const double* Tr = curve.tangents();
    double* X = strand.positions();
    double* T = strand.tangents();
    double* Ns = strand.normals();
    double* Bs = strand.binormals();
    if (strand.unitRing.size() < 2 * h) strand.unitRing.resize(2 * h, 0.0);

    // 1. Align the packed ring with the strand's own ring turn at the tie.
    if (radius > 0.0 && c < N && c >= 1 && h > 0) {
        double Pt[3], Tt[3], Nt[3], Bt[3];
        curve.evaluateAtLooseIndex(Pt, Tt, Nt, Bt, t.tieStart);
        Normalise3(Tt);
        Normalise3(Nt);
        Normalise3(Bt);
        double tie[3];
        for (int k = 0; k < 3; ++k) tie[k] = Pt[k] + radius * (site[0] * Nt[k] + site[1] * Bt[k]);
        double carried[3];
        // Gives the direction of the strand's own ring vertex 0 at the tie: the last frame before
        // the tie, carried over to the packed place without twist.
        CarryNormalByDoubleReflection(carried, X + 3 * (c - 1), T + 3 * (c - 1), Ns + 3 * (c - 1), tie, Tt);
        Normalise3(carried);
        for (double& v : carried) v *= radius * packedRadius;
        double side[3];
        Cross3(side, Tt, carried);
        const double e1[2] = {Dot3(carried, Nt), Dot3(carried, Bt)}, e2[2] = {Dot3(side, Nt), Dot3(side, Bt)};
        for (std::size_t v = 0; v < h; ++v) {
            const double a = kTwoPi * static_cast<double>(v) / static_cast<double>(h);
            strand.unitRing[2 * v] = std::cos(a) * e1[0] + std::sin(a) * e2[0];
            strand.unitRing[2 * v + 1] = std::cos(a) * e1[1] + std::sin(a) * e2[1];
        }
        const double* ring = t.packedRings.data() + ringOffsets[i];
        const double base = std::atan2(e1[1], e1[0]);
        const double sector = kTwoPi / static_cast<double>(h);
        const long long hh = static_cast<long long>(h);
        double sumPos = 0.0, sumNeg = 0.0;
        long long countPos = 0, countNeg = 0;
        std::vector<long long> offsets(h);
        for (std::size_t j = 0; j < h; ++j) {
            double turn = std::atan2(ring[2 * j + 1] - site[1], ring[2 * j] - site[0]) - base;
            // Wraps the angle into one turn from 0. Rounding to the nearest sector may then still
            // give h, which the remainder below folds back to 0.
            turn -= kTwoPi * std::floor(turn / kTwoPi);
            long long k = static_cast<long long>(std::floor(turn / sector + 0.5)) % hh;
            long long off = k - static_cast<long long>(j);
            while (2 * off > hh) off -= hh;
            while (2 * off < -hh) off += hh;
            offsets[j] = off;
            if (off >= 0) {
                sumPos += static_cast<double>(off);
                ++countPos;
            } else {
                sumNeg += static_cast<double>(off);
                ++countNeg;
            }
        }
        // Offsets live on a circle, so a plain average can fail near half a turn. With h = 8, four
        // offsets of 3 and four of -3 would average to 0. Their means are 6 apart directly but 2
        // apart around the circle, so the negatives become 5 and the average is 4.
        if (countPos > 0 && countNeg > 0) {
            const double meanPos = sumPos / static_cast<double>(countPos), meanNeg = sumNeg / static_cast<double>(countNeg);
            if (std::fabs(meanPos - (meanNeg + static_cast<double>(hh))) < std::fabs(meanPos - meanNeg))
                sumNeg += static_cast<double>(hh * countNeg);
        }
        long long shift = static_cast<long long>(std::floor((sumPos + sumNeg) / static_cast<double>(hh) + 0.5));
        if (shift < 0) shift += hh;
        shift = ((shift % hh) + hh) % hh;
        for (std::size_t j = 0; j < h; ++j) {
            // A cyclic shift, so each slot is filled once and the ring's order is kept. Without
            // it, hull faces between the last woven sample and the tie would twist around the
            // strand.
            const std::size_t to = static_cast<std::size_t>((static_cast<long long>(j) + shift) % hh);
            strand.unitRing[2 * to] = ring[2 * j];
            strand.unitRing[2 * to + 1] = ring[2 * j + 1];
        }
        topology.ringShifts[i] = static_cast<std::size_t>(shift);
    }

    // 2. The tie and the tuft.
    const double L = static_cast<double>(N - 1) - t.tieEnd > 1.0 ? static_cast<double>(N - 1) - t.tieEnd : 1.0;
    double* phase = strand.phaseSteps();
    double* ranges = strand.flyAwayRanges();
    double* set0 = strand.localHull(false);
    double* set1 = strand.localHull(true);
    // Beyond the tie the two ranges are the distance back to the tie's end and the way there
    // around the tip, in samples. With N = 11 and tieEnd = 7 this is 6: sample 9 gets 2 and 4, and
    // the tip gets 3 and 3.
    const double reachBack = 2.0 * std::max(static_cast<double>(N - 1) - t.tieEnd, 0.0);
    for (std::int64_t s = std::max<std::int64_t>(c, 0); s < N; ++s) {
        // Clamped, so it stays 0 up to the tie's end and the tie keeps its radius; the tuft opens
        // from there to the tip.
        const double v = smoothstep(std::min(std::max((static_cast<double>(s) - t.tieEnd) / L, 0.0), 1.0));
        const double rx = radius + (p.TuftRadius - radius) * v;
        const double ry = radius + (p.TuftRadius * p.TuftThickness - radius) * v;
        // The second hull set opens to twice the tuft's radius. With a radius of 0.5 and a
        // thickness of 0.4, the tip has rx = 0.5 and ry = 0.2, but ox = 1 and oy = 0.4.
        const double ox = radius + (2.0 * p.TuftRadius - radius) * v;
        const double oy = radius + (2.0 * p.TuftRadius * p.TuftThickness - radius) * v;
        const double* nr = Nr + 3 * s;
        const double* br = Br + 3 * s;
        phase[s] = 0.0;
        for (int k = 0; k < 3; ++k) {
            X[3 * s + k] = P[3 * s + k] + rx * site[0] * nr[k] + ry * site[1] * br[k];
            T[3 * s + k] = Tr[3 * s + k];
        }
        if (s > 0) {
            double carried[3];
            CarryNormalByDoubleReflection(carried, X + 3 * (s - 1), T + 3 * (s - 1), Ns + 3 * (s - 1), X + 3 * s, T + 3 * s);
            Normalise3(carried);
            // A tie radius of 0 would leave no frame to express the hull in: the root's radius stands in.
            double scale = radius * packedRadius * Norm3(nr);
            if (!(scale > 0.0)) scale = Norm3(nr);
            for (int k = 0; k < 3; ++k) Ns[3 * s + k] = carried[k] * scale;
        }
        Cross3(Bs + 3 * s, T + 3 * s, Ns + 3 * s);
        const double* n = Ns + 3 * s;
        const double* b = Bs + 3 * s;
        const double nn = Dot3(n, n);
        // Strictly past tieEndIndex, so the first sample after the tie's end still has zero
        // ranges.
        const bool reaches = t.tieEndIndex < static_cast<std::size_t>(s);
        for (std::size_t w = 0; w < h; ++w) {
            ranges[2 * (s * h + w)] = reaches ? static_cast<double>(s) - t.tieEnd : 0.0;
            ranges[2 * (s * h + w) + 1] = reaches ? t.tieEnd - static_cast<double>(s) + reachBack : 0.0;
            const double ru = strand.unitRing[2 * w], rv = strand.unitRing[2 * w + 1];
            double g[3], g1[3];
            for (int k = 0; k < 3; ++k) {
                g[k] = rx * (ru - site[0]) * nr[k] + ry * (rv - site[1]) * br[k];
                // The wider ring is also measured from the strand's centre, which sits at rx and
                // ry times the site, so both sets share one centreline.
                g1[k] = (ox * ru - rx * site[0]) * nr[k] + (oy * rv - ry * site[1]) * br[k];
            }
            // Hull points are stored as multiples of the strand's normal and binormal. Both have
            // the same length when the tangent is a unit vector square to the normal, so one
            // squared length serves both.
            set0[2 * (s * h + w)] = nn > 0.0 ? Dot3(g, n) / nn : 0.0;
            set0[2 * (s * h + w) + 1] = nn > 0.0 ? Dot3(g, b) / nn : 0.0;
            set1[2 * (s * h + w)] = nn > 0.0 ? Dot3(g1, n) / nn : 0.0;
            set1[2 * (s * h + w) + 1] = nn > 0.0 ? Dot3(g1, b) / nn : 0.0;
        }
    }

    // 3. Hand-over marks before the tie: the weave's twist fades out and ring vertex 0 of set 0 is
    // (-0, -0), the sign for the hull generator to blend into the tie.
    const double m = 0.5 * (t.tieStart + t.transitionStart);
    for (std::int64_t j = static_cast<std::int64_t>(std::ceil(m)); j < c && j < N; ++j) {
        if (j < 0) continue;
        // Without a transition the fade has no length: the weave stops at once.
        phase[j] *= t.tieStart > m ? smoothstep((t.tieStart - static_cast<double>(j)) / (t.tieStart - m)) : 0.0;
        if (h > 0) {
            // Negative zero compares equal to 0.0; only its sign bit tells the mark apart. Writing
            // a plain 0.0, or building with options that ignore signed zeros, would lose it.
            set0[2 * (j * h)] = -0.0;
            set0[2 * (j * h) + 1] = -0.0;
        }
    }
}

// With a reference pose, zones and packing are measured there and applied to the given strands, so
// the layout does not change as the braid is posed. No strand is written to until all have passed
// the checks and the packing has succeeded, so a refusal leaves them as they were.
void TuftGenerator::update(Strand* const* strands, std::size_t count, const SampledCurve& curve,
                           const Strand* const* refStrands, const SampledCurve* refCurve) {
    State& S = *m_state;
    S.topology = TuftTopology();
    S.hasTuft = false;
    const bool reference = refStrands && refCurve;
    const SampledCurve& measuringCurve = reference ? *refCurve : curve;
    const std::uint32_t N = measuringCurve.numSamples;
    if (N < 2) return;
    S.topology.transitionStart = S.topology.tieStart = S.topology.tieEnd = static_cast<double>(N - 1);
    S.measureZones(measuringCurve);
    // A tie start and transition that add up to no length put the start at the tip, which means no
    // tuft.
    S.hasTuft = S.topology.transitionStart < static_cast<double>(N - 1);
    if (!S.hasTuft || count == 0 || !strands) return;
    // Every strand must carry the root curve's samples (the layout gives leaf strands the same
    // count) and, with a reference pose, so must the reference strands.
    std::vector<const Strand*> measuring(count);
    // Zones are loose indices shared by the root curve and the strands, so sample counts that
    // differ would make the same index mean different places.
    for (std::size_t i = 0; i < count; ++i) {
        measuring[i] = reference ? refStrands[i] : strands[i];
        if (!strands[i] || !measuring[i] || strands[i]->numSamples != curve.numSamples ||
            measuring[i]->numSamples != N || !strands[i]->hasLocalHulls()) {
            S.hasTuft = false;
            return;
        }
    }
    if (curve.numSamples < 5 || !S.pack(strands, count, measuring.data(), measuringCurve)) {
        S.hasTuft = false;
        return;
    }
    // The all-ones value stays for a strand whose ring was not aligned, as happens with a tie
    // radius of 0.
    S.topology.ringShifts.assign(count, ~std::size_t(0));
    for (std::size_t i = 0; i < count; ++i) {
        S.transition(*strands[i], i, curve);
        S.tieAndTuft(*strands[i], i, curve);
    }
}

// Draws the last packing as small crosses, one per ring vertex, inside the unit disk's circle.
// When the strands do not fit the packing, it reports that and does not open the file.
void TuftGenerator::exportPackedStrandsSVG(const Strand* const* strands, std::size_t count,
                                           const char* path) const {
    if (!path) return;
    const TuftTopology& t = m_state->topology;
    // The rings are read by the strands' ring sizes, so those must add up to what was packed.
    std::size_t ringValues = 0;
    bool matches = (count == 0 || strands) && t.packedSites.size() == 2 * count;
    for (std::size_t i = 0; matches && i < count; ++i) {
        matches = strands[i] != nullptr;
        if (matches) ringValues += 2 * std::size_t(strands[i]->numHullVertices);
    }
    if (!matches || ringValues != t.packedRings.size()) {
        std::fprintf(stderr,
                     "[Trelix] exportPackedStrandsSVG: the %zu strands do not match the last packing\n",
                     count);
        return;
    }
    std::FILE* f = std::fopen(path, "w");
    if (!f) return;
    std::fprintf(f, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1024\" height=\"1024\">\n");
    std::fprintf(
        f, "<circle cx=\"512\" cy=\"512\" r=\"500\" stroke=\"black\" stroke-width=\"3\" fill=\"none\"/>\n");
    std::fprintf(f, "<path stroke=\"red\" stroke-width=\"2\" fill=\"none\" d=\"");
    const double* ring = t.packedRings.data();
    for (std::size_t i = 0; i < count; ++i) {
        const double su = t.packedSites[2 * i], sv = t.packedSites[2 * i + 1];
        for (std::uint32_t v = 0; v < strands[i]->numHullVertices; ++v, ring += 2) {
            // One disk unit is 500 pixels about the centre 512. Each ring is drawn at 98 percent
            // around its site, so that borders shared by neighbouring cells show as two lines. A
            // vertex at (1, 0) with its site at (0.5, 0) gives x = 495 and a cross centred at
            // 1007.
            const int x = static_cast<int>(500.0 * (su + 0.98 * (ring[0] - su)));
            const int y = static_cast<int>(500.0 * (sv + 0.98 * (ring[1] - sv)));
            // The y value is subtracted because SVG counts downwards.
            std::fprintf(f, " M%d %d L%d %d M%d %d L%d %d", x + 505, 505 - y, x + 519, 519 - y, x + 505,
                         519 - y, x + 519, 505 - y);
        }
    }
    std::fprintf(f, "\"/>\n</svg>\n");
    std::fclose(f);
}

}  // namespace orvo::trelix
