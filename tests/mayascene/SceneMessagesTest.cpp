// The scene messages each file operation raises, in order, with what MFileIO answers inside the callbacks.
#include <gtest/gtest.h>
#include <mavotest/TempDir.h>
#include <maya/MCallbackIdArray.h>
#include <maya/MFileIO.h>
#include <maya/MFileObject.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MSceneMessage.h>
#include <maya/MStringArray.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// Holds each operation of MFileIO to the exact list of scene messages it raises. The fixture
// registers one callback per watched message; each call adds an entry to the shared recorder with
// the message's name, the current file and the reading flag as they stood inside the callback. A
// test runs an operation and compares what take() hands over, so take() must also be called after
// setup steps whose messages do not matter. Check callbacks are counted apart and can refuse an
// operation. The later tests add callbacks that also receive the file or the reference node, and
// that may send a read to another file.
struct Seen {
    std::string message;
    std::string currentFile;
    bool reading;
    bool operator==(const Seen& o) const {
        return message == o.message && currentFile == o.currentFile && reading == o.reading;
    }
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << s.message << " " << s.currentFile << (s.reading ? " reading" : "");
}

// The one place the message callbacks write to. The two names are kept apart from seen, and take()
// does not clear them, so they hold what the latest import or reference said.
struct Recorder {
    std::vector<Seen> seen;
    std::string importName, referenceName;
};

// The client data of one callback. It carries the message's own name because all the messages
// share a single static function, which otherwise could not tell which one it was called for.
struct Watched {
    MSceneMessage::Message message;
    const char* name;
    Recorder* recorder;
};

class SceneMessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The table's order is also the order of the first ids in the ids array, so ids[0] belongs
        // to kBeforeNew; RemovedCallbacksHearNothingMore depends on that.
        static const std::pair<MSceneMessage::Message, const char*> messages[] = {
            {MSceneMessage::kBeforeNew, "BeforeNew"},
            {MSceneMessage::kAfterNew, "AfterNew"},
            {MSceneMessage::kBeforeOpen, "BeforeOpen"},
            {MSceneMessage::kAfterOpen, "AfterOpen"},
            {MSceneMessage::kBeforeFileRead, "BeforeFileRead"},
            {MSceneMessage::kAfterFileRead, "AfterFileRead"},
            {MSceneMessage::kAfterSceneReadAndRecordEdits, "AfterSceneReadAndRecordEdits"},
            {MSceneMessage::kBeforeImport, "BeforeImport"},
            {MSceneMessage::kAfterImport, "AfterImport"},
            {MSceneMessage::kBeforeSave, "BeforeSave"},
            {MSceneMessage::kAfterSave, "AfterSave"},
            {MSceneMessage::kBeforeExport, "BeforeExport"},
            {MSceneMessage::kExportStarted, "ExportStarted"},
            {MSceneMessage::kAfterExport, "AfterExport"},
            {MSceneMessage::kBeforeReference, "BeforeReference"},
            {MSceneMessage::kAfterReference, "AfterReference"},
            {MSceneMessage::kBeforeCreateReference, "BeforeCreateReference"},
            {MSceneMessage::kAfterCreateReference, "AfterCreateReference"},
            {MSceneMessage::kBeforeCreateReferenceAndRecordEdits, "BeforeCreateReferenceAndRecordEdits"},
            {MSceneMessage::kAfterCreateReferenceAndRecordEdits, "AfterCreateReferenceAndRecordEdits"},
            {MSceneMessage::kBeforeLoadReference, "BeforeLoadReference"},
            {MSceneMessage::kAfterLoadReference, "AfterLoadReference"},
            {MSceneMessage::kBeforeLoadReferenceAndRecordEdits, "BeforeLoadReferenceAndRecordEdits"},
            {MSceneMessage::kAfterLoadReferenceAndRecordEdits, "AfterLoadReferenceAndRecordEdits"},
            {MSceneMessage::kBeforeUnloadReference, "BeforeUnloadReference"},
            {MSceneMessage::kAfterUnloadReference, "AfterUnloadReference"},
            {MSceneMessage::kSceneUpdate, "SceneUpdate"}};
        // All entries are added before any callback is registered. The next loop hands out the
        // address of each element, and a later push_back could move the vector's storage and leave
        // those addresses dangling.
        for (const auto& m : messages) watched.push_back(Watched{m.first, m.second, &recorder});
        for (Watched& w : watched) {
            MStatus s;
            ids.append(MSceneMessage::addCallback(w.message, &SceneMessagesTest::record, &w, &s));
            ASSERT_TRUE(s);
        }
        // These go through addCheckCallback since they answer whether the operation may go on.
        // They add nothing to the recorder, so the expected lists in the tests hold no check
        // messages.
        static const MSceneMessage::Message checks[] = {
            MSceneMessage::kBeforeNewCheck,    MSceneMessage::kBeforeOpenCheck,
            MSceneMessage::kBeforeSaveCheck,   MSceneMessage::kBeforeImportCheck,
            MSceneMessage::kBeforeExportCheck, MSceneMessage::kBeforeCreateReferenceCheck};
        for (MSceneMessage::Message m : checks)
            ids.append(MSceneMessage::addCheckCallback(m, &SceneMessagesTest::check, this));
    }
    // Expects that every id in the array is still registered. A test that removes a callback
    // itself must therefore take its id out of ids, and one that adds a callback appends the id
    // here or removes it by hand.
    void TearDown() override { EXPECT_TRUE(MMessage::removeCallbacks(ids)); }

    // Asks MFileIO while the operation is still under way, because the answers change as it goes
    // on: during an open the current file switches from the old scene to the new one between two
    // messages.
    static void record(void* data) {
        const Watched& w = *static_cast<Watched*>(data);
        w.recorder->seen.push_back(Seen{w.name, MFileIO::currentFile().asChar(), MFileIO::isReadingFile()});
        // The name is copied into a string inside the callback, so that the test proves the name
        // was already known when kBeforeImport was raised and not just afterwards.
        if (w.message == MSceneMessage::kBeforeImport)
            w.recorder->importName = MFileIO::beforeImportFilename().asChar();
        if (w.message == MSceneMessage::kBeforeReference)
            w.recorder->referenceName = MFileIO::beforeReferenceFilename().asChar();
    }
    // Shared by the six plain checks. It counts first and answers second, so a refused operation
    // is counted as well.
    static void check(bool* go, void* data) {
        auto* self = static_cast<SceneMessagesTest*>(data);
        ++self->checks;
        *go = !self->refuse;
    }

    // Swapping with an empty vector returns the entries and clears the recorder in one step, so
    // the next comparison sees just the messages raised since this call.
    std::vector<Seen> take() {
        std::vector<Seen> out;
        out.swap(recorder.seen);
        return out;
    }

    // Declared first, so it is built before the other members and destroyed after them.
    mayasim::Session session;
    mavotest::TempDir dir;
    Recorder recorder;
    // The callbacks hold pointers to these elements, so the vector must not grow or shrink between
    // SetUp and TearDown.
    std::vector<Watched> watched;
    MCallbackIdArray ids;
    // Number of calls of check() since the test began, or since a test set it back to 0.
    int checks = 0;
    // While true, check() answers no to each operation it is asked about.
    bool refuse = false;
};

TEST_F(SceneMessagesTest, EachOperationRaisesItsMessagesInOrder) {
    // Read before the first save gives the scene a name; the expectations for a new scene compare
    // with this value.
    const std::string untitled = MFileIO::currentFile().asChar();
    const std::string a = dir.file("a.ma"), b = dir.file("b.ma");
    ASSERT_TRUE(mayasim::executeMel("createNode transform -n \"thing\";"));

    ASSERT_TRUE(MFileIO::saveAs(MString(a.c_str())));
    // The scene already carries its new name when BeforeSave is raised: both entries show a, and
    // neither shows the untitled name it had before the call.
    EXPECT_EQ(take(), (std::vector<Seen>{{"BeforeSave", a, false}, {"AfterSave", a, false}}));

    ASSERT_TRUE(MFileIO::exportAll(MString(b.c_str())));
    EXPECT_EQ(take(),
              (std::vector<Seen>{
                  {"BeforeExport", a, false}, {"ExportStarted", b, false}, {"AfterExport", a, false}}))
        << "the export file is the active one from the export's start; the scene keeps its name";

    ASSERT_TRUE(MFileIO::newFile(true));
    // BeforeNew still sees the old scene's file, while AfterNew and SceneUpdate see the same
    // untitled name the session started with.
    EXPECT_EQ(take(),
              (std::vector<Seen>{
                  {"BeforeNew", a, false}, {"AfterNew", untitled, false}, {"SceneUpdate", untitled, false}}));

    ASSERT_TRUE(MFileIO::open(MString(a.c_str())));
    // The reading flag is set just for the two FileRead messages. AfterOpen comes when reading is
    // over, but the current file has been a since BeforeFileRead.
    EXPECT_EQ(take(), (std::vector<Seen>{{"BeforeOpen", untitled, false},
                                         {"BeforeFileRead", a, true},
                                         {"AfterFileRead", a, true},
                                         {"AfterOpen", a, false},
                                         {"AfterSceneReadAndRecordEdits", a, false},
                                         {"SceneUpdate", a, false}}));

    ASSERT_TRUE(MFileIO::importFile(MString(b.c_str())));
    // The current file stays a even while b is being read, which is why the import's own name has
    // to come from beforeImportFilename. Unlike the open, the list ends without a SceneUpdate.
    EXPECT_EQ(take(), (std::vector<Seen>{{"BeforeImport", a, false},
                                         {"BeforeFileRead", a, true},
                                         {"AfterFileRead", a, true},
                                         {"AfterImport", a, false},
                                         {"AfterSceneReadAndRecordEdits", a, false}}))
        << "an import adds nodes, not a loaded file";
    EXPECT_EQ(recorder.importName, b);

    ASSERT_TRUE(MFileIO::reference(MString(b.c_str())));
    // The closing messages do not mirror the opening ones. They open as Reference,
    // CreateReference, CreateReferenceAndRecordEdits, but close as CreateReference, Reference,
    // CreateReferenceAndRecordEdits. A callback pair that pushes and pops state must not count on
    // strict nesting.
    EXPECT_EQ(take(), (std::vector<Seen>{{"BeforeReference", a, false},
                                         {"BeforeCreateReference", a, false},
                                         {"BeforeCreateReferenceAndRecordEdits", a, false},
                                         {"BeforeFileRead", a, true},
                                         {"AfterFileRead", a, true},
                                         {"AfterCreateReference", a, false},
                                         {"AfterReference", a, false},
                                         {"AfterCreateReferenceAndRecordEdits", a, false},
                                         {"AfterSceneReadAndRecordEdits", a, false},
                                         {"SceneUpdate", a, false}}));
    EXPECT_EQ(recorder.referenceName, b);

    ASSERT_TRUE(MFileIO::save());
    EXPECT_EQ(take(), (std::vector<Seen>{{"BeforeSave", a, false}, {"AfterSave", a, false}}));
    // One each for saveAs, exportAll, newFile, open, importFile, reference and save.
    EXPECT_EQ(checks, 7) << "one check per operation before anything happens";
    EXPECT_FALSE(MFileIO::isReadingFile());
}

// The first half refuses operations on a scene that was never saved, the second half those that
// need a file on disk.
TEST_F(SceneMessagesTest, ACheckCallbackAnsweringNoCancelsTheOperation) {
    ASSERT_TRUE(mayasim::executeMel("createNode transform -n \"kept\";"));
    const std::string a = dir.file("a.ma");
    refuse = true;
    EXPECT_FALSE(MFileIO::saveAs(MString(a.c_str())));
    EXPECT_FALSE(MFileIO::newFile(true));
    // Neither the Before nor the After message is raised, so code that prepares something in a
    // Before message has nothing to undo after a refusal.
    EXPECT_TRUE(take().empty());
    EXPECT_FALSE(mayasim::findNode("kept").isNull());
    // The refused saveAs must not have renamed the scene either.
    EXPECT_NE(MFileIO::currentFile(), MString(a.c_str()));
    // The checks are let through once so that a.ma really exists. The open, import and reference
    // below can then fail because of the refusal and not for want of a file.
    refuse = false;
    ASSERT_TRUE(MFileIO::saveAs(MString(a.c_str())));
    // Drops the two messages of the save that was allowed, which would otherwise break the empty
    // list expected at the end.
    take();
    refuse = true;
    EXPECT_FALSE(MFileIO::open(MString(a.c_str())));
    EXPECT_FALSE(MFileIO::importFile(MString(a.c_str())));
    EXPECT_FALSE(MFileIO::exportAll(MString(dir.file("b.ma").c_str())));
    EXPECT_FALSE(MFileIO::reference(MString(a.c_str())));
    EXPECT_TRUE(take().empty()) << "a cancelled operation raises nothing after its check";
    EXPECT_FALSE(mayasim::findNode("kept").isNull()) << "a refused open leaves the scene";
}

TEST_F(SceneMessagesTest, AScenesReferencesRaiseTheirMessagesInsideItsRead) {
    const std::string asset = dir.file("asset.ma"), shot = dir.file("shot.ma");
    ASSERT_TRUE(mayasim::executeMel("createNode transform -n \"thing\";"));
    ASSERT_TRUE(MFileIO::saveAs(MString(asset.c_str())));
    ASSERT_TRUE(MFileIO::newFile(true));
    // The second argument, false, asks for the reference to be loaded at once, not deferred. The
    // namespace "ns" gives the names used below: the node ns:thing and the reference node nsRN.
    ASSERT_TRUE(MFileIO::reference(MString(asset.c_str()), false, false, "ns"));
    ASSERT_TRUE(MFileIO::saveAs(MString(shot.c_str())));
    // Starts the open from an empty scene, so that ns:thing can only come from reading shot.ma and
    // BeforeOpen sees the untitled name.
    ASSERT_TRUE(MFileIO::newFile(true));
    const std::string untitled = MFileIO::currentFile().asChar();
    take();
    // The setup's own saves, new scenes and reference were counted too, so the count starts again
    // for the open alone.
    checks = 0;
    ASSERT_TRUE(MFileIO::open(MString(shot.c_str())));
    // The reference's messages stand between the scene's BeforeFileRead and its AfterFileRead, and
    // the reading flag stays true for all of them, even those that report false when a reference
    // is made by hand. The current file is shot throughout, also while asset.ma is read.
    // AfterSceneReadAndRecordEdits and SceneUpdate come once, for the whole open.
    EXPECT_EQ(take(), (std::vector<Seen>{{"BeforeOpen", untitled, false},
                                         {"BeforeFileRead", shot, true},
                                         {"BeforeReference", shot, true},
                                         {"BeforeCreateReference", shot, true},
                                         {"BeforeCreateReferenceAndRecordEdits", shot, true},
                                         {"BeforeFileRead", shot, true},
                                         {"AfterFileRead", shot, true},
                                         {"AfterCreateReference", shot, true},
                                         {"AfterReference", shot, true},
                                         {"AfterCreateReferenceAndRecordEdits", shot, true},
                                         {"AfterFileRead", shot, true},
                                         {"AfterOpen", shot, false},
                                         {"AfterSceneReadAndRecordEdits", shot, false},
                                         {"SceneUpdate", shot, false}}))
        << "the scene's read is one operation: its reference raises no end of its own";
    EXPECT_EQ(recorder.referenceName, asset);
    EXPECT_EQ(checks, 2) << "the open's check and the reference's";
    EXPECT_FALSE(mayasim::findNode("ns:thing").isNull());

    // A scene's reference its check turns down is still made, unloaded, so that saving keeps it.
    MStatus s;
    // The fixture's own check for this message is still registered and would answer yes, so the no
    // comes from this one. A lambda without captures converts to the plain function pointer the
    // call expects.
    const MCallbackId refuseReferences = MSceneMessage::addCheckCallback(
        MSceneMessage::kBeforeCreateReferenceCheck, [](bool* go, void*) { *go = false; }, nullptr, &s);
    ASSERT_TRUE(s);
    ASSERT_TRUE(MFileIO::open(MString(shot.c_str()), nullptr, true));
    // Its id was never put into ids, so it is removed here and TearDown does not meet it.
    EXPECT_TRUE(MMessage::removeCallback(refuseReferences));
    // The referenced node is missing but its reference node is there: the reference exists in the
    // unloaded state.
    EXPECT_TRUE(mayasim::findNode("ns:thing").isNull());
    EXPECT_FALSE(mayasim::findNode("nsRN").isNull());
    const std::vector<Seen> seen = take();
    // The one read counted is that of shot.ma itself. The open above, with the reference allowed,
    // raised BeforeFileRead twice.
    EXPECT_EQ(
        std::count_if(seen.begin(), seen.end(), [](const Seen& x) { return x.message == "BeforeFileRead"; }),
        1)
        << "the refused reference reads nothing";
}

TEST_F(SceneMessagesTest, RemovedCallbacksHearNothingMore) {
    // The first id is that of BeforeNew, the first entry of the table in SetUp.
    ASSERT_TRUE(MMessage::removeCallback(ids[0]));
    EXPECT_FALSE(MMessage::removeCallback(ids[0])) << "an id is removed once";
    // Takes the dead id out of the array, since TearDown expects every id it removes to be
    // registered still.
    ids.remove(0);
    ASSERT_TRUE(MFileIO::newFile(true));
    const std::string untitled = MFileIO::currentFile().asChar();
    // BeforeNew is gone from the list while the other two callbacks still answer, so removing one
    // id leaves its neighbours in place.
    EXPECT_EQ(take(), (std::vector<Seen>{{"AfterNew", untitled, false}, {"SceneUpdate", untitled, false}}));
}

TEST_F(SceneMessagesTest, LoadingAndUnloadingAReferenceRaiseTheirMessages) {
    const std::string asset = dir.file("asset.ma"), shot = dir.file("shot.ma");
    ASSERT_TRUE(mayasim::executeMel("createNode transform -n \"thing\";"));
    ASSERT_TRUE(MFileIO::saveAs(MString(asset.c_str())));
    ASSERT_TRUE(MFileIO::newFile(true));
    // Drops the messages of writing the asset; the list below begins with the save of shot.ma.
    take();
    ASSERT_TRUE(MFileIO::saveAs(MString(shot.c_str())));
    // Here the second argument is true, so the reference is made but its file is left unread.
    ASSERT_TRUE(MFileIO::reference(MString(asset.c_str()), true, false, "ns"));
    // The same messages as for a loaded reference, without the FileRead pair in the middle. A
    // callback that waits for AfterFileRead would never hear of a deferred reference.
    EXPECT_EQ(take(), (std::vector<Seen>{{"BeforeSave", shot, false},
                                         {"AfterSave", shot, false},
                                         {"BeforeReference", shot, false},
                                         {"BeforeCreateReference", shot, false},
                                         {"BeforeCreateReferenceAndRecordEdits", shot, false},
                                         {"AfterCreateReference", shot, false},
                                         {"AfterReference", shot, false},
                                         {"AfterCreateReferenceAndRecordEdits", shot, false},
                                         {"AfterSceneReadAndRecordEdits", shot, false},
                                         {"SceneUpdate", shot, false}}))
        << "a deferred reference reads nothing";

    MStatus s;
    // The call answers with the reference's file. That asset.ma is read now, and was not before,
    // shows in the FileRead pair below.
    EXPECT_EQ(MFileIO::loadReferenceByNode("nsRN", &s), MString(asset.c_str()));
    ASSERT_TRUE(s);
    // Loading has the shape of creating, with LoadReference in place of CreateReference. Since no
    // scene is being read around it, the reading flag is true for the FileRead pair alone.
    EXPECT_EQ(take(), (std::vector<Seen>{{"BeforeReference", shot, false},
                                         {"BeforeLoadReference", shot, false},
                                         {"BeforeLoadReferenceAndRecordEdits", shot, false},
                                         {"BeforeFileRead", shot, true},
                                         {"AfterFileRead", shot, true},
                                         {"AfterLoadReference", shot, false},
                                         {"AfterReference", shot, false},
                                         {"AfterLoadReferenceAndRecordEdits", shot, false},
                                         {"AfterSceneReadAndRecordEdits", shot, false},
                                         {"SceneUpdate", shot, false}}));
    EXPECT_EQ(recorder.referenceName, asset);

    EXPECT_EQ(MFileIO::unloadReferenceByNode("nsRN", &s), MString(asset.c_str()));
    ASSERT_TRUE(s);
    // An unload raises no BeforeReference or AfterReference, and no record-edits message either,
    // so code that follows references through those must listen to the unload messages as well.
    EXPECT_EQ(take(), (std::vector<Seen>{{"BeforeUnloadReference", shot, false},
                                         {"AfterUnloadReference", shot, false},
                                         {"SceneUpdate", shot, false}}));
    EXPECT_TRUE(mayasim::findNode("ns:thing").isNull());
}

// File checks that send every read of one file to another, as pipelines move scenes and assets.
struct Redirect {
    // Full paths: a file equal to from is replaced by to, and other files pass unchanged.
    std::string from, to;
    // The files the check was asked about, under the names they had before any replacement.
    std::vector<std::string> seen;
    bool refuse = false;
};

// Notes the file first and renames it second, so seen tells what the operation asked for. The new
// name travels back through the MFileObject reference, and the answer through go, even when both
// change in one call.
void redirect(bool* go, MFileObject& file, void* data) {
    auto* r = static_cast<Redirect*>(data);
    r->seen.emplace_back(file.rawFullName().asChar());
    if (r->from == file.rawFullName().asChar()) file.setRawFullName(MString(r->to.c_str()));
    *go = !r->refuse;
}

TEST_F(SceneMessagesTest, FileChecksSeeTheFileAndMayNameAnother) {
    const std::string a = dir.file("a.ma"), b = dir.file("b.ma"), shot = dir.file("shot.ma");
    ASSERT_TRUE(mayasim::executeMel("createNode transform -n \"fromA\";"));
    ASSERT_TRUE(MFileIO::saveAs(MString(a.c_str())));
    ASSERT_TRUE(MFileIO::newFile(true));
    ASSERT_TRUE(mayasim::executeMel("createNode transform -n \"fromB\";"));
    ASSERT_TRUE(MFileIO::saveAs(MString(b.c_str())));

    // Only the checks of operations on a file take a file check.
    MStatus s;
    // A new scene has no file to show, and kAfterOpen is not a check at all. Both are turned down
    // with the id 0 and kInvalidParameter, so nothing is registered and the null client data is
    // never used.
    EXPECT_EQ(MSceneMessage::addCheckFileCallback(MSceneMessage::kBeforeNewCheck, redirect, nullptr, &s), 0u);
    EXPECT_EQ(s, MStatus::kInvalidParameter);
    EXPECT_EQ(MSceneMessage::addCheckFileCallback(MSceneMessage::kAfterOpen, redirect, nullptr, &s), 0u);
    EXPECT_EQ(s, MStatus::kInvalidParameter);

    // The callback keeps the address of this local. No open may therefore start once the test body
    // has ended; TearDown does no more than remove the ids.
    Redirect toB{a, b, {}, false};
    ids.append(MSceneMessage::addCheckFileCallback(MSceneMessage::kBeforeOpenCheck, redirect, &toB, &s));
    ASSERT_TRUE(s);
    // The scene still holds fromB from writing b.ma. It has to go, or the test below would find
    // that node without anything having been read.
    ASSERT_TRUE(MFileIO::newFile(true));
    take();
    ASSERT_TRUE(MFileIO::open(MString(a.c_str())));
    // Exactly one entry: the check is asked about a and is not asked again about the file it
    // named.
    EXPECT_EQ(toB.seen, std::vector<std::string>{a});
    EXPECT_FALSE(mayasim::findNode("fromB").isNull()) << "the open read the file the check named";
    EXPECT_TRUE(mayasim::findNode("fromA").isNull());
    // The scene takes its name from the file that was read, not from the one passed to open, so a
    // later save goes to b.
    EXPECT_EQ(MFileIO::currentFile(), MString(b.c_str()));
    EXPECT_EQ(MFileIO::beforeOpenFilename(), MString(b.c_str()));
    const std::vector<Seen> seen = take();
    EXPECT_TRUE(std::find(seen.begin(), seen.end(), Seen{"AfterFileRead", b, true}) != seen.end())
        << "the read's callbacks see the file the check named";

    // A file check answering no cancels like any check.
    Redirect refuseImport{std::string(), std::string(), {}, true};
    // This check is added beside the fixture's own import check, which says yes as refuse is false
    // there; the one no is enough to cancel.
    ids.append(
        MSceneMessage::addCheckFileCallback(MSceneMessage::kBeforeImportCheck, redirect, &refuseImport));
    EXPECT_FALSE(MFileIO::importFile(MString(a.c_str())));
    EXPECT_EQ(refuseImport.seen, std::vector<std::string>{a});
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(mayasim::findNode("fromA").isNull());

    // A scene's reference is sent to another file as the scene is opened; the reference keeps the new file.
    ASSERT_TRUE(MFileIO::newFile(true));
    // The reference check that redirects is not registered yet, so shot.ma is written with a as
    // its reference. The open check registered above stays active, but it renames a alone and lets
    // shot.ma through.
    ASSERT_TRUE(MFileIO::reference(MString(a.c_str()), false, false, "ns"));
    ASSERT_TRUE(MFileIO::saveAs(MString(shot.c_str())));
    Redirect referenceToB{a, b, {}, false};
    ids.append(MSceneMessage::addCheckFileCallback(MSceneMessage::kBeforeCreateReferenceCheck, redirect,
                                                   &referenceToB));
    ASSERT_TRUE(MFileIO::open(MString(shot.c_str()), nullptr, true));
    // Asked once, with the name that stands in shot.ma.
    EXPECT_EQ(referenceToB.seen, std::vector<std::string>{a});
    EXPECT_FALSE(mayasim::findNode("ns:fromB").isNull());
    EXPECT_TRUE(mayasim::findNode("ns:fromA").isNull());
    MStringArray references;
    // The scene's list of references must give the replacement too, otherwise saving the scene
    // would write the old file again.
    ASSERT_TRUE(MFileIO::getReferences(references));
    ASSERT_EQ(references.length(), 1u);
    EXPECT_EQ(references[0], MString(b.c_str()));
    EXPECT_EQ(recorder.referenceName, b) << "beforeReferenceFilename answers the file read";
}

// What reference callbacks hear: the message, the reference node's name ("" for none) and the file.
struct ReferenceHeard {
    // One line for each call, in the order of the calls; the two callbacks below write different
    // formats.
    std::vector<std::string> seen;
    // Used by the check alone: a reference to from is sent to to.
    std::string from, to;
};

// Writes "id name file", for example "12 nsRN /tmp/a.ma". One function and one client data serve
// several messages, so the current callback's id is what tells them apart. With a null node the
// name is empty and two spaces follow the id.
void heardReference(const MObject& node, const MFileObject& file, void* data) {
    auto* heard = static_cast<ReferenceHeard*>(data);
    // A null node is answered before the function set is built, since there is no node to ask for
    // a name.
    const std::string name = node.isNull() ? std::string() : MFnDependencyNode(node).name().asChar();
    heard->seen.push_back(std::to_string(MMessage::currentCallbackId()) + " " + name + " " +
                          file.rawFullName().asChar());
}

// Writes "check " and the node's name, or just "check " when there is no node yet, then swaps the
// file if it matches. It lets the operation go on in either case.
void checkReference(bool* go, const MObject& node, MFileObject& file, void* data) {
    auto* heard = static_cast<ReferenceHeard*>(data);
    heard->seen.push_back(std::string("check ") +
                          (node.isNull() ? "" : MFnDependencyNode(node).name().asChar()));
    if (heard->from == file.rawFullName().asChar()) file.setRawFullName(MString(heard->to.c_str()));
    *go = true;
}

TEST_F(SceneMessagesTest, ReferenceCallbacksGetTheReferenceNodeAndItsFile) {
    const std::string a = dir.file("a.ma"), b = dir.file("b.ma");
    ASSERT_TRUE(mayasim::executeMel("createNode transform -n \"fromA\";"));
    ASSERT_TRUE(MFileIO::saveAs(MString(a.c_str())));
    ASSERT_TRUE(MFileIO::newFile(true));
    ASSERT_TRUE(mayasim::executeMel("createNode transform -n \"fromB\";"));
    ASSERT_TRUE(MFileIO::saveAs(MString(b.c_str())));
    ASSERT_TRUE(MFileIO::newFile(true));

    MStatus s;
    // An open is not about one reference, so there would be no node to pass; the same holds for
    // the open check further down.
    EXPECT_EQ(MSceneMessage::addReferenceCallback(MSceneMessage::kAfterOpen, heardReference, nullptr, &s),
              0u);
    EXPECT_EQ(s, MStatus::kInvalidParameter) << "only reference messages have a reference to tell";
    EXPECT_EQ(MSceneMessage::addCheckReferenceCallback(MSceneMessage::kBeforeOpenCheck, checkReference,
                                                       nullptr, &s),
              0u);
    EXPECT_EQ(s, MStatus::kInvalidParameter);

    ReferenceHeard heard{{}, a, b};
    // The ids are given out at run time and cannot stand in the expected text, so this maps each
    // one to a readable name.
    std::map<MCallbackId, std::string> names;
    // No BeforeLoad or BeforeUnload callback is added, so the load and unload lists further down
    // hold one message line each.
    for (const auto& m : {std::make_pair(MSceneMessage::kBeforeCreateReference, "BeforeCreate"),
                          std::make_pair(MSceneMessage::kAfterCreateReference, "AfterCreate"),
                          std::make_pair(MSceneMessage::kAfterLoadReference, "AfterLoad"),
                          std::make_pair(MSceneMessage::kAfterUnloadReference, "AfterUnload")}) {
        const MCallbackId id = MSceneMessage::addReferenceCallback(m.first, heardReference, &heard, &s);
        ASSERT_TRUE(s);
        ids.append(id);
        names[id] = m.second;
    }
    ids.append(MSceneMessage::addCheckReferenceCallback(MSceneMessage::kBeforeLoadReferenceCheck,
                                                        checkReference, &heard, &s));
    ASSERT_TRUE(s);
    ids.append(MSceneMessage::addCheckReferenceCallback(MSceneMessage::kBeforeCreateReferenceCheck,
                                                        checkReference, &heard, &s));
    ASSERT_TRUE(s);
    // Turns the raw lines into comparable ones and clears them, as take() does for the recorder.
    // The text before the first space is either the word check, and the line stays, or an id,
    // which is replaced: "12 nsRN /tmp/a.ma" becomes "AfterLoad nsRN /tmp/a.ma". The rest keeps
    // its leading space, so a nameless node still shows as two spaces.
    const auto said = [&] {
        std::vector<std::string> out;
        for (const std::string& line : heard.seen) {
            const size_t space = line.find(' ');
            const std::string head = line.substr(0, space);
            out.push_back(head == "check" ? line : names[std::stoul(head)] + line.substr(space));
        }
        heard.seen.clear();
        return out;
    };

    // Made deferred: the check names no node yet and is not asked to change the file (it is b already).
    heard.from.clear();
    ASSERT_TRUE(MFileIO::reference(MString(a.c_str()), true, false, "ns"));
    // The reference node is born between the two messages: the check and BeforeCreate get a null
    // node, and AfterCreate already gets nsRN.
    EXPECT_EQ(said(), (std::vector<std::string>{"check ", "BeforeCreate  " + a, "AfterCreate nsRN " + a}));

    // Its load check sees the node and sends the reference to another file, which it then reads and keeps.
    heard.from = a;
    MStatus loaded;
    // Answers with the replacement, not with the file the reference was made with.
    EXPECT_EQ(MFileIO::loadReferenceByNode("nsRN", &loaded), MString(b.c_str()));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(said(), (std::vector<std::string>{"check nsRN", "AfterLoad nsRN " + b}));
    EXPECT_FALSE(mayasim::findNode("ns:fromB").isNull());
    EXPECT_TRUE(mayasim::findNode("ns:fromA").isNull());

    ASSERT_TRUE(MFileIO::unloadReferenceByNode("nsRN", &loaded).length() > 0);
    // The unload still reports b, so the replacement outlived the load that chose it.
    EXPECT_EQ(said(), (std::vector<std::string>{"AfterUnload nsRN " + b}));
}

}  // namespace
