// ymMavoExport from MEL: fur nodes written to an Alembic file that ymMavoCreate -createOnMeshFromAbc reads
// back into the same strands, the per-node report lines, the export share, and the refusals.
#include <gtest/gtest.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MStringArray.h>

#include <algorithm>
#include <filesystem>

#include "CommandTestSupport.h"
#include "mavotest/ReadBackCheck.h"

namespace {

using ExportCommandTest = commandtest::CommandTest;

// The file is applied to a second mesh, so the strands compared at the end come from a new fur
// node that can only have got them from the archive, not from the node that was exported.
TEST_F(ExportCommandTest, WhatIsExportedIsWhatTheCreateCommandReadsBack) {
    const std::string file = sceneFile("groom.abc");
    // Taken before the whole MEL line, selection included; the same position afterwards means that
    // an export adds nothing to undo.
    const std::size_t steps = mayasim::undoQueuePosition();
    mayasim::clearMessages();
    ASSERT_TRUE(mel("select -r " + transformName() + "; ymMavoExport -f \"" + file + "\""));
    EXPECT_EQ(mayasim::undoQueuePosition(), steps);
    ASSERT_TRUE(std::filesystem::exists(file));
    const mavotest::ReadBack read = mavotest::readBackAlembic(file);
    EXPECT_TRUE(mavotest::readsBackConsistently(read));
    EXPECT_FALSE(read.objects.empty());
    // The report reads exported / total. With one node and no ratio both numbers are the full
    // strand count, and comparing the whole vector also rules out a second info line.
    const std::string n = std::to_string(groom().numStrands());
    EXPECT_EQ(hostInfos(), std::vector<std::string>{"ymMavoExport: " + n + " / " + n + " strands exported from " +
                                                    transformName()});
    // Kept as a separate vector before the second groom exists, so the later comparison does not
    // depend on what the create command does to the scene.
    const std::vector<Yvec3<float>> exported = positions();
    const std::size_t vertices = groom().numVerticesPerStrand();

    const MObject other = makeGrid(4);
    MCommandResult r;
    ASSERT_TRUE(mel("select -r " + std::string(MFnDependencyNode(other).name().asChar()) +
                        "; ymMavoCreate -cma -abc \"" + file + "\"",
                    r));
    // The create command returns the names of what it made. One exported groom has to give one
    // name, and the assert guards the index 0 used next.
    MStringArray made;
    ASSERT_TRUE(r.getResult(made));
    ASSERT_EQ(made.length(), 1u);
    MSelectionList list;
    ASSERT_TRUE(list.add(made[0]));
    MDagPath path;
    ASSERT_TRUE(list.getDagPath(0, path));
    // The returned name may resolve to a transform, while the fur belongs to the shape, so the
    // path is lowered before its node is used.
    path.extendToShape();
    const YMavoFur& back = *userNode(path.node())->fur(false);
    ASSERT_EQ(back.numStrands(), groom().numStrands());
    ASSERT_EQ(back.numVerticesPerStrand(), vertices);
    const auto& got = back.vertexBuffer().positions;
    // The loop indexes both buffers by the size of the first, so the sizes have to match. The
    // tolerance bounds the distance between two points, not each coordinate.
    ASSERT_EQ(got.size(), exported.size());
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_LT((got[k] - exported[k]).length(), 1e-5f) << k;
    EXPECT_EQ(MFnDependencyNode(path.node()).findPlug("cvsPerStrand", true).asInt(), int(vertices));
}

TEST_F(ExportCommandTest, EveryFurNodeReportsItsShareAndPercentagesScaleTheRatio) {
    // Only the second node gets the percentage. Its value is never set, so it reads as the
    // attribute's default of 50, and the first node shows that a missing attribute means no
    // reduction.
    const MObject second = secondFurNode();
    MFnNumericAttribute numeric;
    MFnDependencyNode(second).addAttribute(numeric.create("exportPercentage", "exportPercentage", MFnNumericData::kFloat, 50.0));
    const std::size_t n1 = groom().numStrands();
    const std::size_t n2 = userNode(second)->fur(false)->numStrands();
    mayasim::clearMessages();
    // Nothing selected: every fur node of the scene.
    ASSERT_TRUE(mel("select -cl; ymMavoExport -er 0.5 -f \"" + sceneFile("two.abc") + "\""));
    const std::vector<std::string> lines = hostInfos();
    ASSERT_EQ(lines.size(), 2u);
    // The number after the slash is the sum exported from all nodes, not the node's own count.
    // With 100 strands in each groom, a is 50, b is 25 and both lines end their ratio with 75.
    unsigned long a = 0, b = 0, total = 0, total2 = 0;
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "ymMavoExport: %lu / %lu", &a, &total), 2) << lines[0];
    ASSERT_EQ(std::sscanf(lines[1].c_str(), "ymMavoExport: %lu / %lu", &b, &total2), 2) << lines[1];
    EXPECT_EQ(total, a + b);
    EXPECT_EQ(total2, total);
    // A share need not be a whole number of strands, so one strand of difference is allowed either
    // way.
    EXPECT_NEAR(double(a), 0.5 * double(n1), 1.0);
    EXPECT_NEAR(double(b), 0.25 * double(n2), 1.0) << "50% of an export ratio of 0.5";
}

TEST_F(ExportCommandTest, NoFileIsRefusedBeforeAnythingIsWritten) {
    mayasim::clearMessages();
    EXPECT_FALSE(mel("select -r " + transformName() + "; ymMavoExport -pc"));
    EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Error),
              std::vector<std::string>{"ymMavoExport: no output file given (-file)."});
    // A file the writer cannot create fails the command.
    EXPECT_FALSE(mel("select -r " + transformName() + "; ymMavoExport -f \"" + sceneFile("missing/x.abc") + "\""));
    EXPECT_FALSE(std::filesystem::exists(sceneFile("missing/x.abc")));
    // No fur node: the help, and success.
    mayasim::clearMessages();
    EXPECT_TRUE(mel("select -r " + std::string(MFnDagNode(m_meshShape.node()).name().asChar()) +
                    "; ymMavoExport -f \"" + sceneFile("none.abc") + "\""));
    ASSERT_EQ(hostInfos().size(), 1u);
    // The 12 letters of the command name and two line breaks make the 14 characters compared,
    // enough to tell the help from a report line, which continues with a colon.
    EXPECT_EQ(hostInfos()[0].substr(0, 14), "ymMavoExport\n\n");
}

// What the export would leave out fails it before any file is written, each item said in a warning
// naming it and why: a fur node holding no strands (here one without a growth mesh), and an external
// guide curve without CVs. An export share that keeps none of a groom's strands writes the file
// without it and fails. The sound selection alone is exported.
TEST_F(ExportCommandTest, AFurNodeWithoutAGroomOrAGuideWithoutCVsFailsTheExportAndNothingIsWritten) {
    const MObject lone = createFurNode("furShape3");
    MDagPath lonePath;
    ASSERT_TRUE(MDagPath::getAPathTo(lone, lonePath));
    // The warning names the transform, not the shape, so the path goes up one level before the
    // name is taken.
    lonePath.pop();
    const std::string loneName = lonePath.partialPathName().asChar();
    ASSERT_TRUE(
        mel("createNode transform -n emptyGuide; createNode nurbsCurve -n emptyGuideShape -p emptyGuide"));
    const struct {
        std::string selection, flags, said;
    } cases[] = {
        {transformName() + " " + loneName, "",
         "ymMavoExport: " + loneName +
             ": the fur node holds no strands (its compute failed, or it has no growth mesh); "
             "it would be left out of the export"},
        {transformName() + " emptyGuide", " -ue -ieg",
         "ymMavoExport: emptyGuideShape: a guide curve needs 2 CVs at least, it has 0; it would be "
         "left out of the export"},
    };
    // Both cases use the same file name, which works only because neither may create it. Warnings
    // are searched, so others may stand beside the expected one, but the error list has to match
    // exactly.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        const std::string file = sceneFile("left.abc");
        mayasim::clearMessages();
        EXPECT_FALSE(mel("select -r " + c.selection + "; ymMavoExport" + c.flags + " -f \"" + file + "\""));
        EXPECT_FALSE(std::filesystem::exists(file));
        const std::vector<std::string> warnings = mayasim::messageTexts(mayasim::MessageKind::Warning);
        EXPECT_NE(std::find(warnings.begin(), warnings.end(), c.said), warnings.end())
            << (warnings.empty() ? std::string() : warnings[0]);
        EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Error),
                  std::vector<std::string>{
                      "ymMavoExport: 1 item would be left out of the export; nothing is written."});
    }
    // A ratio that can keep no strand of any node is refused by its flag before anything is written.
    for (const char* ratio : {"0", "-1"}) {
        SCOPED_TRACE(ratio);
        // The error text grows from call to call, so its length is noted and only what this ratio
        // added is searched.
        const std::size_t said = errors().size();
        const std::string file = sceneFile("zero.abc");
        EXPECT_FALSE(
            mel("select -r " + transformName() + "; ymMavoExport -er " + ratio + " -f \"" + file + "\""));
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_NE(errors().substr(said).find("ymMavoExport -- -exportRatio " + std::string(ratio) +
                                             ": the ratio must be above 0."),
                  std::string::npos)
            << errors().substr(said);
    }
    mayasim::clearMessages();
    // The ratio is above 0 and so gets past the flag check, yet it keeps nothing: 1000 strands
    // times 1e-9 is 0.000001 of a strand. The refusal therefore comes from the share of the node.
    EXPECT_FALSE(
        mel("select -r " + transformName() + "; ymMavoExport -er 1e-9 -f \"" + sceneFile("none.abc") + "\""));
    const std::vector<std::string> said = mayasim::messageTexts(mayasim::MessageKind::Warning);
    ASSERT_EQ(said.size(), 1u);
    // A match at position 0 means the warning starts with this text. The printed share itself is
    // left out of the comparison, so its number format may change.
    EXPECT_EQ(said[0].rfind("ymMavoExport: " + transformName() + ": its export share (", 0), 0u) << said[0];
    EXPECT_NE(said[0].find(") keeps none of its " + std::to_string(groom().numStrands()) +
                           " strands; it is left out of the export"),
              std::string::npos)
        << said[0];
    // Here the command fails although the file has been written, so a caller cannot take failure
    // to mean that there is no file.
    EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Error),
              std::vector<std::string>{"ymMavoExport: '" + sceneFile("none.abc") +
                                       "' was written without 1 fur node."});
    mayasim::clearMessages();
    EXPECT_TRUE(
        mel("select -r " + transformName() + "; ymMavoExport -ue -f \"" + sceneFile("sound.abc") + "\""));
    EXPECT_TRUE(mavotest::readsBackConsistently(mavotest::readBackAlembic(sceneFile("sound.abc"))));
}

}  // namespace
