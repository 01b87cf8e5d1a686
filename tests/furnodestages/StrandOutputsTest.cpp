// The derived strand outputs: the enabled strands' vertices, indices and root frames,
// and the retired flow output.
#include "StagesTestSupport.h"

#include "YMavoStrand.h"

#include <maya/MDoubleArray.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MVectorArray.h>

#include <mayasim/Session.h>

namespace stagestest {
namespace {

class StrandOutputsTest : public StagesTest {
protected:
    static constexpr std::size_t kStrands = 10, kVertices = 12;
    void SetUp() override {
        StagesTest::SetUp();
        giveGroom(kStrands, kVertices);
        for (std::size_t k = 0; k < kStrands; ++k)
            for (std::size_t j = 0; j < kVertices; ++j)
                fur().strand(k)->vertices()[j] = Yvec3<float>(float(k), 0.1f * float(j), 0.01f * float(j * j));
    }
    YMavoFur& fur() { return *furNode->fur(false); }
    MVectorArray vectors(const char* name) {
        MObject data;
        EXPECT_TRUE(plug(name).getValue(data));
        return data.isNull() ? MVectorArray() : MFnVectorArrayData(data).array();
    }
};

TEST_F(StrandOutputsTest, EnabledStrandsOnly) {
    for (std::size_t k = 0; k < kStrands; ++k) {
        fur().strand(k)->isRootEnabled(k == 3 || k == 7 || k == 5);
        fur().strand(k)->isMaskEnabled(k != 5);  // root enabled but masked: not enabled
    }
    ASSERT_TRUE(plug("internalFurDataHasChanged").setValue(true));
    const MVectorArray vertices = vectors("enabledStrandVertices");
    ASSERT_EQ(vertices.length(), 24u);
    for (unsigned int i = 0; i < 24; ++i) {
        const Yvec3<float> p = fur().strand(i < 12 ? 3 : 7)->vertices()[i % 12];
        EXPECT_EQ(vertices[i], MVector(p.x, p.y, p.z)) << i;
    }
    MObject data;
    ASSERT_TRUE(plug("enabledStrandGrowthSlotIndices").getValue(data));
    EXPECT_EQ(values(MFnIntArrayData(data).array()), (std::vector<int>{3, 7}));
    const MVectorArray frames = vectors("enabledStrandRootFrames");
    ASSERT_EQ(frames.length(), 6u);
    // The tangent points from the root to the next vertex; the third vector is normal to both.
    const MVector t0 = frames[1];
    const MVector expected = MVector(0.0, 0.1, 0.01).normal();
    EXPECT_NEAR((t0 - expected).length(), 0.0, 1e-6);
    EXPECT_NEAR(frames[2] * frames[0], 0.0, 1e-6);
    EXPECT_NEAR(frames[2] * frames[1], 0.0, 1e-6);
}

TEST_F(StrandOutputsTest, FlowOutputIsEmptyAndSaysSo) {
    for (int read = 0; read < 2; ++read) {
        mayasim::clearMessages();
        EXPECT_EQ(vectors("flowFromStrandArray").length(), 0u);
        EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Error),
                  (std::vector<std::string>{"flowFromStrands is not support anymore"}));
    }
}

}  // namespace
}  // namespace stagestest
