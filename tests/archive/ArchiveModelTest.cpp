// The render archive model: values after construction, nearest motion sample, overrides and the
// skinning controller of a record.
#include <gtest/gtest.h>

#include <memory>

#include "YMavoSkinningCurvesCtrl.h"
#include "YxMavoArchive.h"

namespace {

TEST(ArchiveModel, NewArchiveHoldsItsConstructionValues) {
    YxMavoArchive a;
    EXPECT_EQ(a.motionMode, 0);
    EXPECT_EQ(a.fur().numVerticesPerStrand(), 12u);
    EXPECT_EQ(a.furRiCurveInterpolation, "RI_CUBIC");
    EXPECT_FLOAT_EQ(a.furLocalDensityRadius, 0.2f);
    EXPECT_EQ(a.furLocalDensitySubSamples, 5);
    EXPECT_EQ(a.furPeripheralReductionCVStep, 3);
    EXPECT_FLOAT_EQ(a.furBackFaceReductionAngle, 45.0f);
    EXPECT_EQ(YxMavoArchive::DebrisData().deformationStyle, 2);
    EXPECT_EQ(YxMavoArchive::DeformerData().expandedBindingCount, 10);
    EXPECT_EQ(YxMavoArchive::SkinningData().degree, 2);
    a.setMotionModeToUseSamples();
    EXPECT_EQ(a.motionMode, 1);
    a.setMotionModeToResolved();
    EXPECT_EQ(a.motionMode, 2);
}

TEST(ArchiveModel, NearestMotionSampleKeepsTheEarlierOnATie) {
    struct Case {
        std::vector<float> times;
        int count;
        float at;
        long long expected;
    };
    const Case cases[] = {
        {{1.0f, 2.0f}, 2, 1.5f, 0},        // equal distances keep the first
        {{1.0f, 2.0f, 1.6f}, 3, 1.5f, 2},  // strictly nearer wins
        {{1.0f, 2.0f}, 0, 1.5f, -1},       // the count, not the list, decides
        {{1.0f}, 5, 9.0f, 0},              // a count past the list reads only the list
    };
    for (const Case& c : cases) {
        YxMavoArchive a;
        a.timeList = c.times;
        a.numMotionSamples = c.count;
        EXPECT_EQ(a.nearestMotionSampleIndexAtTime(c.at), c.expected) << c.at << " of " << c.count;
    }
}

TEST(ArchiveModel, OverridesMultiplyEachCallAndMatchTextsWhole) {
    YxMavoArchive a;
    a.furRenderDensity = 2.0f;
    a.furRenderWidth = 3.0f;
    a.renderDensityOverrideScale = 0.5f;
    a.renderWidthOverrideScale = 2.0f;
    a.furBackFaceReductionMode = 2;
    a.peripheralReductionOverride = "cull";  // case matters
    a.applyAttributeOverrides();
    a.applyAttributeOverrides();
    EXPECT_FLOAT_EQ(a.furRenderDensity, 0.5f);
    EXPECT_FLOAT_EQ(a.furRenderWidth, 12.0f);
    EXPECT_EQ(a.furPeripheralReductionMode, 0);
    EXPECT_EQ(a.furBackFaceReductionMode, 2);  // an empty override leaves the mode
    a.peripheralReductionOverride = "SuperFibre";
    a.backFaceReductionOverride = "Cull";
    a.applyAttributeOverrides();
    EXPECT_EQ(a.furPeripheralReductionMode, 2);
    EXPECT_EQ(a.furBackFaceReductionMode, 1);
}

TEST(ArchiveModel, SkinningControllerFollowsTheRecordsMode) {
    YxMavoArchive::SkinningData r;
    r.mode = 0;
    r.degree = 3;
    std::unique_ptr<YMavoSkinning::ControllerInterface> c(r.makeNewSkinningController());
    // The controller keeps the degree privately; its type is what can be seen from here.
    EXPECT_NE(dynamic_cast<YMavoSkinning::CurvesController*>(c.get()), nullptr);
    for (int mode : {1, 2}) {
        r.mode = mode;
        std::unique_ptr<YMavoSkinning::ControllerInterface> other(r.makeNewSkinningController());
        EXPECT_NE(other, nullptr);
        EXPECT_EQ(dynamic_cast<YMavoSkinning::CurvesController*>(other.get()), nullptr);
    }
    r.mode = 7;
    EXPECT_EQ(r.makeNewSkinningController(), nullptr);
}

}  // namespace
