// The skinning stage and the controller binding driven through the host: controllers of every kind bound
// and applied by the fur node move the strands exactly as the core library does on a copy of the scene,
// the clump records reach the controller as clump ids, and records that cannot be trusted are refused.
#include "StagesTestSupport.h"

#include "SkinningScene.h"
#include "SkinningSceneOnNode.h"
#include "YmMavoFurSkinningNode.h"
#include "YMavoSkinning.h"
#include "YMavoSkinningCurvesCtrl.h"
#include "YmMavoSkinningNodeRecord.h"

#include <maya/MDGModifier.h>

#include <mayasim/Scripting.h>

#include <string>

namespace stagestest {
namespace {

using skintest::Kind;

// A controller that only records what the fur node asks of it.
class RecordingController : public YMavoSkinning::ControllerInterface {
public:
    explicit RecordingController(std::vector<std::string>* log = nullptr, std::string name = {})
        : m_log(log), m_name(std::move(name)) {}
    bool updateBones(const YMavoFur&, float scale) override {
        scales.push_back(scale);
        if (m_log) m_log->push_back(m_name);
        return false;
    }
    std::size_t getNumClumps() const override { return 0; }
    std::size_t serializedBindingsBufferSize() const override { return 0; }
    void serializeBindings(std::uint32_t*&) const override {}
    bool deserializeBindings(const std::uint32_t*&, std::size_t) override { return false; }
    void updateAllControlCVs(const float*, std::size_t, const YMavoAffineMatrix<float>*) override {}
    void updateAllControlCVs(const double*, std::size_t, const YMavoAffineMatrix<double>*) override {}
    std::size_t getNumGuidePrims() const override { return 0; }
    const Yvec3<float>* getBindPoseControlCVs(std::size_t, std::size_t* count) const override {
        if (count) *count = 0;
        return nullptr;
    }
    const Yvec3<float>* getCurrentControlCVs(std::size_t, std::size_t* count) const override {
        if (count) *count = 0;
        return nullptr;
    }
    const std::uint32_t* getFaceIndices(std::size_t, std::vector<std::uint32_t>*) const override { return nullptr; }
    bool updateBindings(YMavoFur& fur) override {
        ++binds;
        hadIds = m_clumpIDsForBindings != nullptr;
        ids.clear();
        if (hadIds) ids.assign(m_clumpIDsForBindings, m_clumpIDsForBindings + fur.numStrands());
        return true;
    }
    std::size_t numBonesForClump(std::size_t) const override { return 0; }

    std::vector<float> scales;
    int binds = 0;
    bool hadIds = false;
    std::vector<std::uint32_t> ids;

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

class SkinningStageTest : public StagesTest {
protected:
    MObject addSkinningNode(const void* record, unsigned int index) {
        MObject n = createRecordSource(record);
        connect(plugOf(n, "skinningNode"), plug("skinningNodes").elementByLogicalIndex(index));
        return n;
    }
    int bindAt(int index) {
        // Another index first, so that the binding runs again even when the index stays the same.
        EXPECT_TRUE(plug("deformerIndex").setValue(index + 1000));
        EXPECT_TRUE(plug("deformerIndex").setValue(index));
        return plug("bindSkinCtrl").asInt();
    }
    void play() { ASSERT_TRUE(plug("phase").setValue(static_cast<short>(1))); }
    static std::vector<std::string> errors() { return mayasim::messageTexts(mayasim::MessageKind::Error); }
};

MIntArray recordsOf(const std::vector<std::uint32_t>& clumpIds) {
    std::uint32_t clumps = 0;
    for (std::uint32_t c : clumpIds) clumps = std::max(clumps, c + 1);
    MIntArray records;
    for (std::uint32_t c = 0; c < clumps; ++c) {
        std::vector<int> members;
        for (std::size_t s = 0; s < clumpIds.size(); ++s)
            if (clumpIds[s] == c) members.push_back(static_cast<int>(s));
        records.append(static_cast<int>(members.size()));
        for (int s : members) records.append(s);
    }
    return records;
}

// A fur skinning node of each kind, wired as a user wires one (curves or meshes on its inputs, settings
// on its attributes), bound and played by the fur node, moves the strands as the core library does with
// the same controller fed directly.
TEST_F(SkinningStageTest, ControllersOfEveryKindMoveTheStrandsAsTheCoreLibraryDoes) {
    for (Kind kind : {Kind::Curves, Kind::Surface, Kind::Cage}) {
        SCOPED_TRACE(skintest::kindName(kind));
        TearDown();
        SetUp();
        skintest::Scene viaNode(kind), direct(kind);
        MObject target = node;
        ASSERT_TRUE(YmMavoFurNode::CopyFurObjectToMayaNode(target, *viaNode.fur));
        setIntArray(plug("clumpIndex"), recordsOf(viaNode.clumpIds));
        saveGroomWithScene();

        YmMavoSkinningNodeSettings settings;
        settings.skinningMode = kind == Kind::Curves ? 0 : kind == Kind::Surface ? 1 : 2;
        settings.envelope = 0.8f;
        settings.clingPower = 0.5f;
        settings.wetnessBias = 0.25f;
        settings.guidesRerootRatio = 0.0f;
        settings.degree = 3;
        settings.deformationProfile = {{0.2f, 0.0f, 1}, {1.0f, 1.0f, 1}};
        const MObject skin = makeSkinningNodeForScene(viaNode);
        setSkinningNodeSettings(skin, settings);
        connect(plugOf(skin, "skinningNode"), plug("skinningNodes").elementByLogicalIndex(0));
        ASSERT_EQ(bindAt(0), 1);
        YMavoSkinning::ControllerInterface* bound = YmMavoFurSkinningNode::furSkinningNode(skin)->controller();
        ASSERT_NE(bound, nullptr);
        // The curve degree comes from the skinning node's settings; the other kinds have none.
        if (kind == Kind::Curves)
            dynamic_cast<YMavoSkinning::CurvesController&>(*direct.ctrl).setDegreeForBindings(3);
        // The core library works on the groom as the node has it once played: read from its file.
        direct.fur = groomFromFile();
        ASSERT_TRUE(direct.bind());
        EXPECT_EQ(bound->getControlledStrands(), direct.ctrl->getControlledStrands());

        const std::vector<float> bent = direct.bentPoints(0.6f);
        moveSkinningNodeShapes(skin, bent);
        direct.ctrl->setEnvelope(settings.envelope);
        direct.ctrl->setDeformationProfile(settings.deformationProfile);
        direct.ctrl->setRadialCompressionParams(settings.clingPower, settings.wetnessBias);
        direct.ctrl->setGuidesRerootRatio(settings.guidesRerootRatio);
        const auto rest = skintest::positions(*furNode->fur(false));
        play();
        evaluate();
        // The skinning stage gets the strands re-rooted by playback; so does the core library here.
        direct.fur->rerootStrands(1.0f, false, false, false);
        ASSERT_TRUE(direct.evaluate(bent));

        const auto moved = skintest::positions(*furNode->fur(false));
        const auto expected = skintest::positions(*direct.fur);
        ASSERT_EQ(moved.size(), expected.size());
        float change = 0.0f, worst = 0.0f;
        for (std::size_t i = 0; i < moved.size(); ++i) {
            change = std::max(change, (moved[i] - rest[i]).length());
            worst = std::max(worst, (moved[i] - expected[i]).length());
        }
        EXPECT_GT(change, 0.05f) << "the strands followed the controls";
        // The node hands its controller the points in a frame of their own and the frame apart: the
        // same motion, up to single-precision rounding.
        EXPECT_LT(worst, 1e-4f);
    }
}

TEST_F(SkinningStageTest, ClumpRecordsBecomeClumpIds) {
    giveGroom(8);
    YmMavoSkinningNodeSettings settings;
    RecordingController controller;
    YmMavoSkinningNodeRecord record;
    record.controller = &controller;
    record.settings = &settings;
    addSkinningNode(&record, 0);
    constexpr std::uint32_t none = 0xFFFFFFFFu;

    struct Case {
        const char* name;
        MIntArray records;
        bool hadIds;
        std::vector<std::uint32_t> ids;
        bool message;
    };
    const Case cases[] = {
        {"empty record counts, strand 9 out of range", ints({2, 5, 7, 0, 1, 9}), true,
         {none, none, none, none, none, 0, none, 0}, false},
        {"three clumps", ints({1, 0, 2, 3, 4, 1, 7}), true, {0, none, none, 1, 1, none, none, 2}, false},
        {"a count past the end is refused", ints({2, 5, 7, 3, 1}), false, {}, true},
        {"a negative count is refused", ints({1, 2, -1, 4}), false, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setIntArray(plug("clumpIndex"), c.records);
        mayasim::clearMessages();
        EXPECT_EQ(bindAt(0), 1);
        EXPECT_EQ(controller.hadIds, c.hadIds);
        if (c.hadIds) {
            EXPECT_EQ(controller.ids, c.ids);
        }
        EXPECT_EQ(errors().size(), c.message ? 1u : 0u);
        if (c.message && !errors().empty()) {
            EXPECT_NE(errors()[0].find("of attribute \"clumpIndex\""), std::string::npos) << errors()[0];
        }
    }

    // A region without its clump attribute binds without ids and says nothing.
    settings.clumpRegionName = "left";
    mayasim::clearMessages();
    EXPECT_EQ(bindAt(0), 1);
    EXPECT_FALSE(controller.hadIds);
    EXPECT_TRUE(errors().empty());
    ASSERT_TRUE(mayasim::executeMel("addAttr -ln clumpIndex_left -dt Int32Array furShape"));
    setIntArray(plug("clumpIndex_left"), ints({1, 6}));
    EXPECT_EQ(bindAt(0), 1);
    EXPECT_EQ(controller.ids, (std::vector<std::uint32_t>{none, none, none, none, none, none, 0, none}));

    // Indices without an element answer 0 and bind nothing.
    const int before = controller.binds;
    EXPECT_EQ(bindAt(-1), 0);
    EXPECT_EQ(bindAt(5), 0);
    EXPECT_EQ(controller.binds, before);
}

TEST_F(SkinningStageTest, StageAppliesEveryTrustedRecordInOrder) {
    expectError(kNoUpdateFileToRead);
    giveGroom(4);
    std::vector<std::string> log;
    YmMavoSkinningNodeSettings settings;
    RecordingController first(&log, "first"), second(&log, "second");
    YmMavoSkinningNodeRecord a, b, withoutController;
    a.controller = &first;
    a.settings = &settings;
    b.controller = &second;
    b.settings = &settings;
    withoutController.settings = &settings;
    int notARecord = 0;
    addSkinningNode(&a, 0);
    addSkinningNode(&notARecord, 1);
    addSkinningNode(&withoutController, 2);
    addSkinningNode(&b, 3);
    ASSERT_TRUE(plug("shapeResizingScale").setValue(1.5f));
    play();

    ASSERT_TRUE(plug("transformStrands").setValue(false));
    evaluate();
    EXPECT_TRUE(log.empty()) << "nothing is touched while strands are not transformed";

    ASSERT_TRUE(plug("transformStrands").setValue(true));
    mayasim::clearMessages();
    evaluate();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(first.scales, (std::vector<float>{1.5f}));
    const auto messages = errors();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Could not fetch skinning node data.");
    EXPECT_NE(messages[1].find("without a skinning controller"), std::string::npos) << messages[1];

    // A record that no longer lives is not followed.
    {
        YmMavoSkinningNodeRecord gone;
        gone.controller = &first;
        gone.settings = &settings;
        addSkinningNode(&gone, 4);
    }
    log.clear();
    mayasim::clearMessages();
    evaluate();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(errors().size(), 3u);

    // Binding refuses what the stage refuses.
    mayasim::clearMessages();
    plug("deformerIndex").setValue(2);
    MStatus status;
    plug("bindSkinCtrl").asInt(&status);
    EXPECT_FALSE(status);
    EXPECT_EQ(first.binds + second.binds, 0);
    EXPECT_FALSE(errors().empty());
}

}  // namespace
}  // namespace stagestest
