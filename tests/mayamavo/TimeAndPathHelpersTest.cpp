// Host time as numbers and frame text, the pipeline's time warp, safe file names and groom file paths.
#include <gtest/gtest.h>

#include <maya/MAnimControl.h>
#include <maya/MFileIO.h>
#include <maya/MFnDagNode.h>
#include <maya/MGlobal.h>
#include <maya/MPxLocatorNode.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include "YCRC64.h"
#include "YMavoMsgRouting.h"
#include "YmMavoHelpers.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace YmMavoHelpers;
namespace fs = std::filesystem;

class FurLikeLocator : public MPxLocatorNode {
public:
    static void* creator() { return new FurLikeLocator; }
    static MStatus initialize() { return MStatus::kSuccess; }
};

class TimeAndPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        yMavoAttachMessageRouting();
        mayasim::clearMessages();
        m_dir = fs::temp_directory_path() / ("mavo_paths_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "scenes");
    }
    void TearDown() override {
        yMavoDetachMessageRouting();
        fs::remove_all(m_dir);
    }
    // A DAG node of a plug-in type under a transform named `parent`; returns its user object.
    MPxNode* furNode(const char* parent) {
        EXPECT_TRUE(mayasim::registerNode("pathFurNode", MTypeId(0x7FF31), FurLikeLocator::creator,
                                          FurLikeLocator::initialize, MPxNode::kLocatorNode));
        const MObject shape = mayasim::createNode("pathFurNode", "furNodeShape1");
        MFnDagNode dag(shape);
        MFnDependencyNode(dag.parent(0)).setName(parent);
        return dag.userNode();
    }
    static std::string hashOf(const MPxNode* node) {
        return YCRC64::get()->toHashString(MFnDagNode(node->thisMObject()).fullPathName().asChar());
    }
    mayasim::Session m_session;
    fs::path m_dir;
};

TEST_F(TimeAndPathTest, HostTimesAsNumbersAndFrameText) {
    ASSERT_TRUE(MAnimControl::setMinMaxTime(MTime(-3.0, MTime::kFilm), MTime(120.0, MTime::kFilm)));
    ASSERT_TRUE(MAnimControl::setCurrentTime(MTime(12.5, MTime::kFilm)));
    MTime::Unit unit = MTime::kInvalid;
    EXPECT_EQ(animationTimeValue(kAnimationTimeCurrent, kAnimationTimeWarpNone, &unit), 12.5f);
    EXPECT_EQ(unit, MTime::kFilm);
    EXPECT_EQ(animationTimeValue(kAnimationTimeMin, kAnimationTimeWarpNone, nullptr), -3.0f);
    EXPECT_EQ(animationTimeValue(kAnimationTimeMax, kAnimationTimeWarpNone, nullptr), 120.0f);
    EXPECT_EQ(animationTimeValue(AnimationTimeType(3), kAnimationTimeWarpNone, nullptr), 0.0f);

    struct Case {
        AnimationTimeType type;
        AnimationTimeFractionType fraction;
        const char* text;
    };
    const Case cases[] = {{kAnimationTimeCurrent, kAnimationTimeFractionIfAny, "0012_5000"},
                          {kAnimationTimeMin, kAnimationTimeFractionIfAny, "-0003"},
                          {kAnimationTimeMax, kAnimationTimeFractionIfAny, "0120"},
                          {kAnimationTimeMax, kAnimationTimeFractionAlways, "0120_0000"},
                          {kAnimationTimeMax, AnimationTimeFractionType(7), "0120"}};
    for (const Case& c : cases)
        EXPECT_STREQ(animationTimeString(c.type, c.fraction, kAnimationTimeWarpNone).asChar(), c.text);
}

TEST_F(TimeAndPathTest, TheTimeWarpAppliesOnlyWithProcedureNodeAndSwitch) {
    const float frame = 17.123456f;
    auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    EXPECT_TRUE(same(tarvoTimeWarp(frame), frame)) << "no procedure";
    ASSERT_TRUE(mayasim::executeMel("global proc float ymsTimeWarp_GetRenderFrame(float $f) { return $f * 2 + 1; }",
                                    false));
    EXPECT_TRUE(same(tarvoTimeWarp(frame), frame)) << "no node";
    ASSERT_TRUE(mayasim::executeMel("createNode transform -n ymsTimeWarp; "
                                    "addAttr -ln enableTimeWarp -at long ymsTimeWarp;",
                                    false));
    EXPECT_TRUE(same(tarvoTimeWarp(frame), frame)) << "switched off";
    ASSERT_TRUE(mayasim::executeMel("setAttr ymsTimeWarp.enableTimeWarp 1", false));
    EXPECT_FLOAT_EQ(tarvoTimeWarp(4.25f), 9.5f);
    ASSERT_TRUE(MAnimControl::setCurrentTime(MTime(10.0, MTime::kFilm)));
    EXPECT_FLOAT_EQ(animationTimeValue(kAnimationTimeCurrent, kAnimationTimeWarpTarvo, nullptr), 21.0f);
    EXPECT_STREQ(animationTimeString(kAnimationTimeCurrent, kAnimationTimeFractionIfAny, kAnimationTimeWarpTarvo)
                     .asChar(),
                 "0021");
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::Warning).empty());

    // A warp procedure that fails leaves the frame and says which command failed.
    ASSERT_TRUE(mayasim::executeMel("global proc float ymsTimeWarp_GetRenderFrame(float $f) { error \"no\"; return 0; }",
                                    false));
    EXPECT_TRUE(same(tarvoTimeWarp(frame), frame));
    const auto warnings = mayasim::messageTexts(mayasim::MessageKind::Warning);
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.back().rfind("YmMavoHelpers::tarvoTimeWarp() - could not execute MEL command: "
                                    "ymsTimeWarp_GetRenderFrame( 17.12",
                                    0),
              0u)
        << warnings.back();
}

TEST_F(TimeAndPathTest, SafeFileNamesKeepLettersDigitsAndUnderscores) {
    EXPECT_STREQ(safeFilePathString("a b/c.d").asChar(), "a_b_c_d");
    EXPECT_STREQ(safeFilePathString("Fur_01;rm -rf").asChar(), "Fur_01_rm__rf");
    EXPECT_STREQ(safeFilePathString("caf\xc3\xa9\xe2\x82\xac!").asChar(), "caf___") << "one '_' per character";
    EXPECT_STREQ(safeFilePathString("").asChar(), "");
}

TEST_F(TimeAndPathTest, GroomPathsFollowTheSceneAndTheLocationOption) {
    MPxNode* node = furNode("furNode1");
    ASSERT_NE(node, nullptr);
    const std::string hash = hashOf(node);
    const std::string scene = (m_dir / "scenes" / "shot_v003.ma").string();
    ASSERT_TRUE(MFileIO::setCurrentFile(scene.c_str()));
    const std::string file = "shot_v003_furNode1_" + hash + "_groom.mv";

    EXPECT_EQ(std::string(makeGroomFilePath(node, "").asChar()), file) << "default: the bare name";
    EXPECT_EQ(std::string(makeGroomFilePath(node, "alt").asChar()), "shot_v003_furNode1_" + hash + "_groom_alt.mv");

    ASSERT_TRUE(mayasim::executeMel("optionVar -iv ymMavoOverrideGroomFileLocation 1", false));
    EXPECT_EQ(std::string(makeGroomFilePath(node, "").asChar()), (m_dir / "scenes" / file).string());

    ASSERT_TRUE(mayasim::executeMel("optionVar -iv ymMavoOverrideGroomFileLocation 2; "
                                    "optionVar -sv ymMavoGroomFileLocation \"grooms/../grooms/./v1\"",
                                    false));
    EXPECT_EQ(std::string(makeGroomFilePath(node, "").asChar()), "grooms/v1/" + file);
    EXPECT_TRUE(fs::is_directory(m_dir / "scenes" / "grooms" / "v1")) << "made beside the scene";

    const std::string absolute = (m_dir / "elsewhere" / "deep").string();
    ASSERT_TRUE(mayasim::executeMel("optionVar -sv ymMavoGroomFileLocation \"" + absolute + "\"", false));
    EXPECT_EQ(std::string(makeGroomFilePath(node, "").asChar()), absolute + "/" + file);
    EXPECT_TRUE(fs::is_directory(absolute));
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::Error).empty());
}

TEST_F(TimeAndPathTest, GroomPathsRefuseUnusableScenesAndFoldersWithoutThrowing) {
    MPxNode* node = furNode("furNode1");
    // Root names: after the last '/', before the last '.', a leading '.' being part of the name, and a
    // '.' in a folder name no extension. Scenes live in the test's folder, which the default makes.
    const std::string d = m_dir.string();
    struct Root {
        std::string scene;
        const char* root;
    };
    const Root roots[] = {{d + "/b/scene", "scene"}, {d + "/b/scene.v2.ma", "scene.v2"}, {d + "/b.c/scene", "scene"},
                          {d + "/b/.ma", ".ma"},      {d + "/b/.", nullptr},             {d + "/b/", nullptr}};
    for (const Root& r : roots) {
        SCOPED_TRACE(r.scene);
        mayasim::clearMessages();
        ASSERT_TRUE(MFileIO::setCurrentFile(r.scene.c_str()));
        const std::string path = makeGroomFilePath(node, "").asChar();
        if (r.root) {
            EXPECT_EQ(path.rfind(std::string(r.root) + "_furNode1_", 0), 0u) << path;
            EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::Error).empty());
        } else {
            EXPECT_TRUE(path.empty());
            EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Error),
                      std::vector<std::string>{
                          "YmMavoHelpers::makeGroomFilePath() - could not determine file name root from " + r.scene});
        }
    }

    // A folder below a plain file cannot be made: an error and no path, nothing thrown.
    const fs::path blocker = m_dir / "blocker";
    std::ofstream(blocker) << "x";
    ASSERT_TRUE(MFileIO::setCurrentFile((m_dir / "scenes" / "s.ma").string().c_str()));
    ASSERT_TRUE(mayasim::executeMel("optionVar -iv ymMavoOverrideGroomFileLocation 2; optionVar -sv "
                                    "ymMavoGroomFileLocation \"" + (blocker / "sub").string() + "\"",
                                    false));
    mayasim::clearMessages();
    MString path;
    EXPECT_NO_THROW(path = makeGroomFilePath(node, ""));
    EXPECT_EQ(path.length(), 0u);
    const auto errors = mayasim::messageTexts(mayasim::MessageKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("could not create the folder"), std::string::npos);
}

}  // namespace
