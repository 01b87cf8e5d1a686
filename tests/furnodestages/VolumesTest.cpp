// Volume selectors and intersectors connected to the fur node: which strand vertices a closed mesh
// selects (against CGAL's inside test), what each operation does to the strands, field forces, and the
// live and cached strand cuts. Selectors and intersectors sit after gaps in their arrays on purpose.
#include "StagesTestSupport.h"

#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"

#include <CGAL/Side_of_triangle_mesh.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>

#include <maya/MFnDependencyNode.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MPointArray.h>
#include <maya/MPxNode.h>
#include <maya/MVectorArray.h>

#include <mavotest/MessageCapture.h>

#include <mayasim/Scripting.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace stagestest {
namespace {

using Kernel = CGAL::Simple_cartesian<double>;
using CgalMesh = CGAL::Surface_mesh<Kernel::Point_3>;

// A flat n x n grid of quads at height y over [-size, size]^2, facing up.
MObject makePlane(double y, double size, int n) {
    std::vector<std::array<double, 3>> points;
    std::vector<std::array<int, 4>> faces;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) points.push_back({-size + 2 * size * i / n, y, -size + 2 * size * j / n});
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i;
            faces.push_back({a, a + n + 1, a + n + 2, a + 1});
        }
    return makeMesh(points, faces);
}

// The CGAL answer for a point against the triangulated box.
CGAL::Bounded_side cgalSide(const Box& box, const Kernel::Point_3& p) {
    CgalMesh mesh;
    std::vector<CgalMesh::Vertex_index> v;
    for (const auto& q : box.points) v.push_back(mesh.add_vertex(Kernel::Point_3(q[0], q[1], q[2])));
    for (const auto& f : box.faces) {
        mesh.add_face(v[f[0]], v[f[1]], v[f[2]]);
        mesh.add_face(v[f[0]], v[f[2]], v[f[3]]);
    }
    CGAL::Side_of_triangle_mesh<CgalMesh, Kernel> inside(mesh);
    return inside(p);
}

class FieldNode : public MPxNode {
public:
    static void* creator() { return new FieldNode; }
    static MStatus initialize() {
        MFnTypedAttribute typed;
        MObject force = typed.create("outputForce", "of", MFnData::kVectorArray);
        typed.setStorable(false);
        addAttribute(force);
        return MStatus::kSuccess;
    }
};

class VolumesTest : public StagesTest {
protected:
    static constexpr std::size_t kVertices = 12;
    void SetUp() override {
        StagesTest::SetUp();
        ASSERT_TRUE(mayasim::registerNode("testField", MTypeId(0x0007F011), FieldNode::creator, FieldNode::initialize));
        ASSERT_TRUE(plug("phase").setValue(static_cast<short>(1)));
    }
    YMavoFur& fur() { return *furNode->fur(false); }
    // Strands whose vertices all sit at one point each.
    void pointStrands(const std::vector<Yvec3<float>>& points) {
        giveGroom(points.size(), kVertices);
        for (std::size_t k = 0; k < points.size(); ++k)
            for (std::size_t j = 0; j < kVertices; ++j) fur().strand(k)->vertices()[j] = points[k];
    }
    // Upright strands at the given roots, vertex j at height 0.1 j.
    void uprightStrands(const std::vector<Yvec2<float>>& roots) {
        giveGroom(roots.size(), kVertices);
        for (std::size_t k = 0; k < roots.size(); ++k)
            for (std::size_t j = 0; j < kVertices; ++j)
                fur().strand(k)->vertices()[j] = Yvec3<float>(roots[k].x, 0.1f * float(j), roots[k].y);
    }
    void addSelectorSettings(const MObject& selector, int operation, bool isGlobal = false) {
        const std::string name = MFnDependencyNode(selector).name().asChar();
        ASSERT_TRUE(mayasim::executeMel("addAttr -ln volumeSelection_operation -at long " + name));
        ASSERT_TRUE(mayasim::executeMel("addAttr -ln volumeSelection_isGlobal -at bool " + name));
        ASSERT_TRUE(plugOf(selector, "volumeSelection_operation").setValue(operation));
        ASSERT_TRUE(plugOf(selector, "volumeSelection_isGlobal").setValue(isGlobal));
    }
    MObject connectMesh(const MObject& shape, const char* array, unsigned int index) {
        connect(plugOf(shape, "worldMesh").elementByLogicalIndex(0), plug(array).elementByLogicalIndex(index));
        return shape;
    }
    MObject connectField(const std::vector<Yvec3<float>>& forces, unsigned int index) {
        MObject field = mayasim::createNode("testField");
        MVectorArray array;
        for (const auto& f : forces) array.append(MVector(f.x, f.y, f.z));
        MFnVectorArrayData fn;
        EXPECT_TRUE(plugOf(field, "outputForce").setValue(fn.create(array)));
        connect(plugOf(field, "outputForce"), plug("volumeSelectionForceFromFields").elementByLogicalIndex(index));
        return field;
    }
    std::vector<Yvec3<float>> forcesCovering(const std::map<std::size_t, std::size_t>& coveredPerStrand,
                                             std::size_t strands) {
        std::vector<Yvec3<float>> forces(strands * kVertices, Yvec3<float>(0, 0, 0));
        for (const auto& [strand, count] : coveredPerStrand)
            for (std::size_t j = 0; j < count; ++j) forces[strand * kVertices + j] = Yvec3<float>(0, 0.5f, 0);
        return forces;
    }
    unsigned char byteOf(const char* attribute, std::size_t strand) {
        auto& attributes = fur().attributes();
        return (std::string(attribute) == "Wetness" ? attributes.wetnessAttr() : attributes.flexibilityAttr())
            ->value(strand)
            .value;
    }
};

TEST_F(VolumesTest, ClosedMeshSelectsWhatCgalFindsInside) {
    expectError(kNoGroomFileToLoad);
    // Points well inside the box's smoothed limit surface and well outside the box itself; the band
    // between them is where the limit surface and the polygons part ways.
    const Box box(1.0);
    std::vector<Yvec3<float>> points;
    for (int i = -4; i <= 4; ++i)
        for (int j = -4; j <= 4; ++j)
            for (int k = -4; k <= 4; ++k) {
                const Yvec3<float> p(0.4f * i, 0.4f * j + 0.05f, 0.4f * k + 0.03f);
                const float m = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
                if (m < 0.45f || m > 1.2f) points.push_back(p);
            }
    pointStrands(points);
    MObject cube = connectMesh(makeMesh(box.points, box.faces), "volumeSelectionMeshes", 3);
    addSelectorSettings(cube, 1);
    evaluate();

    const std::string listName = "furShape_volumeSelectionStrands";
    std::map<int, int> selectedVertices;
    MObject data;
    ASSERT_TRUE(plugOf(cube, listName.c_str()).getValue(data));
    for (int s : values(MFnIntArrayData(data).array())) ++selectedVertices[s];
    std::size_t inside = 0;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const auto side = cgalSide(box, Kernel::Point_3(points[k].x, points[k].y, points[k].z));
        ASSERT_NE(side, CGAL::ON_BOUNDARY);
        const bool cgalInside = side == CGAL::ON_BOUNDED_SIDE;
        inside += cgalInside;
        SCOPED_TRACE(k);
        EXPECT_EQ(selectedVertices.count(static_cast<int>(k)) ? selectedVertices[static_cast<int>(k)] : 0,
                  cgalInside ? static_cast<int>(kVertices) : 0);
        // Root Disable: the strands inside lose their roots, the others keep them.
        EXPECT_EQ(fur().strand(k)->isRootEnabled(), !cgalInside);
    }
    EXPECT_GT(inside, 0u);
    EXPECT_LT(inside, points.size());
}

TEST_F(VolumesTest, OperationsByCoverage) {
    uprightStrands({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    struct Case {
        const char* name;
        int operation;
        bool isGlobal;
        std::map<std::size_t, std::size_t> covered;
        const char* attribute;  // null: root-enabled flags
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"make wet, default range", 3, false, {{0, 3}, {1, 12}}, "Wetness", {54, 217, -1, -1}},
        {"make wet, global", 3, true, {{0, 3}}, "Wetness", {54, 0, 0, 0}},
        {"make flexible, half covered", 4, false, {{2, 6}, {3, 12}}, "Flexibility", {-1, -1, 128, 255}},
        {"root disable", 1, false, {{1, 1}}, nullptr, {1, 0, 1, 1}},
        {"root enable, global", 2, true, {{1, 1}, {3, 2}}, nullptr, {0, 1, 0, 1}},
        {"unknown operation", 6, true, {{0, 12}}, nullptr, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        expectError(kNoGroomFileToLoad);
        uprightStrands({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
        // Marker values show which strands a stage left alone.
        for (std::size_t k = 0; k < 4; ++k) {
            fur().attributes().wetnessAttr()->value(k) = YFraction1(99);
            fur().attributes().flexibilityAttr()->value(k) = YFraction1(99);
        }
        MObject field = connectField(forcesCovering(c.covered, 4), 2);
        addSelectorSettings(field, c.operation, c.isGlobal);
        evaluate();
        for (std::size_t k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            if (c.attribute)
                EXPECT_EQ(byteOf(c.attribute, k), c.expected[k] < 0 ? 99 : c.expected[k]);
            else
                EXPECT_EQ(fur().strand(k)->isRootEnabled(), c.expected[k] == 1);
        }
    }
}

TEST_F(VolumesTest, FieldForcesOfTheWrongLengthSelectNothing) {
    uprightStrands({{0, 0}, {1, 0}});
    auto forces = forcesCovering({{0, 12}, {1, 12}}, 2);
    forces.pop_back();
    MObject field = connectField(forces, 0);
    addSelectorSettings(field, 1);
    mavotest::MessageCapture capture;
    evaluate();
    EXPECT_NE(capture.errors().find("expected 24 from field, but got 23"), std::string::npos) << capture.errors();
    EXPECT_TRUE(fur().strand(0)->isRootEnabled());
    EXPECT_TRUE(fur().strand(1)->isRootEnabled());
}

TEST_F(VolumesTest, LaterSelectorsDecideAndFieldsComeAfterMeshes) {
    expectError(kNoGroomFileToLoad);
    pointStrands({{0, 0, 0}, {5, 0, 0}});
    MObject cube = connectMesh(makeMesh(Box(1.0).points, Box(1.0).faces), "volumeSelectionMeshes", 1);
    addSelectorSettings(cube, 3);  // wet by the mesh
    MObject field = connectField(forcesCovering({{0, 6}}, 2), 4);
    addSelectorSettings(field, 3);
    evaluate();
    EXPECT_EQ(byteOf("Wetness", 0), 108) << "half covered by the field, which comes last";
}

TEST_F(VolumesTest, IntersectorCutsLiveAndFromTheCache) {
    expectError(kNoGroomFileToLoad);
    const std::vector<Yvec2<float>> roots = {{0, 0}, {0.5f, 0}, {0, 0.5f}, {-0.5f, 0}};
    uprightStrands(roots);
    // A plane between vertices 5 (y 0.5) and 6 (y 0.6), connected after a gap.
    connectMesh(makePlane(0.55, 3.0, 4), "intersectorMeshes", 2);
    setIntArray(plug("intersectorExcludedStrands"), ints({3}));

    // The cut the groom model makes, for comparison.
    giveGroom(1, kVertices);
    for (std::size_t j = 0; j < kVertices; ++j) fur().strand(0)->vertices()[j] = Yvec3<float>(0, 0.1f * float(j), 0);
    fur().strand(0)->cut(5);
    const std::vector<Yvec3<float>> cutShape(fur().strand(0)->vertices(), fur().strand(0)->vertices() + kVertices);
    uprightStrands(roots);

    auto isCutLike = [&](std::size_t k) {
        for (std::size_t j = 0; j < kVertices; ++j) {
            const Yvec3<float> expected = cutShape[j] + Yvec3<float>(roots[k].x, 0, roots[k].y);
            if ((fur().strand(k)->vertices()[j] - expected).length() > 1e-5f) return false;
        }
        return true;
    };

    struct Case {
        short mode;
        std::vector<int> live, cache;
    };
    const Case cases[] = {
        {0, {5, 5, 5, -1}, {}},
        {1, {5, 5, 5, -1}, {5, 5, 5, -1}},
        {3, {-1, -1, -1, -1}, {5, 5, 5, -1}},
        {2, {}, {5, 5, 5, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        uprightStrands(roots);
        ASSERT_TRUE(plug("intersectorCacheMode").setValue(c.mode));
        evaluate();
        EXPECT_EQ(intArray(plug("intersectorLiveStrandCuts")), c.live);
        EXPECT_EQ(intArray(plug("intersectorCachedStrandCuts")), c.cache);
        for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(isCutLike(k), c.mode != 0 || c.live[k] == 5) << k;
        EXPECT_FALSE(isCutLike(3)) << "the excluded strand is never cut live";
    }

    // Switched off, nothing changes and both lists stay.
    uprightStrands(roots);
    ASSERT_TRUE(plug("intersectorDoCut").setValue(false));
    evaluate();
    EXPECT_FALSE(isCutLike(0));
    EXPECT_EQ(intArray(plug("intersectorCachedStrandCuts")), (std::vector<int>{5, 5, 5, -1}));
}

}  // namespace
}  // namespace stagestest
