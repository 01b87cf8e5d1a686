// The groom-load, growth and playback stages as the staged update runs them: what a load keeps of the
// strands it replaces, the wrap data that playback blends in, the density growth is handed, and the
// strands a failed playback leaves.
#include <mavotest/MessageCapture.h>
#include <maya/MFileIO.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MIntArray.h>
#include <maya/MPoint.h>

#include <cmath>
#include <string>
#include <vector>

#include "FurLifeSupport.h"
#include "FurNodeTestSupport.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"

namespace furlifetest {
namespace {

using FractionAttribute = YMavoStrandAttributes::Attribute<YFraction1>;

class StagesTest : public FurOnMeshTest {
protected:
    // Grown in the groom phase, saved beside the scene, then played with strands following the mesh and
    // reloaded from the groom file whenever the mesh changes.
    void growSaveAndPlay() {
        ASSERT_TRUE(plug("masterDensity").setValue(30.0));
        pull();
        ASSERT_GT(m_fur->fur(false)->numStrands(), 5u);
        ASSERT_TRUE(MFileIO::saveAs(MString(sceneFile("scene.ma").c_str())));
        ASSERT_TRUE(plug("phase").setValue(short(1)));
        ASSERT_TRUE(plug("transformStrands").setValue(true));
        pull();
    }
    // Lifts one inner vertex of the grid by `height`, which changes the surface.
    void liftVertex(double height) {
        MFnMesh mesh(m_meshShape);
        MPoint p;
        ASSERT_TRUE(mesh.getPoint(5, p));
        p.z = height;
        ASSERT_TRUE(mesh.setPoint(5, p));
    }
    FractionAttribute& wetness() { return *m_fur->fur(false)->attributes().wetnessAttr(); }
    FractionAttribute& flexibility() { return *m_fur->fur(false)->attributes().flexibilityAttr(); }
};

TEST_F(StagesTest, AGroomLoadGivesEachStrandIndexBackItsWetnessAndFlexibility) {
    growSaveAndPlay();
    const std::size_t count = m_fur->fur(false)->numStrands();
    // Values the groom file does not hold: only the stage's keeping of them can bring them back.
    std::vector<unsigned char> wetness(count), flexibility(count);
    for (std::size_t s = 0; s < count; ++s) {
        wetness[s] = static_cast<unsigned char>((37 * s + 5) % 256);
        flexibility[s] = static_cast<unsigned char>(255 - (91 * s) % 256);
        this->wetness().value(s) = YFraction1(wetness[s]);
        this->flexibility().value(s) = YFraction1(flexibility[s]);
    }
    liftVertex(0.4);
    DebugCapture debug;
    pull();
    ASSERT_NE(debug.text().find("Groom Load.. loading"), std::string::npos)
        << "the mesh change reloads the groom";
    EXPECT_TRUE(m_fur->mGroomIsJustLoaded);
    ASSERT_EQ(m_fur->fur(false)->numStrands(), count);
    for (std::size_t s = 0; s < count; ++s) {
        EXPECT_EQ(this->wetness().value(s).value, wetness[s]) << s;
        EXPECT_EQ(this->flexibility().value(s).value, flexibility[s]) << s;
    }
}

TEST_F(StagesTest, AStrandMaskInUseIsAppliedAgainToTheStrandsAGroomLoadBrings) {
    growSaveAndPlay();
    // A mask in use with no strand in it keeps every strand out; the list's checksum is that of an
    // empty list, which a load must not take for "already applied".
    ASSERT_TRUE(plug("useMaskStrands").setValue(true));
    MFnIntArrayData data;
    MObject empty = data.create(MIntArray());
    ASSERT_TRUE(plug("maskStrands").setValue(empty));
    pull();
    auto maskEnabled = [this] {
        std::size_t enabled = 0;
        const YMavoFur& fur = *m_fur->fur(false);
        for (std::size_t s = 0; s < fur.numStrands(); ++s) enabled += fur.strand(s)->isMaskEnabled() ? 1 : 0;
        return enabled;
    };
    ASSERT_GT(m_fur->fur(false)->numStrands(), 0u);
    ASSERT_EQ(maskEnabled(), 0u);
    liftVertex(0.4);
    DebugCapture debug;
    pull();
    ASSERT_NE(debug.text().find("Groom Load.. loading"), std::string::npos);
    EXPECT_EQ(maskEnabled(), 0u) << "the strands of the file are masked as the ones they replaced";
    // Lifting the mask gives every loaded strand back.
    ASSERT_TRUE(plug("useMaskStrands").setValue(false));
    pull();
    EXPECT_EQ(maskEnabled(), m_fur->fur(false)->numStrands());
}

TEST_F(StagesTest, WrapDataIsCapturedOnceWhilePlayingWithStoredPositionsAndClearedWhenGrooming) {
    ASSERT_TRUE(plug("wrapStrandsToSurface").setValue(true));
    ASSERT_TRUE(plug("storeGroomPositionsInMemory").setValue(true));
    growSaveAndPlay();
    EXPECT_TRUE(m_fur->mWrapDataIsCaptured);
    liftVertex(0.3);
    pull();
    EXPECT_TRUE(m_fur->mWrapDataIsCaptured) << "kept while the wrap conditions hold";
    // Any of the three conditions switched off clears the wrap data.
    ASSERT_TRUE(plug("wrapStrandsToSurface").setValue(false));
    liftVertex(0.2);
    pull();
    EXPECT_FALSE(m_fur->mWrapDataIsCaptured);
    ASSERT_TRUE(plug("wrapStrandsToSurface").setValue(true));
    liftVertex(0.1);
    pull();
    EXPECT_TRUE(m_fur->mWrapDataIsCaptured);
    ASSERT_TRUE(plug("phase").setValue(short(0)));
    pull();
    EXPECT_FALSE(m_fur->mWrapDataIsCaptured) << "the groom phase never keeps wrap data";
}

TEST_F(StagesTest, GrowthIsHandedTheMasterDensityTimesTheGroomDensityScale) {
    ASSERT_TRUE(plug("masterDensity").setValue(30.0));
    ASSERT_TRUE(plug("groomDensityScale").setValue(0.25));
    pull();
    EXPECT_FLOAT_EQ(m_fur->fur(false)->density(), 7.5f);
    ASSERT_TRUE(plug("groomDensityScale").setValue(2.0));
    pull();
    EXPECT_FLOAT_EQ(m_fur->fur(false)->density(), 60.0f);
}

TEST_F(StagesTest, AnUpdateFileThatFailsToReadLeavesTheRerootedStrandsAndNoStrandsToShow) {
    growSaveAndPlay();
    ASSERT_TRUE(m_fur->mStrandsAreValid);
    const std::string missing = sceneFile("none.####.mvu");
    ASSERT_TRUE(plug("updateFilePath").setValue(MString(missing.c_str())));
    ASSERT_TRUE(plug("transformStrands").setValue(false));
    mavotest::MessageCapture capture;
    DebugCapture debug;
    pull();
    const std::string text = debug.text();
    const std::size_t reroot =
        text.find("Play.. transforming transformable strands according to their reroot mode.");
    const std::size_t read = text.find("Play.. reading update file");
    ASSERT_NE(reroot, std::string::npos);
    ASSERT_NE(read, std::string::npos);
    EXPECT_LT(reroot, read) << "the strands are rerooted before the update file is read";
    EXPECT_NE(capture.errors().find("could not read update file '" + missing + "'"), std::string::npos)
        << capture.errors();
    EXPECT_FALSE(m_fur->mStrandsAreValid);
    EXPECT_TRUE(m_fur->waitingForPlayStrands());
}

}  // namespace
}  // namespace furlifetest
