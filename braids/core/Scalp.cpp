/*
 * Joins the child strands of braids to a scalp mesh and keeps the result for later queries. An
 * update brings the mesh vertices into the strands' space, flattens the child strands into one
 * array, reads the connection sites and scalp partition back from stored data or finds them anew,
 * then builds spheres, colliders and patches on them. The flat arrays share one indexing:
 * childOffsets leads from a braid to its children, siteOffsets from a child to its sites. Two
 * dirty flags guard this state, one for the hierarchy over the vertices and one for the patches,
 * which an update marks valid only at its end.
 */
#include "core/Scalp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/BraidInput.h"
#include "core/MeshQueries.h"
#include "core/RMSpline.h"
#include "core/ScalpInternals.h"
#include "core/VectorOps.h"

namespace orvo::trelix {

namespace {

using vec::cross3;
using vec::dot3;

/// Runs body(i) for i in [0, count) with every worker one contiguous block (the static schedule
/// gives the first count mod workers workers one item more).
template <typename Body>
void staticBlocks(std::size_t count, Body&& body) {
#pragma omp parallel for schedule(static)
    // Bodies for different i may run at the same time, so body(i) must write only what belongs to
    // i.
    for (std::size_t i = 0; i < count; ++i) body(i);
}

}  // namespace

// M takes a row vector x out of the strands' space as x * R + t, with t in the last row. The
// inverse subtracts t and takes dot products with the rows of R, which holds only while R is
// orthonormal: a scale would be applied twice, not undone. With t = (5, 0, 0) and R the identity,
// (7, 1, 0) becomes (2, 1, 0).
void ScalpToStrandSpace(double out[3], const double v[3], const double M[4][4]) {
    // The input is consumed here before out is written, so out may be v itself; the update moves
    // the vertices in place that way.
    const double d[3] = {v[0] - M[3][0], v[1] - M[3][1], v[2] - M[3][2]};
    const double x = d[0] * M[0][0] + d[1] * M[0][1] + d[2] * M[0][2];
    const double y = d[0] * M[1][0] + d[1] * M[1][1] + d[2] * M[1][2];
    const double z = d[0] * M[2][0] + d[1] * M[2][1] + d[2] * M[2][2];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

Scalp::Scalp() : m(new Internals()) {
    m->rpdBuilder = RPDBuilderMake();
    m->rmSplineBuilder = RMSplineBuilderMake();
}

Scalp::~Scalp() {
    RMSplineBuilderDelete(m->rmSplineBuilder);
    RPDBuilderDelete(m->rpdBuilder);
}

const Mesh& Scalp::getScalpMesh() const {
    return m->scalpMesh;
}

void Scalp::setMaxSmoothingWork(std::uint64_t work) {
    m->maxSmoothingWork = work;
}

void Scalp::setSmoothingWorkLeft(const std::vector<std::uint64_t>& left) {
    m->smoothingWorkLeft = left;
}

void Scalp::setSharedSmoothingWork(std::uint64_t work) {
    m->sharedSmoothingWork = work;
}

// The flags are set when the reference is handed out, not when it is written through. Fetch it
// again for each round of edits, since a write after a later rebuild goes unnoticed.
Mesh& Scalp::editScalpMesh() {
    m->bvhDirty = true;
    m->patchesDirty = true;
    return m->scalpMesh;
}

bool Scalp::hasValidMesh() const {
    return m->scalpMesh.numTriangles() > 0;
}

bool Scalp::hasValidStrandPatches() const {
    return hasValidMesh() && !m->patchesDirty;
}

// The three arrays hold one entry per child strand. Child counts of 3 and 2 give offsets 0, 3, 5,
// so braid 1 starts at entry 3. The pointers lead into internal vectors and last only until an
// update refills them.
void Scalp::getPatchesForRootStrand(ScalpPatchData& out, std::uint64_t rootIndex) const {
    out = ScalpPatchData{};
    if (rootIndex >= m->numRootStrands || m->childOffsets.size() != m->numRootStrands + 1) return;
    const std::uint64_t j = m->childOffsets[rootIndex];
    // A last braid without children has an offset equal to the array size and keeps the null
    // pointers.
    if (j >= m->patchesPerChild.size()) return;
    out.patches = m->patchesPerChild.data() + j;
    out.numPatches = m->numPatchesPerChild.data() + j;
    out.sampleIndices = m->sampleIndicesPerChild.data() + j;
}

Strand* Scalp::getPatchesForChildStrand(std::uint64_t*& sampleIndices, std::uint64_t& count,
                                        std::uint64_t rootIndex, std::uint64_t childIndex) const {
    sampleIndices = nullptr;
    count = 0;
    if (rootIndex >= m->numRootStrands || m->childOffsets.size() != m->numRootStrands + 1) return nullptr;
    if (childIndex >= m->childOffsets[rootIndex + 1] - m->childOffsets[rootIndex]) return nullptr;
    const std::uint64_t j = m->childOffsets[rootIndex] + childIndex;
    if (j + 1 >= m->siteOffsets.size()) return nullptr;
    count = m->siteOffsets[j + 1] - m->siteOffsets[j];
    if (count == 0) return nullptr;
    sampleIndices = m->siteSampleIndices.data() + m->siteOffsets[j];
    // Sites can exist without patch strands, so the result may be null while count and
    // sampleIndices are set. Callers have to test the pointer separately.
    return m->patchStrands.size() >= m->siteOffsets[j + 1] ? m->patchStrands.data() + m->siteOffsets[j]
                                                           : nullptr;
}

void Scalp::getSerializedConnectionData(std::vector<std::vector<double>>& out) const {
    m->serializeConnections(out);
}

void Scalp::checkData() const {
    m->rebuildBVHIfDirty();
    std::printf("BVH STATUS: %d\n", BVHCheckSanity(m->scalpBVH) ? 1 : 0);
}

// Although const, this fills the edge data and the hierarchy on demand and points the shared
// spline builder at the mesh, so calls on one Scalp must not overlap in time.
void Scalp::computeBezierSpline(double (*out)[3], std::uint64_t count, const double (*P)[3],
                                std::uint32_t flags) const {
    Internals& s = *m;
    if (!hasValidMesh() || count == 0) return;
    if (!s.scalpMesh.hasEdgeData()) s.scalpMesh.computeEdgeData();
    s.rebuildBVHIfDirty();
    RMSplineBuilderSetSurface(s.rmSplineBuilder, s.scalpMesh, s.scalpBVH);
    double S[3], E[3], T0[3], T1[3];
    for (int k = 0; k < 3; ++k) {
        S[k] = P[0][k];
        E[k] = P[3][k];
        // A cubic Bezier curve's derivative at each end is three times the control leg there,
        // which is the form the Hermite spline takes.
        T0[k] = 3 * (P[1][k] - P[0][k]);
        T1[k] = 3 * (P[3][k] - P[2][k]);
    }
    // Measured before any normal part is dropped, so a tangent that the projection reduces to
    // nothing still takes the Hermite branch.
    const double a = dot3(T0, T0) + dot3(T1, T1);
    double gS[3], gE[3];
    const double dS = PointToMeshDistance(gS, S, s.scalpMesh, s.scalpBVH, nullptr);
    const double dE = PointToMeshDistance(gE, E, s.scalpMesh, s.scalpBVH, nullptr);
    // Removes the part of t along g, which needs g at unit length. For t = (1, 0, -2) and g = (0,
    // 0, 1), d is -2 and t becomes (1, 0, 0).
    auto dropNormal = [](double t[3], const double g[3]) {
        const double d = dot3(t, g);
        for (int k = 0; k < 3; ++k) t[k] -= d * g[k];
    };
    if (flags & 1) {
        dropNormal(T0, gS);
        // Distance times direction leads from the surface to the point, so subtracting it lands on
        // the closest surface point. updateScalpSamples places its sites by the same formula.
        for (int k = 0; k < 3; ++k) S[k] -= dS * gS[k];
    } else if (dot3(gS, T0) < 0) {
        dropNormal(T0, gS);
    }
    if (flags & 2) {
        dropNormal(T1, gE);
        for (int k = 0; k < 3; ++k) E[k] -= dE * gE[k];
    } else if (dot3(gE, T1) > 0) {
        // T1 points along the direction of travel, so the sign of this test is the mirror of the
        // one at the start.
        dropNormal(T1, gE);
    }
    // A NaN length counts as a tangent: only exact zeros draw the geodesic.
    if (a != 0)
        ComputeRMCubicHermiteSpline(s.rmSplineBuilder, out, count, S, T0, E, T1);
    else
        ComputeRMGeodesic(s.rmSplineBuilder, out, count, S, E);
}

// Relies on the flag alone: code that changes the vertices or the space they are in must set
// bvhDirty, or distance queries run against old positions.
void Scalp::Internals::rebuildBVHIfDirty() {
    if (!bvhDirty) return;
    BVHBuildFromMesh(scalpBVH, scalpMesh, 16);
    bvhDirty = false;
}

// Null strands keep their slot, so entry childOffsets[r] + c is child c of braid r. Later steps
// test for null themselves.
void Scalp::Internals::gatherChildStrands() {
    // One entry more than there are braids: the end of the last braid can then be read like the
    // others, and the final entry is the total.
    childOffsets.assign(numRootStrands + 1, 0);
    for (std::uint64_t r = 0; r < numRootStrands; ++r)
        childOffsets[r + 1] = childOffsets[r] + numChildStrands[r];
    allChildStrands.clear();
    allChildStrands.reserve(childOffsets[numRootStrands]);
    for (std::uint64_t r = 0; r < numRootStrands; ++r)
        for (std::uint64_t c = 0; c < numChildStrands[r]; ++c) allChildStrands.push_back(childStrands[r][c]);
}

// Projects the site seeds onto the scalp and has the diagram builder cut one cell per site. It
// needs the seeds, offsets and clip planes of updateConnectSampleIndices, and the mesh still in
// the strands' space.
void Scalp::Internals::updateScalpSamples() {
    rebuildBVHIfDirty();
    const std::size_t numSites = siteOffsets.empty() ? 0 : siteOffsets.back();
    if (numSites > 0 && scalpMesh.numTriangles() > 0) {
        std::vector<double> positions(3 * numSites, 0.0);
        std::vector<std::uint64_t> triangles(numSites, 0), loopCounts(numSites, 0);
        for (std::size_t j = 0; j < allChildStrands.size(); ++j) {
            const std::uint32_t h = allChildStrands[j] ? allChildStrands[j]->numHullVertices : 0;
            for (std::uint64_t k = siteOffsets[j]; k < siteOffsets[j + 1]; ++k) {
                // A cell's loop is asked for with as many points as the child's hull has vertices,
                // the count that deserializeConnections also demands of a stored loop.
                loopCounts[k] = h;
                double dir[3];
                std::uint32_t t = 0;
                const double* seed = &siteSeeds[3 * k];
                const double d = PointToMeshDistance(dir, seed, scalpMesh, scalpBVH, &t);
                for (int q = 0; q < 3; ++q) positions[3 * k + q] = seed[q] - d * dir[q];
                triangles[k] = t;
            }
        }
        RestrictedPowerDiagram record;
        // These arrays die at the end of the block, so the record may be kept only if the update
        // has pointed it elsewhere.
        record.sites = positions.data();
        record.siteTriangles = triangles.data();
        record.loopCounts = loopCounts.data();
        record.numSites = numSites;
        record.planes = clipPlanes.data();
        record.planesPerSite = sitePlaneCounts.data();
        RPDBuilderUpdate(record, rpdBuilder, scalpMesh);
        // A refused update leaves the record on the scratch arrays; keep the partition empty then.
        diagram = record.sites == positions.data() ? RestrictedPowerDiagram{} : record;
    }
    computePerPatchSurfaceArea();
}

void Scalp::Internals::computePerPatchSurfaceArea() {
    const std::size_t numSites = siteOffsets.empty() ? 0 : siteOffsets.back();
    siteAreas.assign(numSites, 0.0);
    if (diagram.numSites != numSites || !diagram.loopCounts) return;
    std::size_t loop = 0;
    for (std::size_t j = 0; j + 1 < siteOffsets.size(); ++j) {
        double sum = 0;
        for (std::uint64_t k = siteOffsets[j]; k < siteOffsets[j + 1]; ++k) {
            const double* s = diagram.sites + 3 * k;
            const std::size_t c = diagram.loopCounts[k];
            double raw = 0;
            for (std::size_t i = 0; i < c; ++i) {
                // For i = 0 this wraps to the last point and closes the loop. Adding c first keeps
                // the unsigned index from going below zero, and an empty loop never reaches the
                // modulo.
                const double* a = diagram.loopPoints + 3 * (loop + (i + c - 1) % c);
                const double* b = diagram.loopPoints + 3 * (loop + i);
                const double u[3] = {a[0] - s[0], a[1] - s[1], a[2] - s[2]};
                const double v[3] = {b[0] - s[0], b[1] - s[1], b[2] - s[2]};
                double w[3];
                cross3(w, u, v);
                raw += std::sqrt(dot3(w, w));
            }
            // The loops lie end to end in loopPoints, so the start of the next one is known only
            // by stepping over each site in order.
            loop += c;
            // A child's first site keeps its own measure; a later one is held below the sum of
            // those before it. Raw values 4, 10 and 5 give 4, then min(10, 3.96) = 3.96, then
            // min(5, 7.88) = 5.
            siteAreas[k] = k == siteOffsets[j] ? raw : std::min(raw, 0.99 * sum);
            sum += siteAreas[k];
        }
    }
}

// Fits a sphere of five values to each cell from integrals over the triangles its loop points lie
// on. A triangle named by two loop points counts twice.
void Scalp::Internals::updateFittedSpheres() {
    const std::size_t numSites = diagram.numSites;
    fittedSpheres.assign(5 * numSites, 0.0);
    const std::size_t T = scalpMesh.numTriangles();
    std::size_t loop = 0;
    for (std::size_t k = 0; k < numSites; ++k) {
        double mo[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
        const std::size_t c = diagram.loopCounts ? diagram.loopCounts[k] : 0;
        for (std::size_t i = 0; i < c; ++i) {
            const std::uint64_t t = diagram.loopTriangles[loop + i];
            if (t >= T) continue;
            const double* V[3];
            for (int q = 0; q < 3; ++q)
                V[q] = &scalpMesh.vertices[3 * std::size_t(scalpMesh.triangles[3 * t + q])];
            const double e1[3] = {V[1][0] - V[0][0], V[1][1] - V[0][1], V[1][2] - V[0][2]};
            const double e2[3] = {V[2][0] - V[0][0], V[2][1] - V[0][1], V[2][2] - V[0][2]};
            double n[3];
            cross3(n, e1, e2);
            // g is twice the triangle's area. The nine sums all carry that factor of two, so their
            // ratios are those of the true integrals.
            const double g = std::sqrt(dot3(n, n));
            double S[3];
            for (int q = 0; q < 3; ++q) S[q] = V[0][q] + V[1][q] + V[2][q];
            for (int q = 0; q < 3; ++q) {
                mo[q] += g / 3 * S[q];
                mo[3 + q] += n[q];
            }
            // Twice the integral of the squared distance from the origin. For corners (0,0,0),
            // (1,0,0), (0,1,0), g is 1 and both the corner squares and S·S come to 2, giving 4/12
            // = 1/3, twice the exact 1/6.
            mo[6] += g / 12 * (dot3(V[0], V[0]) + dot3(V[1], V[1]) + dot3(V[2], V[2]) + dot3(S, S));
            // n·x is the same all over the triangle's plane, so one corner is enough.
            mo[7] += dot3(n, V[0]);
            mo[8] += g;
        }
        loop += c;
        // A loop on no scalp triangle leaves the fit open: the plane through the site instead.
        if (!FitSphereFromMoments(&fittedSpheres[5 * k], mo))
            PlaneSphereThrough(&fittedSpheres[5 * k], diagram.sites + 3 * k, scalpMesh,
                               diagram.siteTriangles ? diagram.siteTriangles[k] : T);
    }
    // The diagram only borrows the array, so this pointer has to be set again after each refill.
    diagram.spheres = fittedSpheres.data();
}

// The entries point into siteSampleIndices and patchStrands, so they must be made again once
// either vector is refilled. A child without sites keeps null pointers and a count of 0.
void Scalp::Internals::updatePatchPointers() {
    const std::size_t children = allChildStrands.size();
    patchesPerChild.assign(children, nullptr);
    sampleIndicesPerChild.assign(children, nullptr);
    numPatchesPerChild.assign(children, 0);
    for (std::size_t j = 0; j < children && j + 1 < siteOffsets.size(); ++j) {
        numPatchesPerChild[j] = siteOffsets[j + 1] - siteOffsets[j];
        if (numPatchesPerChild[j] == 0) continue;
        sampleIndicesPerChild[j] = siteSampleIndices.data() + siteOffsets[j];
        if (patchStrands.size() >= siteOffsets[j + 1])
            patchesPerChild[j] = patchStrands.data() + siteOffsets[j];
    }
}

void Scalp::updateScalpStrands(Strand* const* rootStrands, Strand* const* const* childStrands,
                               const std::uint64_t* numChildStrands,
                               const ScalpProperties* const* scalpProperties, std::uint64_t numRootStrands,
                               const double transform[4][4], const double* const* serialisedConnections,
                               const std::uint64_t* serialisedLengths) {
    Internals& s = *m;
    // The refusals are sized before anything moves, so that a failed allocation further on can be
    // answered without another one.
    s.refusedSmoothing.assign(numRootStrands, SmoothingWork());
    // 1-2. The scalp in the strands' space for the length of the update.
    std::vector<double> saved;
    bool moved = false;
    try {
        // If this copy fails, moved is still false and the vertices, not yet touched, are left
        // alone.
        saved = s.scalpMesh.vertices;
        moved = true;
        s.updateInStrandSpace(rootStrands, childStrands, numChildStrands, scalpProperties, numRootStrands, transform,
                              serialisedConnections, serialisedLengths);
    } catch (const std::bad_alloc&) {
        // Every braid the pass would have hulled keeps its own hulls, as one refused its work does;
        // the child strands are written only by the pass's last step, which allocates nothing.
        for (SmoothingWork& r : s.refusedSmoothing)
            if (r.work == 0) {
                // Only entries still at zero are marked, so a braid already refused for its work
                // keeps the figures recorded for it.
                r = SmoothingWork();
                r.work = 1;
                r.unallocated = true;
            }
        for (std::uint64_t& index : s.siteSampleIndices) index &= ~kSiteReversedBit;
        s.patchesDirty = true;
    }
    // 14. The mesh's own vertices again (the same size: no allocation); the hierarchy over the
    // strands' space is stale with them.
    if (moved) s.scalpMesh.vertices = saved;
    s.bvhDirty = true;
}

void Scalp::Internals::updateInStrandSpace(Strand* const* rootStrands, Strand* const* const* childStrands,
                                            const std::uint64_t* numChildStrands,
                                            const ScalpProperties* const* scalpProperties,
                                            std::uint64_t numRootStrands, const double transform[4][4],
                                            const double* const* serialisedConnections,
                                            const std::uint64_t* serialisedLengths) {
    Internals& s = *this;
    const std::size_t V = s.scalpMesh.numVertices();
    double* verts = s.scalpMesh.vertices.data();
    staticBlocks(V, [&](std::size_t i) { ScalpToStrandSpace(verts + 3 * i, verts + 3 * i, transform); });
    // serializeConnections needs the transform later, when the mesh is back in its own space but
    // the sites and loops are still in the strands'.
    std::memcpy(s.strandSpace, transform, sizeof s.strandSpace);
    // The hierarchy, if any, was built over the vertices of another space.
    s.bvhDirty = true;
    // 3-4.
    s.rootStrands = rootStrands;
    s.childStrands = childStrands;
    s.numChildStrands = numChildStrands;
    s.scalpProperties = scalpProperties;
    s.numRootStrands = numRootStrands;
    // Must come before the connections are read, because the stored child counts are checked
    // against childOffsets.
    s.gatherChildStrands();
    // 5-6.
    if (!s.deserializeConnections(serialisedConnections, serialisedLengths)) {
        // Both steps start from cleared arrays, so whatever a rejected read left half filled is
        // overwritten. Stored connections that read back bring their own areas and loops and skip
        // them.
        s.updateConnectSampleIndices();
        s.updateScalpSamples();
    }
    s.updateFittedSpheres();
    // The triangles loop points are written against, found while the hierarchy matches the
    // strands' space.
    s.loopWriteTriangles.clear();
    if (s.diagram.loopCounts && s.scalpMesh.numTriangles() > 0) {
        // When the connections were read back, updateScalpSamples has not run and the hierarchy is
        // still the stale one.
        s.rebuildBVHIfDirty();
        std::size_t total = 0;
        for (std::size_t k = 0; k < s.diagram.numSites; ++k) total += s.diagram.loopCounts[k];
        s.loopWriteTriangles.resize(total);
        for (std::size_t i = 0; i < total; ++i) {
            std::uint64_t t = s.diagram.loopTriangles[i];
            // An index past the triangles means the loop point lies on none, so the closest
            // triangle is taken to write it against.
            if (t >= s.scalpMesh.numTriangles()) {
                double dir[3];
                std::uint32_t closest = 0;
                PointToMeshDistance(dir, s.diagram.loopPoints + 3 * i, s.scalpMesh, s.scalpBVH, &closest);
                t = closest;
            }
            s.loopWriteTriangles[i] = t;
        }
    }
    // 7-9. Colliders and patch strands.
    s.generateColliders();
    s.buildScalpSplines();
    s.computeStrandPatches();
    // 10-13. Patch tubes on the loops, collider blends, patch frames, the intersection pass and
    // the colliders written back into the child strands.
    s.deformPatchesToMatchScalp();
    s.updateCollidersHull();
    s.restorePatchNormals();
    s.computePatchesHull();
    // 15.
    s.patchesDirty = false;
}

}  // namespace orvo::trelix
