/*
 * Moves strands from source furs onto destination furs by re-rooting each strand on the nearest
 * destination surface, working in world space so that differing transforms compare fairly. The
 * work runs in two passes joined by the destinations' records: distribute appends a record for
 * each strand it places, then averagedSettings and addStrands read those records back. Records
 * refer to sources and strands by index, so the source list and the strands in it must stay
 * unchanged between the passes. The remaining functions are the arithmetic beneath this: affine
 * maps, a scattered visiting order, strand resampling, and a density that reproduces a given
 * strand count.
 */
#include "YmMavoCreateCmd_proxy.h"

#include <orvo/Yvec2.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numeric>

#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoSubd.h"
#include "YMavoSubdPartition.h"
#include "YMavoSubdPatchEval.h"
#include "YMavoVertex.h"

namespace YmMavoProxy {

// Returns each index below n exactly once, in a scattered but repeatable order. It steps around a
// ring of p slots, p being the smallest power of two not below n, and drops slots past the end.
// For n = 5, p is 8 and the step is 5, so the walk 0, 5, 2, 7, 4, 1, 6, 3 yields 0, 2, 4, 1, 3.
std::vector<std::uint32_t> strideOrder(std::uint32_t n) {
    std::vector<std::uint32_t> order;
    if (n == 0) return order;
    order.reserve(n);
    // One element would leave k at 0 and make the step's shift 64 bits wide, which is undefined
    // for a 64-bit value.
    if (n == 1) {
        order.push_back(0);
        return order;
    }
    unsigned k = 0;
    while ((std::uint64_t(1) << k) < n) ++k;
    const std::uint64_t p = std::uint64_t(1) << k;
    // The golden-ratio constant's top k bits make an odd step, so one cycle visits every residue once.
    const std::uint64_t step = (0x9E3779B97F4A7C15ull >> (64 - k)) | 1u;
    std::uint64_t at = 0;
    for (std::uint64_t visited = 0; visited < p; ++visited, at = (at + step) & (p - 1))
        if (at < n) order.push_back(std::uint32_t(at));
    return order;
}

// Points are row vectors, so the translation sits in the fourth row. Only that row is divided by
// w; the 3x3 part is taken as it is.
Affine Affine::from(const Yhmat3<double>& m) {
    Affine out;
    const double w = m(3, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out.a[r][c] = m(r, c);
    for (int c = 0; c < 3; ++c) out.t[c] = w != 0.0 ? m(3, c) / w : m(3, c);
    return out;
}

// Returns false for a zero, infinite or NaN determinant, and out is then a default-constructed
// Affine rather than a partial result.
bool Affine::inverse(Affine& out) const {
    out = Affine();
    const double (&m)[3][3] = a;
    double co[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Taking the next two rows and columns cyclically builds the cofactor's sign into the
            // subtraction, so no alternating sign is needed.
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            co[r][c] = m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1];
        }
    const double det = m[0][0] * co[0][0] + m[0][1] * co[0][1] + m[0][2] * co[0][2];
    if (!(std::fabs(det) > 0.0) || !std::isfinite(det)) return false;
    // The inverse is the transposed cofactor matrix over the determinant.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out.a[r][c] = co[c][r] / det;
    // From q = pA + t follows p = qB - tB with B the inverse of A, hence the negated translation
    // passed through the new matrix.
    for (int c = 0; c < 3; ++c) out.t[c] = -(t[0] * out.a[0][c] + t[1] * out.a[1][c] + t[2] * out.a[2][c]);
    return true;
}

Yvec3<double> Affine::direction(const Yvec3<double>& d) const {
    return Yvec3<double>(d.x * a[0][0] + d.y * a[1][0] + d.z * a[2][0], d.x * a[0][1] + d.y * a[1][1] + d.z * a[2][1],
                         d.x * a[0][2] + d.y * a[1][2] + d.z * a[2][2]);
}

Yvec3<double> Affine::point(const Yvec3<double>& p) const {
    const Yvec3<double> d = direction(p);
    return Yvec3<double>(d.x + t[0], d.y + t[1], d.z + t[2]);
}

// The result is not normalised, so a caller must divide by its squared length when projecting onto
// it.
Yvec3<double> Affine::normal(const Yvec3<double>& n) const {
    Affine inv;
    inverse(inv);
    // n (A^-1)^T as a row vector is A^-1 n as a column.
    const auto& b = inv.a;
    return Yvec3<double>(b[0][0] * n.x + b[0][1] * n.y + b[0][2] * n.z, b[1][0] * n.x + b[1][1] * n.y + b[1][2] * n.z,
                         b[2][0] * n.x + b[2][1] * n.y + b[2][2] * n.z);
}

// Applies this map first and next second; with row vectors that is the product this * next, and
// the translation goes through next as a point.
Affine Affine::then(const Affine& next) const {
    Affine out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.a[r][c] = a[r][0] * next.a[0][c] + a[r][1] * next.a[1][c] + a[r][2] * next.a[2][c];
    const Yvec3<double> moved = next.point(Yvec3<double>(t[0], t[1], t[2]));
    out.t[0] = moved.x;
    out.t[1] = moved.y;
    out.t[2] = moved.z;
    return out;
}

namespace {

Yvec3<double> widen(const Yvec3<float>& p) { return Yvec3<double>(p.x, p.y, p.z); }

double dot(const Yvec3<double>& a, const Yvec3<double>& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

// Assigns strands of source s to the destination whose surface lies nearest their root, and
// returns how many were tried but not placed. The limit is compared with a squared world-space
// distance.
std::size_t distribute(const std::vector<Source>& sources, std::size_t s, std::vector<Destination>& destinations,
                       double ratio, float squaredRerootLimit, bool shuffle) {
    const Source& source = sources[s];
    const YMavoFur& fur = *source.fur;
    const std::size_t n = fur.numStrands();
    // A ratio outside the open range 0 to 1, NaN included, means all strands.
    if (!(ratio > 0.0 && ratio < 1.0)) ratio = 1.0;
    std::size_t enabled = 0;
    for (const YMavoStrand* strand : fur.strands()) enabled += strand->isEnabled() ? 1 : 0;
    // The product is truncated: 10 enabled strands at a ratio of 0.25 give 2.
    std::uint64_t take = std::uint64_t(double(enabled) * ratio);
    std::vector<std::uint32_t> order;
    if (shuffle) {
        order = strideOrder(std::uint32_t(n));
    } else {
        order.resize(n);
        std::iota(order.begin(), order.end(), 0u);
    }
    const float width = fur.width() * fur.widthResizingScale();
    std::size_t skipped = 0;
    for (std::uint32_t k : order) {
        if (take == 0) break;
        const YMavoStrand* strand = fur.strands()[k];
        if (!strand->isEnabled() || strand->numVertices() == 0) continue;
        // The quota is spent before the search, so a strand skipped below is not replaced by a
        // later one.
        --take;
        const Yvec3<double> root = source.toWorld.point(widen(strand->vertices()[0]));
        float best = FLT_MAX;
        int winner = -1;
        Record record;
        for (std::size_t d = 0; d < destinations.size(); ++d) {
            const Destination& dest = destinations[d];
            const Yvec3<double> local = dest.toLocal.point(root);
            Yvec3<float> point;
            YSubdF1Index face(0u);
            Yvec2<float> uv;
            if (!dest.fur->subdPartition().nearestPoint(point, face, uv,
                                                        Yvec3<float>(float(local.x), float(local.y), float(local.z))))
                continue;
            const Yvec3<double> world = dest.toWorld.point(widen(point));
            const Yvec3<double> gap(world.x - root.x, world.y - root.y, world.z - root.z);
            const float d2 = float(dot(gap, gap));
            // The strict test keeps the earlier destination on a tie, and record changes only
            // together with the winner.
            if (d2 < best) {
                best = d2;
                winner = int(d);
                record.face = face;
                record.u = uv.x;
                record.v = uv.y;
            }
        }
        if (winner < 0) {
            ++skipped;
            continue;
        }
        Destination& dest = destinations[std::size_t(winner)];
        // The root's distance from the winning surface along it, counting only a hundredth of its height.
        const YMavoSubdPatchEval patch(dest.fur->subd(), record.face.face(), record.face.subFace());
        Yvec3<float> dSdu, dSdv;
        const Yvec3<float> onSurface = patch.computePoint(dSdu, dSdv, Yvec2<float>(record.u, record.v));
        const Yvec3<double> world = dest.toWorld.point(widen(onSurface));
        const Yvec3<double> offset(root.x - world.x, root.y - world.y, root.z - world.z);
        const Yvec3<double> normal = dest.toWorld.normal(widen(y_cross(dSdu, dSdv)));
        const double nn = dot(normal, normal);
        // For a normal (0, 0, 2) and offset (0.003, 0, 0.5), c is 0.2475 and the residual (0.003,
        // 0, 0.005), squared length 0.000034. A root floating half a unit above the surface thus
        // still passes a squared limit of 0.0001, while the same distance sideways would not.
        const double c = nn > 0.0 ? dot(offset, normal) * double(0.99f) / nn : 0.0;
        const Yvec3<double> residual(offset.x - c * normal.x, offset.y - c * normal.y, offset.z - c * normal.z);
        // Written as a negated comparison so that a NaN distance is skipped too; a limit of zero
        // rejects every strand.
        if (!(squaredRerootLimit > float(dot(residual, residual)))) {
            ++skipped;
            continue;
        }
        record.source = std::uint32_t(s);
        record.strand = k;
        record.width = strand->widthScale() * width;
        record.length = strand->length();
        dest.records.push_back(record);
    }
    return skipped;
}

// Adds one before rounding down to a multiple of four, so a mean of 7 becomes 8 while a mean of 6
// becomes 4.
std::size_t averagedVertexCount(double sumOfCounts, std::size_t count) {
    if (count == 0) return 4;
    const double mean = (sumOfCounts + 0.5) / double(count);
    const std::size_t rounded = (mean >= 0.0 ? std::size_t(mean) : 0) + 1;
    // A multiple of four, as the viewport streams strands in fours; fewer than four has no curve.
    return std::max<std::size_t>(rounded & ~std::size_t(3), 4);
}

// Leaves out untouched and returns false when the destination received no records.
bool averagedSettings(const std::vector<Source>& sources, const Destination& destination, Settings& out) {
    const std::size_t c = destination.records.size();
    if (c == 0) return false;
    double counts = 0, scales = 0, widths = 0, lengths = 0, tipByWidth = 0, offsetByLength = 0, tips = 0, offsets = 0;
    float widest = 0.0f;
    for (const Record& r : destination.records) {
        const YMavoFur& fur = *sources[r.source].fur;
        counts += double(fur.numVerticesPerStrand());
        scales += fur.widthResizingScale();
        widths += r.width;
        lengths += r.length;
        tipByWidth += double(fur.tipScale()) * r.width;
        offsetByLength += double(fur.tipScaleOffset()) * r.length;
        tips += fur.tipScale();
        offsets += fur.tipScaleOffset();
        widest = std::max(widest, r.width);
    }
    out.vertexCount = averagedVertexCount(counts, c);
    out.widthResizingScale = float(scales / double(c));
    // Chosen so that width times resizing scale equals the widest recorded strand, the reference
    // addStrands scales against.
    out.width = out.widthResizingScale != 0.0f ? float(double(widest) / out.widthResizingScale) : widest;
    // Strands without width or length weigh nothing: the plain means stand in.
    out.tipScale = float(widths > 0.0 ? tipByWidth / widths : tips / double(c));
    out.tipScaleOffset = float(lengths > 0.0 ? offsetByLength / lengths : offsets / double(c));
    return true;
}

// Finds a density whose single-precision product with area truncates to count. The plain quotient
// can miss by rounding, since a product just under 10 truncates to 9, so it is nudged up and then
// down.
float densityForCount(float area, std::size_t count) {
    if (!(area > 0.0f) || !std::isfinite(area) || count == 0) return 0.0f;
    const double target = double(count);
    float d = float(target / double(area));
    const auto given = [&](float density) { return std::trunc(double(area * density)); };
    // Each step is one unit in the last place; a handful reach the count, the bound only guards.
    for (int k = 0; k < (1 << 20) && given(d) < target && std::isfinite(d); ++k) d = std::nextafter(d, FLT_MAX);
    for (int k = 0; k < (1 << 20) && given(d) > target && d > 0.0f; ++k) d = std::nextafter(d, 0.0f);
    return d;
}

// Spaces the new vertices evenly in source vertex index, not in arc length, and keeps both ends.
// From 3 points to 5, s is 0.5 and t runs 0, 0.5, 1, 1.5, 2; at the last, j is clamped to the
// final point. An empty source yields zeros.
void resample(const Yvec3<float>* points, std::size_t numSource, std::size_t numNew, const Affine& map,
              std::vector<Yvec3<float>>& out) {
    out.assign(numNew, Yvec3<float>(0.0f, 0.0f, 0.0f));
    if (numSource == 0 || numNew == 0) return;
    const float s = numNew > 1 ? float(numSource - 1) / float(numNew - 1) : 0.0f;
    for (std::size_t k = 0; k < numNew; ++k) {
        const float t = float(k) * s;
        const std::size_t i = std::min(std::size_t(std::floor(t)), numSource - 1);
        const float f = t - float(i);
        const std::size_t j = std::min(i + 1, numSource - 1);
        const Yvec3<float>& a = points[i];
        const Yvec3<float>& b = points[j];
        const Yvec3<float> p(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f);
        const Yvec3<double> q = map.point(widen(p));
        out[k] = Yvec3<float>(float(q.x), float(q.y), float(q.z));
    }
}

// Replays the records as strands, each carried from source object space through world into the
// destination's object space. The additions must stay between startUpdatingStrands and
// stopUpdatingStrands.
void addStrands(const std::vector<Source>& sources, Destination& destination, std::size_t vertexCount) {
    YMavoFur& fur = *destination.fur;
    const std::size_t c = destination.records.size();
    float widest = 0.0f;
    for (const Record& r : destination.records) widest = std::max(widest, r.width);
    fur.shouldGrowTotallyFresh() = false;
    fur.numVerticesPerStrand(vertexCount);
    fur.reserveStrands(c);
    fur.startUpdatingStrands();
    std::vector<Yvec3<float>> points;
    for (std::uint32_t k : strideOrder(std::uint32_t(c))) {
        const Record& r = destination.records[k];
        const Source& source = sources[r.source];
        const YMavoStrand* strand = source.fur->strands()[r.strand];
        resample(strand->vertices(), strand->numVertices(), vertexCount, source.toWorld.then(destination.toLocal), points);
        std::vector<YMavoVertex> vertices(vertexCount, YMavoVertex());
        for (std::size_t i = 0; i < vertexCount; ++i) vertices[i].position = points[i];
        Yvec2<float> corners[4] = {};
        fur.subd().getF1UVs(corners, r.face.face(), r.face.subFace());
        // Bilinear blend of the corner UVs: e0 runs along u from corner 0 to 1, e1 from corner 3
        // to 2, and v goes between them.
        const Yvec2<float> e0(corners[0].x + (corners[1].x - corners[0].x) * r.u,
                              corners[0].y + (corners[1].y - corners[0].y) * r.u);
        const Yvec2<float> e1(corners[3].x + (corners[2].x - corners[3].x) * r.u,
                              corners[3].y + (corners[2].y - corners[3].y) * r.u);
        const Yvec2<float> uv(e0.x + (e1.x - e0.x) * r.v, e0.y + (e1.y - e0.y) * r.v);
        // Width relative to the widest record: 0.1 against 0.4 gives 0.25. If all widths are zero,
        // the scale is 1.
        const float widthScale = widest > 0.0f ? std::min(r.width * (1.0f / widest), 1.0f) : 1.0f;
        fur.addStrand(vertices, r.face, Yvec2<double>(r.u, r.v), uv, 0x1B, 1.0f, widthScale);
    }
    fur.stopUpdatingStrands(3);
    fur.rebuildStrandFaces(false);
}

}  // namespace YmMavoProxy
