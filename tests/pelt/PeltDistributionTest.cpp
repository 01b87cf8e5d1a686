// The pelt's point distribution: evenness against scipy's Poisson-disk sampler, spacing under a
// density map, points on the shape's limit surface, baldness, ignored regions, seeds, deformation
// without a new layout, per-vertex mode, refused parameters and the triangle adjacency.

#include <gtest/gtest.h>
#include <mavotest/Process.h>
#include <mavotest/TempDir.h>
#include <ybitmap/Ybitmap.h>
#include <ysubd/Ysubd_f1e.h>
#include <ysubd/Ysubd_pt.h>

#include "PeltFixtures.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using pelttest::Mesh;

struct Pt {
    double x, y, z;
};

std::vector<Pt> livePoints(const Ypelt& p) {
    std::vector<Pt> out;
    for (const YpeltPoint& q : p.points)
        if (!q.bald) out.push_back({q.position.x, q.position.y, q.position.z});
    return out;
}

// Nearest-neighbour distance of every point, by brute force.
std::vector<double> nearest(const std::vector<Pt>& pts) {
    std::vector<double> d(pts.size(), 1e300);
    for (size_t i = 0; i < pts.size(); ++i)
        for (size_t j = 0; j < pts.size(); ++j) {
            if (i == j) continue;
            const double dx = pts[i].x - pts[j].x, dy = pts[i].y - pts[j].y, dz = pts[i].z - pts[j].z;
            d[i] = std::min(d[i], dx * dx + dy * dy + dz * dz);
        }
    for (double& v : d) v = std::sqrt(v);
    return d;
}

// Clark and Evans' ratio: the mean nearest-neighbour distance over its expectation for a uniform
// random pattern of the same density (0.5 / sqrt(points per area)).
double clarkEvans(const std::vector<Pt>& pts, double area) {
    const std::vector<double> d = nearest(pts);
    double sum = 0;
    for (double v : d) sum += v;
    return (sum / double(d.size())) / (0.5 * std::sqrt(area / double(pts.size())));
}

// The same ratio of scipy's Poisson-disk sampler with as many points in the unit square: the
// largest radius (in steps of 2 %) that still reaches the count.
double poissonDiskRatio(int count) {
    const std::string script = R"(
import sys
import numpy as np
from scipy.stats import qmc
from scipy.spatial import cKDTree
n = int(sys.argv[1])
r = 1.2 / np.sqrt(n)
while True:
    pts = qmc.PoissonDisk(d=2, radius=r, seed=7).random(n)
    if len(pts) == n:
        break
    r *= 0.98
d, _ = cKDTree(pts).query(pts, k=2)
print(d[:, 1].mean() / (0.5 * np.sqrt(1.0 / n)))
)";
    const auto rows = mavotest::pythonRows(script, {std::to_string(count)});
    if (rows.size() != 1 || rows[0].size() != 1) return 1e9;
    return rows[0][0];
}

// A pelt on a mesh with the given parameters.
struct Pelt {
    Ypelt pelt;
    Mesh mesh;
    Pelt(Mesh m, int n, int iter, int seed = 1) : mesh(std::move(m)) {
        pelttest::load(pelt, mesh);
        pelt.SetN(n);
        pelt.SetIter(iter);
        pelt.SetSeed(seed);
    }
};

// Distance of p to the limit surface of the pelt's shape mesh.
double limitDistance(Ypelt& pelt, const Yvec3<double>& p) {
    Ysubd_pt tree(pelt, pelt.GetSVH1(), pelt.GetSVH1_tdvs());
    tree.build(nullptr, false);
    if (!tree.findnearest(p, 1e154)) return 1e300;
    return std::sqrt(tree.dist2);
}

TEST(PeltEvenness, RelaxedPointsAreAtLeastAsEvenAsPoissonDiskSampling) {
    const int n = 900;
    const double disk = poissonDiskRatio(n);
    ASSERT_LT(disk, 1e8);

    // Flat square of side 10.
    Pelt start(pelttest::square(20, 20, 10.0), n, 0);
    ASSERT_TRUE(start.pelt.Build());
    const double randomRatio = clarkEvans(livePoints(start.pelt), 100.0);
    EXPECT_NEAR(randomRatio, 1.0, 0.12);

    Pelt relaxed(pelttest::square(20, 20, 10.0), n, 80);
    ASSERT_TRUE(relaxed.pelt.Build());
    ASSERT_EQ(livePoints(relaxed.pelt).size(), size_t(n));
    const double flat = clarkEvans(livePoints(relaxed.pelt), 100.0);
    EXPECT_GE(flat, disk) << "random start " << randomRatio;

    // Sphere of radius 5: distances are chords, the area that of the limit surface (close to 4 pi r^2).
    Pelt ball0(pelttest::sphere(10, 5.0), n, 0);
    ASSERT_TRUE(ball0.pelt.Build());
    const double area = 4.0 * M_PI * 25.0;
    EXPECT_NEAR(clarkEvans(livePoints(ball0.pelt), area), 1.0, 0.12);
    Pelt ball(pelttest::sphere(10, 5.0), n, 80);
    ASSERT_TRUE(ball.pelt.Build());
    const double round = clarkEvans(livePoints(ball.pelt), area);
    EXPECT_GE(round, disk);
    RecordProperty("poissonDisk", std::to_string(disk));
    RecordProperty("flat", std::to_string(flat));
    RecordProperty("sphere", std::to_string(round));
}

TEST(PeltEvenness, EveryPointLiesOnTheShapeLimitSurface) {
    Pelt s(pelttest::sphere(6, 5.0), 400, 20);
    ASSERT_TRUE(s.pelt.Build());
    ASSERT_EQ(s.pelt.points.size(), 400u);
    for (const YpeltPoint& p : s.pelt.points) {
        ASSERT_GE(p.f1, 0);
        const Yvec3<double> q(p.position.x, p.position.y, p.position.z);
        // The points are stored in single precision.
        EXPECT_LT(limitDistance(s.pelt, q), 1e-6 * 5.0 * 4);
        // The stored point is the patch value at its parameters.
        Ysubd_f1eval e(s.pelt, &s.pelt.f1array[p.f1], s.pelt.GetSVH1(), s.pelt.GetSVH1_tdvs());
        e.prepare();
        Yvec3<double> P;
        e.calcpoint(P, p.param);
        EXPECT_NEAR(P.x, p.position.x, 1e-5);
        EXPECT_NEAR(P.y, p.position.y, 1e-5);
        EXPECT_NEAR(P.z, p.position.z, 1e-5);
    }
    // The box holds every point that is not bald.
    for (const YpeltPoint& p : s.pelt.points)
        for (int a = 0; a < 3; ++a) {
            EXPECT_LE(s.pelt.bounds[a], p.position[a]);
            EXPECT_GE(s.pelt.bounds[3 + a], p.position[a]);
        }
}

// A 1-channel 8-bit texture of w x 1 pixels with the given values, written as IFF.
std::string writeStripe(mavotest::TempDir& dir, const std::vector<unsigned char>& values, const char* name) {
    YbitmapData<1, unsigned char> bm;
    bm.SetSize(Yvec2<unsigned>(unsigned(values.size()), 1u), false);
    for (unsigned x = 0; x < values.size(); ++x) bm.GetXY(Yvec2<unsigned>(x, 0))[0] = values[x];
    const std::string path = dir.file(name);
    EXPECT_TRUE(bm.Write(path.c_str(), 64));
    return path;
}

TEST(PeltDensity, SpacingRatioOfTwoDensitiesIsKden) {
    mavotest::TempDir dir;
    // Density 0 for u below 0.5, 1 above; the grid's columns avoid u = 0.5.
    const std::string tex = writeStripe(dir, {0, 255}, "density.iff");
    for (float kden : {2.0f, 3.0f}) {
        SCOPED_TRACE(kden);
        Pelt s(pelttest::square(21, 21, 10.0), 2000, 80);
        YtypedPeltMap<1>& d = s.pelt.GetDensityMap();
        d.SetType(YpeltMap::kTexture);
        ASSERT_TRUE(d.SetTexFilename(tex.c_str()));
        s.pelt.SetKden(kden);
        ASSERT_TRUE(s.pelt.Build());
        EXPECT_FLOAT_EQ(s.pelt.minDensity, 0.0f);
        EXPECT_FLOAT_EQ(s.pelt.maxDensity, 1.0f);
        const std::vector<Pt> pts = livePoints(s.pelt);
        const std::vector<double> nn = nearest(pts);
        double lowSum = 0, highSum = 0;
        int lowCount = 0, highCount = 0;
        // Away from the border between the halves and from the square's edges.
        for (size_t i = 0; i < pts.size(); ++i) {
            if (pts[i].y < 1.5 || pts[i].y > 8.5) continue;
            if (pts[i].x > 1.0 && pts[i].x < 3.8) {
                lowSum += nn[i];
                ++lowCount;
            } else if (pts[i].x > 6.2 && pts[i].x < 9.0) {
                highSum += nn[i];
                ++highCount;
            }
        }
        ASSERT_GT(lowCount, 10);
        ASSERT_GT(highCount, 10);
        EXPECT_NEAR((lowSum / lowCount) / (highSum / highCount), kden, 0.1 * kden);
    }
}

TEST(PeltBaldness, PointsWhoseTriangleIsBaldAllRoundAreRemoved) {
    mavotest::TempDir dir;
    const std::string tex = writeStripe(dir, {0, 255}, "bald.iff");
    Pelt s(pelttest::square(21, 21, 10.0), 600, 10);
    YtypedPeltMap<1>& b = s.pelt.GetBaldnessMap();
    b.SetType(YpeltMap::kTexture);
    ASSERT_TRUE(b.SetTexFilename(tex.c_str()));
    s.pelt.SetBaldnessTol(0.5f);
    ASSERT_TRUE(s.pelt.Build());
    int bald = 0;
    for (const YpeltPoint& p : s.pelt.points) {
        const YpeltFace& f = s.pelt.faces[size_t(p.face)];
        const bool allAbove = f.baldness[0] > 0.5f && f.baldness[1] > 0.5f && f.baldness[2] > 0.5f;
        EXPECT_EQ(p.bald, allAbove);
        if (p.bald) {
            ++bald;
            EXPECT_GT(p.position.x, 10.0 * 10 / 21 - 1e-4);
        } else {
            EXPECT_LT(p.position.x, 10.0 * 11 / 21 + 1e-4);
        }
    }
    EXPECT_GT(bald, 100);
    // The box covers the remaining points only.
    EXPECT_LT(s.pelt.bounds[3], 10.0 * 11 / 21 + 1e-4);

    // A tolerance of 1 with values of at most 1 keeps every point.
    s.pelt.SetBaldnessTol(1.0f);
    s.pelt.SetValid(false);
    ASSERT_TRUE(s.pelt.Build());
    for (const YpeltPoint& p : s.pelt.points) EXPECT_FALSE(p.bald);
}

TEST(PeltIgnore, IgnoredTrianglesGetNoRandomPointsAndAllIgnoredGivesNone) {
    mavotest::TempDir dir;
    const std::string tex = writeStripe(dir, {0, 255}, "ignore.iff");
    Pelt s(pelttest::square(21, 21, 10.0), 500, 0);
    YtypedPeltMap<1>& ig = s.pelt.GetIgnoreMap();
    ig.SetType(YpeltMap::kTexture);
    ASSERT_TRUE(ig.SetTexFilename(tex.c_str()));
    s.pelt.SetIgnoreTol(0.5f);
    ASSERT_TRUE(s.pelt.Build());
    ASSERT_EQ(s.pelt.points.size(), 500u);
    for (const YpeltPoint& p : s.pelt.points) {
        EXPECT_FALSE(s.pelt.faces[size_t(p.face)].ignored);
        EXPECT_LT(p.position.x, 10.0 * 11 / 21 + 1e-4);
    }
    // Every corner above the tolerance: nothing receives points.
    ig.SetType(YpeltMap::kMinValue);
    ig.SetMinMaxPow(1.0f, 1.0f, 1.0f);
    s.pelt.SetValid(false);
    EXPECT_FALSE(s.pelt.Build());
    EXPECT_TRUE(s.pelt.points.empty());
}

TEST(PeltSeeds, SameSeedSamePointsOtherSeedOtherPoints) {
    Pelt a(pelttest::square(10, 10, 10.0), 300, 15, 5);
    Pelt b(pelttest::square(10, 10, 10.0), 300, 15, 5);
    Pelt c(pelttest::square(10, 10, 10.0), 300, 15, 6);
    ASSERT_TRUE(a.pelt.Build());
    ASSERT_TRUE(b.pelt.Build());
    ASSERT_TRUE(c.pelt.Build());
    int same = 0;
    for (size_t i = 0; i < 300; ++i) {
        EXPECT_EQ(a.pelt.points[i].position, b.pelt.points[i].position);
        if (a.pelt.points[i].position == c.pelt.points[i].position) ++same;
    }
    EXPECT_LT(same, 3);
}

// A derived pelt that overrides nothing runs the repulsion through its virtual pair rule; the
// pelt itself runs its own rule on the laid-out hash lists. Both must move every point alike, bit
// for bit, on curved and flat meshes, with a density map, and at coarse and fine hash grids.
struct VirtualPelt : Ypelt {};

TEST(PeltSeeds, TheRepulsionGivesTheSamePointsThroughTheVirtualPairRule) {
    mavotest::TempDir dir;
    const std::string tex = writeStripe(dir, {0, 90, 255}, "density.iff");
    struct Case {
        bool sphere;
        int n, iter, bucket;
        float kden;
        bool mapped;
    };
    const Case cases[] = {{true, 3000, 12, 6, 2.0f, false}, {true, 2000, 12, 1, 3.0f, false},
                          {true, 2000, 8, 8, 2.0f, true},   {false, 1500, 20, 3, 1.5f, true},
                          {false, 800, 20, 4, 0.7f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sphere << " " << c.bucket << " " << c.kden << " " << c.mapped);
        const Mesh mesh = c.sphere ? pelttest::sphere(12, 5.0) : pelttest::square(21, 21, 10.0);
        Ypelt own;
        VirtualPelt virt;
        for (Ypelt* p : {&own, static_cast<Ypelt*>(&virt)}) {
            pelttest::load(*p, mesh);
            p->SetN(c.n);
            p->SetIter(c.iter);
            p->SetSeed(7);
            p->SetBucketSize(c.bucket);
            p->SetKden(c.kden);
            if (c.mapped) {
                p->GetDensityMap().SetType(YpeltMap::kTexture);
                ASSERT_TRUE(p->GetDensityMap().SetTexFilename(tex.c_str()));
            }
            ASSERT_TRUE(p->Build());
        }
        ASSERT_EQ(own.points.size(), virt.points.size());
        size_t moved = 0;
        for (size_t i = 0; i < own.points.size(); ++i) {
            ASSERT_EQ(own.points[i].position, virt.points[i].position) << i;
            ASSERT_EQ(own.points[i].face, virt.points[i].face) << i;
        }
        // The repulsion did move them: a layout without iterations differs.
        Ypelt still;
        pelttest::load(still, mesh);
        still.SetN(c.n);
        still.SetIter(0);
        still.SetSeed(7);
        ASSERT_TRUE(still.Build());
        for (size_t i = 0; i < own.points.size(); ++i) moved += !(own.points[i].position == still.points[i].position);
        EXPECT_GT(moved, own.points.size() / 2);
    }
}

TEST(PeltDeformation, ABuildWhileValidFollowsTheShapeWithoutANewLayout) {
    Pelt s(pelttest::sphere(6, 5.0), 300, 10);
    ASSERT_TRUE(s.pelt.Build());
    std::vector<YpeltPoint> before = s.pelt.points;
    // Stretch the shape along z and move it; the reference stays.
    std::vector<double> moved = s.mesh.xyz;
    for (size_t i = 0; i < moved.size(); i += 3) {
        moved[i] += 3.0;
        moved[i + 2] *= 2.0;
    }
    pelttest::setShape(s.pelt, moved);
    ASSERT_TRUE(s.pelt.GetValid());
    ASSERT_TRUE(s.pelt.Build());
    ASSERT_EQ(s.pelt.points.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        const YpeltPoint& p = s.pelt.points[i];
        EXPECT_EQ(p.f1, before[i].f1);
        EXPECT_EQ(p.param.x, before[i].param.x);
        EXPECT_EQ(p.param.y, before[i].param.y);
        EXPECT_EQ(p.bald, before[i].bald);
        EXPECT_LT(limitDistance(s.pelt, Yvec3<double>(p.position.x, p.position.y, p.position.z)), 1e-4);
        EXPECT_GT(std::fabs(p.position.z), std::fabs(before[i].position.z) * 1.5 - 1e-3);
    }
}

TEST(PeltDeformation, ATopologyChangeUnderAValidLayoutLaysItOutAgain) {
    Pelt s(pelttest::square(4, 4, 10.0), 200, 5);
    ASSERT_TRUE(s.pelt.Build());
    // The owner loads a mesh of other topology but forgets to clear valid.
    const Mesh small = pelttest::square(2, 1, 10.0);
    pelttest::load(s.pelt, small);
    ASSERT_TRUE(s.pelt.GetValid());
    ASSERT_TRUE(s.pelt.Build());
    ASSERT_EQ(s.pelt.points.size(), 200u);
    for (const YpeltPoint& p : s.pelt.points) {
        ASSERT_GE(p.f1, 0);
        ASSERT_LT(p.f1, s.pelt.numf1());
        EXPECT_LT(limitDistance(s.pelt, Yvec3<double>(p.position.x, p.position.y, p.position.z)), 1e-4);
    }
}

TEST(PeltPerVertex, OnePointPerVertexAtItsLimitPosition) {
    Pelt s(pelttest::sphere(4, 5.0), 0, 0);
    s.pelt.SetPerVertex(1);
    s.pelt.SetKden(0.0f);  // plays no part in this mode
    ASSERT_TRUE(s.pelt.Build());
    Ysvec<double> vl0(0, 3);
    Ysubd_tdvs st;
    s.pelt.calc_vl0_from_vh0(vl0, st, s.pelt.GetSVH0(), s.pelt.GetSVH0_tdvs());
    ASSERT_EQ(int(s.pelt.points.size()), s.pelt.numv0);
    for (int i = 0; i < vl0.count; ++i) {
        const YpeltPoint& p = s.pelt.points[size_t(i)];
        EXPECT_FALSE(p.bald);
        EXPECT_NEAR(p.position.x, vl0[i][0], 1e-5);
        EXPECT_NEAR(p.position.y, vl0[i][1], 1e-5);
        EXPECT_NEAR(p.position.z, vl0[i][2], 1e-5);
    }
}

TEST(PeltInputs, MissingInputsGiveNoPoints) {
    {
        Pelt s(pelttest::square(4, 4, 1.0), 0, 5);
        EXPECT_FALSE(s.pelt.Build());
        EXPECT_TRUE(s.pelt.points.empty());
    }
    {
        // A reference mesh of another vertex count.
        Pelt s(pelttest::square(4, 4, 1.0), 50, 5);
        Ysvec<double>& r = s.pelt.GetRVH1();
        r.alloc(r.count - 1);
        EXPECT_FALSE(s.pelt.Build());
        EXPECT_TRUE(s.pelt.points.empty());
    }
    {
        Ypelt empty;
        empty.SetN(10);
        EXPECT_FALSE(empty.Build());
        EXPECT_TRUE(empty.points.empty());
    }
}

TEST(PeltInputs, ParametersTheArithmeticCannotTakeAreRefusedPointsUnchanged) {
    Pelt s(pelttest::square(6, 6, 10.0), 100, 5);
    ASSERT_TRUE(s.pelt.Build());
    const std::vector<YpeltPoint> before = s.pelt.points;
    struct Case {
        float kden;
        int bucketSize;
        const char* says;
    };
    const Case cases[] = {{0.0f, 6, "kden 0"},    {-1.0f, 6, "kden -1"}, {NAN, 6, "kden nan"},
                          {2.0f, 0, "bucketSize 0"}, {2.0f, 11, "bucketSize 11"}, {2.0f, -3, "bucketSize -3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        s.pelt.SetKden(c.kden);
        s.pelt.SetBucketSize(c.bucketSize);
        s.pelt.SetValid(false);
        EXPECT_FALSE(s.pelt.Build());
        EXPECT_NE(s.pelt.GetError().find(c.says), std::string::npos) << s.pelt.GetError();
        ASSERT_EQ(s.pelt.points.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(s.pelt.points[i].position, before[i].position);
    }
    // A point count past the cap is refused before anything is allocated; the cap itself is taken
    // by the check (not laid out here: ten million points is more than a test should take).
    s.pelt.SetKden(2.0f);
    s.pelt.SetBucketSize(6);
    for (int count : {Ypelt::kMaxPoints + 1, 1000000000, 2147483647}) {
        SCOPED_TRACE(count);
        s.pelt.SetN(count);
        s.pelt.SetValid(false);
        EXPECT_FALSE(s.pelt.Build());
        EXPECT_NE(s.pelt.GetError().find("numPoints " + std::to_string(count)), std::string::npos)
            << s.pelt.GetError();
        ASSERT_EQ(s.pelt.points.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(s.pelt.points[i].position, before[i].position);
    }
    s.pelt.SetN(100);
    // The lowest is taken, and so is a high one (10 is too, at 2^30 lists: more memory than a test
    // should take).
    for (int b : {1, 8}) {
        s.pelt.SetKden(2.0f);
        s.pelt.SetBucketSize(b);
        s.pelt.SetValid(false);
        EXPECT_TRUE(s.pelt.Build()) << b;
        EXPECT_TRUE(s.pelt.GetError().empty());
    }
}

TEST(PeltTriangles, AreasAdjacencyAndFoldTransforms) {
    // One flat rectangular face of 2 x 3: the two triangles of each level-1 face sum to its area.
    Ypelt p;
    Mesh m;
    m.xyz = {0, 0, 0, 2, 0, 0, 2, 3, 0, 0, 3, 0};
    m.mesh.addface({0, 1, 2, 3});
    m.mesh.numberedges();
    pelttest::load(p, m);
    p.SetN(10);
    ASSERT_TRUE(p.PrepareInputMesh());
    ASSERT_EQ(p.faces.size(), 8u);
    float sum = 0;
    for (const YpeltFace& f : p.faces) sum += f.area;
    EXPECT_NEAR(sum, 6.0f, 1e-5f);  // the level-1 hull of a linear-looking quad is its level-0 quad
    for (int k = 0; k < 4; ++k) {
        const YpeltFace& a = p.faces[size_t(2 * k)];
        const YpeltFace& b = p.faces[size_t(2 * k + 1)];
        EXPECT_EQ(a.neighbour[2], b.index);
        EXPECT_EQ(b.neighbour[2], a.index);
        EXPECT_TRUE(a.fromNeighbour[2].isidentity());
        EXPECT_TRUE(b.toNeighbour[2].isidentity());
        // Edge 0 of the first triangle (A to B) runs along the outgoing edge: on the quad's
        // border it has no neighbour.
        EXPECT_EQ(a.neighbour[0], -1);
        EXPECT_EQ(b.neighbour[0], -1);
        // Between corners of the same face, across the inner edges, neighbours in the plane.
        EXPECT_GE(a.neighbour[1], 0);
        EXPECT_TRUE(a.fromNeighbour[1].isidentity());
        // Inside the triangle, all three edge distances are positive.
        const Yvec3<float> c = (a.corner[0].xyz() + a.corner[1].xyz() + a.corner[2].xyz()) / 3.0f;
        for (int e = 0; e < 3; ++e) EXPECT_GT(a.edgePlane[e].x * c.x + a.edgePlane[e].y * c.y +
                                                  a.edgePlane[e].z * c.z + a.edgePlane[e].w,
                                              0.0f);
    }

    // A cube folds at right angles: across an edge between two of its faces, toNeighbour carries
    // points of one plane into the other's, the shared edge fixed.
    Ypelt cube;
    pelttest::load(cube, pelttest::sphere(1, 1.0));
    cube.SetN(1);
    ASSERT_TRUE(cube.PrepareInputMesh());
    int folds = 0;
    for (const YpeltFace& f : cube.faces)
        for (int e = 0; e < 3; ++e) {
            if (f.neighbour[e] < 0 || f.toNeighbour[e].isidentity()) continue;
            ++folds;
            const YpeltFace& g = cube.faces[size_t(f.neighbour[e])];
            const Yvec3<float> centre = (f.corner[0].xyz() + f.corner[1].xyz() + f.corner[2].xyz()) / 3.0f;
            Yvec3<float> moved = centre;
            moved *= f.toNeighbour[e];
            EXPECT_NEAR(g.plane.x * moved.x + g.plane.y * moved.y + g.plane.z * moved.z + g.plane.w, 0.0f, 1e-4f);
            // Folded over, the point lies in the neighbour's side of the shared edge, at the same
            // distance from it.
            Yvec3<float> shared = f.corner[e].xyz();
            moved *= f.fromNeighbour[e];
            EXPECT_NEAR((moved - centre).length(), 0.0f, 1e-4f);
            Yvec3<float> fixed = shared;
            fixed *= f.toNeighbour[e];
            EXPECT_NEAR((fixed - shared).length(), 0.0f, 1e-4f);
        }
    EXPECT_GT(folds, 0);
}

TEST(PeltArithmetic, DegenerateTrianglesAndEquidistantPointsGiveFiniteResults) {
    // A quad folded flat onto a line: its triangles have no plane.
    Ypelt p;
    Mesh m;
    m.xyz = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 0, 1, 0, 1, 1, 0, 2, 1, 0, 3, 1, 0};
    m.mesh.addface({0, 1, 5, 4});
    m.mesh.addface({1, 2, 6, 5});
    m.mesh.addface({2, 3, 7, 6});
    m.mesh.numberedges();
    // Collapse the middle column's far side onto the near one.
    m.xyz[3 * 6 + 1] = 0;
    m.xyz[3 * 5 + 1] = 0;
    pelttest::load(p, m);
    p.SetN(200);
    p.SetIter(10);
    ASSERT_TRUE(p.Build());
    for (const YpeltPoint& q : p.points)
        for (int a = 0; a < 3; ++a) EXPECT_TRUE(std::isfinite(q.position[a]));

    // The circumcentre of a triangle is equally far from its corners.
    Pelt s(pelttest::square(2, 2, 2.0), 10, 0);
    ASSERT_TRUE(s.pelt.PrepareInputMesh());
    ASSERT_TRUE(s.pelt.PickRandomPoints());
    s.pelt.PointRepel();
    const YpeltFace& f = s.pelt.faces[0];
    const Yvec3<float> a = f.corner[0].xyz(), c = f.corner[2].xyz();
    const Yhvec3<float> mid((a.x + c.x) / 2, (a.y + c.y) / 2, (a.z + c.z) / 2, 1.0f);  // right angle at B
    const float r = s.pelt.ComputeRepelRadius(mid, f);
    EXPECT_TRUE(std::isfinite(r));
    EXPECT_FLOAT_EQ(r, (0.5f / 2.0f + 0.5f) * s.pelt.repelRadius);
}

}  // namespace
