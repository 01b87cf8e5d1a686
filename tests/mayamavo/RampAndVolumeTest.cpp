// Curve-ramp points read in a node's compute, and the smoothing volume's grid.
#include <gtest/gtest.h>
#include <mavotest/TempDir.h>

#include <maya/MFloatArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MIntArray.h>
#include <maya/MPxNode.h>
#include <maya/MFileIO.h>
#include <maya/MRampAttribute.h>
#include <mayasim/Session.h>

#include "YMavoMsgRouting.h"
#include "YmMavoRampUtils.h"
#include "YmMavoSmoothingVolume.h"

#include <string>
#include <vector>

namespace {

class RampReader : public MPxNode {
public:
    static void* creator() { return new RampReader; }
    static MStatus initialize() {
        ramp = MRampAttribute::createCurveRamp("profile", "pf");
        MFnNumericAttribute fn;
        out = fn.create("out", "o", MFnNumericData::kFloat, 0.0);
        fn.setWritable(false);
        addAttribute(ramp);
        addAttribute(out);
        return attributeAffects(ramp, out);
    }
    MStatus compute(const MPlug& plug, MDataBlock& data) override {
        if (plug != out) return MS::kUnknownParameter;
        status = YmMavoRampUtils::GetCurveRampSamples(read, data, ramp);
        data.outputValue(out).setFloat(float(read.size()));
        data.setClean(plug);
        return MS::kSuccess;
    }
    static MObject ramp, out;
    static std::vector<MavoRamp::CV<float>> read;
    static MStatus status;
};
MObject RampReader::ramp, RampReader::out;
std::vector<MavoRamp::CV<float>> RampReader::read;
MStatus RampReader::status;

class RampTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mayasim::registerNode("rampReader", MTypeId(0x7FF41), RampReader::creator, RampReader::initialize));
        m_node = mayasim::createNode("rampReader", "reader");
        RampReader::read.assign(3, MavoRamp::CV<float>{9, 9, 9});
    }
    // Adds entries in the given order and evaluates the node's output.
    std::vector<MavoRamp::CV<float>> readRamp(const std::vector<MavoRamp::CV<float>>& entries) {
        MRampAttribute ramp(m_node, RampReader::ramp);
        // A new curve ramp holds the host's default entry; the test's entries go in first, then the
        // entries there were go (a ramp never gives up its last entry).
        MIntArray existing;
        MFloatArray positions, values;
        MIntArray interps;
        ramp.getEntries(existing, positions, values, interps);
        positions.clear();
        values.clear();
        interps.clear();
        for (const auto& e : entries) {
            positions.append(e.position);
            values.append(e.value);
            interps.append(e.interpolation);
        }
        MStatus added;
        ramp.addEntries(positions, values, interps, &added);
        EXPECT_TRUE(added);
        MStatus deleted;
        ramp.deleteEntries(existing, &deleted);
        EXPECT_TRUE(deleted);
        MFnDependencyNode(m_node).findPlug("out", true).asFloat();
        EXPECT_TRUE(RampReader::status);
        return RampReader::read;
    }
    mayasim::Session m_session;
    MObject m_node;
};

std::vector<std::vector<float>> rows(const std::vector<MavoRamp::CV<float>>& points) {
    std::vector<std::vector<float>> out;
    for (const auto& p : points) out.push_back({p.position, p.value, float(p.interpolation)});
    return out;
}

TEST_F(RampTest, PointsComeOrderedByPosition) {
    const auto read = readRamp({{0.3f, 0.7f, 1}, {0.9f, 0.2f, 3}, {0.1f, 1.0f, 2}});
    EXPECT_EQ(rows(read), (std::vector<std::vector<float>>{{0.2f, 0.9f, 3}, {0.7f, 0.3f, 1}, {1.0f, 0.1f, 2}}));
}

// A ramp without entries is what a scene read leaves when the scene wrote none.
TEST_F(RampTest, AnEmptyRampGivesNoPoints) {
    mavotest::TempDir dir;
    mavotest::writeFile(dir.file("empty.ma"), "//Maya ASCII 2022 scene\ncreateNode rampReader -n \"emptyReader\";\n");
    ASSERT_TRUE(MFileIO::importFile(MString(dir.file("empty.ma").c_str())));
    const MObject empty = mayasim::findNode("emptyReader");
    ASSERT_FALSE(empty.isNull());
    EXPECT_EQ(MRampAttribute(empty, RampReader::ramp).getNumEntries(), 0u);
    MFnDependencyNode(empty).findPlug("out", true).asFloat();
    EXPECT_TRUE(RampReader::status);
    EXPECT_TRUE(RampReader::read.empty());
}

TEST_F(RampTest, EqualPositionsInOrderStayInArrayOrder) {
    const auto read = readRamp({{0.1f, 0.0f, 1}, {0.2f, 0.5f, 2}, {0.3f, 0.5f, 3}, {0.4f, 1.0f, 0}});
    EXPECT_EQ(rows(read),
              (std::vector<std::vector<float>>{{0.0f, 0.1f, 1}, {0.5f, 0.2f, 2}, {0.5f, 0.3f, 3}, {1.0f, 0.4f, 0}}));
}

using V3 = Yvec3<float>;

class VolumeTest : public ::testing::Test {
protected:
    void SetUp() override {
        yMavoAttachMessageRouting();
        mayasim::clearMessages();
    }
    void TearDown() override { yMavoDetachMessageRouting(); }
    mayasim::Session m_session;
};

TEST_F(VolumeTest, CellsIndicesAndTheFacesOfTheBox) {
    YmMavoSmoothingVolume volume(V3(0, 0, 0), V3(1, 1, 1), 0.5);
    EXPECT_EQ(volume.numVoxels(), 27u);
    struct Case {
        V3 point;
        int i, j, k;
        long index;
    };
    for (const Case& c : {Case{V3(1, 1, 1), 2, 2, 2, 26}, Case{V3(0.5f, 0, 0), 1, 0, 0, 9},
                          Case{V3(0, 0.49f, 0.51f), 0, 0, 1, 1}, Case{V3(0.2f, 0.7f, 0.2f), 0, 1, 0, 3}}) {
        const Yvec3<int> cell = volume.quantize(c.point);
        EXPECT_EQ(std::vector<int>({cell.x, cell.y, cell.z}), std::vector<int>({c.i, c.j, c.k}));
        EXPECT_EQ(volume.voxelIndex(c.point), c.index);
        EXPECT_EQ(&volume.voxel(c.point), &volume.voxel(c.point));
    }
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::Error).empty());

    for (const V3& outside : {V3(1.0001f, 0.5f, 0.5f), V3(0.5f, -1e-6f, 0.5f), V3(0.5f, 0.5f, 2)}) {
        EXPECT_FALSE(volume.isInsideVolume(outside));
        const Yvec3<int> cell = volume.quantize(outside);
        EXPECT_EQ(std::vector<int>({cell.x, cell.y, cell.z}), std::vector<int>({-1, -1, -1}));
        EXPECT_EQ(volume.voxelIndex(outside), -1);
    }
    EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Error).size(), 3u);
    EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Error)[2],
              "YmMavoSmoothingVolume::voxelIndex() - point ( 0.5, 0.5, 2 ) is not in volume");
}

TEST_F(VolumeTest, WritesToTheNullVoxelNeverShowLater) {
    YmMavoSmoothingVolume volume(V3(0, 0, 0), V3(1, 1, 1), 0.5);
    YmMavoSmoothingVoxel& outside = volume.voxel(V3(5, 5, 5));
    outside.direction[0] = 1.0f;
    outside.cell[0] = 4;
    const YmMavoSmoothingVoxel& again = volume.voxel(V3(-5, 5, 5));
    EXPECT_EQ(again.direction[0], 0.0f);
    EXPECT_EQ(again.cell[0], -1);
    YmMavoSmoothingVoxel& inside = volume.voxel(V3(0.1f, 0.1f, 0.1f));
    inside.direction[2] = 1.0f;
    EXPECT_EQ(volume.voxel(V3(0.2f, 0.2f, 0.2f)).direction[2], 1.0f) << "same cell";
    EXPECT_EQ(volume.voxel(V3(0.9f, 0.2f, 0.2f)).direction[2], 0.0f) << "another cell";
}

TEST_F(VolumeTest, SizesFlatBoxesAndRefusals) {
    YmMavoSmoothingVolume flat(V3(2, 2, 2), V3(2, 2, 2), 0.1);
    EXPECT_EQ(flat.numVoxels(), 1u);
    EXPECT_EQ(flat.voxelIndex(V3(2, 2, 2)), 0);

    for (double size : {0.0, -1.0}) {
        mayasim::clearMessages();
        YmMavoSmoothingVolume none(V3(0, 0, 0), V3(1, 1, 1), size);
        EXPECT_EQ(none.numVoxels(), 0u);
        EXPECT_FALSE(none.setup(V3(0, 0, 0), V3(1, 1, 1), size));
        ASSERT_EQ(mayasim::messageTexts(mayasim::MessageKind::Error).size(), 2u);
        EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Error)[0].rfind("YmMavoSmoothingVolume::setup() - voxel size ", 0),
                  0u);
    }

    mayasim::clearMessages();
    YmMavoSmoothingVolume huge(V3(0, 0, 0), V3(1, 1, 1), 0.5);
    EXPECT_FALSE(huge.setup(V3(0, 0, 0), V3(1e6f, 1e6f, 1e6f), 1e-3)) << "10^27 cells";
    EXPECT_EQ(huge.numVoxels(), 0u);
    const auto errors = mayasim::messageTexts(mayasim::MessageKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("YmMavoSmoothingVolume::setup() - allocation failed .. attempt to alloc ( ", 0), 0u);
    EXPECT_EQ(huge.voxelIndex(V3(0.5f, 0.5f, 0.5f)), -1) << "no cells after a refusal";
    EXPECT_EQ(huge.voxel(V3(0.5f, 0.5f, 0.5f)).cell[0], -1);

    YmMavoSmoothingVolume cleared(V3(0, 0, 0), V3(1, 1, 1), 0.5);
    cleared.clear();
    EXPECT_EQ(cleared.numVoxels(), 0u);
    EXPECT_EQ(cleared.voxel(V3(0.5f, 0.5f, 0.5f)).direction[0], 0.0f) << "no cell to hand out";
}

}  // namespace
