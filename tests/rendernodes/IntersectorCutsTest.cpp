// Intersector meshes at render time: strands are cut where they first cross a mesh (the smaller
// vertex over all meshes, and over the cuts the archive already holds), the cuts are found at the
// first sample and every later sample reuses them, and a mesh whose buffers do not decode is left
// out. Expected cuts come from the strands' heights: vertex i of every strand lies at y = i * 0.2.
#include <gtest/gtest.h>

#include <cmath>

#include "FurTestSupport.h"
#include "RenderNodesSupport.h"
#include "YMavoFur.h"
#include "YMavoGroomFileIO.h"
#include "YMavoStrand.h"
#include "YMavoSubd.h"
#include "YxMavoArchive.h"
#include "mavotest/TempDir.h"

namespace {

using namespace rendernodes;

// A flat mesh of unit-sized quads at `height` over [x0, x1] x [z0, z1] (whole units wide).
struct Plane {
    float height, x0, x1, z0, z1;
};

void addPlane(YxMavoArchive& a, const Plane& p) {
    YMavoSubd s;
    furtest::makeGrid(s, static_cast<unsigned>(std::lround(p.x1 - p.x0)), static_cast<unsigned>(std::lround(p.z1 - p.z0)),
                      0.0f);
    a.intersectorSubdTopoList.push_back(topologyText(s));
    a.intersectorSubdVH0List.push_back(verticesText(s, rigidMatrix(V3(0, 1, 0), 0.0, V3(p.x0, p.height, p.z0))));
    a.intersectorDagPathList.push_back("|plane" + std::to_string(a.numIntersectorMeshes));
    ++a.numIntersectorMeshes;
}

// The groom's strands on the 7 x 4 root lattice: strand b * 7 + a is rooted near
// x = 0.3 + 0.55 a, z = 0.3 + 0.7 b and leans a little along x.
constexpr Plane kHigh{1.1f, -2.0f, 6.0f, -2.0f, 2.0f};   // between vertices 5 and 6, rows b 0 to 2
constexpr Plane kLow{0.5f, -1.8f, 2.2f, -2.0f, 5.0f};    // between vertices 2 and 3, columns a 0 to 3

int expectedCut(std::size_t strand) {
    const std::size_t a = strand % 7, b = strand / 7;
    if (a <= 3) return 2;
    if (b <= 2) return 5;
    return -1;
}

// The groom file's strands with the given cuts applied by the strands themselves.
std::vector<V3> cutDirectly(const std::string& path, const std::vector<int>& cuts) {
    YMavoFur fur(nullptr, kVertices);
    EXPECT_EQ(YMavoGroomFileIO::read(fur, path, 1.0f), 0);
    for (std::size_t s = 0; s < fur.numStrands() && s < cuts.size(); ++s)
        if (cuts[s] >= 0) fur.strand(s)->cut(static_cast<std::size_t>(cuts[s]));
    return positions(fur);
}

TEST(IntersectorCuts, StrandsAreCutAtTheirFirstCrossingOnceForAllSamples) {
    mavotest::TempDir dir;
    float density = 0.0f;
    const std::string path = dir.file("g.mv");
    const std::vector<V3> groom = writeGroom(path, density);
    const std::size_t n = groom.size() / kVertices;
    ASSERT_EQ(n, 28u);
    YxMavoArchive a;
    playArchive(a, path, density, 2);
    // Sample 1 lifts the surface, and the strands with it, by 0.25: cut again there, the low plane
    // would meet them one vertex lower.
    YMavoFur surfaceOnly(nullptr, kVertices);
    furtest::setGrid(surfaceOnly, 4, 3);
    const V3 lift(0.0f, 0.25f, 0.0f);
    a.furVH0List[1] = verticesText(surfaceOnly.subd(), rigidMatrix(V3(0, 1, 0), 0.0, lift));
    a.intersectorDoCut = true;
    addPlane(a, kHigh);
    addPlane(a, kLow);
    // A third mesh whose topology is not a topology buffer takes no part.
    a.intersectorSubdTopoList.push_back("bm90IGEgdG9wb2xvZ3k=");
    a.intersectorSubdVH0List.push_back(a.intersectorSubdVH0List[0]);
    a.intersectorDagPathList.push_back("|broken");
    ++a.numIntersectorMeshes;
    // Cuts the archive holds already: the smaller of theirs and the meshes' wins; one far past the
    // tip cuts nothing; entries past the strand count are dropped.
    a.intersectorCachedStrandCuts.assign(n + 3, -1);
    a.intersectorCachedStrandCuts[0] = 1;    // meshes: 2
    a.intersectorCachedStrandCuts[1] = 8;    // meshes: 2
    a.intersectorCachedStrandCuts[25] = 50;  // no mesh meets it
    a.intersectorCachedStrandCuts[26] = 3;   // no mesh meets it
    a.intersectorCachedStrandCuts[n + 1] = 0;
    std::vector<int> cuts(n);
    for (std::size_t s = 0; s < n; ++s) cuts[s] = expectedCut(s);
    cuts[0] = 1;
    cuts[25] = 50;
    cuts[26] = 3;

    const Rendered out = render(flatString(a));
    ASSERT_TRUE(out.ok) << out.standardError;
    ASSERT_EQ(out.keys.size(), 2u);
    const std::vector<V3> expected = cutDirectly(path, cuts);
    EXPECT_LT(largestDistance(out.keys[0], expected), 2e-5f);
    std::vector<V3> lifted(expected);
    for (V3& p : lifted) p = p + lift;
    EXPECT_LT(largestDistance(out.keys[1], lifted), 2e-5f);
    // The cut strands end 0.001 apart beyond their cut vertex; the others keep their tips.
    for (std::size_t s = 0; s < n; ++s) {
        const V3 tip = out.keys[0][s * kVertices + kVertices - 1];
        const float expectedTipHeight = cuts[s] >= 0 && cuts[s] < int(kVertices) ? float(cuts[s]) * kStep : 9 * kStep;
        EXPECT_NEAR(tip.y, expectedTipHeight, 0.01f) << "strand " << s;
    }
}

// A surface's hull vertices carried by a rigid motion, xyz after xyz: what a host resolving its
// samples in memory hands the render fur.
std::vector<float> hullPoints(const YMavoSubd& s, const Yhmat3<double>& m) {
    std::vector<float> out;
    for (std::uint32_t i = 0; i < s.numHullVertices(); ++i) {
        const V3 p = transform(m, s.vertices[i] + s.localOrigin);
        out.insert(out.end(), {p.x, p.y, p.z});
    }
    return out;
}

YxMavoFur::InMemoryIntersectorMesh inMemoryPlane(const Plane& p) {
    YMavoSubd s;
    furtest::makeGrid(s, static_cast<unsigned>(std::lround(p.x1 - p.x0)), static_cast<unsigned>(std::lround(p.z1 - p.z0)),
                      0.0f);
    YxMavoFur::InMemoryIntersectorMesh mesh;
    mesh.vertices = hullPoints(s, rigidMatrix(V3(0, 1, 0), 0.0, V3(p.x0, p.height, p.z0)));
    for (std::uint32_t f = 0; f < s.numFaces(); ++f)
        mesh.faceVertexCounts.push_back((s.faceOffsets[f + 1] & ~YMavoSubd::IrregularBit) -
                                        (s.faceOffsets[f] & ~YMavoSubd::IrregularBit));
    mesh.faceVertexIndices = s.faceVertices;
    return mesh;
}

// Samples resolved in memory: the surface of each sample and the intersector meshes come from the
// records a host filled, not from the archive's buffers, and cut as the same meshes from buffers do.
// Records that are incomplete or name vertices they do not hold take no part.
TEST(IntersectorCuts, MeshesAndSurfacesResolvedInMemoryCutAsTheArchivesDo) {
    mavotest::TempDir dir;
    float density = 0.0f;
    const std::string path = dir.file("g.mv");
    const std::vector<V3> groom = writeGroom(path, density);
    const std::size_t n = groom.size() / kVertices;
    YxMavoArchive a;
    playArchive(a, path, density, 2);
    a.intersectorDoCut = true;
    PlainRenderFur fur;
    ASSERT_TRUE(fur.construct(flatString(a), ""));
    EXPECT_TRUE(fur.inMemorySurfaceVertices.empty());
    EXPECT_TRUE(fur.inMemoryIntersectorMeshes.empty());
    fur.setMotionModeToResolved();
    YMavoFur surface(nullptr, kVertices);
    furtest::setGrid(surface, 4, 3);
    const V3 lift(0.0f, 0.25f, 0.0f);
    fur.inMemorySurfaceVertices = {hullPoints(surface.subd(), rigidMatrix(V3(0, 1, 0), 0.0, V3(0, 0, 0))),
                                   hullPoints(surface.subd(), rigidMatrix(V3(0, 1, 0), 0.0, lift))};
    fur.inMemoryIntersectorMeshes = {inMemoryPlane(kHigh), inMemoryPlane(kLow)};
    YxMavoFur::InMemoryIntersectorMesh noFaces = inMemoryPlane(kHigh);
    noFaces.faceVertexCounts.clear();
    YxMavoFur::InMemoryIntersectorMesh shortCounts = inMemoryPlane(kLow);
    shortCounts.faceVertexCounts.back() += 1;  // one index more than the record holds
    YxMavoFur::InMemoryIntersectorMesh fewVertices = inMemoryPlane(kLow);
    fewVertices.vertices.resize(fewVertices.vertices.size() - 3);  // its last vertex is missing
    // The broken ones, were they taken, would cut every strand at vertex 0 or read past their ends.
    for (auto* broken : {&noFaces, &shortCounts, &fewVertices}) {
        for (std::size_t v = 1; v < broken->vertices.size(); v += 3) broken->vertices[v] = 0.1f;
        fur.inMemoryIntersectorMeshes.push_back(*broken);
    }
    fur.numIntersectorMeshes = static_cast<int>(fur.inMemoryIntersectorMeshes.size()) + 1;  // one without a record
    for (std::size_t m = 0; m < fur.inMemoryIntersectorMeshes.size() + 1; ++m) {
        YMavoSubd kit;
        EXPECT_EQ(fur.motion_getIntersectorSubdKit(m, kit), m < 2) << "mesh " << m;
        EXPECT_EQ(kit.numFaces(), m < 2 ? (m == 0 ? 32u : 28u) : 0u) << "mesh " << m;
    }

    std::vector<int> cuts(n);
    for (std::size_t s = 0; s < n; ++s) cuts[s] = expectedCut(s);
    const std::vector<V3> expected = cutDirectly(path, cuts);
    ASSERT_TRUE(fur.buildMotionPoseAtSample(0, false));
    EXPECT_LT(largestDistance(positions(fur.fur()), expected), 2e-5f);
    // Sample 1 lifts the surface: the strands follow it and keep the cuts found at sample 0.
    ASSERT_TRUE(fur.buildMotionPoseAtSample(1, false));
    std::vector<V3> lifted(expected);
    for (V3& p : lifted) p = p + lift;
    EXPECT_LT(largestDistance(positions(fur.fur()), lifted), 2e-5f);
    EXPECT_EQ(fur.intersectorCachedStrandCuts, cuts);

    // A sample whose surface array is missing or too short leaves the surface where it was.
    fur.inMemorySurfaceVertices[1].resize(fur.inMemorySurfaceVertices[1].size() - 3);
    fur.currentPoseTime(a.timeList[1]);
    EXPECT_FALSE(fur.motion_getFurGeoSubdKit());
    fur.inMemorySurfaceVertices.resize(1);
    EXPECT_FALSE(fur.motion_getFurGeoSubdKit());
}

// Without the cut switch, or outside the play phase, the meshes cut nothing.
TEST(IntersectorCuts, NothingIsCutWithoutTheSwitchOrOutsideThePlayPhase) {
    mavotest::TempDir dir;
    float density = 0.0f;
    const std::string path = dir.file("g.mv");
    const std::vector<V3> groom = writeGroom(path, density);
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant == 0 ? "switch off" : "groom phase");
        YxMavoArchive a;
        playArchive(a, path, density, 1);
        a.intersectorDoCut = variant != 0;
        if (variant == 1) a.furPhase = 0;
        addPlane(a, kHigh);
        addPlane(a, kLow);
        a.intersectorCachedStrandCuts.assign(groom.size() / kVertices, 4);
        const std::vector<std::vector<V3>> poses = poseEverySample(flatString(a));
        ASSERT_EQ(poses.size(), 1u);
        EXPECT_LT(largestDistance(poses[0], groom), 2e-5f);
    }
}

}  // namespace
