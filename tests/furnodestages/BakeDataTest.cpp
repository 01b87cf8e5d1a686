// The interleaved bake records follow the groom: a bake reads them frame after frame, so any input that
// changes the groom must make them computed again.
#include "StagesTestSupport.h"

#include "YMavoStrand.h"

#include <maya/MDoubleArray.h>
#include <maya/MFnDoubleArrayData.h>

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

}  // namespace
}  // namespace stagestest
