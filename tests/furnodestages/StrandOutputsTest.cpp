// The derived strand outputs: the enabled strands' vertices, indices and root frames,
// the retired flow output, and the strand vertices handed to fields.
#include "StagesTestSupport.h"

#include "YMavoStrand.h"

#include <maya/MDoubleArray.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MPxNode.h>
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

namespace stagestest {
namespace {

// A field's input: the compound a fur node's field data connects into.
class FieldInputNode : public MPxNode {
public:
    static void* creator() { return new FieldInputNode; }
    static MStatus initialize() {
        MFnTypedAttribute typed;
        positions = typed.create("inputPositions", "ip", MFnData::kVectorArray);
        velocities = typed.create("inputVelocities", "iv", MFnData::kVectorArray);
        masses = typed.create("inputMass", "im", MFnData::kDoubleArray);
        MFnUnitAttribute unit;
        deltaTime = unit.create("deltaTime", "dt", MFnUnitAttribute::kTime, 0.0);
        MFnCompoundAttribute compound;
        input = compound.create("inputData", "ind");
        compound.addChild(positions);
        compound.addChild(velocities);
        compound.addChild(masses);
        compound.addChild(deltaTime);
        addAttribute(input);
        return MStatus::kSuccess;
    }
    static MObject input, positions, velocities, masses, deltaTime;
};
MObject FieldInputNode::input, FieldInputNode::positions, FieldInputNode::velocities, FieldInputNode::masses,
    FieldInputNode::deltaTime;

TEST_F(StrandOutputsTest, FieldsGetEveryStrandVertex) {
    ASSERT_TRUE(mayasim::registerNode("testFieldInput", MTypeId(0x0007F012), FieldInputNode::creator,
                                      FieldInputNode::initialize));
    fur().strand(4)->isRootEnabled(false);  // disabled strands are sent too
    MObject field = mayasim::createNode("testFieldInput");
    connect(plug("volumeSelectionDataToFields"), MPlug(field, FieldInputNode::input));
    ASSERT_TRUE(plug("internalFurDataHasChanged").setValue(true));
    MObject data;
    ASSERT_TRUE(MPlug(field, FieldInputNode::positions).getValue(data));
    ASSERT_FALSE(data.isNull());
    const MVectorArray positions = MFnVectorArrayData(data).array();
    ASSERT_EQ(positions.length(), unsigned(kStrands * kVertices));
    for (unsigned int i = 0; i < positions.length(); ++i) {
        const Yvec3<float> p = fur().strand(i / kVertices)->vertices()[i % kVertices];
        EXPECT_EQ(positions[i], MVector(p.x, p.y, p.z)) << i;
    }
    ASSERT_TRUE(MPlug(field, FieldInputNode::masses).getValue(data));
    const MDoubleArray masses = MFnDoubleArrayData(data).array();
    ASSERT_EQ(masses.length(), positions.length());
    for (unsigned int i = 0; i < masses.length(); ++i) EXPECT_EQ(masses[i], 1.0);
    ASSERT_TRUE(MPlug(field, FieldInputNode::velocities).getValue(data));
    const MVectorArray velocities = MFnVectorArrayData(data).array();
    ASSERT_EQ(velocities.length(), positions.length());
    for (unsigned int i = 0; i < velocities.length(); ++i) EXPECT_EQ(velocities[i], MVector(0, 0, 0));
}

}  // namespace
}  // namespace stagestest
