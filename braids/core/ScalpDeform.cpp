// The last steps of a scalp update: patch tubes that start on their site's loop and end on the
// child strand's section, colliders that blend from the child's section into the cut the next
// site's patch left, the intersection pass between them, and the colliders written back into the
// child strands.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/ScalpInternals.h"
#include "core/SphericalSpline.h"
#include "core/TeamAllocation.h"
#include "core/VariationalSurface.h"
#include "core/VectorOps.h"

namespace orvo::trelix {

namespace {

using vec::cross3;
using vec::dot3;

double len3(const double v[3]) {
    return std::sqrt(dot3(v, v));
}

/// The local triple (N·d/|N|², B·d/|B|², â·d) of d in the frame of sample j, â = unit(N x B).
void toLocal(double out[3], const double d[3], const Strand& s, std::size_t j) {
    const double* N = s.normals() + 3 * j;
    const double* B = s.binormals() + 3 * j;
    double a[3];
    cross3(a, N, B);
    const double la = len3(a);
    const double nn = dot3(N, N), bb = dot3(B, B);
    const double u = nn > 0 ? dot3(N, d) / nn : 0.0;
    const double v = bb > 0 ? dot3(B, d) / bb : 0.0;
    const double z = la > 0 ? dot3(a, d) / la : 0.0;
    out[0] = u;
    out[1] = v;
    out[2] = z;
}

/// X_j + (cos θ + u) N_j + (sin θ + v) B_j + z â_j.
void fromLocal(double out[3], const double l[3], double c, double s, const Strand& st, std::size_t j) {
    const double* X = st.positions() + 3 * j;
    const double* N = st.normals() + 3 * j;
    const double* B = st.binormals() + 3 * j;
    double a[3];
    cross3(a, N, B);
    const double la = len3(a);
    if (la > 0)
        for (double& x : a) x /= la;
    const double u = l[0], v = l[1], z = l[2];
    for (int k = 0; k < 3; ++k) out[k] = X[k] + (c + u) * N[k] + (s + v) * B[k] + z * a[k];
}

double cross2(const double a[2], const double b[2]) {
    return a[0] * b[1] - a[1] * b[0];
}

}  // namespace

void Scalp::Internals::deformPatchesToMatchScalp() {
    const std::size_t numSites = siteOffsets.empty() ? 0 : siteOffsets.back();
    std::vector<std::size_t> loopStart(numSites + 1, 0);
    for (std::size_t k = 0; k < numSites; ++k)
        loopStart[k + 1] = loopStart[k] + (k < diagram.numSites && diagram.loopCounts ? diagram.loopCounts[k] : 0);
    const long long count = static_cast<long long>(numSites);
    patchBuilders.resize(numSites);
    TeamAllocation allocation;
#pragma omp parallel for schedule(static)
    for (long long kk = 0; kk < count; ++kk) allocation.run([&, kk] {
        const std::size_t k = static_cast<std::size_t>(kk);
        // 1. The winding flag is read here and never leaves the update.
        const bool reversed = (siteSampleIndices[k] & kSiteReversedBit) != 0;
        siteSampleIndices[k] &= ~kSiteReversedBit;
        if (k >= patchStrands.size() || k >= diagram.numSites) return;
        Strand& P = patchStrands[k];
        const std::size_t n = P.numSamples, c = loopStart[k + 1] - loopStart[k];
        // The loop must give the patch's ring: stored sites of another ring size are left alone.
        if (n < 5 || c < 3 || c != P.numHullVertices || !P.hasWorldHulls() || fittedSpheres.size() < 5 * (k + 1))
            return;
        const double* q = diagram.loopPoints + 3 * loopStart[k];
        const double* s = diagram.sites + 3 * k;
        const double* sphere = &fittedSpheres[5 * k];
        const double* X = P.positions();
        const double* N = P.normals();
        const double* B = P.binormals();
        std::vector<double> cs(2 * c);
        {
            // Ring angles by repeated rotation of (1, 0) by 2π/c.
            const double a = 2 * M_PI / static_cast<double>(c), ca = std::cos(a), sa = std::sin(a);
            double x = 1, y = 0;
            for (std::size_t i = 0; i < c; ++i) {
                cs[2 * i] = x;
                cs[2 * i + 1] = y;
                const double nx = x * ca - y * sa, ny = x * sa + y * ca;
                x = nx;
                y = ny;
            }
        }
        // 2. Which ring vertex each loop point faces.
        const double lN0 = len3(N), lB0 = len3(B);
        std::vector<double> e(2 * c);
        for (std::size_t i = 0; i < c; ++i) {
            e[2 * i] = lN0 * cs[2 * i];
            e[2 * i + 1] = lB0 * cs[2 * i + 1];
        }
        std::vector<long long> offsets(c);
        std::size_t cur = 0;
        for (std::size_t j = 0; j < c; ++j) {
            const double* qj = q + 3 * (reversed ? c - 1 - j : j);
            const double d[3] = {qj[0] - s[0], qj[1] - s[1], qj[2] - s[2]};
            const double p[2] = {lN0 > 0 ? dot3(N, d) / lN0 : 0.0, lB0 > 0 ? dot3(B, d) / lB0 : 0.0};
            // One full turn at most: a point on the site has no direction and no sector.
            std::size_t at = cur;
            for (std::size_t step = 0; step < c; ++step) {
                const double* ep = &e[2 * ((at + c - 1) % c)];
                const double* ec = &e[2 * at];
                if (cross2(ep, p) >= 0 && cross2(ec, p) < 0) {
                    cur = at;
                    break;
                }
                at = (at + 1) % c;
            }
            const double* ep = &e[2 * ((cur + c - 1) % c)];
            const double* ec = &e[2 * cur];
            const double sum[2] = {ep[0] + ec[0], ep[1] + ec[1]};
            const long long index = cross2(sum, p) > 0 ? static_cast<long long>(cur)
                                                       : static_cast<long long>((cur + c - 1) % c);
            long long off = index - static_cast<long long>(j);
            const long long C = static_cast<long long>(c);
            if (2 * off > C) off -= C;
            if (2 * off < -C) off += C;
            offsets[j] = off;
        }
        // 3. One rotation for the whole loop, the offsets' mean taken across the wrap when that
        // fits them better.
        long long Pp = 0, Sp = 0, Sm = 0;
        for (long long o : offsets) {
            if (o >= 0) {
                ++Pp;
                Sp += o;
            } else {
                Sm += o;
            }
        }
        const long long C = static_cast<long long>(c), Pm = C - Pp;
        long long total = Sp + Sm;
        if (Pp != 0 && Pm != 0 &&
            std::llabs((Sm + Pm * C) * Pp - Pm * Sp) < std::llabs(Pp * Sm - Pm * Sp))
            total += Pm * C;
        long long r = static_cast<long long>(std::floor(double(total) / double(C) + 0.5));
        if (r < 0) r += C;
        // 4. Ring 0: the loop, as offsets from the site.
        std::vector<double> ring0(3 * c);
        for (std::size_t j = 0; j < c; ++j) {
            const double* qj = q + 3 * (reversed ? c - 1 - j : j);
            const std::size_t at = static_cast<std::size_t>((r + static_cast<long long>(j)) % C);
            for (int a = 0; a < 3; ++a) ring0[3 * at + a] = qj[a] - s[a];
        }
        // 5-7. Both world sets: boundary rings in local coordinates, the tube fitted between them,
        // and every ring back in space.
        if (!patchBuilders[k]) patchBuilders[k].reset(new VariationalSurfaceBuilder());
        VariationalSurfaceBuilder& builder = *patchBuilders[k];
        const double spacing[3] = {X[0] - X[3 * (n - 1)], X[1] - X[3 * (n - 1) + 1], X[2] - X[3 * (n - 1) + 2]};
        builder.setTubeAttributes(c, n - 4, 2 * M_PI / static_cast<double>(c),
                                  len3(spacing) / static_cast<double>(n - 1));
        std::vector<double> local(3 * c * n);
        const double lN1 = len3(N + 3);
        for (bool set1 : {false, true}) {
            double* W = P.worldHull(set1);
            for (std::size_t i = 0; i < c; ++i) {
                const double cI = cs[2 * i], sI = cs[2 * i + 1];
                double p1[3] = {X[3], X[4], X[5]};
                const double to[3] = {X[0] + ring0[3 * i], X[1] + ring0[3 * i + 1], X[2] + ring0[3 * i + 2]};
                TransportPoint(p1, sphere, X, to, lN0 > 0 ? lN1 / lN0 : 1.0);
                double d[3];
                for (int a = 0; a < 3; ++a) d[a] = ring0[3 * i + a] - cI * N[a] - sI * B[a];
                toLocal(&local[3 * i], d, P, 0);
                for (int a = 0; a < 3; ++a) d[a] = p1[a] - X[3 + a] - cI * N[3 + a] - sI * B[3 + a];
                toLocal(&local[3 * (c + i)], d, P, 1);
                for (std::size_t j : {n - 2, n - 1}) {
                    const double* w = W + 3 * (c * j + i);
                    for (int a = 0; a < 3; ++a)
                        d[a] = w[a] - X[3 * j + a] - cI * N[3 * j + a] - sI * B[3 * j + a];
                    toLocal(&local[3 * (c * j + i)], d, P, j);
                }
            }
            auto ring = [&](std::size_t j) { return reinterpret_cast<double(*)[3]>(&local[3 * c * j]); };
            builder.fitBiharmonicSurface(ring(2), ring(1), ring(0), ring(n - 2), ring(n - 1));
            for (std::size_t j = 0; j < n; ++j)
                for (std::size_t i = 0; i < c; ++i)
                    fromLocal(W + 3 * (c * j + i), &local[3 * (c * j + i)], cs[2 * i], cs[2 * i + 1], P, j);
        }
    });
    allocation.rethrow();
}

void Scalp::Internals::updateCollidersHull() {
    const long long numChildren = static_cast<long long>(allChildStrands.size());
    TeamAllocation allocation;
#pragma omp parallel for schedule(static)
    for (long long jj = 0; jj < numChildren; ++jj) allocation.run([&, jj] {
        const std::size_t j = static_cast<std::size_t>(jj);
        const Strand* child = allChildStrands[j];
        if (!child || !child->hasLocalHulls() || j + 1 >= siteOffsets.size()) return;
        const std::size_t R = child->numHullVertices;
        VariationalSurfaceBuilder builder;
        for (std::uint64_t k = siteOffsets[j]; k < siteOffsets[j + 1] && k < colliders.size(); ++k) {
            Strand& Q = colliders[k];
            const std::size_t nQ = Q.numSamples, start = colliderRanges[k].first;
            if (nQ <= 6 || Q.numHullVertices != R || R < 2 || start + nQ > child->numSamples) continue;
            double* Z = Q.worldHull(false);
            const std::size_t h = nQ / 2, s1 = start + nQ - 1, s2 = start + nQ - 2;
            std::vector<double> placed(3 * R);
            std::fill(Z + 3 * R * (h - 1), Z + 3 * R * (h + 1), 0.0);
            for (std::size_t at : {nQ - 1, nQ - 2}) {
                const std::size_t cs = at == nQ - 1 ? s1 : s2;
                PlaceRing(placed.data(), child->localHull(false) + 2 * R * cs, R, *child, cs);
                for (std::size_t i = 0; i < 3 * R; ++i) Z[3 * R * at + i] -= placed[i];
            }
            const double* Xs1 = child->positions() + 3 * s1;
            const double* Xs2 = child->positions() + 3 * s2;
            const double dx[3] = {Xs2[0] - Xs1[0], Xs2[1] - Xs1[1], Xs2[2] - Xs1[2]};
            builder.setTubeAttributes(R, (nQ + 1) / 2 - 3,
                                      M_PI * (len3(child->normals() + 3 * s1) + len3(child->normals() + 3 * s2)) /
                                          static_cast<double>(R),
                                      len3(dx));
            auto ring = [&](std::size_t i) { return reinterpret_cast<double(*)[3]>(Z + 3 * R * i); };
            builder.fitBiharmonicSurface(ring(h + 1), ring(h), ring(h - 1), ring(nQ - 2), ring(nQ - 1));
            for (std::size_t i = h - 1; i < nQ; ++i) {
                PlaceRing(placed.data(), child->localHull(false) + 2 * R * (start + i), R, *child, start + i);
                for (std::size_t p = 0; p < 3 * R; ++p) Z[3 * R * i + p] += placed[p];
            }
        }
    });
    allocation.rethrow();
}

void Scalp::Internals::restorePatchNormals() {
    for (Strand& P : patchStrands) {
        const std::size_t n = P.numSamples;
        if (n < 2) continue;
        double* N = P.normals();
        double* B = P.binormals();
        const double L1 = len3(N + 3 * (n - 1)), L2 = len3(N + 3 * (n - 2));
        const double H = static_cast<double>(n - 1), g = (L1 - L2) * 0.5 * H, c0 = L1 - g;
        for (std::size_t j = 0; j < n; ++j) {
            const double l = len3(N + 3 * j);
            if (!(l > 0)) continue;
            const double t = static_cast<double>(j) / H, f = (c0 + g * t * t) / l;
            for (int a = 0; a < 3; ++a) {
                N[3 * j + a] *= f;
                B[3 * j + a] *= f;
            }
        }
    }
}

void Scalp::Internals::computePatchesHull() {
    const std::size_t numSites = std::min(patchStrands.size(), colliders.size());
    std::vector<Strand*> list(2 * numSites);
    for (std::size_t k = 0; k < numSites; ++k) {
        list[k] = &patchStrands[k];
        list[numSites + k] = &colliders[k];
    }
    // The pieces each strand joins: a patch its collider, a collider its patch and the colliders
    // before and after it on the same child strand. They are left out of each other's way.
    std::vector<std::uint64_t> storage;
    storage.reserve(4 * numSites);
    std::vector<std::uint64_t> counts(2 * numSites, 0), firsts(2 * numSites, 0);
    for (std::size_t k = 0; k < numSites; ++k) {
        firsts[k] = storage.size();
        storage.push_back(numSites + k);
        counts[k] = 1;
    }
    std::vector<bool> firstOfChild(numSites, false), lastOfChild(numSites, false);
    for (std::size_t j = 0; j + 1 < siteOffsets.size(); ++j)
        if (siteOffsets[j + 1] > siteOffsets[j] && siteOffsets[j + 1] <= numSites) {
            firstOfChild[siteOffsets[j]] = true;
            lastOfChild[siteOffsets[j + 1] - 1] = true;
        }
    for (std::size_t k = 0; k < numSites; ++k) {
        firsts[numSites + k] = storage.size();
        storage.push_back(k);
        if (!firstOfChild[k]) storage.push_back(numSites + k - 1);
        if (!lastOfChild[k]) storage.push_back(numSites + k + 1);
        counts[numSites + k] = storage.size() - firsts[numSites + k];
    }
    // A braid whose pieces ask for more smoothing than a braid may take is left out of the pass
    // (its pieces stay in the others' way as they were built); the others, each within the
    // bound, are hulled together.
    // The pass's iterations are set first: each multiplies the world rays weighed.
    hullGenerator.setNumIntersectorIterations(6);
    refusedSmoothing.assign(numRootStrands, SmoothingWork());
    sharedSmoothingTakenBefore.assign(numRootStrands, 0);
    std::vector<bool> hulled(numSites, true);
    std::uint64_t allowed = 0, taken = 0;
    std::vector<const Strand*> pieces;
    for (std::uint64_t r = 0; r < numRootStrands && r + 1 < childOffsets.size(); ++r) {
        if (childOffsets[r + 1] >= siteOffsets.size()) break;
        const std::size_t k0 = std::min<std::size_t>(siteOffsets[childOffsets[r]], numSites);
        const std::size_t k1 = std::min<std::size_t>(siteOffsets[childOffsets[r + 1]], numSites);
        pieces.clear();
        for (std::size_t k = k0; k < k1; ++k) pieces.insert(pieces.end(), {list[k], list[numSites + k]});
        const SmoothingWork asked = hullGenerator.weighSmoothing(pieces.data(), pieces.size(), list.size());
        // Its own bound, and what the roots admitted before it left of the shared one.
        const std::uint64_t left =
            std::min(smoothingWorkFor(r), sharedSmoothingWork - std::min(sharedSmoothingWork, taken));
        sharedSmoothingTakenBefore[r] = taken;
        if (asked.work <= left) {
            allowed = allowed > UINT64_MAX - left ? UINT64_MAX : allowed + left;
            taken = taken > UINT64_MAX - asked.work ? UINT64_MAX : taken + asked.work;
            continue;
        }
        refusedSmoothing[r] = asked;
        for (std::size_t k = k0; k < k1; ++k) hulled[k] = false;
    }
    std::vector<Strand*> strands;
    std::vector<const std::uint64_t*> lists;
    std::vector<std::uint64_t> listCounts;
    for (std::size_t i = 0; i < 2 * numSites; ++i) {
        if (!hulled[i % numSites]) continue;
        strands.push_back(list[i]);
        lists.push_back(storage.data() + firsts[i]);
        listCounts.push_back(counts[i]);
    }
    // The pass together may take what its braids may each (a pass of no braid's pieces, one braid's
    // worth), and no more than the shared bound.
    hullGenerator.setMaxSmoothingWork(
        std::min(allowed != 0 ? allowed : maxSmoothingWork, sharedSmoothingWork));
    // A refusal of the pass (its memory, or work past what the braids may take together) leaves
    // every braid it would have hulled with its own hulls, each refused as the pass was.
    if (!hullGenerator.computeHulls(strands.data(), strands.size(), list.data(), list.size(), false, lists.data(),
                                    listCounts.data()))
        for (std::uint64_t r = 0; r < refusedSmoothing.size(); ++r)
            if (refusedSmoothing[r].work == 0) refusedSmoothing[r] = hullGenerator.refusedSmoothing();
    deformSourceStrandsFromColliders();
}

void Scalp::Internals::deformSourceStrandsFromColliders() {
    // The child strands that take their colliders, each with the root it belongs to.
    auto forEachTaking = [this](auto&& take) {
        std::uint64_t root = 0;
        for (std::size_t j = 0; j < allChildStrands.size(); ++j) {
            while (root + 1 < childOffsets.size() && childOffsets[root + 1] <= j) ++root;
            Strand* child = allChildStrands[j];
            if (!child || !child->hasLocalHulls()) continue;
            if (root < refusedSmoothing.size() && refusedSmoothing[root].work != 0) continue;
            take(*child, j);
        }
    };
    // Their world sets are allocated first: a strand left without its memory would go back to its
    // own hulls alone while the others of its braid took the pass's, so none of them does.
    try {
        forEachTaking([](Strand& child, std::size_t) { child.setHullTypes(3); });
    } catch (const std::bad_alloc&) {
        // Dropping the world sets frees and keeps the local ones in place.
        forEachTaking([](Strand& child, std::size_t) { child.setHullTypes(1); });
        throw;
    }
    forEachTaking([this](Strand& strand, std::size_t j) {
        Strand* child = &strand;
        const std::size_t n = child->numSamples, R = child->numHullVertices;
        for (std::size_t i = 0; i < n; ++i) {
            PlaceRing(child->worldHull(false) + 3 * R * i, child->localHull(false) + 2 * R * i, R, *child, i);
            const double* X = child->positions() + 3 * i;
            const double* N = child->normals() + 3 * i;
            const double* B = child->binormals() + 3 * i;
            const double* ring = child->localHull(true) + 2 * R * i;
            double* w = child->worldHull(true) + 3 * R * i;
            for (std::size_t q = 0; q < R; ++q)
                for (int k = 0; k < 3; ++k)
                    w[3 * q + k] = X[k] + 0.999 * (ring[2 * q] * N[k] + ring[2 * q + 1] * B[k]);
        }
        if (j + 1 >= siteOffsets.size()) return;
        for (std::uint64_t k = siteOffsets[j]; k < siteOffsets[j + 1] && k < colliders.size(); ++k) {
            const Strand& Q = colliders[k];
            const std::uint64_t start = colliderRanges[k].first, end = colliderRanges[k].second;
            const std::uint64_t endIn = std::min<std::uint64_t>(end, n);
            const std::uint64_t count = endIn - std::min(start, endIn);
            if (count == 0 || Q.numSamples < count || Q.numHullVertices != R) continue;
            std::memcpy(child->worldHull(false) + 3 * R * start, Q.worldHull(false), sizeof(double) * 3 * R * count);
        }
        if (siteOffsets[j + 1] > siteOffsets[j]) {
            const std::uint64_t g0 = std::min<std::uint64_t>(colliderRanges[siteOffsets[j]].first, n);
            std::fill(child->phaseSteps(), child->phaseSteps() + g0, 0.0);
        }
    });
}

}  // namespace orvo::trelix
