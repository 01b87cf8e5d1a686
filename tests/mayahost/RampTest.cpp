// Curve ramps: entries stored as array elements and read back as an interpolated curve.
#include <gtest/gtest.h>
#include <mavotest/Process.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPxNode.h>
#include <maya/MRampAttribute.h>
#include <mayasim/Arrays.h>
#include <mayasim/Session.h>

#include <sstream>
#include <vector>

namespace {

class RampNode : public MPxNode {
public:
    static void* creator() { return new RampNode; }
    static MStatus initialize() {
        ramp = MRampAttribute::createCurveRamp("falloff", "fo");
        return addAttribute(ramp);
    }
    static MTypeId id;
    static MObject ramp;
};

MTypeId RampNode::id(0x7F601);
MObject RampNode::ramp;

class RampTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mayasim::registerNode("simRamp", RampNode::id, RampNode::creator, RampNode::initialize));
        node = mayasim::createNode("simRamp");
    }
    mayasim::Session session;
    MObject node;
};

TEST_F(RampTest, CurveRampIsACompoundArrayOfThreeChildren) {
    MFnCompoundAttribute fn(RampNode::ramp);
    EXPECT_TRUE(fn.isArray());
    ASSERT_EQ(fn.numChildren(), 3u);
    EXPECT_EQ(MFnAttribute(fn.child(0)).name(), MString("falloff_Position"));
    EXPECT_EQ(MFnAttribute(fn.child(1)).name(), MString("falloff_FloatValue"));
    EXPECT_EQ(MFnAttribute(fn.child(2)).name(), MString("falloff_Interp"));
    MStatus status;
    MRampAttribute ramp(node, RampNode::ramp, &status);
    ASSERT_TRUE(status);
    EXPECT_TRUE(ramp.isCurveRamp());
    MRampAttribute(MPlug(node, MPxNode::state), &status);
    EXPECT_FALSE(status);
}

TEST_F(RampTest, LinearEntriesInterpolateLikeNumpy) {
    MRampAttribute ramp(node, RampNode::ramp);
    MStatus status;
    MFloatArray positions, values;
    MIntArray interps;
    const float pos[] = {0.8f, 0.0f, 0.3f}, val[] = {0.2f, 1.0f, 0.6f};
    for (int i = 0; i < 3; ++i) {
        positions.append(pos[i]);
        values.append(val[i]);
        interps.append(MRampAttribute::kLinear);
    }
    ramp.addEntries(positions, values, interps, &status);
    ASSERT_TRUE(status);
    // The new ramp's default entry goes once the others are there, as the reference advises.
    MIntArray defaultEntry = mayasim::array<MIntArray>(std::vector<int>{0});
    ramp.deleteEntries(defaultEntry, &status);
    ASSERT_TRUE(status);
    EXPECT_EQ(ramp.getNumEntries(), 3u);
    const float samples[] = {-0.5f, 0.0f, 0.1f, 0.3f, 0.55f, 0.8f, 0.95f};
    const auto rows = mavotest::pythonRows(
        "import numpy as np\n"
        "print(' '.join(repr(float(v)) for v in np.interp([-0.5, 0.0, 0.1, 0.3, 0.55, 0.8, 0.95],"
        " [0.0, 0.3, 0.8], [1.0, 0.6, 0.2])))\n");
    ASSERT_EQ(rows.size(), 1u);
    for (int i = 0; i < 7; ++i) {
        float v = -1;
        ramp.getValueAtPosition(samples[i], v, &status);
        ASSERT_TRUE(status);
        EXPECT_NEAR(v, rows[0][i], 1e-6) << samples[i];
    }
    MIntArray indexes;
    MFloatArray gotPositions, gotValues;
    MIntArray gotInterps;
    ramp.getEntries(indexes, gotPositions, gotValues, gotInterps, &status);
    ASSERT_TRUE(status);
    EXPECT_EQ(mayasim::values(indexes), (std::vector<int>{1, 2, 3}));
    EXPECT_FLOAT_EQ(gotPositions[0], 0.8f);
}

// A new ramp holds one entry at position 0 with value 0, and a ramp never gives up its last entry.
TEST_F(RampTest, NewRampHoldsOneDefaultEntryAndKeepsItsLast) {
    MRampAttribute ramp(node, RampNode::ramp);
    MStatus status;
    MIntArray indexes, interps;
    MFloatArray positions, values;
    ramp.getEntries(indexes, positions, values, interps, &status);
    ASSERT_TRUE(status);
    ASSERT_EQ(mayasim::values(indexes), (std::vector<int>{0}));
    EXPECT_EQ(positions[0], 0.0f);
    EXPECT_EQ(values[0], 0.0f);
    EXPECT_EQ(interps[0], MRampAttribute::kLinear);
    MIntArray only = mayasim::array<MIntArray>(std::vector<int>{0});
    ramp.deleteEntries(only, &status);
    EXPECT_FALSE(status);
    EXPECT_EQ(ramp.getNumEntries(), 1u);
    // Nor do the last two go together.
    MFloatArray p = mayasim::array<MFloatArray>(std::vector<float>{0.5f}), v = p;
    MIntArray i = mayasim::array<MIntArray>(std::vector<int>{1});
    ramp.addEntries(p, v, i, &status);
    ASSERT_TRUE(status);
    MIntArray both = mayasim::array<MIntArray>(std::vector<int>{1, 0});
    ramp.deleteEntries(both, &status);
    EXPECT_FALSE(status);
    EXPECT_EQ(ramp.getNumEntries(), 2u);
}

TEST_F(RampTest, StepInterpolationAndDeletion) {
    MRampAttribute ramp(node, RampNode::ramp);
    MStatus status;
    MFloatArray positions, values;
    MIntArray interps;
    // The default entry becomes the first of the test's entries.
    ramp.setValueAtIndex(0.25f, 0, &status);
    ASSERT_TRUE(status);
    ramp.setInterpolationAtIndex(MRampAttribute::kNone, 0, &status);
    ASSERT_TRUE(status);
    positions.append(1.0f), values.append(0.75f), interps.append(MRampAttribute::kNone);
    ramp.addEntries(positions, values, interps, &status);
    ASSERT_TRUE(status);
    float v = 0;
    ramp.getValueAtPosition(0.9f, v, &status);
    ASSERT_TRUE(status);
    EXPECT_FLOAT_EQ(v, 0.25f);
    MIntArray gone = mayasim::array<MIntArray>(std::vector<int>{0});
    ramp.deleteEntries(gone, &status);
    ASSERT_TRUE(status);
    EXPECT_EQ(ramp.getNumEntries(), 1u);
    ramp.getValueAtPosition(0.1f, v, &status);
    ASSERT_TRUE(status);
    EXPECT_FLOAT_EQ(v, 0.75f);
    MIntArray missing = mayasim::array<MIntArray>(std::vector<int>{9});
    ramp.deleteEntries(missing, &status);
    EXPECT_FALSE(status);
}

}  // namespace
