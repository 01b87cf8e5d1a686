// The scene messages each file operation raises, in order, with what MFileIO answers inside the callbacks.
#include <gtest/gtest.h>
#include <mavotest/TempDir.h>
#include <maya/MCallbackIdArray.h>
#include <maya/MFileIO.h>
#include <maya/MSceneMessage.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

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

struct Recorder {
    std::vector<Seen> seen;
    std::string importName, referenceName;
};

struct Watched {
    MSceneMessage::Message message;
    const char* name;
    Recorder* recorder;
};

class SceneMessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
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
            {MSceneMessage::kSceneUpdate, "SceneUpdate"}};
        for (const auto& m : messages) watched.push_back(Watched{m.first, m.second, &recorder});
        for (Watched& w : watched) {
            MStatus s;
            ids.append(MSceneMessage::addCallback(w.message, &SceneMessagesTest::record, &w, &s));
            ASSERT_TRUE(s);
        }
        static const MSceneMessage::Message checks[] = {
            MSceneMessage::kBeforeNewCheck,    MSceneMessage::kBeforeOpenCheck,
            MSceneMessage::kBeforeSaveCheck,   MSceneMessage::kBeforeImportCheck,
            MSceneMessage::kBeforeExportCheck, MSceneMessage::kBeforeCreateReferenceCheck};
        for (MSceneMessage::Message m : checks)
            ids.append(MSceneMessage::addCheckCallback(m, &SceneMessagesTest::check, this));
    }
    void TearDown() override { EXPECT_TRUE(MMessage::removeCallbacks(ids)); }

    static void record(void* data) {
        const Watched& w = *static_cast<Watched*>(data);
        w.recorder->seen.push_back(Seen{w.name, MFileIO::currentFile().asChar(), MFileIO::isReadingFile()});
        if (w.message == MSceneMessage::kBeforeImport)
            w.recorder->importName = MFileIO::beforeImportFilename().asChar();
        if (w.message == MSceneMessage::kBeforeReference)
            w.recorder->referenceName = MFileIO::beforeReferenceFilename().asChar();
    }
    static void check(bool* go, void* data) {
        auto* self = static_cast<SceneMessagesTest*>(data);
        ++self->checks;
        *go = !self->refuse;
    }

    std::vector<Seen> take() {
        std::vector<Seen> out;
        out.swap(recorder.seen);
        return out;
    }

    mayasim::Session session;
    mavotest::TempDir dir;
    Recorder recorder;
    std::vector<Watched> watched;
    MCallbackIdArray ids;
    int checks = 0;
    bool refuse = false;
};

TEST_F(SceneMessagesTest, EachOperationRaisesItsMessagesInOrder) {
    const std::string untitled = MFileIO::currentFile().asChar();
    const std::string a = dir.file("a.ma"), b = dir.file("b.ma");
    ASSERT_TRUE(mayasim::executeMel("createNode transform -n \"thing\";"));

    ASSERT_TRUE(MFileIO::saveAs(MString(a.c_str())));
    EXPECT_EQ(take(), (std::vector<Seen>{{"BeforeSave", a, false}, {"AfterSave", a, false}}));

    ASSERT_TRUE(MFileIO::exportAll(MString(b.c_str())));
    EXPECT_EQ(take(),
              (std::vector<Seen>{
                  {"BeforeExport", a, false}, {"ExportStarted", b, false}, {"AfterExport", a, false}}))
        << "the export file is the active one from the export's start; the scene keeps its name";

    ASSERT_TRUE(MFileIO::newFile(true));
    EXPECT_EQ(take(), (std::vector<Seen>{
                          {"BeforeNew", a, false}, {"AfterNew", untitled, false}, {"SceneUpdate", untitled, false}}));

    ASSERT_TRUE(MFileIO::open(MString(a.c_str())));
    EXPECT_EQ(take(), (std::vector<Seen>{{"BeforeOpen", untitled, false},
                                         {"BeforeFileRead", a, true},
                                         {"AfterFileRead", a, true},
                                         {"AfterOpen", a, false},
                                         {"AfterSceneReadAndRecordEdits", a, false},
                                         {"SceneUpdate", a, false}}));

    ASSERT_TRUE(MFileIO::importFile(MString(b.c_str())));
    EXPECT_EQ(take(), (std::vector<Seen>{{"BeforeImport", a, false},
                                         {"BeforeFileRead", a, true},
                                         {"AfterFileRead", a, true},
                                         {"AfterImport", a, false},
                                         {"AfterSceneReadAndRecordEdits", a, false}}))
        << "an import adds nodes, not a loaded file";
    EXPECT_EQ(recorder.importName, b);

    ASSERT_TRUE(MFileIO::reference(MString(b.c_str())));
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
    EXPECT_EQ(checks, 7) << "one check per operation before anything happens";
    EXPECT_FALSE(MFileIO::isReadingFile());
}

TEST_F(SceneMessagesTest, ACheckCallbackAnsweringNoCancelsTheOperation) {
    ASSERT_TRUE(mayasim::executeMel("createNode transform -n \"kept\";"));
    const std::string a = dir.file("a.ma");
    refuse = true;
    EXPECT_FALSE(MFileIO::saveAs(MString(a.c_str())));
    EXPECT_FALSE(MFileIO::newFile(true));
    EXPECT_TRUE(take().empty());
    EXPECT_FALSE(mayasim::findNode("kept").isNull());
    EXPECT_NE(MFileIO::currentFile(), MString(a.c_str()));
    refuse = false;
    ASSERT_TRUE(MFileIO::saveAs(MString(a.c_str())));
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
    ASSERT_TRUE(MFileIO::reference(MString(asset.c_str()), false, false, "ns"));
    ASSERT_TRUE(MFileIO::saveAs(MString(shot.c_str())));
    ASSERT_TRUE(MFileIO::newFile(true));
    const std::string untitled = MFileIO::currentFile().asChar();
    take();
    checks = 0;
    ASSERT_TRUE(MFileIO::open(MString(shot.c_str())));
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
    const MCallbackId refuseReferences = MSceneMessage::addCheckCallback(
        MSceneMessage::kBeforeCreateReferenceCheck, [](bool* go, void*) { *go = false; }, nullptr, &s);
    ASSERT_TRUE(s);
    ASSERT_TRUE(MFileIO::open(MString(shot.c_str()), nullptr, true));
    EXPECT_TRUE(MMessage::removeCallback(refuseReferences));
    EXPECT_TRUE(mayasim::findNode("ns:thing").isNull());
    EXPECT_FALSE(mayasim::findNode("nsRN").isNull());
    const std::vector<Seen> seen = take();
    EXPECT_EQ(
        std::count_if(seen.begin(), seen.end(), [](const Seen& x) { return x.message == "BeforeFileRead"; }),
        1)
        << "the refused reference reads nothing";
}

TEST_F(SceneMessagesTest, RemovedCallbacksHearNothingMore) {
    ASSERT_TRUE(MMessage::removeCallback(ids[0]));
    EXPECT_FALSE(MMessage::removeCallback(ids[0])) << "an id is removed once";
    ids.remove(0);
    ASSERT_TRUE(MFileIO::newFile(true));
    const std::string untitled = MFileIO::currentFile().asChar();
    EXPECT_EQ(take(), (std::vector<Seen>{{"AfterNew", untitled, false}, {"SceneUpdate", untitled, false}}));
}

}  // namespace
