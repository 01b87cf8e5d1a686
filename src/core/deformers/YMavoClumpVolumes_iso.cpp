/*
 * Turns a density grid into a triangle mesh, then derives a root-to-tip parameter and a skeleton
 * from that mesh on request. The mesh step finds a local density threshold around each node from
 * the places where the density profile inflects, subtracts the density from it and extracts the
 * zero level. The other public methods run that step first and reuse its cached mesh. A rebuild
 * clears the parameter and the skeleton along with the mesh, so derived data belongs to the
 * current points. The grid helpers share one flat node layout with x running fastest, and they
 * must run in the order used here.
 */
#include <field/YTVF.h>
#include <iso/MavoIsosurface.h>
#include <omp.h>
#include <skeleton/YMeshSkeleton.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "YMavoClumpVolumes.h"
#include "YMavoMesh.h"

namespace {

using V3 = Yvec3<float>;
// Smallest positive normal float. As a threshold it puts a node of zero density just outside the
// surface; as a fill for second derivatives it counts as positive.
constexpr float FloatMin = std::numeric_limits<float>::min();

// Node strides of a grid of nx x ny x nz cells.
struct Strides {
    // nx, ny, nz count cells, while sy and sz step over nodes, of which each axis has one more.
    // For 2 x 3 x 4 cells sy is 3 and sz is 12, so node (1, 1, 1) is 1 + 3 + 12 = 16.
    std::int64_t nx, ny, nz, sy, sz;
    explicit Strides(const std::uint64_t* cells)
        : nx(std::int64_t(cells[0])),
          ny(std::int64_t(cells[1])),
          nz(std::int64_t(cells[2])),
          sy(nx + 1),
          sz((nx + 1) * (ny + 1)) {}
    std::int64_t node(std::int64_t x, std::int64_t y, std::int64_t z) const { return x + sy * y + sz * z; }
};

// The density's second derivative along its own direction (grid units) at the interior nodes;
// boundary nodes keep what `out` held. Where the gradient vanishes there is no direction: 0, which
// counts as not positive like a fall-off would.
void Compute2ndDerivAlongGradient(float* out, const float* rho, const Strides& g) {
#pragma omp parallel for schedule(static)
    // Starting at 1 and stopping before the last node keeps all axis and diagonal neighbours
    // inside the grid. Each iteration writes only its own node and reads only rho, so the slices
    // can run in parallel.
    for (std::int64_t z = 1; z < g.nz; ++z)
        for (std::int64_t y = 1; y < g.ny; ++y)
            for (std::int64_t x = 1; x < g.nx; ++x) {
                const std::int64_t i = g.node(x, y, z);
                const std::int64_t s[3] = {1, g.sy, g.sz};
                float grad[3], hess[3][3];
                for (int a = 0; a < 3; ++a) {
                    // This is twice the central difference; the factor drops out when the gradient
                    // is normalised below.
                    grad[a] = rho[i + s[a]] - rho[i - s[a]];
                    hess[a][a] = rho[i + s[a]] + rho[i - s[a]] - 2.0f * rho[i];
                }
                for (int a = 0; a < 3; ++a)
                    for (int b = a + 1; b < 3; ++b) {
                        // Mixed derivative from the four diagonal neighbours in the plane of axes
                        // a and b, stored in both halves because the matrix is symmetric.
                        hess[a][b] = hess[b][a] = (rho[i - s[a] - s[b]] - rho[i + s[a] - s[b]] -
                                                   rho[i - s[a] + s[b]] + rho[i + s[a] + s[b]]) *
                                                  0.25f;
                    }
                const float len = std::sqrt(grad[0] * grad[0] + grad[1] * grad[1] + grad[2] * grad[2]);
                // The negated test also catches a NaN length, which a plain comparison with zero
                // would let through to the division.
                if (!(len > 0.0f)) {
                    out[i] = 0.0f;
                    continue;
                }
                float n[3];
                for (int a = 0; a < 3; ++a) n[a] = grad[a] / len;
                float v = 0.0f;
                // Evaluates n * H * n. With densities 0, 1, 4 along x and no change along y and z,
                // n is (1, 0, 0) and the result is 0 + 4 - 2 = 2.
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b) v += n[a] * hess[a][b] * n[b];
                out[i] = v;
            }
}

// Per node (weighted sum of the densities where the second derivative changes sign towards the
// +x, +y, +z neighbours, sum of weights), weighted by the squared gradient over the count.
void ComputeIsovalueSamples(Yvec2<float>* samples, const float* rho, const float* d2, const V3* gradients,
                            const Strides& g) {
    // Reciprocals of the crossing count. Entry 0 is zero, so a node without crossings gets weight
    // 0 instead of a division by zero.
    static const float q[4] = {0.0f, 1.0f, 1.0f / 2.0f, 1.0f / 3.0f};
#pragma omp parallel for schedule(static)
    // The last node of each axis has no + neighbour and is left out; it keeps the zero sample the
    // caller filled in, as do nodes of zero density.
    for (std::int64_t z = 0; z < g.nz; ++z)
        for (std::int64_t y = 0; y < g.ny; ++y)
            for (std::int64_t x = 0; x < g.nx; ++x) {
                const std::int64_t i = g.node(x, y, z);
                const float rho0 = rho[i];
                if (rho0 == 0.0f) continue;
                const float d0 = d2[i];
                const std::int64_t s[3] = {1, g.sy, g.sz};
                float sum = 0.0f;
                int count = 0;
                for (int a = 0; a < 3; ++a) {
                    const float rho1 = rho[i + s[a]], d1 = d2[i + s[a]];
                    // Zero counts as not positive on both sides of the test. Passing it means the
                    // two derivatives differ, so the divisor below is not zero.
                    if ((d0 > 0.0f) == (d1 > 0.0f) || rho1 == 0.0f) continue;
                    // Density interpolated linearly to where the second derivative reaches zero.
                    // With d0 = 1, d1 = -3, rho0 = 2 and rho1 = 6 the crossing lies a quarter of
                    // the way along, and (6 + 6) / 4 gives 3.
                    sum += (rho1 * d0 - rho0 * d1) / (d0 - d1);
                    ++count;
                }
                // Dividing by the count makes the sample (mean crossing density * squared
                // gradient, squared gradient), so nodes with more crossings weigh no more than
                // others. Two crossings summing to 10 with a squared gradient of 4 give w = 2 and
                // the sample (20, 4), whose ratio is the mean 5.
                const float w = gradients[i].length2() * q[count];
                samples[i] = Yvec2<float>(sum * w, float(count) * w);
            }
}

// Separable zero-padded blur of both sample components with the weights (1 - k^2 / s^2)^4.
void BlurIsovalueSamples(Yvec2<float>* samples, const Strides& g, float radiusInCells) {
    // The kernel reaches twice the radius, and R is the last whole cell within that reach. A
    // radius of 1.5 gives s = 3 and R = 3, with weights of about 1, 0.624, 0.095 and 0 for k = 0
    // to 3.
    const double s = 2.0 * double(radiusInCells);
    const int R = std::max(1, int(std::floor(s)));
    std::vector<float> w(std::size_t(R) + 1);
    double total = 1.0;
    w[0] = 1.0f;
    for (int k = 1; k <= R; ++k) {
        const double t = 1.0 - double(k) * double(k) / (s * s);
        const double wk = t * t * t * t;
        w[k] = float(wk);
        // Only one half of the symmetric kernel is stored, so each weight beyond the centre counts
        // twice in the total.
        total += 2.0 * wk;
    }
    const float norm = float(1.0 / total);
    const std::int64_t longest = std::max({g.nx, g.ny, g.nz}) + 1;
    const int threads = omp_get_max_threads();
    // One line buffer per thread, sized for the longest axis plus R padding entries at both ends,
    // so the blur can read v[-R] to v[R] without bounds checks.
    std::vector<Yvec2<float>> buffers(std::size_t(threads) * std::size_t(longest + 2 * R));

    // One line of `count` nodes from `first`, `step` apart, through the calling thread's buffer.
    auto blurLine = [&](std::int64_t first, std::int64_t step, std::int64_t count) {
        Yvec2<float>* line =
            buffers.data() + std::size_t(omp_get_thread_num()) * std::size_t(longest + 2 * R);
        // Clears what a previous, possibly longer line left behind and supplies the zero padding.
        std::fill(line, line + longest + 2 * R, Yvec2<float>(0.0f, 0.0f));
        // The line is copied out first because results go back into samples; reading from there
        // would feed blurred values into later nodes.
        for (std::int64_t j = 0; j < count; ++j) line[R + j] = samples[first + j * step];
        for (std::int64_t j = 0; j < count; ++j) {
            const Yvec2<float>* v = line + R + j;
            Yvec2<float> acc = v[0];
            for (int k = 1; k <= R; ++k) acc += w[k] * (v[k] + v[-k]);
            samples[first + j * step] = norm * acc;
        }
    };
#pragma omp parallel for schedule(static)
    // Each pass blurs along one axis, and the three together apply the product of the three
    // kernels. Lines within a pass share no nodes, and the barrier ending each parallel loop
    // completes one axis before the next reads it.
    for (std::int64_t z = 0; z <= g.nz; ++z)
        for (std::int64_t y = 0; y <= g.ny; ++y) blurLine(g.node(0, y, z), 1, g.nx + 1);
#pragma omp parallel for schedule(static)
    for (std::int64_t z = 0; z <= g.nz; ++z)
        for (std::int64_t x = 0; x <= g.nx; ++x) blurLine(g.node(x, 0, z), g.sy, g.ny + 1);
#pragma omp parallel for schedule(static)
    for (std::int64_t y = 0; y <= g.ny; ++y)
        for (std::int64_t x = 0; x <= g.nx; ++x) blurLine(g.node(x, y, 0), g.sz, g.nz + 1);
}

// Local threshold minus density: negative inside the clump.
void CenterDensities(float* levelSet, const Yvec2<float>* samples, const float* rho, std::int64_t n) {
#pragma omp parallel for schedule(static)
    for (std::int64_t i = 0; i < n; ++i) {
        const Yvec2<float>& s = samples[i];
        // The ratio undoes the weighting and yields the local threshold. A blurred sample (6, 2)
        // gives 3, so a density of 5 becomes -2, inside, and a density of 1 becomes 2, outside.
        levelSet[i] = (s.y != 0.0f ? s.x / s.y : FloatMin) - rho[i];
    }
}

// Root of v's set, pointing every visited entry at it.
std::uint32_t GetClusterIdx(std::vector<std::uint32_t>& parent, std::uint32_t v) {
    // The first loop only searches, the second rewrites the path: with 3 -> 2 -> 1, a query for 3
    // leaves both 3 and 2 pointing at 1. Since lookups modify parent, they cannot run concurrently
    // on it.
    std::uint32_t root = v;
    while (parent[root] != root) root = parent[root];
    while (parent[v] != root) {
        const std::uint32_t next = parent[v];
        parent[v] = root;
        v = next;
    }
    return root;
}

// Keeps the connected piece of the mesh with the largest enclosed volume.
void KeepLargestComponent(std::vector<V3>& points, std::vector<std::uint32_t>& triangles) {
    const std::size_t nv = points.size(), nt = triangles.size() / 3;
    std::vector<std::uint32_t> parent(nv);
    for (std::size_t v = 0; v < nv; ++v) parent[v] = std::uint32_t(v);
    for (std::size_t t = 0; t < nt; ++t) {
        const std::uint32_t r0 = GetClusterIdx(parent, triangles[3 * t]);
        const std::uint32_t r1 = GetClusterIdx(parent, triangles[3 * t + 1]);
        const std::uint32_t r2 = GetClusterIdx(parent, triangles[3 * t + 2]);
        // Taking the smallest root keeps every root the lowest vertex of its set, which the
        // numbering below depends on.
        const std::uint32_t m = std::min({r0, r1, r2});
        parent[r0] = parent[r1] = parent[r2] = m;
    }
    // Components numbered in the order of their smallest vertex, which is their root.
    std::vector<std::uint32_t> component(nv);
    std::uint32_t numComponents = 0;
    for (std::size_t v = 0; v < nv; ++v) {
        const std::uint32_t r = GetClusterIdx(parent, std::uint32_t(v));
        // A root is never larger than its members, so in ascending order component[r] is already
        // set when another vertex of the set reads it.
        component[v] = r == v ? numComponents++ : component[r];
    }
    std::vector<double> score(numComponents, 0.0);
    for (std::size_t t = 0; t < nt; ++t) {
        const V3& p0 = points[triangles[3 * t]];
        const V3& p1 = points[triangles[3 * t + 1]];
        const V3& p2 = points[triangles[3 * t + 2]];
        const V3 e1 = p1 - p0, e2 = p2 - p0;
        const double cz = double(e1.x) * double(e2.y) - double(e1.y) * double(e2.x);
        // Sums six times the signed volume; the common factor does not affect the comparison. For
        // the unit corner tetrahedron wound outwards only the slanted face contributes, 1 * 1 = 1,
        // which is 6 * 1/6. Reversed winding gives a negative score, so such a shell loses to an
        // outward one.
        score[component[triangles[3 * t]]] += cz * (double(p0.z) + double(p1.z) + double(p2.z));
    }
    std::uint32_t best = 0;
    for (std::uint32_t c = 1; c < numComponents; ++c)
        if (score[c] > score[best]) best = c;
    if (numComponents <= 1) return;

    // Maps old vertex numbers to new ones, keeping their order. The corners of a triangle share a
    // component, so testing its first corner is enough and the filler value never reaches
    // keptTriangles.
    std::vector<std::uint32_t> renumber(nv, 0xFFFFFFFFu);
    std::vector<V3> keptPoints;
    for (std::size_t v = 0; v < nv; ++v)
        if (component[v] == best) {
            renumber[v] = std::uint32_t(keptPoints.size());
            keptPoints.push_back(points[v]);
        }
    std::vector<std::uint32_t> keptTriangles;
    for (std::size_t t = 0; t < nt; ++t)
        if (component[triangles[3 * t]] == best)
            for (int k = 0; k < 3; ++k) keptTriangles.push_back(renumber[triangles[3 * t + k]]);
    points.swap(keptPoints);
    triangles.swap(keptTriangles);
}

}  // namespace

void YMavoClumpVolumes::updateIsosurface() {
    // A mesh with points and triangles is taken as current, whatever the densities hold now;
    // emptying either vector forces a rebuild. An empty result is not cached and is computed again
    // on the next call.
    if (!isoPoints.empty() && !isoTriangles.empty()) return;
    isoPoints.clear();
    isoTriangles.clear();
    isoU.clear();
    skeletonPoints.clear();
    skeletonEdges.clear();
    const Strides g(gridCells);
    const std::int64_t n = (g.nx + 1) * (g.ny + 1) * (g.nz + 1);
    // Densities and gradients must both hold one entry per node. Otherwise the mesh stays empty,
    // which the callers handle.
    if (densities.size() != std::size_t(n) || gradients.size() != std::size_t(n) || n == 0) return;

    // levelSet first serves as scratch space for the second derivatives. The fill matters because
    // the boundary nodes are not written by the next call and so count as positive.
    levelSet.assign(std::size_t(n), FloatMin);
    Compute2ndDerivAlongGradient(levelSet.data(), densities.data(), g);
    std::vector<Yvec2<float>> samples(std::size_t(n), Yvec2<float>(0.0f, 0.0f));
    ComputeIsovalueSamples(samples.data(), densities.data(), levelSet.data(), gradients.data(), g);
    BlurIsovalueSamples(samples.data(), g, radiusInCells);
    CenterDensities(levelSet.data(), samples.data(), densities.data(), n);

    const Yvec3<float> box[2] = {gridMin, gridMax};
    MavoIsosurface::ExtractIsosurfaceMesh(isoPoints, isoTriangles, box, gridCells, levelSet.data(), 0.0f);
    if (!isoPoints.empty()) KeepLargestComponent(isoPoints, isoTriangles);
}

void YMavoClumpVolumes::getTriangulatedIsosurface(const Yvec3<float>*& points, const unsigned*& triangles,
                                                  unsigned long& numPoints, unsigned long& numTriangles) {
    updateIsosurface();
    // The pointers refer to the member vectors, so they hold only until those are cleared or
    // refilled. Triangles are index triples, hence the division by 3.
    points = isoPoints.data();
    triangles = isoTriangles.data();
    numPoints = isoPoints.size();
    numTriangles = isoTriangles.size() / 3;
}

const double* YMavoClumpVolumes::computeIsosurfaceU() {
    updateIsosurface();
    // A rebuilt mesh has cleared isoU, so values found here match the current points, one per
    // point.
    if (!isoU.empty() || isoPoints.empty()) return isoU.data();
    const std::size_t n = isoPoints.size();
    isoU.assign(n, 0.0);
    {
        YMavoTVF::TVF solver;
        YMavoMesh::Mesh& mesh = solver.editMesh();
        mesh.setNumVertices(n);
        mesh.setNumTriangles(isoTriangles.size() / 3);
        for (std::size_t v = 0; v < n; ++v)
            std::copy(isoPoints[v].data(), isoPoints[v].data() + 3, mesh.position(v));
        std::copy(isoTriangles.begin(), isoTriangles.end(), mesh.triangles.begin());
        mesh.computeVertexNormals();
        solver.updateMeshData();
        // Each solver step runs only if the one before succeeded. On failure the zeros written
        // below have no extent, so the range check also ends with 0 everywhere.
        const bool fitted = solver.initSystem(true) && solver.computeTangentField(false, true) &&
                            solver.fitGradientField(isoU.data());
        if (!fitted) std::fill(isoU.begin(), isoU.end(), 0.0);
    }
    double umin = isoU[0], umax = isoU[0];
    for (double u : isoU) {
        umin = std::min(umin, u);
        umax = std::max(umax, u);
    }
    // A field without extent (or not finite) has no root-to-tip direction: 0 everywhere.
    if (!(umax > umin) || !std::isfinite(umax - umin)) {
        std::fill(isoU.begin(), isoU.end(), 0.0);
        return isoU.data();
    }
    std::size_t nearest = 0;
    float nearestD = std::numeric_limits<float>::infinity();
    for (std::size_t v = 0; v < n; ++v) {
        const float d = (isoPoints[v] - rootCentroid).length2();
        // The strict comparison keeps the first of equally near vertices and ignores a NaN
        // distance.
        if (d < nearestD) {
            nearestD = d;
            nearest = v;
        }
    }
    // Orients the field so that the vertex nearest the root centroid falls in the lower half. With
    // values from 2 to 6 and 5 at that vertex, 5 > 4 flips the field and the vertex gets (6 - 5) /
    // 4 = 0.25.
    const bool flip = isoU[nearest] > 0.5 * (umin + umax);
    const double range = umax - umin;
    for (double& u : isoU) {
        u = flip ? (umax - u) / range : (u - umin) / range;
        if (u > 1.0) u = 1.0;
    }
    return isoU.data();
}

void YMavoClumpVolumes::updateSkeleton() {
    updateIsosurface();
    if (!skeletonPoints.empty() && !skeletonEdges.empty()) return;
    const std::size_t n = isoPoints.size();
    // Every vertex starts without an edge, and stays so if the graph cannot be built. Assigning
    // before the empty check keeps one entry per point even for no points.
    skeletonParams.assign(n, std::pair<std::uint32_t, float>(0xFFFFFFFFu, 0.0f));
    if (n == 0) return;
    // Labels and contracted positions carry the link between mesh vertices and skeleton from
    // ComputeSkeleton to BuildSkeletonGraph; of the graph itself only the per-vertex attachments
    // are kept.
    std::vector<std::uint32_t> labels(n, 0);
    std::vector<V3> contracted(n);
    YMavoMesh::ComputeSkeleton(skeletonPoints, skeletonEdges, 20, isoPoints.data(), n, isoTriangles.data(),
                               isoTriangles.size() / 3, true, labels.data(), contracted.data());
    std::vector<std::uint32_t> offsets, edgeList;
    std::vector<YMavoMesh::SkeletonAttachment> attachments(n);
    if (YMavoMesh::BuildSkeletonGraph(offsets, edgeList, skeletonPoints, skeletonEdges, attachments.data(),
                                      labels.data(), contracted.data(), n))
        for (std::size_t v = 0; v < n; ++v) skeletonParams[v] = {attachments[v].edge, attachments[v].t};
}
