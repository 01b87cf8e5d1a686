// Curves over a mesh: the initial curve's samples along the A* path (against the great circle on a
// sphere mesh), its fallbacks, and the transport between two samples' surface frames.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/BVH.h"
#include "core/Mesh.h"
#include "core/MeshQueries.h"
#include "core/RMSpline.h"
#include "core/SparseSystem.h"

using namespace orvo::trelix;

namespace {

/// An icosahedron subdivided `levels` times onto the unit sphere, faces outward.
Mesh icosphere(int levels) {
    const double p = (1 + std::sqrt(5.0)) / 2;
    std::vector<Eigen::Vector3d> v = {{-1, p, 0}, {1, p, 0}, {-1, -p, 0}, {1, -p, 0},
                                      {0, -1, p}, {0, 1, p}, {0, -1, -p}, {0, 1, -p},
                                      {p, 0, -1}, {p, 0, 1}, {-p, 0, -1}, {-p, 0, 1}};
    for (auto& x : v) x.normalize();
    std::vector<std::array<std::uint32_t, 3>> f = {
        {0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
        {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
        {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    for (int l = 0; l < levels; ++l) {
        std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> mid;
        auto middle = [&](std::uint32_t a, std::uint32_t b) {
            const auto key = std::make_pair(std::min(a, b), std::max(a, b));
            auto it = mid.find(key);
            if (it != mid.end()) return it->second;
            v.push_back((v[a] + v[b]).normalized());
            return mid[key] = static_cast<std::uint32_t>(v.size() - 1);
        };
        std::vector<std::array<std::uint32_t, 3>> g;
        for (const auto& t : f) {
            const std::uint32_t a = middle(t[0], t[1]), b = middle(t[1], t[2]), c = middle(t[2], t[0]);
            g.push_back({t[0], a, c});
            g.push_back({t[1], b, a});
            g.push_back({t[2], c, b});
            g.push_back({a, b, c});
        }
        f.swap(g);
    }
    Mesh m;
    for (const auto& x : v) m.vertices.insert(m.vertices.end(), {x.x(), x.y(), x.z()});
    for (const auto& t : f) m.triangles.insert(m.triangles.end(), {t[0], t[1], t[2]});
    return m;
}

struct Surface {
    Mesh mesh;
    BVH bvh;
    RMSplineBuilder* builder = RMSplineBuilderMake();
    explicit Surface(Mesh m) : mesh(std::move(m)) {
        mesh.computeEdgeData();
        BVHBuildFromMesh(bvh, mesh, 16);
        RMSplineBuilderSetSurface(builder, mesh, bvh);
    }
    ~Surface() { RMSplineBuilderDelete(builder); }
};

/// The square system of `size` rows as a dense matrix.
Eigen::MatrixXd denseOf(const SparseSystem& A, std::size_t size) {
    Eigen::MatrixXd D = Eigen::MatrixXd::Zero(size, size);
    for (std::size_t r = 0; r < size; ++r)
        for (std::uint64_t e = A.rowOffsets[r]; e < A.rowOffsets[r + 1]; ++e)
            D(r, A.columnIndices[e]) = A.values[e];
    return D;
}

Eigen::Vector3d row(const std::vector<double>& v, std::size_t i) {
    return {v[3 * i], v[3 * i + 1], v[3 * i + 2]};
}

}  // namespace

TEST(RMGeodesic, OnASphereMeshItFollowsTheGreatCircleWithinTheMeshsError) {
    Surface s(icosphere(5));  // 20,480 triangles, edges of about 0.034
    std::mt19937 rng(4);
    std::normal_distribution<double> g;
    for (int trial = 0; trial < 10; ++trial) {
        Eigen::Vector3d a(g(rng), g(rng), g(rng)), b(g(rng), g(rng), g(rng));
        a.normalize();
        b.normalize();
        if (a.dot(b) < -0.5) b = -b;
        // The ends on the mesh: the sphere's points dropped onto their closest triangles.
        double pa[3] = {a.x(), a.y(), a.z()}, pb[3] = {b.x(), b.y(), b.z()}, dir[3];
        const double da = PointToMeshDistance(dir, pa, s.mesh, s.bvh, nullptr);
        for (int k = 0; k < 3; ++k) pa[k] -= da * dir[k];
        const double db = PointToMeshDistance(dir, pb, s.mesh, s.bvh, nullptr);
        for (int k = 0; k < 3; ++k) pb[k] -= db * dir[k];
        const std::size_t n = 60;
        std::vector<double> out(3 * n);
        testing::internal::CaptureStdout();  // the path search's status line
        ComputeRMGeodesic(s.builder, reinterpret_cast<double(*)[3]>(out.data()), n, pa, pb);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(row(out, 0), Eigen::Vector3d(pa[0], pa[1], pa[2]));
        EXPECT_EQ(row(out, n - 1), Eigen::Vector3d(pb[0], pb[1], pb[2]));
        double length = 0, maxStep = 0;
        for (std::size_t i = 1; i < n; ++i) {
            const double step = (row(out, i) - row(out, i - 1)).norm();
            length += step;
            maxStep = std::max(maxStep, step);
            // Every sample lies on the mesh (on an edge of the path or in an end's triangle).
            double q[3] = {out[3 * i], out[3 * i + 1], out[3 * i + 2]};
            EXPECT_LT(std::fabs(PointToMeshDistance(dir, q, s.mesh, s.bvh, nullptr)), 1e-12);
        }
        const double arc = std::acos(std::clamp(a.dot(b), -1.0, 1.0));
        // An edge path of a triangular lattice is at most 2/sqrt(3) times the straight distance,
        // plus about an edge at each end (edges here are at most 0.04 long); with vertices on the
        // sphere it is never shorter than the arc less the chords' sag.
        EXPECT_LT(length, 2 / std::sqrt(3.0) * arc + 0.08) << trial;
        EXPECT_GT(length, 0.995 * arc - 0.01) << trial;
        // Samples split the path evenly: chords across a path corner are only shorter.
        EXPECT_LE(maxStep, 1.05 * length / (n - 1)) << trial;
    }
}

TEST(RMGeodesic, SmallCountsSameVertexAndFallbacks) {
    Surface s(icosphere(2));
    const double p0[3] = {0.1, 0.2, 0.97}, p1[3] = {0.11, 0.21, 0.97};
    double two[2][3];
    testing::internal::CaptureStdout();
    ComputeRMGeodesic(s.builder, two, 2, p0, p1);
    EXPECT_EQ(two[0][0], p0[0]);
    EXPECT_EQ(two[1][2], p1[2]);
    // Both ends at one vertex: the path is that vertex, the curve p0 -> vertex -> p1.
    std::vector<double> out(3 * 9);
    ComputeRMGeodesic(s.builder, reinterpret_cast<double(*)[3]>(out.data()), 9, p0, p1);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find(": 1 vertices"), std::string::npos) << log;
    // n = 1 gives the start; a null builder writes nothing.
    double one[1][3] = {{7, 7, 7}};
    ComputeRMGeodesic(s.builder, one, 1, p0, p1);
    EXPECT_EQ(one[0][0], p0[0]);
    double untouched[2][3] = {{5, 5, 5}, {5, 5, 5}};
    ComputeRMGeodesic(nullptr, untouched, 2, p0, p1);
    EXPECT_EQ(untouched[1][1], 5);
    // Without edge data there is no path: the straight segment.
    Mesh bare = icosphere(1);
    BVH bvh;
    BVHBuildFromMesh(bvh, bare, 16);
    RMSplineBuilder* b = RMSplineBuilderMake();
    RMSplineBuilderSetSurface(b, bare, bvh);
    const double q0[3] = {1, 0, 0}, q1[3] = {0, 1, 0};
    double line[5][3];
    ComputeRMGeodesic(b, line, 5, q0, q1);
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(line[i][0], 1 - i / 4.0);
        EXPECT_DOUBLE_EQ(line[i][1], i / 4.0);
    }
    RMSplineBuilderDelete(b);
}

TEST(RMTransport, FlatMeshGivesTheIdentityWithASmallSideStep) {
    Mesh plane;
    plane.vertices = {-5, -5, 0, 5, -5, 0, 5, 5, 0, -5, 5, 0};
    plane.triangles = {0, 1, 2, 0, 2, 3};
    BVH bvh;
    BVHBuildFromMesh(bvh, plane, 16);
    const double c[3] = {0.2, 0.1, 0.3}, q[3] = {1.2, 0.6, 0.1};
    double R[3][3], t[3];
    rmdetail::ComputeTransport(R, t, c, q, plane, bvh);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(R[i][j], i == j ? 1.0 : 0.0, 1e-14);
    // The nudge of 0.001 l along one in-plane axis leaves a step across the chord of at most that.
    const double ell = std::hypot(1.0, 0.5);
    const double tl = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
    EXPECT_GT(tl, 2e-4 * ell);
    EXPECT_LT(tl, 1.01e-3 * ell);
    EXPECT_NEAR((t[0] * -1.0 + t[1] * -0.5) / ell, 0.0, 1e-6 * ell);
    EXPECT_NEAR(t[2], 0.0, 1e-14);
}

TEST(RMTransport, OnASphereItIsARigidMotionIntoTheTangentPlane) {
    Surface s(icosphere(4));
    std::mt19937 rng(9);
    std::normal_distribution<double> g;
    for (int trial = 0; trial < 50; ++trial) {
        Eigen::Vector3d c(g(rng), g(rng), g(rng)), q;
        c.normalize();
        // Neighbours along a curve: close, and some far enough for normals beyond 60 degrees.
        const double spread = trial < 40 ? 0.1 : 1.5;
        q = (c + spread * Eigen::Vector3d(g(rng), g(rng), g(rng))).normalized() * 1.02;
        double R[3][3], t[3];
        rmdetail::ComputeTransport(R, t, c.data(), q.data(), s.mesh, s.bvh);
        Eigen::Matrix3d M;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) M(i, j) = R[i][j];
        EXPECT_LT((M * M.transpose() - Eigen::Matrix3d::Identity()).norm(), 1e-12) << trial;
        EXPECT_NEAR(M.determinant(), 1.0, 1e-12);
        // The rotation takes q's surface normal onto c's.
        double nc[3], nq[3];
        PointToMeshDistance(nc, c.data(), s.mesh, s.bvh, nullptr);
        PointToMeshDistance(nq, q.data(), s.mesh, s.bvh, nullptr);
        const Eigen::Vector3d Nc(nc[0], nc[1], nc[2]), Nq(nq[0], nq[1], nq[2]);
        EXPECT_LT((M * Nq - Nc).norm(), 1e-12);
        if (Nc.dot(Nq) >= 0.5) {
            // q lands in c's tangent plane (at their common height) at its distance from c.
            const double dc = PointToMeshDistance(nc, c.data(), s.mesh, s.bvh, nullptr);
            const double dq = PointToMeshDistance(nq, q.data(), s.mesh, s.bvh, nullptr);
            const Eigen::Vector3d a = c + 0.5 * (dq - dc) * Nc, b = q + 0.5 * (dc - dq) * Nq;
            const Eigen::Vector3d Tb = M * b + Eigen::Vector3d(t[0], t[1], t[2]);
            EXPECT_NEAR((Tb - a).dot(Nc), 0.0, 1e-12);
            EXPECT_NEAR((Tb - a).norm(), (a - b).norm(), 1e-12);
        }
    }
}

namespace {

/// A flat grid in z = 0 over [-5, 5]^2, k x k quads, with edge data for the path search.
Mesh flatGrid(int k) {
    Mesh m;
    for (int j = 0; j <= k; ++j)
        for (int i = 0; i <= k; ++i)
            m.vertices.insert(m.vertices.end(), {-5.0 + 10.0 * i / k, -5.0 + 10.0 * j / k, 0.0});
    for (int j = 0; j < k; ++j)
        for (int i = 0; i < k; ++i) {
            const std::uint32_t a = j * (k + 1) + i, b = a + 1, c = a + k + 1, d = c + 1;
            m.triangles.insert(m.triangles.end(), {a, b, d, a, d, c});
        }
    return m;
}

}  // namespace

TEST(RMLaplacian, TheSystemIsSymmetricWithTheStatedPattern) {
    Surface s(icosphere(3));
    const std::size_t n = 9;
    // Evenly spaced on a great circle: a geodesic, whose covariant second difference vanishes up
    // to the mesh's departure from the sphere.
    std::vector<double> pts(3 * n);
    for (std::size_t i = 0; i < n; ++i) {
        const double a = 0.5 * M_PI * double(i) / double(n - 1);
        pts[3 * i] = std::sin(a);
        pts[3 * i + 1] = 0;
        pts[3 * i + 2] = std::cos(a);
    }
    SparseSystem A;
    std::vector<double> b;
    rmdetail::InitializeLaplacian1D(A, b, reinterpret_cast<const double(*)[3]>(pts.data()), n, s.mesh, s.bvh);
    ASSERT_EQ(A.rowOffsets.size(), 3 * n + 1);
    EXPECT_EQ(A.values.size(), 21 * n - 18);
    EXPECT_TRUE(SparseSystemCheck(A));
    const Eigen::MatrixXd D = denseOf(A, 3 * n);
    EXPECT_LT((D - D.transpose()).cwiseAbs().maxCoeff(), 1e-15);
    EXPECT_EQ(D(0, 0), 1.0);
    EXPECT_EQ(D(3, 3), 2.0);
    // The residual A x + b at the curve itself is the covariant second difference (a straight
    // second difference would be 0.038 here).
    Eigen::VectorXd x = Eigen::Map<Eigen::VectorXd>(pts.data(), 3 * n);
    const Eigen::VectorXd res = D * x + Eigen::Map<Eigen::VectorXd>(b.data(), 3 * n);
    const double residual = res.segment(3, 3 * n - 6).cwiseAbs().maxCoeff();
    std::printf("covariant second difference on the great circle: %.3g\n", residual);
    EXPECT_LT(residual, 0.01);
    // Fewer than 3 samples: empty rows.
    rmdetail::InitializeLaplacian1D(A, b, reinterpret_cast<const double(*)[3]>(pts.data()), 2, s.mesh, s.bvh);
    EXPECT_EQ(A.rowOffsets, std::vector<std::uint64_t>(7, 0));
    EXPECT_TRUE(A.values.empty());
}

TEST(RMSpline, OnAPlaneTheHermiteSplineMatchesADenseSolveOfItsPasses) {
    Surface s(flatGrid(20));
    const std::size_t n = 21;
    const double p0[3] = {-3, -1, 0}, p1[3] = {3, 1, 0}, d0[3] = {0, 8, 0}, d1[3] = {8, 0, 0};
    std::vector<double> out(3 * n);
    ComputeRMCubicHermiteSpline(s.builder, reinterpret_cast<double(*)[3]>(out.data()), n, p0, d0, p1, d1);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(out[k], p0[k]);
        EXPECT_EQ(out[3 * (n - 1) + k], p1[k]);
    }
    // Against an independent dense solve of the same passes on the plane, where every transport
    // is the identity: the end tangent held by the second-order difference, the passes' combined
    // Laplacian (twice the single one from the second pass on) against the tangent rows once.
    const int m = static_cast<int>(n) - 4;
    Eigen::MatrixXd A = Eigen::MatrixXd::Zero(n, n);
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) A(i, i - 1) = -1;
        if (i + 1 < n) A(i, i + 1) = -1;
        A(i, i) = (i == 0 || i + 1 == n) ? 1 : 2;
    }
    const double h = 1.0 / double(n - 1);
    Eigen::MatrixXd X(n, 3);
    for (std::size_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) X(i, k) = p0[k] + (p1[k] - p0[k]) * double(i) / double(n - 1);
    for (int pass = 0; pass < 25; ++pass) {
        const Eigen::MatrixXd W = (pass == 0 ? 1.0 : 2.0) * A;
        Eigen::MatrixXd b = Eigen::MatrixXd::Zero(n, 3), c = Eigen::MatrixXd::Zero(n, 3);
        Eigen::MatrixXd M = Eigen::MatrixXd::Zero(n, m);
        for (int k = 0; k < 3; ++k) {
            b(0, k) = d0[k] * h;
            b(n - 1, k) = -d1[k] * h;
            c(0, k) = X(0, k);
            c(n - 1, k) = X(n - 1, k);
            c(1, k) = 0.75 * X(0, k) + 0.5 * d0[k] * h;
            c(n - 2, k) = 0.75 * X(n - 1, k) - 0.5 * d1[k] * h;
        }
        for (int k = 0; k < m; ++k) M(k + 2, k) = 1;
        M(1, 0) = 0.25;
        M(n - 2, m - 1) = 0.25;
        const Eigen::MatrixXd G = W * M;
        const Eigen::MatrixXd y = G.colPivHouseholderQr().solve(-(W * c + b));
        X = M * y + c;
    }
    double worst = 0, hermite = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / double(n - 1), t2 = t * t, t3 = t2 * t;
        const double h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = -2 * t3 + 3 * t2, h11 = t3 - t2;
        for (int k = 0; k < 3; ++k) {
            worst = std::max(worst, std::fabs(out[3 * i + k] - X(i, k)));
            hermite = std::max(
                hermite, std::fabs(out[3 * i + k] - (h00 * p0[k] + h10 * d0[k] + h01 * p1[k] + h11 * d1[k])));
        }
        EXPECT_NEAR(out[3 * i + 2], 0.0, 1e-9);
    }
    // The mesh transports leave a side step of 0.001 of each sample step (see RMTransport).
    std::printf("from the dense solve: %.3g; from the cubic Hermite curve: %.3g (chord 6.3)\n", worst,
                hermite);
    EXPECT_LT(worst, 0.02);
}

TEST(RMSpline, OnASphereTheHermiteSplineMatchesADenseSolveOfItsCombinedPasses) {
    // On a curved surface each pass's system depends on where the samples stand, so the blend of
    // this pass's system with the two before it shows in the result. The reference takes each
    // pass's raw system and the end transports at its samples and solves the blended least-squares
    // problem densely, the samples next to the ends tied to them by the one-sided tangent.
    Surface s(icosphere(2));
    const std::size_t n = 31;
    const double p0[3] = {std::sin(-0.6), 0, std::cos(-0.6)}, p1[3] = {std::sin(0.6), 0, std::cos(0.6)};
    // Tangents across the great circle bend the curve well away from the initial one, and on this
    // coarse mesh the samples still move in the last passes, where the blend's order shows.
    const double d0[3] = {0.8, 2.4, 0.5}, d1[3] = {0.8, 2.4, -0.5};
    std::vector<double> out(3 * n), X(3 * n);
    ComputeRMCubicHermiteSpline(s.builder, reinterpret_cast<double(*)[3]>(out.data()), n, p0, d0, p1, d1);
    ComputeRMGeodesic(s.builder, reinterpret_cast<double(*)[3]>(X.data()), n, p0, p1);
    const std::size_t C = 3 * n, free = C - 12;
    const double h = 1.0 / double(n - 1);
    Eigen::MatrixXd rawA[2];
    Eigen::VectorXd rawB[2];
    double firstStep = 0, lastStep = 0;
    for (int pass = 0; pass < 25; ++pass) {
        SparseSystem S;
        std::vector<double> rhs;
        rmdetail::InitializeLaplacian1D(S, rhs, reinterpret_cast<const double(*)[3]>(X.data()), n, s.mesh,
                                        s.bvh);
        const Eigen::MatrixXd Ak = denseOf(S, C);
        const Eigen::VectorXd bk = Eigen::Map<Eigen::VectorXd>(rhs.data(), C);
        Eigen::MatrixXd A = Ak;
        Eigen::VectorXd b = bk;
        if (pass == 1) {
            A += rawA[0];
            b += rawB[0];
        } else if (pass >= 2) {
            A = rawA[1] + (rawA[0] + Ak) / 2;
            b = rawB[1] + (rawB[0] + bk) / 2;
        }
        rawA[1] = rawA[0];
        rawB[1] = rawB[0];
        rawA[0] = Ak;
        rawB[0] = bk;
        for (int k = 0; k < 3; ++k) {
            b(k) += d0[k] * h;
            b(3 * (n - 1) + k) -= d1[k] * h;
        }
        // x = M y + c over y = samples 2 .. n - 3; the end samples held, their neighbours set by
        // x_1 = 3/4 T[1 <- 0](x_0 + 2/3 tau) + 1/4 T[1 <- 2](x_2), tau the end tangent times h.
        Eigen::MatrixXd M = Eigen::MatrixXd::Zero(C, free);
        Eigen::VectorXd c = Eigen::VectorXd::Zero(C);
        for (std::size_t k = 0; k < free; ++k) M(6 + k, k) = 1;
        const std::size_t ends[2][3] = {{0, 1, 2}, {n - 1, n - 2, n - 3}};
        for (int end = 0; end < 2; ++end) {
            const std::size_t a = ends[end][0], m = ends[end][1], q = ends[end][2];
            double R1[3][3], t1[3], R2[3][3], t2[3];
            rmdetail::ComputeTransport(R1, t1, &X[3 * m], &X[3 * a], s.mesh, s.bvh);
            rmdetail::ComputeTransport(R2, t2, &X[3 * m], &X[3 * q], s.mesh, s.bvh);
            const Eigen::Matrix3d T1 =
                Eigen::Map<const Eigen::Matrix<double, 3, 3, Eigen::RowMajor>>(&R1[0][0]);
            const Eigen::Matrix3d T2 =
                Eigen::Map<const Eigen::Matrix<double, 3, 3, Eigen::RowMajor>>(&R2[0][0]);
            const Eigen::Vector3d xa(X[3 * a], X[3 * a + 1], X[3 * a + 2]);
            const Eigen::Vector3d tau = end == 0 ? Eigen::Vector3d(d0[0], d0[1], d0[2]) * h
                                                 : Eigen::Vector3d(-d1[0], -d1[1], -d1[2]) * h;
            c.segment<3>(3 * a) = xa;
            c.segment<3>(3 * m) =
                0.75 * (T1 * (xa + 2.0 / 3.0 * tau) + Eigen::Vector3d(t1[0], t1[1], t1[2])) +
                0.25 * Eigen::Vector3d(t2[0], t2[1], t2[2]);
            M.block(3 * m, 3 * (q - 2), 3, 3) = 0.25 * T2;
        }
        const Eigen::MatrixXd G = A * M;
        const Eigen::VectorXd y = G.colPivHouseholderQr().solve(-(A * c + b));
        const Eigen::VectorXd next = M * y + c;
        const double step = (next - Eigen::Map<Eigen::VectorXd>(X.data(), C)).cwiseAbs().maxCoeff();
        if (pass == 0) firstStep = step;
        lastStep = step;
        Eigen::Map<Eigen::VectorXd>(X.data(), C) = next;
    }
    double worst = 0, offSphere = 0, side = 0;
    for (std::size_t i = 0; i < n; ++i) {
        worst = std::max(worst, (row(out, i) - row(X, i)).cwiseAbs().maxCoeff());
        offSphere = std::max(offSphere, std::fabs(row(out, i).norm() - 1));
        side = std::max(side, std::fabs(out[3 * i + 1]));
    }
    std::printf(
        "first pass moves %.3g, the last %.3g; from the dense solve: %.3g; off the sphere %.3g; "
        "off the great circle %.3g\n",
        firstStep, lastStep, worst, offSphere, side);
    // The curve moves far from its start and is still moving at the end, so each pass's system
    // differs from the ones it is blended with.
    EXPECT_GT(firstStep, 0.05);
    EXPECT_GT(lastStep, 1e-5);
    EXPECT_GT(side, 0.05);
    EXPECT_LT(worst, 1e-9);
}

TEST(RMSpline, ClampedSplineKeepsItsEndSamplesAndSmallCountsKeepTheInitialCurve) {
    Surface s(icosphere(3));
    const double p0[3] = {0, 0, 1}, p1[3] = {0.8, 0.6, 0};
    for (std::size_t n : {5u, 12u}) {
        std::vector<double> init(3 * n), out(3 * n);
        ComputeRMGeodesic(s.builder, reinterpret_cast<double(*)[3]>(init.data()), n, p0, p1);
        ComputeRMCubicSpline(s.builder, reinterpret_cast<double(*)[3]>(out.data()), n, p0, p1, nullptr,
                             nullptr);
        for (std::size_t i : {std::size_t(0), std::size_t(1), n - 2, n - 1})
            for (int k = 0; k < 3; ++k) EXPECT_EQ(out[3 * i + k], init[3 * i + k]) << n << " " << i;
        // The free samples stay near the sphere and in order between the ends.
        for (std::size_t i = 0; i < n; ++i) {
            const double r = std::sqrt(out[3 * i] * out[3 * i] + out[3 * i + 1] * out[3 * i + 1] +
                                       out[3 * i + 2] * out[3 * i + 2]);
            EXPECT_NEAR(r, 1.0, 0.1);
            for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(out[3 * i + k]));
        }
    }
    // Below five samples the spline is the initial curve; a null builder writes nothing.
    std::vector<double> init(12), out(12);
    ComputeRMGeodesic(s.builder, reinterpret_cast<double(*)[3]>(init.data()), 4, p0, p1);
    const double d[3] = {1, 0, 0};
    ComputeRMCubicHermiteSpline(s.builder, reinterpret_cast<double(*)[3]>(out.data()), 4, p0, d, p1, d);
    EXPECT_EQ(out, init);
    std::vector<double> untouched(15, 7.0);
    ComputeRMCubicHermiteSpline(nullptr, reinterpret_cast<double(*)[3]>(untouched.data()), 5, p0, d, p1, d);
    EXPECT_EQ(untouched, std::vector<double>(15, 7.0));
}
