// The interleaved bake records follow the groom: a bake reads them frame after frame, so any input that
// changes the groom must make them computed again.
#include "StagesTestSupport.h"

#include "YMavoStrand.h"

#include <Eigen/Dense>

#include <maya/MDoubleArray.h>
#include <maya/MFnDoubleArrayData.h>

#include <algorithm>
#include <cfloat>

namespace stagestest {
namespace {

class BakeDataTest : public StagesTest {
protected:
    static constexpr std::size_t kStrands = 10, kVertices = 12;  // the node's default cvsPerStrand
    void SetUp() override {
        StagesTest::SetUp();
        giveGroom(kStrands, kVertices);
        for (std::size_t k = 0; k < kStrands; ++k)
            for (std::size_t j = 0; j < kVertices; ++j)
                fur().strand(k)->vertices()[j] = Yvec3<float>(float(k), 0.2f * float(j), 0.03f * float(j * j));
    }
    YMavoFur& fur() { return *furNode->fur(false); }
    MDoubleArray bakeData() {
        MObject data;
        EXPECT_TRUE(plug("interleavedStrandBakeData").getValue(data));
        return data.isNull() ? MDoubleArray() : MFnDoubleArrayData(data).array();
    }
    // The width entries (offset 6) of every record.
    std::vector<double> widths(const MDoubleArray& records) {
        std::vector<double> out;
        for (unsigned i = 6; i < records.length(); i += 8) out.push_back(records[i]);
        return out;
    }
    // What the groom itself says each baked vertex's width is.
    std::vector<double> groomWidths(std::size_t baked) {
        std::vector<double> out;
        for (std::size_t k = 0; k < baked; ++k)
            for (std::size_t j = 0; j < kVertices; ++j) out.push_back(fur().strand(k)->widthAtVertex(j));
        return out;
    }
};

TEST_F(BakeDataTest, InputChangesMakeTheRecordsComputedAgain) {
    const MDoubleArray first = bakeData();
    ASSERT_EQ(first.length(), 8 * kVertices * kStrands);
    EXPECT_EQ(widths(first), groomWidths(kStrands));
    EXPECT_EQ(furNode->computationContext(), 2) << "interactive again after the bake's update";

    // The groom's width goes through the update; the records follow it.
    const double width = plug("width").asDouble();
    ASSERT_TRUE(plug("width").setValue(width * 3.0));
    const MDoubleArray wider = bakeData();
    ASSERT_EQ(wider.length(), first.length());
    EXPECT_EQ(widths(wider), groomWidths(kStrands));
    EXPECT_NE(widths(wider), widths(first));

    // Half the display density bakes the first half of the strands.
    ASSERT_TRUE(plug("displayDensityScale").setValue(0.5));
    EXPECT_EQ(bakeData().length(), 8 * kVertices * (kStrands / 2));

    // A change the groom reports about itself (a tool moved strands) reaches the records too.
    ASSERT_TRUE(plug("displayDensityScale").setValue(1.0));
    bakeData();
    for (std::size_t j = 0; j < kVertices; ++j) fur().strand(0)->vertices()[j].y += 5.0f;
    MPlug changed = plug("internalFurDataHasChanged");
    ASSERT_TRUE(changed.setValue(!changed.asBool()));
    const MDoubleArray moved = bakeData();
    ASSERT_EQ(moved.length(), first.length());
    for (std::size_t j = 0; j < kVertices; ++j)
        EXPECT_EQ(moved[unsigned(8 * j + 1)], double(fur().strand(0)->vertices()[j].y)) << j;
}

// Each record holds the vertex in world space (only the translation row divided by the homogeneous
// scale), the tangent turned by the linear part alone, the width and the share of the way to the tip,
// checked against Eigen with the tangents worked out here from the vertices.
TEST_F(BakeDataTest, RecordsCarryWorldPositionsTangentsWidthsAndShares) {
    Eigen::Matrix4d m;
    m << 0.0, 2.0, 0.0, 0.0,  //
        -1.0, 0.0, 0.0, 0.0,  //
        0.0, 0.0, 1.5, 0.0,   //
        4.0, -6.0, 8.0, 2.0;  // row vectors: the last row is the translation, its last entry m33
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) fur().surfaceMatrix().m[4 * r + c] = m(r, c);
    const MDoubleArray records = bakeData();
    ASSERT_EQ(fur().surfaceMatrix().m[15], 2.0) << "the update kept the groom's transformation";
    ASSERT_EQ(records.length(), 8 * kVertices * kStrands);
    const Eigen::Matrix3d linear = m.topLeftCorner<3, 3>().transpose();
    const Eigen::Vector3d translation = m.block<1, 3>(3, 0).transpose() / m(3, 3);
    for (std::size_t k = 0; k < kStrands; ++k) {
        const YMavoStrand& strand = *fur().strand(k);
        for (std::size_t j = 0; j < kVertices; ++j) {
            const unsigned at = unsigned(8 * (k * kVertices + j));
            const Yvec3<float>& p = strand.vertices()[j];
            const Eigen::Vector3d world = linear * Eigen::Vector3d(p.x, p.y, p.z) + translation;
            const Yvec3<float> next = strand.vertices()[std::min(j + 1, kVertices - 1)];
            const Yvec3<float> previous = strand.vertices()[j == 0 ? 0 : j - 1];
            const Eigen::Vector3f d(next.x - previous.x, next.y - previous.y, next.z - previous.z);
            const Eigen::Vector3d tangent = linear * (d / (d.norm() + FLT_MIN)).cast<double>();
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(records[at + c], world[c], 1e-9) << k << " " << j;
                EXPECT_NEAR(records[at + 3 + c], tangent[c], 1e-6) << k << " " << j;
            }
            EXPECT_EQ(records[at + 6], strand.widthAtVertex(j));
            EXPECT_DOUBLE_EQ(records[at + 7], double(j) / double(kVertices - 1));
        }
    }
    // Only the integer part of scale times count decides: 0.55 of ten strands bakes five.
    ASSERT_TRUE(plug("displayDensityScale").setValue(0.55));
    EXPECT_EQ(bakeData().length(), 8 * kVertices * 5);
}

}  // namespace
}  // namespace stagestest
