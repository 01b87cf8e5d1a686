// The node's file operations: path resolution (checked against Python's os.path), what the phase allows,
// the snapshot kept in memory, the strand lists applied again after a load, and update file times.
#include <mavotest/MessageCapture.h>
#include <maya/MAnimControl.h>
#include <maya/MFileIO.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MTime.h>
#include <mayasim/Scripting.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "FurLifeSupport.h"
#include "YMavoGroomFileIO.h"
#include "YMavoStrand.h"
#include "YMavoUpdateFileIO.h"
#include "YmMavoFurNodeHelpers.h"

namespace furlifetest {
namespace {

namespace fs = std::filesystem;

// One input pair: a scene file and a path as that scene would store it. The same pairs go to
// Python and to the helper under test, so the expected results are computed instead of typed in.
struct PathCase {
    const char* scene;
    const char* path;
};

// Covers parent steps, doubled slashes, a scene directly under the root, and characters that a
// shell or a format string would interpret. The path with five parent steps starts from a folder
// three levels deep, so it climbs past the root and must stop there, giving /up.mv.
const PathCase kAbsoluteCases[] = {
    {"/proj/shots/s1/shot.ma", "grooms/a.mv"},         {"/proj/shots/s1/shot.ma", "grooms/../a.mv"},
    {"/proj/shots/s1/shot.ma", "./x/./y//z.mv"},       {"/proj/shots/s1/shot.ma", "../../../../../up.mv"},
    {"/proj/shots/s1/shot.ma", "a/b/../../c.mv"},      {"/scene.ma", "g.mv"},
    {"/proj/a b/shot.ma", "spaced name/$HOME;`x`.mv"}, {"/proj/shots/s1/shot.ma", "%s%n.mv"},
};

TEST(GroomPathTest, RelativePathsResolveAgainstTheSceneFolderAsPythonNormalisesThem) {
    // Scene and path are pushed alternately because the script takes the even arguments as scenes
    // and the odd ones as paths. Changing the push order would pair them wrongly.
    std::vector<std::string> args;
    for (const PathCase& c : kAbsoluteCases) {
        args.push_back(c.scene);
        args.push_back(c.path);
    }
    const std::string expected = python(
        "import os, sys\n"
        "a = sys.argv[1:]\n"
        "for s, p in zip(a[0::2], a[1::2]):\n"
        "    print(os.path.normpath(os.path.join(os.path.dirname(s), p)))\n",
        args);
    // Python's print ends each result with a newline, so one is added here too and the whole
    // output compares as a single string.
    std::string actual;
    for (const PathCase& c : kAbsoluteCases)
        actual += YmMavoFurNodeHelpers::absolutePathAgainst(c.scene, c.path) + "\n";
    EXPECT_EQ(actual, expected);
    // A path with a root directory is used as it is.
    EXPECT_EQ(YmMavoFurNodeHelpers::absolutePathAgainst("/proj/s.ma", "/data/a"), "/data/a");
    // The parent step stays in an absolute path, whereas the relative "grooms/../a.mv" above is
    // collapsed to "a.mv" in the scene's folder.
    EXPECT_EQ(YmMavoFurNodeHelpers::absolutePathAgainst("/proj/s.ma", "/data/../a"), "/data/../a");
}

TEST(GroomPathTest, PathsOfImportedNodesBecomeRelativeToTheReceivingSceneAsPythonRelpathSays) {
    const PathCase kCases[] = {
        {"/proj/assets/char.ma", "grooms/a"},
        {"/proj/assets/char.ma", "../x/b.mv"},
        {"/proj/shots/s1/other.ma", "g/c.mv"},
        {"/other/root/deep/char.ma", "./d.mv"},
    };
    const std::string scene = "/proj/shots/s1/shot.ma";
    // The receiving scene goes first because the script reads it from argv[1] and takes the pairs
    // from argv[2] onwards.
    std::vector<std::string> args{scene};
    for (const PathCase& c : kCases) {
        args.push_back(c.scene);
        args.push_back(c.path);
    }
    // Worked through for "../x/b.mv" of /proj/assets/char.ma: joined, it means /proj/x/b.mv, and
    // seen from /proj/shots/s1 that is "../../x/b.mv". The helper puts "./" in front of every such
    // result, even one that starts with a parent step.
    const std::string expected = python(
        "import os, sys\n"
        "scene = sys.argv[1]; a = sys.argv[2:]\n"
        "for s, p in zip(a[0::2], a[1::2]):\n"
        "    full = os.path.join(os.path.dirname(s), p)\n"
        "    print('./' + os.path.relpath(full, os.path.dirname(scene)))\n",
        args);
    std::string actual;
    for (const PathCase& c : kCases)
        actual += YmMavoFurNodeHelpers::pathFromOtherScene(c.scene, scene, c.path) + "\n";
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(YmMavoFurNodeHelpers::pathFromOtherScene("/proj/assets/char.ma", scene, "grooms/a"),
              "./../../assets/grooms/a");
    // An empty path means no file and has to stay empty. Plain joining and relpath would turn it
    // into "./../../assets", the other scene's folder.
    EXPECT_EQ(YmMavoFurNodeHelpers::pathFromOtherScene("/proj/assets/char.ma", scene, ""), "");
    EXPECT_EQ(YmMavoFurNodeHelpers::pathFromOtherScene("/proj/assets/char.ma", scene, "/abs/a"), "/abs/a");
}

class FilesTest : public FurOnMeshTest {
protected:
    // Gives the node a groom to save. The density takes effect when the node is evaluated, so the
    // pull has to come before the count. More than five strands also guarantees a mismatch with
    // the three-strand groom that the strict reading test writes.
    void grow() {
        ASSERT_TRUE(plug("masterDensity").setValue(20.0));
        pull();
        ASSERT_GT(m_fur->fur(false)->numStrands(), 5u);
    }
};

TEST_F(FilesTest, GroomWritesOnlyInTheGroomPhaseAndFillAnEmptyPathWithTheDefault) {
    grow();
    MString path;
    // Both refusals must come before the default name is filled in: the path is still empty
    // afterwards and nothing has appeared in the scene's folder.
    EXPECT_FALSE(m_fur->writeGroomFile(YmMavoFurNode::kPhasePlay, path, 1));
    EXPECT_FALSE(m_fur->writeGroomFile(YmMavoFurNode::kPhaseRecord, path, 1));
    EXPECT_EQ(path.length(), 0u);
    EXPECT_TRUE(fs::is_empty(m_dir.path()));
    // The path is passed in and out: it goes in empty and comes back holding the default name,
    // which is then looked up beside the scene.
    ASSERT_TRUE(m_fur->writeGroomFile(YmMavoFurNode::kPhaseGroom, path, 1));
    EXPECT_TRUE(fs::exists(sceneFile(path.asChar()))) << path.asChar();
    // A given relative path is written beside the scene, an absolute one where it says.
    MString relative("sub/../given.mv");
    // No folder "sub" is created, so this write depends on the path being normalised before the
    // file is opened. The caller's string keeps its original spelling.
    ASSERT_TRUE(m_fur->writeGroomFile(YmMavoFurNode::kPhaseGroom, relative, 1));
    EXPECT_TRUE(fs::exists(sceneFile("given.mv")));
    EXPECT_EQ(relative, MString("sub/../given.mv"));
    MString absolute(sceneFile("abs.mv").c_str());
    ASSERT_TRUE(m_fur->writeGroomFile(YmMavoFurNode::kPhaseGroom, absolute, 1));
    EXPECT_TRUE(fs::exists(sceneFile("abs.mv")));
    // A folder that does not exist: the error names the path as given.
    mavotest::MessageCapture capture;
    MString missing("no/such/folder/g.mv");
    EXPECT_FALSE(m_fur->writeGroomFile(YmMavoFurNode::kPhaseGroom, missing, 1));
    EXPECT_NE(capture.errors().find("could not write groom file no/such/folder/g.mv"), std::string::npos);
}

TEST_F(FilesTest, AFilledInPathRefreshesTheAttributeEditorOnlyInInteractiveMaya) {
    grow();
    // Stands in for the attribute editor's procedure and records its argument in an option
    // variable, so that a call, and the exact name passed, can be seen from here.
    ASSERT_TRUE(mayasim::executeMel("global proc updateAE(string $n) { optionVar -sv furTestUpdated $n; }"));
    MString path;
    ASSERT_TRUE(m_fur->writeGroomFile(YmMavoFurNode::kPhaseGroom, path, 1));
    EXPECT_FALSE(MGlobal::optionVarExists("furTestUpdated"));
    m_session->setMayaState(MGlobal::kInteractive);
    // The refresh belongs to filling in a path, and the write before has left a name in this one.
    // Without clearing it there would be nothing to fill in.
    path.clear();
    ASSERT_TRUE(m_fur->writeGroomFile(YmMavoFurNode::kPhaseGroom, path, 1));
    EXPECT_EQ(MGlobal::optionVarStringValue("furTestUpdated"), MString("furShape"));
    // A name a scene gave the node reaches the procedure as it is and never runs as script of its own.
    const MString odd("fur\"; optionVar -iv furTestInjected 1; \"");
    // Pasted unescaped into a quoted MEL string, the first quote of this name would end the string
    // and the optionVar command after it would run, setting furTestInjected.
    MFnDependencyNode(m_node).setName(odd);
    ASSERT_EQ(m_fur->name(), odd);
    path.clear();
    ASSERT_TRUE(m_fur->writeGroomFile(YmMavoFurNode::kPhaseGroom, path, 1));
    EXPECT_EQ(MGlobal::optionVarStringValue("furTestUpdated"), odd);
    EXPECT_FALSE(MGlobal::optionVarExists("furTestInjected"));
}

TEST_F(FilesTest, EveryLoadFromAFileMarksTheStrandListsUnapplied) {
    grow();
    MString path("g.mv");
    ASSERT_TRUE(m_fur->writeGroomFile(YmMavoFurNode::kPhaseGroom, path, 1));
    const std::array<std::uint64_t, 4> unapplied{
        {YmMavoFurNode::kStrandListNotApplied, YmMavoFurNode::kStrandListNotApplied,
         YmMavoFurNode::kStrandListNotApplied, YmMavoFurNode::kStrandListNotApplied}};
    // The marker is no value a list's checksum takes: in particular not 0, which an empty list could give.
    EXPECT_NE(YmMavoFurNode::kStrandListNotApplied, 0u);
    EXPECT_TRUE(m_fur->readGroomFile(YmMavoFurNode::kPhaseGroom, path));
    EXPECT_EQ(m_fur->strandListChecksums(), unapplied);
    EXPECT_TRUE(m_fur->mSubdIsBuilt);
    mavotest::MessageCapture capture;
    // A failed read also leaves the lists marked unapplied, but it clears mSubdIsBuilt, which the
    // successful read above had set.
    EXPECT_FALSE(m_fur->readGroomFile(YmMavoFurNode::kPhaseGroom, MString("missing.mv")));
    EXPECT_EQ(m_fur->strandListChecksums(), unapplied);
    EXPECT_FALSE(m_fur->mSubdIsBuilt);
    EXPECT_NE(capture.errors().find("could not read groom file 'missing.mv'"), std::string::npos);
    EXPECT_FALSE(m_fur->readGroomFile(YmMavoFurNode::kPhaseGroom, MString()));
    EXPECT_NE(capture.errors().find("has no groom file"), std::string::npos);
}

TEST_F(FilesTest, SnapshotInMemoryIsRestoredInsteadOfReadingTheFileAgain) {
    grow();
    MString path("g.mv");
    ASSERT_TRUE(m_fur->writeGroomFile(YmMavoFurNode::kPhaseGroom, path, 1));
    const std::vector<Yvec3<float>> written = localPositions();
    ASSERT_TRUE(plug("storeGroomPositionsInMemory").setValue(true));
    // The first read with storing switched on still goes to the file, hence true, and takes the
    // snapshot on the way.
    EXPECT_TRUE(m_fur->readGroomFile(YmMavoFurNode::kPhaseGroom, path));
    EXPECT_TRUE(m_fur->mSnapshotIsSet);
    // The file changes on disk (a moved vertex); the snapshot still answers, and reports that no file was
    // read.
    YMavoFur& fur = *m_fur->fur(false);
    // The vertex is moved in the live groom and then saved, so both the groom and the file now
    // hold the new position. Only the snapshot still has the old one, which makes the comparison
    // with the written positions proof of a restore.
    fur.strand(0)->vertices()[5] += Yvec3<float>(1.0f, 1.0f, 1.0f);
    ASSERT_EQ(YMavoGroomFileIO::write(fur, sceneFile("g.mv"), 1, 0), 0);
    // False here does not mean failure: the result tells whether a file was read, and the
    // positions came from memory.
    EXPECT_FALSE(m_fur->readGroomFile(YmMavoFurNode::kPhaseGroom, path));
    EXPECT_EQ(localPositions(), written);
    // Switched off, the next read goes to the file and drops the snapshot.
    ASSERT_TRUE(plug("storeGroomPositionsInMemory").setValue(false));
    EXPECT_TRUE(m_fur->readGroomFile(YmMavoFurNode::kPhaseGroom, path));
    EXPECT_FALSE(m_fur->mSnapshotIsSet);
    EXPECT_EQ(m_fur->fur(false)->strandsSnapshotSize(), 0u);
    // The x coordinate is one unit beyond the first save, which shows that the edited file was
    // read this time.
    EXPECT_NEAR(fur.strand(0)->vertices()[5].x, written[5].x + 1.0f, 1e-5f);
}

TEST_F(FilesTest, UpdateFilesAreWrittenOnlyWhileRecordingAndAtTheChosenTime) {
    grow();
    // The # stands for the frame number padded to four digits, so frame 7 is written to
    // u.0007.mvu.
    const MString pattern((sceneFile("u.#.mvu")).c_str());
    EXPECT_FALSE(m_fur->writeUpdateFile(YmMavoFurNode::kPhaseGroom, pattern, 1.0f, 1));
    EXPECT_FALSE(m_fur->writeUpdateFile(YmMavoFurNode::kPhasePlay, pattern, 1.0f, 1));
    EXPECT_FALSE(fs::exists(sceneFile("u.0001.mvu")));
    ASSERT_TRUE(MAnimControl::setCurrentTime(MTime(7.0, MTime::uiUnit())));
    ASSERT_TRUE(m_fur->writeUpdateFile(YmMavoFurNode::kPhaseRecord, pattern, 1.0f, 1));
    EXPECT_TRUE(fs::exists(sceneFile("u.0007.mvu")));
    // The time plug, when it is the source, wins over the timeline; any other source means time 0.
    ASSERT_TRUE(plug("timeSource").setValue(short(1)));
    // The timeline still stands at 7, so a file numbered 12 can only have got its number from the
    // plug.
    ASSERT_TRUE(plug("time").setValue(MTime(12.0, MTime::uiUnit())));
    ASSERT_TRUE(m_fur->writeUpdateFile(YmMavoFurNode::kPhaseRecord, pattern, 1.0f, 1));
    EXPECT_TRUE(fs::exists(sceneFile("u.0012.mvu")));
}

TEST_F(FilesTest, UpdateFilesGoNowhereTheUserCannotWriteAndAWrongStrandCountFailsToRead) {
    grow();
    fs::create_directories(sceneFile("locked"));
    ::chmod(sceneFile("locked").c_str(), 0500);
    mavotest::MessageCapture capture;
    const MString locked(sceneFile("locked/u.#.mvu").c_str());
    // The result is kept and checked later, so that the folder is writable again before any
    // expectation runs and can be cleaned up whatever the outcome.
    const bool written = m_fur->writeUpdateFile(YmMavoFurNode::kPhaseRecord, locked, 1.0f, 1);
    ::chmod(sceneFile("locked").c_str(), 0700);
    // Root is not bound by permission bits and may succeed in writing here, so the refusal is
    // expected from ordinary users only.
    if (::geteuid() != 0) {
        EXPECT_FALSE(written);
        // The message carries the pattern as given, with the # not yet replaced by a frame number.
        EXPECT_NE(capture.errors().find("could not write update file " + sceneFile("locked/u.#.mvu")),
                  std::string::npos);
    }
    // A folder that is a file: nothing is written and the failure is reported (whoever runs the test).
    mavotest::writeFile(sceneFile("plain"), "x");
    EXPECT_FALSE(m_fur->writeUpdateFile(YmMavoFurNode::kPhaseRecord,
                                        MString(sceneFile("plain/u.#.mvu").c_str()), 1.0f, 1));
    EXPECT_NE(capture.errors().find("could not write update file " + sceneFile("plain/u.#.mvu")),
              std::string::npos);
    EXPECT_EQ(mavotest::readFile(sceneFile("plain")), "x");
    // A file of another groom: strict reading refuses it.
    YMavoFur other(nullptr, 12);
    other.resetNumStrands(3);
    ASSERT_TRUE(MAnimControl::setCurrentTime(MTime(1.0, MTime::uiUnit())));
    // Written for time 1, the frame the timeline was just set to, so the read below finds this
    // file and fails on its strand count, not because the file is missing.
    ASSERT_EQ(YMavoUpdateFileIO::write(other, sceneFile("o.#.mvu"), 1.0f, 1.0f, 1, 0), 0);
    EXPECT_FALSE(m_fur->readUpdateFile(YmMavoFurNode::kPhasePlay, MString(sceneFile("o.#.mvu").c_str())));
    EXPECT_NE(capture.errors().find("could not read update file '"), std::string::npos);
    EXPECT_FALSE(m_fur->readUpdateFile(YmMavoFurNode::kPhasePlay, MString()));
    EXPECT_NE(capture.errors().find("no update file path"), std::string::npos);
}

TEST_F(FilesTest, RecordingWithoutAnUpdatePathReportsItOnEveryEvaluation) {
    grow();
    // Ties the node to scene time, so that each change of frame makes it evaluate again at the
    // next pull.
    ASSERT_TRUE(mayasim::executeMel("connectAttr time1.outTime furShape.time;"));
    ASSERT_TRUE(plug("phase").setValue(short(2)));
    mavotest::MessageCapture capture;
    for (int frame = 1; frame <= 2; ++frame) {
        ASSERT_TRUE(MAnimControl::setCurrentTime(MTime(double(frame), MTime::uiUnit())));
        pull();
    }
    const std::string errors = capture.errors();
    const std::string text =
        "Record.. no Mavo Update file name or Bake file name was provided, to record into.";
    // The second search starts one character after the first hit, so it succeeds only if the
    // message was reported again for the second frame.
    const std::size_t first = errors.find(text);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(errors.find(text, first + 1), std::string::npos);
}

}  // namespace
}  // namespace furlifetest
