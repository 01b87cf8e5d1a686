// A play-phase groom with an update file per frame: MavoArnoldProcedural writes one points key
// per motion sample, each holding the strands of its sample's time.
#include <ai.h>
#include <gtest/gtest.h>

#include "FurTestSupport.h"
#include "RenderFurSupport.h"
#include "YMavoFur.h"
#include "YMavoGroomFileIO.h"
#include "YMavoStrand.h"
#include "YMavoUpdateFileIO.h"
#include "YNameValueMap.h"
#include "YxMavoArchive.h"
#include "arnoldsim/ArnoldSim.h"
#include "mavotest/FdCapture.h"
#include "mavotest/TempDir.h"

namespace {

using V3 = Yvec3<float>;

// A play-phase archive of four strands with an update file for each of frames 10, 11 and 12;
// `expected` gets every strand's vertices at each frame.
std::string playArchive(mavotest::TempDir& dir, std::vector<std::vector<V3>>& expected) {
    YMavoFur fur(nullptr, 6);
    furtest::setGrid(fur, 4, 3);
    for (int k = 0; k < 4; ++k) {
        std::vector<YMavoVertex> v = furtest::line(6, V3(0.5f + k, 0.0f, 1.0f), V3(0.0f, 0.3f, 0.0f));
        EXPECT_NE(fur.addStrand(v, 0x1B, 1.0f, 1.0f), nullptr);
    }
    fur.width(0.02f);
    const std::string groomPath = dir.file("g.mv"), updatePattern = dir.file("g.#.mvu");
    EXPECT_EQ(YMavoGroomFileIO::write(fur, groomPath, 6, 0), 0);
    // Frames 10, 11 and 12: every vertex above the root leans further along x.
    for (int frame = 10; frame <= 12; ++frame) {
        fur.startUpdatingStrands();
        for (std::size_t s = 0; s < fur.numStrands(); ++s)
            for (std::size_t i = 1; i < 6; ++i)
                fur.strand(s)->vertices()[i].x = 0.5f + float(s) + 0.05f * float(i) * float(frame - 9);
        fur.stopUpdatingStrands(2);
        std::vector<V3> all;
        for (std::size_t s = 0; s < fur.numStrands(); ++s)
            all.insert(all.end(), fur.strand(s)->vertices(), fur.strand(s)->vertices() + 6);
        expected.push_back(all);
        EXPECT_EQ(YMavoUpdateFileIO::write(fur, updatePattern, 1.0f, float(frame), 6, 0), 0);
    }
    YxMavoArchive a;
    a.setMotionModeToUseSamples();
    a.furPhase = 1;
    a.numMotionSamples = 3;
    a.timeList = {10.0f, 11.0f, 12.0f};
    a.shutterTimeList = {-1.0f, 0.0f, 1.0f};  // the reader spaces the times like the shutter
    a.furVH0List = {"", "", ""};
    a.furShapeResizingScaleList = a.furWidthResizingScaleList = {1.0f, 1.0f, 1.0f};
    a.furName = "fur";
    a.furGroomFilePath = groomPath;
    a.furUpdateFilePath = updatePattern;
    a.furStrandVerticesAction = 2;
    a.furRenderDensity = fur.density();
    a.furRenderWidth = 0.02f;
    a.furRiCurveInterpolation = "RI_LINEAR";
    YNameValueMap map;
    EXPECT_TRUE(a.serialize(map));
    return map.flatString();
}

void loadProcedural() {
    std::string error;
    // Other tests of this program may have loaded the plug-in already.
    const bool loaded = AiNodeEntryLookUp(AtString("MavoArnoldProcedural")) != nullptr ||
                        arnoldsim::loadPlugin(MAVO_ARNOLD_PROCEDURAL_PATH, error);
    ASSERT_TRUE(loaded) << error;
}

// The play archive's update files written and the procedural loaded.
class MotionSamples : public ::testing::Test {
protected:
    void SetUp() override {
        args = playArchive(dir, expected);
        ASSERT_FALSE(HasFailure());
        loadProcedural();
    }
    mavotest::TempDir dir;
    std::vector<std::vector<V3>> expected;
    std::string args;
};

TEST_F(MotionSamples, OnePointsKeyPerSampleFromTheUpdateFiles) {
    AtUniverse* u = AiUniverse();
    AtNode* p = AiNode(u, AtString("MavoArnoldProcedural"), AtString("fur"));
    AiNodeSetStr(p, AtString("args"), AtString(args.c_str()));
    mavotest::FdCapture err(2);
    const long mapsBefore = arnoldsim::openArrayMaps();
    const auto out = arnoldsim::render(u, 1);
    err.finish();
    EXPECT_EQ(arnoldsim::openArrayMaps(), mapsBefore) << "each motion key mapped is unmapped";
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].nodes.size(), 1u);
    const AtArray* points = AiNodeGetArray(out[0].nodes[0], AtString("points"));
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(AiArrayGetNumKeys(points), 3u);
    ASSERT_EQ(AiArrayGetNumElements(points), 24u);
    EXPECT_EQ(AiArrayGetNumKeys(AiNodeGetArray(out[0].nodes[0], AtString("num_points"))), 1u);
    for (int j = 0; j < 3; ++j) {
        const auto* key = static_cast<const AtVector*>(AiArrayMapKeyConst(points, static_cast<uint8_t>(j)));
        for (std::size_t i = 0; i < 24; ++i) {
            EXPECT_NEAR(key[i].x, expected[j][i].x, 1e-5f) << "sample " << j << " point " << i;
            EXPECT_NEAR(key[i].y, expected[j][i].y, 1e-5f) << "sample " << j << " point " << i;
            EXPECT_NEAR(key[i].z, expected[j][i].z, 1e-5f) << "sample " << j << " point " << i;
        }
        AiArrayUnmapConst(points);
    }
    AiUniverseDestroy(u);
}

// Motion sample times that are not finite numbers (found in damaged archives, where they made the
// update-file reader choose before its lists) refuse the archive: the node's curves stay empty and
// the error says why.
TEST_F(MotionSamples, TimesThatAreNotFiniteRefuseTheArchive) {
    struct Case {
        const char *key, *value;
    } const cases[] = {
        {"timeList", "nan&&11&&12"},         {"shutterTimeList", "nan&&0&&1"},
        {"shutterTimeList", "-1&&0&&nan"},   {"shutterTimeList", "-inf&&0&&1"},
        {"shutterTimeList", "-1&&0&&inf"},   {"shutterTimeList", "1e308&&0&&1"},
        {"shutterTimeList", "-1&&0&&1e308"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        const std::string edited = renderfurtest::withValue(args, c.key, c.value);
        {
            YNameValueMap map(edited);
            YxMavoArchive archive;
            EXPECT_FALSE(archive.deserialize(map, false));
            EXPECT_EQ(archive.numMotionSamples, 0);
            EXPECT_TRUE(archive.timeList.empty());
        }
        AtUniverse* u = AiUniverse();
        AtNode* p = AiNode(u, AtString("MavoArnoldProcedural"), AtString("fur"));
        AiNodeSetStr(p, AtString("args"), AtString(edited.c_str()));
        mavotest::FdCapture err(2);
        const auto out = arnoldsim::render(u, 1);
        const std::string text = err.finish();
        ASSERT_EQ(out.size(), 1u);
        ASSERT_EQ(out[0].nodes.size(), 1u);
        const AtArray* points = AiNodeGetArray(out[0].nodes[0], AtString("points"));
        EXPECT_TRUE(points == nullptr || AiArrayGetNumElements(points) == 0u);
        EXPECT_NE(text.find("motion sample times (timeList, shutterTimeList) are not all finite numbers"),
                  std::string::npos)
            << text;
        AiUniverseDestroy(u);
    }
}

}  // namespace
