// The debris node driven as a user wires it: an OBJ folder written by the test, its `toFurNode` into the
// fur node's `fromDebrisNodes`, its inputs set through plugs. What it places is read back from the groom's
// debris object; what its change detection decided is read from its rebuild and refresh counts.
#include "DeformerScene.h"

#include "YCRC32C.h"
#include "YMavoDebris.h"
#include "YmMavoAttachedNodes.h"
#include "YmMavoDebrisShaders.h"

#include <mavotest/AttributeTable.h>
#include <mavotest/MessageCapture.h>
#include <mavotest/Process.h>

#include <maya/MAnimControl.h>
#include <maya/MDGModifier.h>
#include <maya/MFileIO.h>
#include <maya/MFloatArray.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnFloatArrayData.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnPointArrayData.h>
#include <maya/MObjectArray.h>
#include <maya/MPointArray.h>
#include <maya/MRampAttribute.h>

#include <mayasim/GLCallRecorder.h>
#include <mayasim/Session.h>
#include <mayasim/Viewport.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>

namespace stagestest {
namespace {

class DebrisNodeTest : public DeformerSceneTest {
protected:
    // A debris node on the test's prototype folder in the given mode, linked to the fur node and
    // evaluated once.
    MObject linkedDebrisNode(short mode) {
        MObject n = createDebrisNode();
        EXPECT_TRUE(plugOf(n, "objDirectoryPath").setValue(MString(debrisPrototypeFolder().c_str())));
        EXPECT_TRUE(plugOf(n, "mode").setValue(mode));
        EXPECT_TRUE(plugOf(n, "seed").setValue(5));
        connect(plugOf(n, "toFurNode"), plug("fromDebrisNodes").elementByLogicalIndex(0));
        pull(n);
        return n;
    }
    YmMavoDebrisNode& debrisNode(const MObject& n) {
        auto* user = dynamic_cast<YmMavoDebrisNode*>(MFnDependencyNode(n).userNode());
        EXPECT_NE(user, nullptr);
        return *user;
    }
    void pull(const MObject& n) { plugOf(n, "update").asBool(); }
    std::vector<int> intsOf(const MObject& n, const char* name) { return values(intArrayOf(plugOf(n, name))); }
    static MIntArray intArrayOf(const MPlug& p) { return MFnIntArrayData(p.asMObject()).array(); }
    std::size_t numStrands() { return nodeFur().numStrands(); }
    void disconnect(const MObject& n, const char* source, const char* array, unsigned int index) {
        MDGModifier modifier;
        ASSERT_TRUE(modifier.disconnect(plugOf(n, source), plug(array).elementByLogicalIndex(index)));
        ASSERT_TRUE(modifier.doIt());
    }
};

// Flags in the table: h hidden, s not stored, w not writable, c not connectable, k keyable.
struct Row {
    const char* longName;
    const char* shortName;
    const char* flags;
};

const Row kAttributes[] = {
    {"time", "tm", "s"},
    {"useLocalRotations", "usm", "k"},
    {"fromPeltMesh", "fpm", "h"},
    {"mode", "mode", ""},
    {"objDirectoryPath", "objd", ""},
    {"bakeFilePath", "bkfd", ""},
    {"gtoFilePath", "gtfp", ""},
    {"deformationStyle", "ds", ""},
    {"seed", "sd", ""},
    {"yPositionLow", "ypl", "k"},
    {"yPositionHigh", "yph", "k"},
    {"xRotationLow", "xrl", "k"},
    {"xRotationHigh", "xrh", "k"},
    {"yRotationLow", "yrl", "k"},
    {"yRotationHigh", "yrh", "k"},
    {"zRotationLow", "zrl", "k"},
    {"zRotationHigh", "zrh", "k"},
    {"scaleLow", "nsl", "k"},
    {"scaleHigh", "nsh", "k"},
    {"xScaleLow", "nxsl", "k"},
    {"xScaleHigh", "nxsh", "k"},
    {"yScaleLow", "nysl", "k"},
    {"yScaleHigh", "nysh", "k"},
    {"zScaleLow", "nzsl", "k"},
    {"zScaleHigh", "nzsh", "k"},
    {"scaleWeights", "scaleWeights", ""},
    {"update", "upd", "wsh"},
    {"transferStrandUVs", "tuv", "h"},
    {"toFurNode", "tfs", "h"},
    {"furNodeName", "fnn", ""},
    {"renderDensity", "rds", ""},
    {"instancingOn", "ion", "k"},
    {"renderOutputStrandPrimvars", "osp", "k"},
    {"renderOutputInstancePrimvars", "oip", "k"},
    {"renderOutputMeshPrimvars", "omp", "k"},
    {"renderOutputGTOChannelPrimvars", "otp", "k"},
    {"renderOutputGTOChannelPrimvarNames", "ogp", ""},
    {"showStrands", "showStrands", ""},
    {"showStrandIds", "showStrandIds", ""},
    {"showDebrisAll", "showDebrisAll", ""},
    {"showDebrisAdded", "showDebrisAdded", ""},
    {"showDebrisRemoved", "showDebrisRemoved", ""},
    {"showAsRendered", "showAsRendered", ""},
    {"displayColour", "dcl", "k"},
    {"reset", "reset", ""},
    {"addStrands", "addStrands", "ch"},
    {"remStrands", "remStrands", "ch"},
    {"addTweaks", "addTweaks", "ch"},
    {"remTweaks", "remTweaks", "ch"},
    {"ignoreEdits", "ied", ""},
    {"arch_scaleWeights", "", "ws"},
    {"arch_strandIndices", "", "ws"},
    {"displayTwoSidedLighting", "dls", "khs"},
    {"inStrandIndices", "isi", "hs"},
    {"strandIndices", "dsi", "whs"},
    {"strandUVs", "suv", "hs"},
};

TEST_F(DebrisNodeTest, AttributesNamesFlagsAndLimitsAreAsTabled) {
    const MObject n = createDebrisNode();
    const std::vector<std::string> names = mavotest::ownAttributeNames(n, "time");
    ASSERT_EQ(names.size(), 56u);
    const MFnDependencyNode fn(n);
    for (std::size_t i = 0; i < std::size(kAttributes); ++i) {
        const Row& r = kAttributes[i];
        SCOPED_TRACE(r.longName);
        EXPECT_EQ(names[i], r.longName);
        const MFnAttribute a(fn.attribute(MString(r.longName)));
        EXPECT_EQ(std::string(a.shortName().asChar()), r.shortName);
        const std::string f = r.flags;
        EXPECT_EQ(a.isHidden(), f.find('h') != std::string::npos);
        EXPECT_EQ(a.isStorable(), f.find('s') == std::string::npos);
        EXPECT_EQ(a.isWritable(), f.find('w') == std::string::npos);
        EXPECT_EQ(a.isConnectable(), f.find('c') == std::string::npos);
        EXPECT_EQ(a.isKeyable(), f.find('k') != std::string::npos);
    }
    const double none = std::numeric_limits<double>::quiet_NaN();
    struct Limit {
        const char* name;
        double minimum, maximum;
    };
    for (const Limit& l : {Limit{"seed", 0, none}, Limit{"yPositionLow", 0, 1}, Limit{"yPositionHigh", 0, 1},
                           Limit{"xRotationLow", -180, 180}, Limit{"zRotationHigh", -180, 180},
                           Limit{"scaleLow", 0, none}, Limit{"zScaleHigh", 0, none}, Limit{"renderDensity", 0, 1}}) {
        SCOPED_TRACE(l.name);
        mavotest::expectNumericLimits(fn.attribute(MString(l.name)), l.minimum, l.maximum, none);
    }
    // Defaults as a user sees a new node.
    EXPECT_DOUBLE_EQ(plugOf(n, "yPositionLow").asDouble(), 0.5);
    EXPECT_DOUBLE_EQ(plugOf(n, "yPositionHigh").asDouble(), 1.0);
    EXPECT_DOUBLE_EQ(plugOf(n, "zScaleLow").asDouble(), 1.0);
    EXPECT_TRUE(plugOf(n, "useLocalRotations").asBool());
    EXPECT_TRUE(plugOf(n, "showDebrisAll").asBool());
    EXPECT_FALSE(plugOf(n, "showStrands").asBool());
    EXPECT_TRUE(plugOf(n, "renderOutputMeshPrimvars").asBool());
    EXPECT_EQ(plugOf(n, "mode").asShort(), 0);
    EXPECT_FLOAT_EQ(plugOf(n, "displayColour").child(0).asFloat(), 0.5f);
}

// Which outputs each attribute of the node drives, as the node's reference lists them: the placement
// inputs drive `update` and `toFurNode`; the two archive outputs follow their own few inputs; the display,
// render and edit-list settings drive nothing.
TEST_F(DebrisNodeTest, DependenciesAreAsTabled) {
    const std::set<std::string> both{"update", "toFurNode"};
    const char* const placementInputs[] = {
        "time", "fromPeltMesh", "objDirectoryPath", "bakeFilePath", "gtoFilePath", "deformationStyle", "seed",
        "yPositionLow", "yPositionHigh", "xRotationLow", "xRotationHigh", "yRotationLow", "yRotationHigh",
        "zRotationLow", "zRotationHigh", "scaleLow", "scaleHigh", "scaleWeights", "xScaleLow", "xScaleHigh",
        "yScaleLow", "yScaleHigh", "zScaleLow", "zScaleHigh", "mode", "reset", "addStrands", "remStrands",
        "ignoreEdits", "renderDensity", "inStrandIndices", "useLocalRotations"};
    ASSERT_EQ(std::size(placementInputs), 32u);
    std::map<std::string, std::set<std::string>> expected;
    for (const char* name : placementInputs) expected[name] = both;
    expected["scaleWeights"].insert("arch_scaleWeights");
    for (const char* name : {"fromPeltMesh", "seed", "mode", "reset"}) expected[name].insert("arch_strandIndices");

    const MObject n = createDebrisNode();
    const MFnDependencyNode fn(n);
    std::size_t driving = 0;
    for (const std::string& name : mavotest::ownAttributeNames(n, "time")) {
        SCOPED_TRACE(name);
        MObjectArray affected;
        ASSERT_TRUE(fn.getAffectedAttributes(fn.attribute(MString(name.c_str())), affected));
        std::set<std::string> names;
        for (unsigned i = 0; i < affected.length(); ++i) names.insert(MFnAttribute(affected[i]).name().asChar());
        const auto it = expected.find(name);
        EXPECT_EQ(names, it == expected.end() ? std::set<std::string>{} : it->second);
        driving += names.empty() ? 0 : 1;
    }
    EXPECT_EQ(driving, 32u);
}

// The checksums against crcmod, which nobody here wrote: its check value, a new node's ramp and ids.
TEST_F(DebrisNodeTest, ChecksumsEqualCrcmodsCrc32c) {
    const MObject n = createDebrisNode();
    MRampAttribute ramp(plugOf(n, "scaleWeights"));
    MIntArray indexes, interps;
    MFloatArray positions, values;
    ramp.getEntries(indexes, positions, values, interps);
    ASSERT_EQ(positions.length(), 2u) << "a new node holds exactly its two entries";
    for (unsigned int i = 0; i < 2; ++i) {
        EXPECT_EQ(positions[i], 1.0f);
        EXPECT_EQ(values[i], 1.0f);
        EXPECT_EQ(interps[i], 1);
    }
    for (float at : {0.0f, 0.5f, 1.0f}) {
        float v = 0.0f;
        ramp.getValueAtPosition(at, v);
        EXPECT_EQ(v, 1.0f) << at;
    }
    std::uint32_t rampSum = 0;
    const MString text = YmMavoDebrisNode::scaleWeightsText(n, &rampSum);
    EXPECT_EQ(std::string(text.asChar()), "1 1 1 1 1 1 ");
    const std::uint32_t idsSum = YmMavoDebrisNode::storedStrandIdsChecksum(ints({3, 1, 4}));
    const char digits[] = "123456789";
    const std::uint32_t check = ~YCRC32C::update(YCRC32C::kStart, digits, 9);
    const auto rows = mavotest::pythonRows(
        "import crcmod.predefined, struct\n"
        "f = crcmod.predefined.mkCrcFun('crc-32c')\n"
        "print(f(b'123456789'), f(struct.pack('<ffIffI', 1.0, 1.0, 1, 1.0, 1.0, 1)), f(struct.pack('<3I', 3, 1, 4)))\n");
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), 3u);
    EXPECT_EQ(check, static_cast<std::uint32_t>(rows[0][0]));
    EXPECT_EQ(check, 0xE3069283u);
    EXPECT_EQ(rampSum, static_cast<std::uint32_t>(rows[0][1]));
    EXPECT_EQ(rampSum, 0x9D56B69Cu);
    EXPECT_EQ(idsSum, static_cast<std::uint32_t>(rows[0][2]));
    EXPECT_EQ(idsSum, 0x4AEC85D9u);
    EXPECT_EQ(YmMavoDebrisNode::storedStrandIdsChecksum(MIntArray()), 0u);
}

TEST_F(DebrisNodeTest, AllStrandsPlacesOneInstancePerEnabledStrandAndSeedStays) {
    const MObject n = linkedDebrisNode(2);
    YmMavoDebrisNode& d = debrisNode(n);
    ASSERT_NE(d.debris(), nullptr);
    EXPECT_EQ(d.numDebrisInstancesOnAllStrands(), numStrands());
    std::vector<int> expected(numStrands());
    for (std::size_t s = 0; s < expected.size(); ++s) expected[s] = static_cast<int>(s);
    EXPECT_EQ(d.allStrandIndices(), expected);
    EXPECT_EQ(values(intArrayOf(plugOf(n, "arch_strandIndices"))), expected);
    EXPECT_TRUE(plugOf(n, "toFurNode").asBool());
    EXPECT_EQ(std::string(plugOf(n, "furNodeName").asString().asChar()), "furShape");
    EXPECT_EQ(plugOf(n, "seed").asInt(), 5);
    // Manual edits off: the archive's list is empty.
    MObject ignoring = createDebrisNode();
    ASSERT_TRUE(plugOf(ignoring, "objDirectoryPath").setValue(MString(debrisPrototypeFolder().c_str())));
    ASSERT_TRUE(plugOf(ignoring, "mode").setValue(static_cast<short>(2)));
    ASSERT_TRUE(plugOf(ignoring, "ignoreEdits").setValue(true));
    connect(plugOf(ignoring, "toFurNode"), plug("fromDebrisNodes").elementByLogicalIndex(1));
    pull(ignoring);
    EXPECT_EQ(debrisNode(ignoring).numDebrisInstancesOnAllStrands(), numStrands());
    EXPECT_EQ(intArrayOf(plugOf(ignoring, "arch_strandIndices")).length(), 0u);
}

TEST_F(DebrisNodeTest, ASeedOfZeroIsReplacedOnceAndKept) {
    MObject n = createDebrisNode();
    ASSERT_TRUE(plugOf(n, "objDirectoryPath").setValue(MString(debrisPrototypeFolder().c_str())));
    ASSERT_TRUE(plugOf(n, "mode").setValue(static_cast<short>(2)));
    connect(plugOf(n, "toFurNode"), plug("fromDebrisNodes").elementByLogicalIndex(0));
    pull(n);
    const int seed = plugOf(n, "seed").asInt();
    EXPECT_NE(seed, 0);
    EXPECT_EQ(debrisNode(n).debris()->seed(), seed);
}

// The change-detection rules: each input change makes a new placement, a refresh, or neither.
TEST_F(DebrisNodeTest, ChangeDetectionRebuildsRefreshesOrLeavesThePlacement) {
    const MObject n = linkedDebrisNode(1);
    YmMavoDebrisNode& d = debrisNode(n);
    // The reset the link asked for and the first comparison settle first.
    pull(n);
    pull(n);
    const std::string otherFolder = m_sceneDir.file("otherPrototypes");
    ASSERT_EQ(system(("cp -r " + debrisPrototypeFolder() + " " + otherFolder).c_str()), 0);
    enum Outcome { kNothing, kRefresh, kRebuild };
    struct Case {
        const char* what;
        std::function<void()> change;
        Outcome outcome;
    };
    const Case cases[] = {
        {"reset", [&] { ASSERT_TRUE(plugOf(n, "reset").setValue(true)); }, kRebuild},
        {"OBJ folder", [&] { ASSERT_TRUE(plugOf(n, "objDirectoryPath").setValue(MString(otherFolder.c_str()))); },
         kRebuild},
        {"bake file", [&] { ASSERT_TRUE(plugOf(n, "bakeFilePath").setValue(MString("/nowhere.bake"))); }, kRebuild},
        {"particle file", [&] { ASSERT_TRUE(plugOf(n, "gtoFilePath").setValue(MString("/p.#.pdc"))); }, kRebuild},
        {"time, particle path with #",
         [&] { ASSERT_TRUE(plugOf(n, "time").setValue(MTime(3.0, MTime::kFilm))); }, kRebuild},
        {"particle path without #", [&] { ASSERT_TRUE(plugOf(n, "gtoFilePath").setValue(MString(""))); }, kRebuild},
        {"time", [&] { ASSERT_TRUE(plugOf(n, "time").setValue(MTime(4.0, MTime::kFilm))); }, kRefresh},
        {"ignore edits", [&] { ASSERT_TRUE(plugOf(n, "ignoreEdits").setValue(true)); }, kRebuild},
        {"edits back", [&] { ASSERT_TRUE(plugOf(n, "ignoreEdits").setValue(false)); }, kRebuild},
        {"mode", [&] { ASSERT_TRUE(plugOf(n, "mode").setValue(static_cast<short>(2))); }, kRebuild},
        {"mode back", [&] { ASSERT_TRUE(plugOf(n, "mode").setValue(static_cast<short>(1))); }, kRebuild},
        {"seed", [&] { ASSERT_TRUE(plugOf(n, "seed").setValue(6)); }, kRebuild},
        {"stored strand ids", [&] { setIntArray(plugOf(n, "inStrandIndices"), ints({3, 1, 4})); }, kRebuild},
        {"range below 1e-7 in single precision",
         [&] { ASSERT_TRUE(plugOf(n, "yPositionLow").setValue(0.5 + 1e-9)); }, kNothing},
        {"range", [&] { ASSERT_TRUE(plugOf(n, "yPositionLow").setValue(0.25)); }, kRebuild},
        {"deformation style", [&] { ASSERT_TRUE(plugOf(n, "deformationStyle").setValue(static_cast<short>(1))); },
         kRebuild},
        {"ramp rewritten bit for bit",
         [&] { ASSERT_TRUE(plugOf(n, "scaleWeights").elementByLogicalIndex(0).child(1).setValue(1.0f)); }, kNothing},
        {"ramp value", [&] { ASSERT_TRUE(plugOf(n, "scaleWeights").elementByLogicalIndex(0).child(1).setValue(0.5f)); },
         kRebuild},
        {"tool additions", [&] { setIntArray(plugOf(n, "addStrands"), ints({7})); }, kRefresh},
        {"render density", [&] { ASSERT_TRUE(plugOf(n, "renderDensity").setValue(0.25)); }, kNothing},
        {"local rotations", [&] { ASSERT_TRUE(plugOf(n, "useLocalRotations").setValue(false)); }, kRefresh},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint64_t rebuilds = d.rebuildCount(), refreshes = d.refreshCount(), computes = d.computeCount();
        c.change();
        // A bake file that is not there still lets the OBJ folder place: that is all the node asks of it.
        pull(n);
        EXPECT_EQ(d.computeCount(), computes + 1) << "every change evaluates the node";
        EXPECT_EQ(d.rebuildCount() - rebuilds, c.outcome == kRebuild ? 1u : 0u);
        EXPECT_EQ(d.refreshCount() - refreshes, c.outcome == kRefresh ? 1u : 0u);
    }
    EXPECT_FALSE(plugOf(n, "reset").asBool()) << "reset reads back false";
    EXPECT_EQ(d.debris()->renderDensity(), 0.25f) << "the density is handed over without a placement";
    EXPECT_FALSE(d.debris()->useLocalRotations());
    EXPECT_TRUE(intArrayOf(plugOf(n, "inStrandIndices")).length() == 0) << "stored ids are consumed";
}

TEST_F(DebrisNodeTest, ToolListsBecomeNetStoredEdits) {
    const MObject n = linkedDebrisNode(2);
    YmMavoDebrisNode& d = debrisNode(n);
    setIntArray(plugOf(n, "addStrands"), ints({5, 5, 5}));
    pull(n);
    setIntArray(plugOf(n, "remStrands"), ints({5}));
    pull(n);
    EXPECT_EQ(intsOf(n, "addTweaks"), (std::vector<int>{5, 5}));
    EXPECT_TRUE(intsOf(n, "remTweaks").empty());
    EXPECT_TRUE(intsOf(n, "addStrands").empty()) << "the tool's lists are consumed";
    EXPECT_EQ(d.numDebrisInstancesOnStrand(5), 3) << "its base instance and two more";
    // Taking a base instance off stores the removal; a new placement takes it off again.
    setIntArray(plugOf(n, "remStrands"), ints({8, -1, 1000}));
    pull(n);
    EXPECT_EQ(intsOf(n, "remTweaks"), (std::vector<int>{8}));
    ASSERT_TRUE(plugOf(n, "reset").setValue(true));
    pull(n);
    EXPECT_EQ(d.numDebrisInstancesOnStrand(8), 0);
    EXPECT_EQ(d.numDebrisInstancesOnStrand(5), 3);
    EXPECT_EQ(d.manualEditCounts(), (std::map<int, int>{{5, 2}, {8, -1}}));

    // A stored edit beyond the groom is skipped with a warning naming the largest index.
    mavotest::MessageCapture capture;
    setIntArray(plugOf(n, "addTweaks"), ints({static_cast<int>(numStrands())}));
    ASSERT_TRUE(plugOf(n, "reset").setValue(true));
    pull(n);
    EXPECT_NE(capture.warnings().find("ignoring strand " + std::to_string(numStrands()) + " - out of bounds (max=" +
                                      std::to_string(numStrands() - 1) + ")."),
              std::string::npos)
        << capture.warnings();

    // With edits ignored neither list applies and the stored ones are kept.
    setIntArray(plugOf(n, "addTweaks"), ints({2}));
    ASSERT_TRUE(plugOf(n, "ignoreEdits").setValue(true));
    setIntArray(plugOf(n, "addStrands"), ints({3}));
    pull(n);
    EXPECT_EQ(d.numDebrisInstancesOnStrand(2), 1);
    EXPECT_EQ(d.numDebrisInstancesOnStrand(3), 1);
    EXPECT_EQ(intsOf(n, "addTweaks"), (std::vector<int>{2}));
}

// Unlinked and linked again, the node carries its instances over as stored additions on the strands
// whose root UVs are nearest, whichever of the two nodes hears of the broken connection first.
TEST_F(DebrisNodeTest, UnlinkAndRelinkKeepTheInstancesInEitherCallbackOrder) {
    for (bool destinationFirst : {false, true}) {
        SCOPED_TRACE(destinationFirst ? "fur node first" : "debris node first");
        mayasim::setDestinationHearsOfConnectionsFirst(destinationFirst);
        const MObject n = linkedDebrisNode(2);
        YmMavoDebrisNode& d = debrisNode(n);
        setIntArray(plugOf(n, "addStrands"), ints({4}));
        pull(n);
        const std::size_t placed = d.numDebrisInstancesOnAllStrands();
        ASSERT_EQ(placed, numStrands() + 1);
        std::multiset<int> before;
        for (int s : d.allStrandIndices()) before.insert(s);

        disconnect(n, "toFurNode", "fromDebrisNodes", 0);
        EXPECT_EQ(d.linkedFurNode(), nullptr);
        EXPECT_TRUE(nodeFur().debris().empty());
        const MFnFloatArrayData uvs(plugOf(n, "transferStrandUVs").asMObject());
        EXPECT_EQ(uvs.length(), 2 * placed);
        EXPECT_EQ(plugOf(n, "mode").asShort(), 1) << "Manual Edits Only";
        EXPECT_TRUE(intsOf(n, "addTweaks").empty());
        EXPECT_TRUE(intsOf(n, "remTweaks").empty());

        connect(plugOf(n, "toFurNode"), plug("fromDebrisNodes").elementByLogicalIndex(0));
        pull(n);
        EXPECT_EQ(MFnFloatArrayData(plugOf(n, "transferStrandUVs").asMObject()).length(), 0u);
        std::multiset<int> after;
        for (int s : d.allStrandIndices()) after.insert(s);
        EXPECT_EQ(after, before);
        const std::vector<int> stored = intsOf(n, "addTweaks");
        EXPECT_EQ(std::multiset<int>(stored.begin(), stored.end()), before);
        MDGModifier modifier;
        ASSERT_TRUE(modifier.deleteNode(MFnDagNode(n).parent(0)));
        ASSERT_TRUE(modifier.doIt());
    }
}

TEST_F(DebrisNodeTest, DeprecatedInputsAreConsumedOnce) {
    // Stored strand ids, read at the first placement and kept as stored additions.
    MObject n = createDebrisNode();
    ASSERT_TRUE(plugOf(n, "objDirectoryPath").setValue(MString(debrisPrototypeFolder().c_str())));
    ASSERT_TRUE(plugOf(n, "mode").setValue(static_cast<short>(1)));
    setIntArray(plugOf(n, "inStrandIndices"), ints({2, 3, -4, 9999}));
    connect(plugOf(n, "toFurNode"), plug("fromDebrisNodes").elementByLogicalIndex(0));
    pull(n);
    pull(n);
    YmMavoDebrisNode& d = debrisNode(n);
    EXPECT_TRUE(intsOf(n, "inStrandIndices").empty());
    EXPECT_EQ(intsOf(n, "addTweaks"), (std::vector<int>{2, 3}));
    EXPECT_EQ(d.numDebrisInstancesOnAllStrands(), 2u);

    // Stored pelt UVs in the mode Pelt Mesh without a mesh: each lands on the strand with the nearest root UV.
    const Yvec2<float> uv = nodeFur().strand(6)->rootSubdTextureUV();
    MPointArray points;
    points.append(MPoint(uv.x, uv.y, 0.0));
    MFnPointArrayData data;
    ASSERT_TRUE(plugOf(n, "strandUVs").setValue(data.create(points)));
    setIntArray(plugOf(n, "addTweaks"), MIntArray());
    ASSERT_TRUE(plugOf(n, "mode").setValue(static_cast<short>(0)));
    pull(n);
    EXPECT_EQ(MFnPointArrayData(plugOf(n, "strandUVs").asMObject()).length(), 0u);
    EXPECT_EQ(d.numDebrisInstancesOnStrand(6), 1);
    EXPECT_EQ(intsOf(n, "addTweaks"), (std::vector<int>{6}));
}

TEST_F(DebrisNodeTest, NodeStateOtherThanNormalSkipsTheEvaluationWithAWarning) {
    const MObject n = linkedDebrisNode(2);
    YmMavoDebrisNode& d = debrisNode(n);
    const std::uint64_t computes = d.computeCount();
    ASSERT_TRUE(plugOf(n, "nodeState").setValue(static_cast<short>(1)));
    mavotest::MessageCapture capture;
    ASSERT_TRUE(plugOf(n, "seed").setValue(9));
    pull(n);
    EXPECT_EQ(d.computeCount(), computes);
    EXPECT_NE(capture.warnings().find("'nodeState' is not 'normal' - skip compute for plug:"), std::string::npos)
        << capture.warnings();
    EXPECT_EQ(d.debris()->seed(), 5);
}

TEST_F(DebrisNodeTest, ParticleFileModeSaysOncePerPathWhatItCannotRead) {
    const MObject n = linkedDebrisNode(3);
    YmMavoDebrisNode& d = debrisNode(n);
    expectError("YmMavoDebrisNode::addInstancesFromGTOFile() - unresolved GTO file path is empty.");
    ASSERT_TRUE(plugOf(n, "reset").setValue(true));
    pull(n);
    EXPECT_EQ(d.numDebrisInstancesOnAllStrands(), 0u);

    // A relative path with '#' is the frame's file beside the scene.
    ASSERT_TRUE(plugOf(n, "time").setValue(MTime(7.0, MTime::kFilm)));
    EXPECT_EQ(std::string(d.resolveGTOFilePath("parts/p.###.pdc").asChar()), m_sceneDir.file("parts/p.007.pdc"));
    EXPECT_EQ(std::string(d.resolveGTOFilePath("/abs/p.#.pdc").asChar()), "/abs/p.7.pdc");
    EXPECT_EQ(d.resolveGTOFilePath("").length(), 0u);

    mavotest::MessageCapture capture;
    ASSERT_TRUE(plugOf(n, "gtoFilePath").setValue(MString("missing.#.pdc")));
    pull(n);
    ASSERT_TRUE(plugOf(n, "reset").setValue(true));
    pull(n);
    const std::string errors = capture.errors();
    const std::string text = "cannot read particle file " + m_sceneDir.file("missing.7.pdc");
    ASSERT_NE(errors.find(text), std::string::npos) << errors;
    EXPECT_EQ(errors.find(text), errors.rfind(text)) << "said once";
}

TEST_F(DebrisNodeTest, FunctionSetAttachesOnlyToDebrisNodes) {
    MObject n = linkedDebrisNode(2);
    MObject fur = node;
    MStatus status;
    YmMavoFnDebrisNode onFur(fur, &status);
    EXPECT_FALSE(status);
    EXPECT_EQ(onFur.userNode(), nullptr);
    EXPECT_FALSE(onFur.manualEditsOK());
    EXPECT_EQ(onFur.numDebrisInstancesOnAllStrands(), 0u);
    EXPECT_FALSE(onFur.reset());
    const MObject constant = n;
    EXPECT_FALSE(onFur.setObject(constant));
    YmMavoFnDebrisNode fn(n, &status);
    ASSERT_TRUE(status);
    EXPECT_EQ(fn.furNode(), furNode);
    EXPECT_EQ(fn.numDebrisInstancesOnAllStrands(), numStrands());
    EXPECT_EQ(fn.numRenderableDebrisInstances(), static_cast<int>(numStrands()));
    EXPECT_TRUE(fn.getPeltMesh().isNull());
    MIntArray ids(3, 1);
    fn.getPeltStrandIds(ids);
    EXPECT_EQ(ids.length(), 0u);
    setIntArray(plugOf(n, "addStrands"), ints({1}));
    pull(n);
    ASSERT_TRUE(fn.clearManualEdits());
    EXPECT_TRUE(intsOf(n, "addTweaks").empty());
    EXPECT_TRUE(plugOf(n, "reset").asBool());
    pull(n);
    EXPECT_EQ(fn.numDebrisInstancesOnStrand(1), 1);
}

TEST_F(DebrisNodeTest, BoundingBoxIsTheUnitCubeWithNothingShown) {
    const MObject n = linkedDebrisNode(2);
    for (const char* name : {"showStrands", "showStrandIds", "showDebrisAll"})
        ASSERT_TRUE(plugOf(n, name).setValue(false));
    const MBoundingBox box = debrisNode(n).boundingBox();
    EXPECT_EQ(box.min(), MPoint(-0.5, -0.5, -0.5));
    EXPECT_EQ(box.max(), MPoint(0.5, 0.5, 0.5));
    ASSERT_TRUE(plugOf(n, "showDebrisAll").setValue(true));
    // Shown, the box holds the fur's box padded by the prototype's reach.
    const MBoundingBox shown = debrisNode(n).boundingBox();
    const Ybbox3<float>& fur = furNode->cachedBoundingBox();
    EXPECT_LE(shown.min().x, fur.min.x - 0.5);
    EXPECT_GE(shown.max().y, fur.max.y + 0.5);
    // The pad is the largest scale times the farthest point of the prototype's surface (the cube's rounded
    // level-1 points), not the farther corner of its box.
    const YMavoDebrisSubdKit& cube = *debrisNode(n).debris()->prototypeSubdKits().at(0);
    double farthest = 0.0;
    for (std::uint32_t i = 0; i < cube.numLevel1Points(); ++i)
        farthest = std::max(farthest, double(cube.surface.vh1()[i].length()));
    const double corner = std::sqrt(0.5 * 0.5 + 1.0 + 0.5 * 0.5);
    ASSERT_LT(farthest, corner - 0.05);
    double scale = 0.0, uniform = 0.0;
    for (const char* name : {"xScaleLow", "xScaleHigh", "yScaleLow", "yScaleHigh", "zScaleLow", "zScaleHigh"})
        scale = std::max(scale, plugOf(n, name).asDouble());
    for (const char* name : {"scaleLow", "scaleHigh"}) uniform = std::max(uniform, plugOf(n, name).asDouble());
    const double pad = scale * uniform * farthest;
    ASSERT_GT(pad, 0.1);
    EXPECT_NEAR(shown.min().x, fur.min.x - pad, 1e-4);
    EXPECT_NEAR(shown.max().z, fur.max.z + pad, 1e-4);
}

// Saved as Maya ASCII and opened again, the node places the same instances: its manual edits come back
// from `addTweaks` and `remTweaks`, its seed and ranges from their attributes.
TEST_F(DebrisNodeTest, ManualEditsAndInstancesComeBackWithTheScene) {
    MObject n = linkedDebrisNode(2);
    ASSERT_TRUE(plugOf(n, "xRotationHigh").setValue(40.0));
    pull(n);
    setIntArray(plugOf(n, "addStrands"), ints({3, 3, 11}));
    setIntArray(plugOf(n, "remStrands"), ints({5}));
    pull(n);
    const auto snapshot = [&](const MObject& debris) {
        std::vector<std::pair<int, std::vector<float>>> out;
        for (const auto& [strand, instances] : debrisNode(debris).debris()->debrisInstanceMap())
            for (const YMavoDebrisInstance& instance : instances) {
                const float* m = instance.transformMat().data();
                out.push_back({strand, std::vector<float>(m, m + 16)});
            }
        return out;
    };
    const auto before = snapshot(n);
    ASSERT_EQ(before.size(), numStrands() + 2);
    const std::vector<int> additions = intsOf(n, "addTweaks"), removals = intsOf(n, "remTweaks");
    EXPECT_EQ(additions, (std::vector<int>{3, 3, 11}));
    EXPECT_EQ(removals, (std::vector<int>{5}));

    const MString path(m_sceneDir.file("debris.ma").c_str());
    ASSERT_TRUE(MFileIO::saveAs(path));
    ASSERT_TRUE(MFileIO::newFile(true));
    ASSERT_TRUE(MFileIO::open(path, nullptr, true));
    node = mayasim::findNode("furShape");
    furNode = YmMavoFurNode::furNode(node);
    ASSERT_NE(furNode, nullptr);
    n = mayasim::findNode("ymMavoDebrisNode1");
    ASSERT_FALSE(n.isNull());
    EXPECT_EQ(intsOf(n, "addTweaks"), additions);
    EXPECT_EQ(intsOf(n, "remTweaks"), removals);
    furNode->fur(true);
    pull(n);
    ASSERT_NE(debrisNode(n).debris(), nullptr);
    const auto after = snapshot(n);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].first, before[i].first);
        for (int k = 0; k < 16; ++k) EXPECT_NEAR(after[i].second[k], before[i].second[k], 1e-5f) << i << " " << k;
    }
}

// A session without a GL context: a debris node comes and goes without calling GL.
TEST_F(DebrisNodeTest, DeletingADebrisNodeWithoutGLMakesNoGLCall) {
    ASSERT_TRUE(mayasim::glCallRecorderLinked());
    const MObject n = linkedDebrisNode(2);
    mayasim::GLCallRecording recording;
    MDGModifier modifier;
    ASSERT_TRUE(modifier.deleteNode(MFnDagNode(n).parent(0)));
    ASSERT_TRUE(modifier.doIt());
    EXPECT_TRUE(recording.calls().byName.empty());
}

// The four debris programs in the host's real GL context, and their sources through the reference GLSL
// compiler, which nobody here wrote.
class DebrisShadersTest : public DebrisNodeTest {
protected:
    void SetUp() override {
        std::string error;
        if (!mayasim::makeGLContextCurrent(16, 16, &error)) GTEST_FAIL() << error;
        DebrisNodeTest::SetUp();
    }
};

TEST_F(DebrisShadersTest, EachProgramCompilesLinksAndFindsItsUniformsOnce) {
    std::vector<YmMavoDebrisShadersBase*> sets{&YmMavoDebrisShaders::flexibleSimple(),
                                               &YmMavoDebrisShaders::flexibleSolid(),
                                               &YmMavoDebrisShaders::rigidSimple(), &YmMavoDebrisShaders::rigidSolid()};
    const std::vector<bool> built{YmMavoDebrisShaders::flexibleSimple().build(),
                                  YmMavoDebrisShaders::flexibleSolid().build(),
                                  YmMavoDebrisShaders::rigidSimple().build(), YmMavoDebrisShaders::rigidSolid().build()};
    for (std::size_t i = 0; i < sets.size(); ++i) {
        SCOPED_TRACE(sets[i]->name());
        EXPECT_TRUE(built[i]);
        EXPECT_TRUE(sets[i]->built());
        EXPECT_NE(sets[i]->shaderProgramID(), 0u);
        for (const char* u : {"u_modelViewMat", "u_projectionMat", "u_color"})
            EXPECT_GE(sets[i]->uniformShaderVariableLocation(u), 0) << u;
    }
    EXPECT_GE(YmMavoDebrisShaders::flexibleSolid().uniformShaderVariableLocation("u_numLightingSides"), 0);
    EXPECT_GE(YmMavoDebrisShaders::rigidSolid().uniformShaderVariableLocation("u_numLightingSides"), 0);
    // Built once: a second build is refused and keeps the program.
    const unsigned program = YmMavoDebrisShaders::rigidSolid().shaderProgramID();
    EXPECT_FALSE(YmMavoDebrisShaders::rigidSolid().build());
    EXPECT_EQ(YmMavoDebrisShaders::rigidSolid().shaderProgramID(), program);
    EXPECT_EQ(YmMavoDebrisShaders::rigidSolid().name(), "rigidSolidShaders");
}

TEST_F(DebrisShadersTest, TheReferenceCompilerAcceptsEverySource) {
    struct Source {
        const char* file;
        const std::string* text;
    };
    const Source sources[] = {{"flexibleSimple.vert", &YmMavoDebrisFlexibleSimpleShaders::VertexShaderSrc},
                              {"flexibleSolid.vert", &YmMavoDebrisFlexibleSolidShaders::VertexShaderSrc},
                              {"rigidSimple.vert", &YmMavoDebrisRigidSimpleShaders::VertexShaderSrc},
                              {"rigidSolid.vert", &YmMavoDebrisRigidSolidShaders::VertexShaderSrc},
                              {"debris.frag", &YmMavoDebrisRigidSolidShaders::FragmentShaderSrc}};
    for (const Source& s : sources) {
        SCOPED_TRACE(s.file);
        EXPECT_EQ(s.text->rfind("#version 430 core\n", 0), 0u);
        const std::string path = m_sceneDir.file(s.file);
        mavotest::writeFile(path, *s.text);
        const mavotest::ProcessResult r = mavotest::runProcess({"/usr/bin/glslangValidator", path});
        EXPECT_EQ(r.exitCode, 0) << r.out;
    }
    EXPECT_EQ(YmMavoDebrisFlexibleSimpleShaders::FragmentShaderSrc, YmMavoDebrisRigidSolidShaders::FragmentShaderSrc);
}

// A node builds the pair of its own style only; the other style's pair is built by a node of that style.
TEST_F(DebrisShadersTest, ANodeBuildsOnlyThePairOfItsStyle) {
    // The programs are process-wide: whatever an earlier test of this process built goes first.
    YmMavoDebrisShaders::flexibleSimple().destroy();
    YmMavoDebrisShaders::flexibleSolid().destroy();
    YmMavoDebrisShaders::rigidSimple().destroy();
    YmMavoDebrisShaders::rigidSolid().destroy();
    const MObject n = linkedDebrisNode(2);
    debrisNode(n).createGLShaders();
    EXPECT_NE(YmMavoDebrisShaders::rigidSimple().shaderProgramID(), 0u);
    EXPECT_NE(YmMavoDebrisShaders::rigidSolid().shaderProgramID(), 0u);
    EXPECT_EQ(YmMavoDebrisShaders::flexibleSimple().shaderProgramID(), 0u);
    EXPECT_EQ(YmMavoDebrisShaders::flexibleSolid().shaderProgramID(), 0u);
    ASSERT_TRUE(plugOf(n, "deformationStyle").setValue(static_cast<short>(1)));
    pull(n);
    const unsigned rigid = YmMavoDebrisShaders::rigidSolid().shaderProgramID();
    debrisNode(n).createGLShaders();
    EXPECT_NE(YmMavoDebrisShaders::flexibleSimple().shaderProgramID(), 0u);
    EXPECT_NE(YmMavoDebrisShaders::flexibleSolid().shaderProgramID(), 0u);
    EXPECT_EQ(YmMavoDebrisShaders::rigidSolid().shaderProgramID(), rigid) << "the rigid pair stays";
}


// ---- The legacy draw: buffers, frames and what each draw updates ----

class DebrisDrawTest : public DebrisNodeTest {
protected:
    static constexpr int kWidth = 640, kHeight = 480;
    void SetUp() override {
        std::string error;
        if (!mayasim::makeGLContextCurrent(kWidth, kHeight, &error)) GTEST_FAIL() << error;
        DebrisNodeTest::SetUp();
        ASSERT_TRUE(mayasim::setView(0, MDagPath(), kWidth, kHeight));
    }
    // A linked node of the given style placing on every strand.
    MObject styledNode(short style) {
        MObject n = createDebrisNode();
        EXPECT_TRUE(plugOf(n, "objDirectoryPath").setValue(MString(debrisPrototypeFolder().c_str())));
        EXPECT_TRUE(plugOf(n, "deformationStyle").setValue(style));
        EXPECT_TRUE(plugOf(n, "mode").setValue(static_cast<short>(2)));
        EXPECT_TRUE(plugOf(n, "seed").setValue(5));
        connect(plugOf(n, "toFurNode"), plug("fromDebrisNodes").elementByLogicalIndex(0));
        pull(n);
        return n;
    }
    // One legacy draw of the node into a cleared port, as the viewport calls it.
    void draw(const MObject& n, M3dView::DisplayStyle style = M3dView::kGouraudShaded,
              M3dView::DisplayStatus status = M3dView::kDormant) {
        M3dView view = M3dView::active3dView();
        // The projection the viewport sets up for legacy draws.
        MMatrix projection;
        EXPECT_TRUE(view.projectionMatrix(projection));
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixd(projection[0]);
        glMatrixMode(GL_MODELVIEW);
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        debrisNode(n).draw(view, MDagPath::getAPathTo(n), style, status);
        glFinish();
    }
    std::vector<const YMavoDebrisInstance*> instances(const MObject& n, bool renderableOnly) {
        std::vector<const YMavoDebrisInstance*> out;
        const YMavoDebris* debris = debrisNode(n).debris();
        for (const auto& strand : debris->debrisInstanceMap())
            for (const YMavoDebrisInstance& i : strand.second)
                if (!renderableOnly || debris->debrisInstanceIsRenderable(i)) out.push_back(&i);
        return out;
    }
    template <class T>
    static std::vector<T> readBack(GLenum target, unsigned name) {
        glBindBuffer(target, name);
        GLint bytes = 0;
        glGetBufferParameteriv(target, GL_BUFFER_SIZE, &bytes);
        std::vector<T> values(std::size_t(bytes) / sizeof(T));
        if (!values.empty()) glGetBufferSubData(target, 0, bytes, values.data());
        glBindBuffer(target, 0);
        return values;
    }
};

TEST_F(DebrisDrawTest, RigidBuffersReadBackAsTheirLayout) {
    const MObject n = styledNode(0);
    YmMavoDebrisNode& node = debrisNode(n);
    node.updateGLBuffers();
    const YMavoDebrisSubdKit& cube = *node.debris()->prototypeSubdKits().at(0);
    const auto placed = instances(n, true);
    ASSERT_GT(placed.size(), 1u);
    ASSERT_EQ(node.rigidNumPrototypes(), 1u);
    ASSERT_EQ(node.rigidNumInstances(), std::vector<std::uint32_t>{std::uint32_t(placed.size())});
    const std::size_t I = placed.size(), V = 26;  // the cube: 8 vertices, 6 faces, 12 edges
    ASSERT_EQ(cube.numLevel1Points(), V);
    EXPECT_EQ(node.rigid_arrayBuffer_size(YmMavoDebrisNode::kElements, 0), 12 * I + 6 * V);
    EXPECT_EQ(node.rigid_arrayBuffer_prototypeNormalsOffset(YmMavoDebrisNode::kBytes, 0), 4 * (12 * I + 3 * V));
    EXPECT_EQ(node.rigid_triangleElementBuffer_size(YmMavoDebrisNode::kElements, 0), 6u * 24u);

    const std::vector<float> array = readBack<float>(GL_ARRAY_BUFFER, node.rigidArrayBufferIDs().at(0));
    ASSERT_EQ(array.size(), 12 * I + 6 * V);
    for (std::size_t i = 0; i < I; ++i) {
        const Yhmat3<float>& m = placed[i]->transformMat();
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 4; ++r) ASSERT_EQ(array[12 * i + 4 * c + r], m(r, c)) << i << " " << r << c;
    }
    std::vector<Yvec3<float>> normals(V);
    cube.computeL1Normals(normals.data());
    for (std::size_t v = 0; v < V; ++v)
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(array[12 * I + 3 * v + k], (&cube.surface.vh1()[v].x)[k]);
            EXPECT_EQ(array[12 * I + 3 * V + 3 * v + k], (&normals[v].x)[k]);
        }
    std::vector<std::uint32_t> indices(144);
    cube.computeL1TriangleIndices(indices.data(), 0);
    EXPECT_EQ(readBack<std::uint32_t>(GL_ELEMENT_ARRAY_BUFFER, node.rigidElementBufferIDs().at(0)), indices);

    float radius = 0.0f;
    for (std::size_t v = 0; v < V; ++v) {
        const Yvec3<float>& p = cube.surface.vh1()[v];
        radius = std::max(radius, std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z));
    }
    EXPECT_FLOAT_EQ(node.prototypeRadius(), radius);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Flexible debris: the renderable instances only, each one's points then all normals, and its indices
// moved on by the points of the instances before it.
TEST_F(DebrisDrawTest, FlexibleBuffersPackTheRenderableInstancesWithTheirVertexBase) {
    const MObject n = styledNode(1);
    ASSERT_TRUE(plugOf(n, "renderDensity").setValue(0.5));
    pull(n);
    YmMavoDebrisNode& node = debrisNode(n);
    node.updateGLBuffers();
    const auto all = instances(n, false), drawn = instances(n, true);
    ASSERT_LT(drawn.size(), all.size()) << "the density leaves some out";
    ASSERT_GT(drawn.size(), 1u);
    std::vector<float> positions, normals;
    std::vector<std::uint32_t> indices;
    for (const YMavoDebrisInstance* i : drawn) {
        const std::uint32_t v = i->numFlexibleVertices();
        const std::size_t base = positions.size() / 3;
        // A wrong buffer shows as a failure here, not as a read past its end.
        ASSERT_GT(v, 0u);
        ASSERT_EQ(i->flexibleDebrisVertices().size(), 2u * v) << "the points, then as many normals";
        ASSERT_NE(i->getFlexibleDebrisVertices(), nullptr);
        ASSERT_NE(i->getFlexibleDebrisNormals(), nullptr);
        positions.insert(positions.end(), &i->getFlexibleDebrisVertices()[0].x,
                         &i->getFlexibleDebrisVertices()[0].x + 3 * v);
        normals.insert(normals.end(), &i->getFlexibleDebrisNormals()[0].x, &i->getFlexibleDebrisNormals()[0].x + 3 * v);
        // Two triangles for each level-1 face, a quad for each corner of a base face.
        const YMavoSubd& surface = i->prototypeSubdKit()->surface;
        std::size_t level1Faces = 0;
        for (std::uint32_t f = 0; f < surface.numFaces(); ++f) level1Faces += surface.faceCornerCount(f);
        ASSERT_EQ(level1Faces, 24u) << "the cube prototype";
        std::vector<std::uint32_t> own(6 * level1Faces);
        i->prototypeSubdKit()->computeL1TriangleIndices(own.data(), std::uint32_t(base));
        indices.insert(indices.end(), own.begin(), own.end());
    }
    EXPECT_EQ(node.flexibleNumVertices(), positions.size() / 3);
    EXPECT_EQ(node.flexibleNumTriangleIndices(), indices.size());
    std::vector<float> expected = positions;
    expected.insert(expected.end(), normals.begin(), normals.end());
    EXPECT_EQ(readBack<float>(GL_ARRAY_BUFFER, node.flexibleArrayBufferID()), expected);
    EXPECT_EQ(readBack<std::uint32_t>(GL_ELEMENT_ARRAY_BUFFER, node.flexibleElementBufferID()), indices);

    // Another style releases these buffers at the next update; no drawn instance releases both styles'.
    const unsigned oldArray = node.flexibleArrayBufferID();
    ASSERT_TRUE(plugOf(n, "deformationStyle").setValue(static_cast<short>(0)));
    pull(n);
    node.updateGLBuffers();
    EXPECT_EQ(node.flexibleArrayBufferID(), 0u);
    EXPECT_EQ(glIsBuffer(oldArray), GLboolean(GL_FALSE));
    EXPECT_EQ(node.rigidArrayBufferIDs().size(), 1u);
    ASSERT_TRUE(plugOf(n, "deformationStyle").setValue(static_cast<short>(1)));
    ASSERT_TRUE(plugOf(n, "renderDensity").setValue(0.0));
    pull(n);
    node.updateGLBuffers();
    EXPECT_EQ(node.flexibleArrayBufferID(), 0u);
    EXPECT_TRUE(node.rigidArrayBufferIDs().empty());
}

// The rigid frame against the camera's own matrices run through GLM: every instance's centre is lit, and
// nothing is lit outside the screen boxes of the instances. Strand lines land where the strands project
// whatever transform GL holds for the node.
TEST_F(DebrisDrawTest, AFrameShowsEachInstanceWhereTheCameraPutsIt) {
    const MObject n = styledNode(0);
    M3dView view = M3dView::active3dView();
    MDagPath camera;
    ASSERT_TRUE(view.getCamera(camera));
    MMatrix projection;
    ASSERT_TRUE(view.projectionMatrix(projection));
    const MMatrix modelView = camera.inclusiveMatrix().inverse();  // the test's fur sits at the world origin
    ASSERT_EQ(debrisNode(n).furLocalToWorld() == nullptr || debrisNode(n).furLocalToWorld()->m[15] == 1.0, true);
    auto toGlm = [](const MMatrix& m) {
        float v[16];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) v[4 * r + c] = float(m(r, c));
        return glm::make_mat4(v);
    };
    const glm::mat4 mv = toGlm(modelView), p = toGlm(projection);
    const glm::vec4 port(0.0f, 0.0f, float(kWidth), float(kHeight));
    auto screen = [&](const glm::vec3& point) { return glm::project(point, mv, p, port); };

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(5.0f, -3.0f, 2.0f);  // a node transform the debris must not follow
    draw(n);
    std::vector<unsigned char> rgba(std::size_t(4) * kWidth * kHeight);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    auto lit = [&](int x, int y) {
        const unsigned char* px = &rgba[4 * (std::size_t(y) * kWidth + std::size_t(x))];
        return px[0] || px[1] || px[2];
    };
    std::vector<unsigned char> covered(std::size_t(kWidth) * kHeight, 0);
    int centresSeen = 0;
    for (const YMavoDebrisInstance* i : instances(n, true)) {
        const Yhmat3<float>& m = i->transformMat();
        auto place = [&](float x, float y, float z) {
            return glm::vec3(x * m(0, 0) + y * m(1, 0) + z * m(2, 0) + m(3, 0),
                             x * m(0, 1) + y * m(1, 1) + z * m(2, 1) + m(3, 1),
                             x * m(0, 2) + y * m(1, 2) + z * m(2, 2) + m(3, 2));
        };
        float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
        for (int k = 0; k < 8; ++k) {
            const glm::vec3 s = screen(place(k & 1 ? 0.5f : -0.5f, k & 2 ? 1.0f : 0.0f, k & 4 ? 0.5f : -0.5f));
            x0 = std::min(x0, s.x), x1 = std::max(x1, s.x), y0 = std::min(y0, s.y), y1 = std::max(y1, s.y);
        }
        for (int y = std::max(0, int(y0) - 2); y <= std::min(kHeight - 1, int(y1) + 2); ++y)
            for (int x = std::max(0, int(x0) - 2); x <= std::min(kWidth - 1, int(x1) + 2); ++x)
                covered[std::size_t(y) * kWidth + std::size_t(x)] = 1;
        const glm::vec3 c = screen(place(0.0f, 0.5f, 0.0f));
        if (c.x < 2 || c.y < 2 || c.x > kWidth - 3 || c.y > kHeight - 3 || x1 - x0 < 3) continue;
        ++centresSeen;
        EXPECT_TRUE(lit(int(c.x), int(c.y))) << "instance " << i->strandID() << ":" << i->strandDebrisID();
    }
    ASSERT_GT(centresSeen, 0) << "no instance in the port: the scene does not test the frame";
    int strayPixels = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (lit(x, y) && !covered[std::size_t(y) * kWidth + std::size_t(x)]) ++strayPixels;
    EXPECT_EQ(strayPixels, 0);

    // Strand lines alone (no meshes): their pixels lie on the strands' projections.
    ASSERT_TRUE(plugOf(n, "showDebrisAll").setValue(false));
    ASSERT_TRUE(plugOf(n, "showStrands").setValue(true));
    glLoadIdentity();
    glTranslatef(5.0f, -3.0f, 2.0f);
    glColor3f(1.0f, 1.0f, 1.0f);
    draw(n);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::fill(covered.begin(), covered.end(), 0);
    for (const YMavoDebrisInstance* i : instances(n, true)) {
        const YMavoStrand* s = i->strand();
        for (std::size_t v = 0; v + 1 < s->numVertices(); ++v)
            for (int t = 0; t <= 16; ++t) {
                const Yvec3<float> a = s->vertices()[v], b = s->vertices()[v + 1];
                const float f = t / 16.0f;
                const glm::vec3 q = screen(glm::vec3(a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z)));
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) {
                        const int x = int(q.x) + dx, y = int(q.y) + dy;
                        if (x >= 0 && y >= 0 && x < kWidth && y < kHeight) covered[std::size_t(y) * kWidth + x] = 1;
                    }
            }
    }
    int linePixels = 0;
    strayPixels = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (lit(x, y)) (covered[std::size_t(y) * kWidth + std::size_t(x)] ? linePixels : strayPixels)++;
    EXPECT_GT(linePixels, 0);
    EXPECT_EQ(strayPixels, 0);
}

// Buffers are refilled after an evaluation or a display change only; rigid debris costs one instanced draw
// per prototype; hiding debris on the fur node releases every buffer.
TEST_F(DebrisDrawTest, UpdatesFollowEvaluationsAndDisplayChangesOnly) {
    ASSERT_TRUE(mayasim::glCallRecorderLinked());
    const MObject n = styledNode(0);
    YmMavoDebrisNode& node = debrisNode(n);
    draw(n);
    EXPECT_EQ(node.glBufferUpdateCount(), 1u);
    {
        mayasim::GLCallRecording recording;
        draw(n);
        EXPECT_EQ(recording.calls().draws, 1);
        EXPECT_EQ(recording.calls().uploads, 0);
    }
    EXPECT_EQ(node.glBufferUpdateCount(), 1u);
    struct Step {
        const char* what;
        std::function<void()> change;
        std::uint64_t updates;
    };
    const std::vector<Step> steps = {
        {"an evaluation", [&] { touchCountingNode(n); }, 2},
        {"showStrands on", [&] { plugOf(n, "showStrands").setValue(true); }, 3},
        {"showStrands off", [&] { plugOf(n, "showStrands").setValue(false); }, 3},
        {"showAsRendered off", [&] { plugOf(n, "showAsRendered").setValue(false); }, 4},
        {"showStrandIds on", [&] { plugOf(n, "showStrandIds").setValue(true); }, 5},
        {"nothing", [] {}, 5},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        draw(n);
        EXPECT_EQ(node.glBufferUpdateCount(), step.updates);
    }
    // All three shows off: the draw returns before pulling the node.
    for (const char* show : {"showStrands", "showStrandIds", "showDebrisAll"}) ASSERT_TRUE(plugOf(n, show).setValue(false));
    touchCountingNode(n);
    const std::uint64_t evaluations = node.computeCount();
    draw(n);
    EXPECT_EQ(node.computeCount(), evaluations);

    ASSERT_TRUE(plugOf(n, "showDebrisAll").setValue(true));
    draw(n);
    ASSERT_FALSE(node.rigidArrayBufferIDs().empty());
    const unsigned rigid = node.rigidArrayBufferIDs()[0];
    ASSERT_TRUE(plug("showDebrisInMaya").setValue(false));
    {
        mayasim::GLCallRecording recording;
        draw(n);
        EXPECT_EQ(recording.calls().draws, 0);
    }
    EXPECT_TRUE(node.rigidArrayBufferIDs().empty());
    EXPECT_EQ(glIsBuffer(rigid), GLboolean(GL_FALSE));

    // Selection draws the solid box only, and no buffer.
    ASSERT_TRUE(plug("showDebrisInMaya").setValue(true));
    ASSERT_TRUE(mayasim::setSelectMode(0, true));
    {
        mayasim::GLCallRecording recording;
        draw(n);
        EXPECT_EQ(recording.calls().draws, 0);
    }
    ASSERT_TRUE(mayasim::setSelectMode(0, false));
}

TEST_F(DebrisDrawTest, ColoursFollowTheStyleAndTheSelection) {
    const MObject n = styledNode(0);
    ASSERT_TRUE(plugOf(n, "displayColour").child(0).setValue(0.25f));
    ASSERT_TRUE(plugOf(n, "displayColour").child(1).setValue(0.5f));
    ASSERT_TRUE(plugOf(n, "displayColour").child(2).setValue(0.75f));
    struct Case {
        M3dView::DisplayStyle style;
        M3dView::DisplayStatus status;
        float rgb[3];
    };
    const Case cases[] = {
        {M3dView::kPoints, M3dView::kActive, {1.0f, 1.0f, 0.0f}},
        {M3dView::kPoints, M3dView::kDormant, {0.78f, 0.0f, 0.78f}},
        {M3dView::kGouraudShaded, M3dView::kLead, {1.0f, 0.9f, 0.0f}},
        {M3dView::kFlatShaded, M3dView::kHilite, {1.0f, 0.9f, 0.0f}},
        {M3dView::kGouraudShaded, M3dView::kDormant, {0.25f, 0.5f, 0.75f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.style)) + " " + std::to_string(int(c.status)));
        draw(n, c.style, c.status);
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(debrisNode(n).drawColour()[k], c.rgb[k]);
        EXPECT_FLOAT_EQ(debrisNode(n).drawColour()[3], 1.0f);
    }
    // Wireframe draws no debris.
    mayasim::GLCallRecording recording;
    draw(n, M3dView::kWireFrame);
    EXPECT_EQ(recording.calls().draws, 0);
}

// A view closed and opened again gets a new context, often at the old handle: the node and the programs
// start afresh there instead of using names that are free or belong to other objects.
TEST_F(DebrisDrawTest, AContextMadeAnewGetsItsOwnBuffersAndPrograms) {
    const MObject n = styledNode(1);
    draw(n);
    YmMavoDebrisNode& node = debrisNode(n);
    ASSERT_NE(node.flexibleArrayBufferID(), 0u);
    ASSERT_TRUE(YmMavoDebrisShaders::flexibleSolid().built());
    mayasim::destroyGLContext();
    std::string error;
    ASSERT_TRUE(mayasim::makeGLContextCurrent(kWidth, kHeight, &error)) << error;
    EXPECT_EQ(node.flexibleArrayBufferID(), 0u) << "the old context's names are not this context's";
    EXPECT_EQ(YmMavoDebrisShaders::flexibleSolid().shaderProgramID(), 0u);
    draw(n);
    EXPECT_NE(node.flexibleArrayBufferID(), 0u);
    EXPECT_TRUE(YmMavoDebrisShaders::flexibleSolid().built());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
}  // namespace stagestest
