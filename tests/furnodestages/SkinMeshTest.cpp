// Wetness and flexibility painted on the growth mesh reach each strand from the mesh vertex nearest to
// its root, both compared in world space; arrays that do not fit the mesh are refused.
#include "StagesTestSupport.h"

#include "GuideCurveTestSupport.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"

#include <maya/MDoubleArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MPointArray.h>

#include <mavotest/MessageCapture.h>

#include <mayasim/Session.h>

namespace stagestest {
namespace {

// Feeds per-vertex arrays to the node and checks which of them reach the strands. The fixture
// copies in a groom, shifts it and a 4 x 4 vertex grid by the same amount, and connects the grid
// as the growth mesh. Each test sets an array on the node, evaluates, and then reads the strands
// back. Wetness and flexibility are compared as stored bytes against a plain nearest-vertex
// search, while a short array and mask values must leave the strands as they were.
class SkinMeshTest : public StagesTest {
protected:
    static constexpr int kSide = 4;  // vertices per side of the 3 x 3 growth grid
    static constexpr double kShift = 10.0;

    void SetUp() override {
        StagesTest::SetUp();
        auto groom = gcdtest::makeGroom(3, 3, 2);
        MObject target = node;
        ASSERT_TRUE(YmMavoFurNode::CopyFurObjectToMayaNode(target, *groom));
        // The groom sits where its mesh sits: both moved by kShift along x.
        Yhmat3<double>& toWorld = furNode->fur(false)->surfaceMatrix();
        // Set on the fur the node holds after the copy. Shifting only the groom or only the mesh
        // would put roots and vertices 10 apart in the world and spoil the nearest matches.
        toWorld.setidentity();
        toWorld.m[12] = kShift;

        MObject parent = mayasim::createNode("transform", "skin");
        ASSERT_TRUE(MFnDependencyNode(parent).findPlug("translateX", true).setValue(kShift));
        MPointArray points;
        // The points stay unshifted because the parent transform carries the shift. Vertex v sits
        // at x = v % 4, z = v / 4, so vertex 6 is at (2, 0, 1); nearestVertices relies on this
        // order.
        for (int z = 0; z < kSide; ++z)
            for (int x = 0; x < kSide; ++x) points.append(MPoint(x, 0, z));
        MIntArray counts, connects;
        for (int z = 0; z + 1 < kSide; ++z)
            for (int x = 0; x + 1 < kSide; ++x) {
                const int a = z * kSide + x;
                counts.append(4);
                // The first cell gives 0, 4, 5, 1, once round its rim.
                for (int v : {a, a + kSide, a + kSide + 1, a + 1}) connects.append(v);
            }
        MFnMesh fn;
        MStatus status;
        fn.create(kSide * kSide, static_cast<int>(counts.length()), points, counts, connects, parent, &status);
        ASSERT_TRUE(status);
        connect(plugOf(fn.object(), "worldMesh").elementByLogicalIndex(0), plug("inputMesh"));
        ASSERT_TRUE(plug("phase").setValue(static_cast<short>(1)));
    }
    void setValues(const char* attribute, const std::vector<double>& values) {
        MDoubleArray array;
        for (double v : values) array.append(v);
        MFnDoubleArrayData fn;
        ASSERT_TRUE(plug(attribute).setValue(fn.create(array)));
    }
    // The mesh vertex nearest to each strand root, found by brute force in the groom's own space.
    std::vector<int> nearestVertices() {
        std::vector<int> out;
        YMavoFur& fur = *furNode->fur(false);
        for (std::size_t k = 0; k < fur.numStrands(); ++k) {
            const Yvec3<float> r = fur.strand(k)->calculateSurfacePosition();
            // The search can stay in local space because the same shift on both sides leaves every
            // distance unchanged. On a tie the strict comparison keeps the lower vertex index.
            int best = -1;
            float bestDistance = 1e30f;
            for (int v = 0; v < kSide * kSide; ++v) {
                const float d = (r - Yvec3<float>(float(v % kSide), 0, float(v / kSide))).length();
                if (d < bestDistance) bestDistance = d, best = v;
            }
            out.push_back(best);
        }
        return out;
    }
    // Reads the stored byte rather than a float, so the tests can compare exactly; false selects
    // flexibility.
    std::vector<int> bytes(bool wetness) {
        std::vector<int> out;
        auto& attributes = furNode->fur(false)->attributes();
        auto* attr = wetness ? attributes.wetnessAttr() : attributes.flexibilityAttr();
        for (std::size_t k = 0; k < furNode->fur(false)->numStrands(); ++k) out.push_back(attr->value(k).value);
        return out;
    }
};

TEST_F(SkinMeshTest, StrandsTakeTheValueOfTheVertexNearestTheirRoot) {
    expectError(kNoGroomFileToLoad);
    std::vector<double> wetness, flexibility;
    for (int v = 0; v < kSide * kSide; ++v) {
        // No two vertices share a value, and the arrays run in opposite directions: vertex 6 has
        // wetness 0.35 and flexibility 0.7. A wrong vertex or swapped arrays would therefore give
        // other numbers.
        wetness.push_back((v + 1) / 20.0);
        flexibility.push_back(1.0 - v / 20.0);
    }
    setValues("meshStrandWetness", wetness);
    setValues("meshStrandFlexibility", flexibility);
    evaluate();
    const std::vector<int> nearest = nearestVertices();
    ASSERT_EQ(nearest.size(), 36u);
    std::vector<int> expectedWet, expectedFlex;
    for (int v : nearest) {
        // The expected value goes through the same conversion to a byte as a strand value, so no
        // tolerance is needed.
        expectedWet.push_back(YFraction1::fromFloat(float(wetness[std::size_t(v)])).value);
        expectedFlex.push_back(YFraction1::fromFloat(float(flexibility[std::size_t(v)])).value);
    }
    EXPECT_EQ(bytes(true), expectedWet);
    EXPECT_EQ(bytes(false), expectedFlex);
    EXPECT_GT(std::set<int>(nearest.begin(), nearest.end()).size(), 4u) << "the roots reach many vertices";
}

TEST_F(SkinMeshTest, ArraysThatDoNotFitTheMeshAreRefused) {
    const std::vector<int> before = bytes(true);
    // One entry short: 15 values for 16 vertices. The strands must keep all their old bytes, not
    // take the part that would fit.
    setValues("meshStrandWetness", std::vector<double>(kSide * kSide - 1, 0.5));
    mavotest::MessageCapture capture;
    evaluate();
    EXPECT_EQ(bytes(true), before);
    EXPECT_NE(capture.errors().find("hold 15 entries for 16 mesh vertices"), std::string::npos) << capture.errors();
}

TEST_F(SkinMeshTest, MaskValuesAreNeverApplied) {
    // Zero is the telling value, since applying it would switch strand masks off and fail the loop
    // at the end.
    setValues("meshMaskEnablement", std::vector<double>(kSide * kSide, 0.0));
    mavotest::MessageCapture capture;
    evaluate();
    const std::string text = capture.errors();
    const std::string message = "You currently cannot paint mask enablement.";
    ASSERT_NE(text.find(message), std::string::npos);
    // The first and last places found are the same only if the message occurs once.
    EXPECT_EQ(text.find(message), text.rfind(message)) << "told once per transfer";
    for (std::size_t k = 0; k < furNode->fur(false)->numStrands(); ++k)
        EXPECT_TRUE(furNode->fur(false)->strand(k)->isMaskEnabled());
}

}  // namespace
}  // namespace stagestest
