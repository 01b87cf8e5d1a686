// ymMavoIO run as a command object (the plug-in does not register it): the archive of one fur node
// written as its flat string, read back by the name-value map reader; and its refusals.
#include <gtest/gtest.h>
#include <maya/MAnimControl.h>
#include <maya/MFileIO.h>
#include <maya/MTime.h>

#include "CommandTestSupport.h"
#include "YNameValueMap.h"
#include "YmMavoArchive.h"
#include "YmMavoIOCmd.h"
#include "mavotest/ReadBackArchive.h"
#include "mavotest/ReadBackCheck.h"

namespace {

class IOCommandTest : public commandtest::CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        ASSERT_TRUE(mayasim::registerCommand(YmMavoIOCmd::cmdString, YmMavoIOCmd::creator, YmMavoIOCmd::syntaxCreator));
    }
};

// The archive is the one a render without motion blur gathers: one sample at the current time, with the
// groom file the scene's save wrote; it reads back whole through the renderer's reader.
TEST_F(IOCommandTest, TheFileHoldsExactlyTheArchivesFlatString) {
    ASSERT_TRUE(MFileIO::saveAs(MString(sceneFile("scene.ma").c_str())));
    MAnimControl::setCurrentTime(MTime(3.0, MTime::uiUnit()));
    const std::string path = sceneFile("fur.archive");
    ASSERT_TRUE(mel("select -r " + transformName() + " " + shapeName() + "; ymMavoIO -ea \"" + path + "\""));
    const std::string text = commandtest::read(path);
    ASSERT_FALSE(text.empty());
    MDagPath furPath;
    ASSERT_TRUE(MFnDagNode(m_node).getPath(furPath));
    YmMavoArchive archive(furPath);
    archive.setMotionModeToUseSamples();
    archive.init();
    Ybbox3<float> box;
    ASSERT_TRUE(archive.sample(0, 1, 3.0f, 3.0f, box));
    YNameValueMap map;
    ASSERT_TRUE(archive.serialize(map));
    EXPECT_EQ(text, map.flatString());
    const YNameValueMap back(text);
    // The reader keeps the text's version marker as an entry of its own.
    std::vector<std::pair<std::string, std::string>> written, made(map.begin(), map.end());
    for (const auto& entry : back)
        if (entry.first != "VERSION") written.push_back(entry);
    EXPECT_EQ(written, made);
    EXPECT_NE(back.find("formatName"), back.end());
    EXPECT_NE(back.find("archiveBuild"), back.end());
    EXPECT_NE(text.back(), '\n') << "no line end is added";
    EXPECT_TRUE(
        mavotest::readsBackConsistently(mavotest::readBackArchive(path), {furPath.fullPathName().asChar()}));
}

TEST_F(IOCommandTest, WithoutOneFurNodeOrAWritablePathNothingIsWrittenAndTheCommandFails) {
    const std::string path = sceneFile("none.archive");
    const MObject second = secondFurNode();
    EXPECT_FALSE(mel("select -r " + transformName() + " " + MFnDependencyNode(second).name().asChar() +
                     "; ymMavoIO -ea \"" + path + "\""));
    EXPECT_EQ(errors(), "ymMavoIO - Must select one Fur node to export\n");
    EXPECT_FALSE(std::ifstream(path).good());
    ASSERT_TRUE(MFileIO::saveAs(MString(sceneFile("scene.ma").c_str())));  // the groom a render reads
    const std::string bad = sceneFile("missing/a.archive");
    EXPECT_FALSE(mel("select -r " + transformName() + "; ymMavoIO -ea \"" + bad + "\""));
    EXPECT_NE(errors().find("ymMavoIO - Cannot write archive string to '" + bad + "'\n"), std::string::npos);
    mayasim::clearMessages();
    EXPECT_TRUE(mel("ymMavoIO"));
    const std::vector<std::string> shown = hostInfos();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].substr(0, 64), "ymMavoIO\n\n    Command to transfer Mavo scenes to other packages.");
}

// A node whose archive cannot be gathered (the record phase archives nothing) or rendered from (no groom
// file) writes no file, and the command fails naming the node, instead of an archive no renderer reads.
TEST_F(IOCommandTest, ANodeWhoseArchiveCannotBeGatheredOrRenderedWritesNothingAndFails) {
    const std::string path = sceneFile("refused.archive");
    const auto refused = [&](const std::string& why) {
        mayasim::clearMessages();
        EXPECT_FALSE(mel("select -r " + transformName() + "; ymMavoIO -ea \"" + path + "\""));
        EXPECT_FALSE(std::ifstream(path).good());
        EXPECT_NE(errors().find("ymMavoIO - The render archive of '" + shapeName() + "' " + why +
                                "; nothing is written"),
                  std::string::npos)
            << errors();
    };
    ASSERT_TRUE(mel("setAttr " + shapeName() + ".phase 2"));
    refused("could not be gathered (see the error before)");
    // Nor one that names no groom file to read the strands from: the groom was never saved.
    ASSERT_TRUE(mel("setAttr " + shapeName() + ".phase 0"));
    refused("cannot be rendered from (see the warning before)");
}

}  // namespace
