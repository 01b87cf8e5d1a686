// Where each braid's child strands connect to the scalp, and the serialised form of the
// connections that a stored braid hands back on later updates.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/BraidInput.h"
#include "core/ScalpInternals.h"
#include "core/VectorOps.h"

namespace orvo::trelix {

namespace {

using vec::dot3;

// A crossing noted while walking the root: the root sample, the child's index within its braid,
// and an offset along the root's normal. Sites are laid out only after all of a braid's crossings
// are known.
struct Connection {
    std::uint32_t sample;
    std::uint32_t child;
    double offset;
};

/// Barycentric (u, v) of x in triangle V0, V1, V2 by least squares.
void barycentric(double uv[2], const double x[3], const double V0[3], const double V1[3],
                 const double V2[3]) {
    // Solves the 2x2 normal equations, so a point off the plane is stored as its projection. For
    // V0 = (0,0,0), V1 = (2,0,0), V2 = (0,1,0) and x = (1, 0.5, 3): a = 4, b = 0, c = 1, p = 2, q
    // = 0.5, D = 4, and both u and v are 0.5. A D of zero gives values that are not finite, which
    // deserializeConnections refuses.
    double e1[3], e2[3], d[3];
    for (int k = 0; k < 3; ++k) {
        e1[k] = V1[k] - V0[k];
        e2[k] = V2[k] - V0[k];
        d[k] = x[k] - V0[k];
    }
    const double a = dot3(e1, e1), b = dot3(e1, e2), c = dot3(e2, e2), p = dot3(e1, d), q = dot3(e2, d);
    const double D = a * c - b * b;
    uv[0] = (c * p - b * q) / D;
    uv[1] = (a * q - b * p) / D;
}

/// How far outside its triangle a stored point may lie, in barycentric units. A site is the
/// closest point of the scalp, so it is written inside its triangle up to rounding, which grows
/// with how thin the triangle is; a loop point may sit off a curved scalp next to the triangle
/// nearest to it, so it is allowed about one triangle beyond. Past these a point cannot have been
/// written by an update, and a patch drawn from it would reach arbitrarily far.
constexpr double kSiteSlack = 1e-6;
constexpr double kLoopPointSlack = 1.0;

// The third weight is 1 - u - v, so the last test bounds it like the other two. The pair (1.4,
// 0.3) sums to 1.7: it passes with a slack of 1 and fails with 1e-6. A NaN fails the comparisons.
bool insideTriangle(double u, double v, double slack) {
    return u >= -slack && v >= -slack && u + v <= 1.0 + slack;
}

// Six significant digits with sign and exponent stay well under 32 characters.
std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

/// An unsigned integer stored as a double: finite, not negative, whole, and at most `limit`.
bool readCount(std::uint64_t& out, double v, std::uint64_t limit) {
    // The negated comparisons also turn away NaN. The cast comes after the range test because
    // converting a double that does not fit the integer is undefined.
    if (!(v >= 0) || !(v <= static_cast<double>(limit)) || std::floor(v) != v) return false;
    out = static_cast<std::uint64_t>(v);
    return true;
}

}  // namespace

// Walks along each root strand, keeping its children sorted by their offset along the root's
// normal, and makes sites where neighbours change places. A child's first crossing connects it: as
// a side connection if it leaves an end slot of the order, otherwise as a front connection. The
// sites then get sample indices, seeds and clip planes in arrays shared by all braids.
// gatherChildStrands must have run.
void Scalp::Internals::updateConnectSampleIndices() {
    const std::size_t children = allChildStrands.size();
    siteOffsets.assign(children + 1, 0);
    siteSampleIndices.clear();
    siteSeeds.clear();
    sitePlaneCounts.clear();
    clipPlanes.clear();
    std::vector<std::pair<double, std::uint32_t>> order;
    std::vector<Connection> fronts, sides;
    std::vector<std::uint64_t> frontCount, sideCount, nextSite, nextPlane;
    std::uint64_t numSites = 0, numPlanes = 0;
    for (std::uint64_t r = 0; r < numRootStrands; ++r) {
        const std::uint64_t U = childOffsets[r];
        const std::uint64_t n = childOffsets[r + 1] - U;
        const Strand* root = rootStrands ? rootStrands[r] : nullptr;
        fronts.clear();
        sides.clear();
        std::uint64_t m = root ? root->numSamples : 0;
        // The walk stops at the shortest strand of the braid. A null child sets m to 0, and the
        // minimum keeps it there, so that braid gets no site.
        for (std::uint64_t c = 0; c < n; ++c)
            m = allChildStrands[U + c] ? std::min<std::uint64_t>(m, allChildStrands[U + c]->numSamples) : 0;
        // A braid of more children than the mask holds, or without samples to walk, gets no site.
        if (root && n >= 2 && n <= kMaxConnectedChildStrands && m >= 2) {
            double L =
                scalpProperties && scalpProperties[r] ? scalpProperties[r]->ScalpConnectionLength : 0.0;
            const double* P = root->positions();
            const double* N = root->normals();
            // Dividing by N·N gives the offset in units of N itself, so that P + offset * N leads
            // back to the right place even when N is not of unit length.
            auto offsetOf = [&](std::uint64_t c, std::uint64_t s) {
                const double* C = allChildStrands[U + c]->positions() + 3 * s;
                const double d[3] = {C[0] - P[3 * s], C[1] - P[3 * s + 1], C[2] - P[3 * s + 2]};
                return dot3(N + 3 * s, d) / dot3(N + 3 * s, N + 3 * s);
            };
            order.clear();
            for (std::uint64_t c = 0; c < n; ++c)
                order.emplace_back(offsetOf(c, 0), static_cast<std::uint32_t>(c));
            // Equal offsets are ordered by child index, which keeps the start order the same from
            // run to run.
            std::sort(order.begin(), order.end());
            std::uint64_t connected = 0;
            // One bit per child. The shift needs n below the 64 bits of the mask, which the child
            // limit tested above has to guarantee.
            const std::uint64_t all = (std::uint64_t(1) << n) - 1;
            for (std::uint64_t s = 1; s < m; ++s) {
                // Once each child is connected, only the remaining length L can still add sites,
                // and only at the two end slots.
                if (connected == all && L <= 0) break;
                double lastOld = 0;
                for (std::size_t p = 0; p < n; ++p) {
                    const std::uint32_t c = order[p].second;
                    const double o = order[p].first, o2 = offsetOf(c, s);
                    // An insertion sort with the new offsets: each step to the left is one
                    // crossing, of c with the strand d just before it. Strands that keep their
                    // order cause no step and no site.
                    std::size_t q = p;
                    while (q > 0 && o2 < order[q - 1].first) {
                        const std::uint32_t d = order[q - 1].second;
                        const Connection cc{static_cast<std::uint32_t>(s), c, o};
                        const Connection dc{static_cast<std::uint32_t>(s), d, lastOld};
                        // c leaves slot q, and slot n - 1 is the far end. With three strands A, B,
                        // C, when C passes B then q is 2, so C gets a side connection and B,
                        // leaving the middle slot, a front one. If C then passes A, q is 1: C is
                        // already connected and not at the end, so only A gets a site.
                        if (!(connected >> c & 1)) {
                            (q == n - 1 ? sides : fronts).push_back(cc);
                            connected |= std::uint64_t(1) << c;
                        } else if (q == n - 1 && L > 0) {
                            sides.push_back(cc);
                        }
                        // d leaves slot q - 1, which is the near end when q is 1. With two
                        // children both tests hold, and both strands get side connections.
                        if (!(connected >> d & 1)) {
                            (q == 1 ? sides : fronts).push_back(dc);
                            connected |= std::uint64_t(1) << d;
                        } else if (q == 1 && L > 0) {
                            sides.push_back(dc);
                        }
                        order[q] = order[q - 1];
                        --q;
                    }
                    order[q] = {o2, c};
                    lastOld = o;
                }
                const double d[3] = {P[3 * s] - P[3 * s - 3], P[3 * s + 1] - P[3 * s - 2],
                                     P[3 * s + 2] - P[3 * s - 1]};
                // Reduced after the sample has been handled. With samples 1 apart and L = 2.5, the
                // samples 1, 2 and 3 see 2.5, 1.5 and 0.5 and may add further side sites; sample 4
                // sees -0.5 and may not.
                L -= std::sqrt(dot3(d, d));
            }
        }
        // 3. Layout: each child's sites, then its planes, follow the earlier ones.
        frontCount.assign(n, 0);
        sideCount.assign(n, 0);
        for (const Connection& c : fronts) ++frontCount[c.child];
        for (const Connection& c : sides) ++sideCount[c.child];
        nextSite.assign(n, 0);
        nextPlane.assign(n, 0);
        for (std::uint64_t j = 0; j < n; ++j) {
            nextSite[j] = numSites;
            nextPlane[j] = numPlanes;
            numSites += frontCount[j] + sideCount[j];
            // A front site has one plane and a side site two. A child with 1 front and 2 side
            // connections takes 3 sites and 5 planes.
            numPlanes += frontCount[j] + 2 * sideCount[j];
            // Written for braids without connections too, before the continue below, so their
            // children have empty ranges and the offsets never fall.
            siteOffsets[U + 1 + j] = numSites;
        }
        siteSampleIndices.resize(numSites);
        siteSeeds.resize(3 * numSites);
        sitePlaneCounts.resize(numSites);
        clipPlanes.resize(4 * numPlanes);
        if (fronts.empty() && sides.empty()) continue;
        const double* P = root->positions();
        const double* N = root->normals();
        const double* Tg = root->tangents();
        // The plane's value at x is T·(P - x): zero at sample s and positive behind it along the
        // root. With T = (0,0,1) and P = (0,0,2) it is 2 - z.
        auto frontPlane = [&](double* plane, std::uint64_t s) {
            const double* T = Tg + 3 * s;
            plane[0] = -T[0];
            plane[1] = -T[1];
            plane[2] = -T[2];
            plane[3] = dot3(T, P + 3 * s);
        };
        // 4. Front connections spread evenly across the root's first sample.
        std::stable_sort(fronts.begin(), fronts.end(),
                         [](const Connection& a, const Connection& b) { return a.offset < b.offset; });
        if (!fronts.empty()) {
            const double F = static_cast<double>(fronts.size());
            // H is the larger reach to either side, so the spread is centred on the root. Offsets
            // -1, 0.5 and 2 give H = 2 and delta = 4/3, and the seeds fall at -1.33, 0 and 1.33.
            const double H = std::max(fronts.back().offset, -fronts.front().offset);
            const double delta = 2 * H / F;
            for (std::size_t i = 0; i < fronts.size(); ++i) {
                const Connection& c = fronts[i];
                // The cursors are per child while the loop runs by offset, so each site lands in
                // its own child's range. Fronts are placed before sides, so within a child they
                // come first.
                const std::uint64_t k = nextSite[c.child]++, pl = nextPlane[c.child]++;
                siteSampleIndices[k] = c.sample;
                const double f = (static_cast<double>(i) + 0.5) * delta - H;
                // The seed starts from the root's sample 0, while the clip plane below stays at
                // the sample where the crossing was found.
                for (int q = 0; q < 3; ++q) siteSeeds[3 * k + q] = P[q] + f * N[q];
                sitePlaneCounts[k] = 1;
                frontPlane(&clipPlanes[4 * pl], c.sample);
            }
        }
        // 5. Side connections where they were found, bounded on the side the child was.
        for (const Connection& c : sides) {
            const std::uint64_t k = nextSite[c.child]++, pl = nextPlane[c.child];
            nextPlane[c.child] += 2;
            const std::uint64_t s = c.sample;
            siteSampleIndices[k] = s;
            for (int q = 0; q < 3; ++q) siteSeeds[3 * k + q] = P[3 * s + q] + c.offset * N[3 * s + q];
            sitePlaneCounts[k] = 2;
            // sigma turns the first plane towards the child's side, so its value at the seed is
            // |offset| times N·N and not negative. An offset of exactly 0 counts as the positive
            // side.
            const double sigma = c.offset < 0 ? -1.0 : 1.0;
            double* plane = &clipPlanes[4 * pl];
            for (int q = 0; q < 3; ++q) plane[q] = sigma * N[3 * s + q];
            plane[3] = -sigma * dot3(N + 3 * s, P + 3 * s);
            frontPlane(plane + 4, s);
        }
    }
}

// Writes what deserializeConnections reads, in the same order; a change to one layout must be made
// in both. Two children with one site each and loops of 8 points take 2 + 2 * 3 + 2 * (3 + 1 + 24)
// = 64 values.
void Scalp::Internals::serializeConnections(std::vector<std::vector<double>>& out) const {
    out.resize(numRootStrands);
    const std::size_t T = scalpMesh.numTriangles();
    // Triangles as the strands saw them: the sites and loops were found on the scalp in their space.
    auto corners = [&](double V[3][3], std::uint64_t t) {
        for (int q = 0; q < 3; ++q)
            ScalpToStrandSpace(V[q], &scalpMesh.vertices[3 * std::size_t(scalpMesh.triangles[3 * t + q])],
                               strandSpace);
    };
    const bool haveDiagram =
        diagram.loopCounts && !siteOffsets.empty() && diagram.numSites == siteOffsets.back();
    std::vector<std::uint64_t> loopStart;
    if (haveDiagram) {
        // Running totals, because a braid's sites may begin anywhere in the shared list of loop
        // points.
        loopStart.assign(diagram.numSites + 1, 0);
        for (std::size_t k = 0; k < diagram.numSites; ++k)
            loopStart[k + 1] = loopStart[k] + diagram.loopCounts[k];
    }
    for (std::uint64_t r = 0; r < numRootStrands; ++r) {
        std::vector<double>& a = out[r];
        a.clear();
        // Holds the place of the length, which is known only once the rest has been written.
        a.push_back(0);
        const std::uint64_t U = childOffsets.size() > r + 1 ? childOffsets[r] : 0;
        const std::uint64_t n = childOffsets.size() > r + 1 ? childOffsets[r + 1] - U : 0;
        a.push_back(static_cast<double>(n));
        const bool sited = haveDiagram && siteOffsets.size() > U + n;
        for (std::uint64_t j = 0; j < n; ++j) {
            // Without a partition that matches the sites, the children are still written, each
            // with a site count of 0, so the header stays consistent with the braid.
            if (!sited) {
                a.push_back(0);
                continue;
            }
            const std::uint64_t k0 = siteOffsets[U + j], k1 = siteOffsets[U + j + 1];
            a.push_back(static_cast<double>(k1 - k0));
            for (std::uint64_t k = k0; k < k1; ++k) {
                a.push_back(static_cast<double>(siteSampleIndices[k]));
                a.push_back(k < siteAreas.size() ? siteAreas[k] : 0.0);
            }
        }
        if (sited && n > 0 && T > 0) {
            for (std::uint64_t k = siteOffsets[U]; k < siteOffsets[U + n]; ++k) {
                double V[3][3], uv[2];
                const std::uint64_t t = diagram.siteTriangles[k];
                corners(V, t < T ? t : 0);
                barycentric(uv, diagram.sites + 3 * k, V[0], V[1], V[2]);
                a.insert(a.end(), {static_cast<double>(t), uv[0], uv[1]});
                const std::uint64_t c = diagram.loopCounts[k];
                a.push_back(static_cast<double>(c));
                for (std::uint64_t i = loopStart[k]; i < loopStart[k] + c; ++i) {
                    const std::uint64_t lt = i < loopWriteTriangles.size() ? loopWriteTriangles[i] : 0;
                    corners(V, lt);
                    barycentric(uv, diagram.loopPoints + 3 * i, V[0], V[1], V[2]);
                    a.insert(a.end(), {static_cast<double>(lt), uv[0], uv[1]});
                }
            }
        }
        a[0] = static_cast<double>(a.size());
    }
}

// Rebuilds sites, areas and loops from one array per braid. It is all or nothing: the first value
// that does not fit returns false, the diagram is replaced only at the end, and the caller then
// finds the connections anew. damagedConnections gets a text only for an overlong length claim or
// a point outside its triangle; other refusals leave it empty.
bool Scalp::Internals::deserializeConnections(const double* const* in, const std::uint64_t* lengths) {
    damagedConnections.clear();
    if (!in || !lengths) return false;
    const std::size_t children = allChildStrands.size();
    const std::uint64_t T = scalpMesh.numTriangles();
    // The vertices must already be in the strands' space here, because the points are rebuilt from
    // them directly.
    siteOffsets.assign(children + 1, 0);
    siteSampleIndices.clear();
    siteAreas.clear();
    storedSites.clear();
    storedSiteTriangles.clear();
    storedLoopPoints.clear();
    storedLoopTriangles.clear();
    storedLoopCounts.clear();
    // Every count is checked against the values still unread before anything is read or sized by it.
    constexpr std::uint64_t kMaxLength = std::uint64_t(1) << 40;
    for (std::uint64_t r = 0; r < numRootStrands; ++r) {
        const double* a = in[r];
        // Element 0 is the array's own claim of its length; it is only believed up to what the
        // caller says the array holds.
        if (!a || lengths[r] < 2) return false;
        std::uint64_t length = 0, n = 0;
        if (!readCount(length, a[0], kMaxLength) || length < 2) return false;
        if (length > lengths[r]) {
            damagedConnections = "its element 0 claims " + std::to_string(length) + " values where it holds " +
                                 std::to_string(lengths[r]);
            damagedConnectionsRoot = r;
            return false;
        }
        // The array must describe the braid as it is now, so a change in the number of children
        // makes it unusable.
        if (!readCount(n, a[1], kMaxLength) || n != childOffsets[r + 1] - childOffsets[r]) return false;
        std::uint64_t at = 2;
        // at never passes length, so this unsigned difference cannot wrap.
        auto left = [&] { return length - at; };
        const std::uint64_t U = childOffsets[r];
        for (std::uint64_t j = 0; j < n; ++j) {
            const Strand* child = allChildStrands[U + j];
            siteOffsets[U + j] = siteSampleIndices.size();
            std::uint64_t k = 0;
            if (left() < 1) return false;
            const double kv = a[at++];
            // A site takes two values here, sample and area. With 9 values left, at most 4 sites
            // are believed, which keeps the loop below inside the array without further checks.
            if (!readCount(k, kv, left() / 2)) return false;
            const std::uint64_t samples = child ? child->numSamples : 0;
            for (std::uint64_t i = 0; i < k; ++i) {
                std::uint64_t s = 0;
                // Sites sit between a strand's ends, where a patch has samples on both sides.
                if (!readCount(s, a[at], kMaxLength) || s < 1 || s + 2 > samples) return false;
                if (!std::isfinite(a[at + 1])) return false;
                siteSampleIndices.push_back(s);
                siteAreas.push_back(a[at + 1]);
                at += 2;
            }
        }
        siteOffsets[U + n] = siteSampleIndices.size();
        // A second pass, because the positions and loops of all the braid's sites follow the
        // sample lists of all its children.
        for (std::uint64_t j = 0; j < n; ++j) {
            const Strand* child = allChildStrands[U + j];
            const std::uint64_t ring = child ? child->numHullVertices : 0;
            const std::uint64_t sites =
                (j + 1 < n ? siteOffsets[U + j + 1] : siteSampleIndices.size()) - siteOffsets[U + j];
            for (std::uint64_t i = 0; i < sites; ++i) {
                // Reads one triangle index with u and v, and appends the point and its triangle.
                // The caller has to make sure that three values are left.
                auto point = [&](std::vector<double>& points, std::vector<std::uint64_t>& tris, double slack,
                                 const char* what) {
                    std::uint64_t t = 0;
                    // T is tested first, since T - 1 would wrap to a huge limit on a mesh without
                    // triangles.
                    if (T == 0 || !readCount(t, a[at], T - 1)) return false;
                    const double u = a[at + 1], v = a[at + 2];
                    if (!std::isfinite(u) || !std::isfinite(v)) return false;
                    if (!insideTriangle(u, v, slack)) {
                        damagedConnections = std::string(what) + " of site " + std::to_string(i) +
                                             " of child strand " + std::to_string(j) +
                                             " lies outside its scalp triangle " + std::to_string(t) + " (u " +
                                             number(u) + ", v " + number(v) + ")";
                        damagedConnectionsRoot = r;
                        return false;
                    }
                    const double* V[3];
                    for (int q = 0; q < 3; ++q)
                        V[q] = &scalpMesh.vertices[3 * std::size_t(scalpMesh.triangles[3 * t + q])];
                    for (int q = 0; q < 3; ++q)
                        points.push_back(V[0][q] + u * (V[1][q] - V[0][q]) + v * (V[2][q] - V[0][q]));
                    tris.push_back(t);
                    at += 3;
                    return true;
                };
                // Three values for the position and one for the loop's count.
                if (left() < 4 || !point(storedSites, storedSiteTriangles, kSiteSlack, "the position"))
                    return false;
                std::uint64_t c = 0;
                const double cv = a[at++];
                // The loop must have one point per hull vertex of the child, as a freshly found
                // one does, so a child whose hull count has changed is refused. The limit of
                // left() / 3 covers the reads that follow.
                if (!readCount(c, cv, left() / 3) || c != ring) return false;
                storedLoopCounts.push_back(c);
                for (std::uint64_t q = 0; q < c; ++q)
                    if (!point(storedLoopPoints, storedLoopTriangles, kLoopPointSlack, "a loop point"))
                        return false;
            }
        }
    }
    siteOffsets[children] = siteSampleIndices.size();
    diagram = RestrictedPowerDiagram{};
    // Taken only now that the vectors have stopped growing, since an append can move their
    // storage. The diagram borrows them, so they must stay unchanged for as long as it is used.
    diagram.sites = storedSites.data();
    diagram.siteTriangles = storedSiteTriangles.data();
    diagram.loopCounts = storedLoopCounts.data();
    diagram.loopPoints = storedLoopPoints.data();
    diagram.loopTriangles = storedLoopTriangles.data();
    diagram.numSites = siteSampleIndices.size();
    return true;
}

}  // namespace orvo::trelix
