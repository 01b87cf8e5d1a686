// The braid debris and deformer nodes: their attributes, their outputs, the commands that connect
// them to braid curves, and the removal of what they added to curves when they are deleted.
#include <mavotest/TempDir.h>
#include <maya/MFileIO.h>
#include <maya/MFloatArray.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnFloatArrayData.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MNodeMessage.h>
#include <maya/MPxLocatorNode.h>

#include <cfloat>
#include <fstream>
#include <functional>
#include <sstream>

#include "BraidSeeds.h"
#include "BraidSessionTest.h"
#include "ConnectBraidDeformerCmd.h"
#include "MayaBraidDebrisNode.h"
#include "MayaBraidDeformerNode.h"
#include "core/BraidSet.h"

namespace {

using braidmayatest::BraidSessionTest;
using braidmayatest::Capture;
using braidmayatest::SceneState;
using braidmayatest::SceneText;

constexpr double kNone = DBL_MAX;

/// One input attribute as the node's table gives it.
struct InputRow {
    const char* name;
    enum Kind { Double, Int, String, Enum, CurveArray, FloatArray } kind;
    double defaultValue;
    double min, max;  // kNone where there is no limit
    bool storable, keyable, array;
};

const InputRow kDebrisInputs[] = {
    {"inDebrisCurvesPath", InputRow::String, 0, kNone, kNone, true, true, false},
    {"inDebrisDensity", InputRow::Double, 0, 0, kNone, true, true, false},
    {"inDebrisTiltAngle", InputRow::Double, 0, 0, 180, true, true, false},
    {"inDebrisSpinAngle", InputRow::Double, 0, 0, 180, true, true, false},
    {"inDebrisMaxDepth", InputRow::Double, 0, 0, 1, true, true, false},
    {"inDebrisScaleMin", InputRow::Double, 1, 0, kNone, true, true, false},
    {"inDebrisScaleMax", InputRow::Double, 1, 0, kNone, true, true, false},
    {"inDebrisScaleDistrBalance", InputRow::Double, 0, -1, 1, true, true, false},
    {"inDebrisScaleDistrBias", InputRow::Double, 0, -1, 1, true, true, false},
    {"inDebrisFrameAndSeed", InputRow::Int, 0, 0, 2147483647, true, true, false},
    {"inDebrisRandomSeed", InputRow::Int, 0, 0, 67108863, true, true, false},
    {"inDebrisPrototypeFilePath", InputRow::String, 0, kNone, kNone, true, true, false},
    {"inDebrisFrontUpVectors", InputRow::Enum, 8, kNone, kNone, true, true, false},
    {"inDebrisFrontUpFlip", InputRow::Enum, 2, kNone, kNone, true, true, false},
};

const InputRow kDeformerInputs[] = {
    {"inDeformerEnvelope", InputRow::Double, 1, 0, 1, true, true, false},
    {"inDeformerProfileBias", InputRow::Double, 1, 0.001, 10, true, true, false},
    {"inFlyAwayTipGuides", InputRow::CurveArray, 0, kNone, kNone, false, false, true},
    {"inRefGuideCVs", InputRow::FloatArray, 0, kNone, kNone, true, false, false},
};

/// The node class's attributes in declaration order, its own ones only (the locator's come first).
std::vector<std::string> AttributeNames(const MObject& node) {
    MFnDependencyNode fn(node);
    std::vector<std::string> names;
    for (unsigned k = 0; k < fn.attributeCount(); ++k) {
        MFnAttribute a(fn.attribute(k));
        if (a.parent().isNull()) names.push_back(a.name().asChar());
    }
    return names;
}

void ExpectInputs(const MObject& node, const InputRow* rows, std::size_t count, const char* output) {
    const std::vector<std::string> names = AttributeNames(node);
    const auto first = std::find(names.begin(), names.end(), rows[0].name);
    ASSERT_NE(first, names.end());
    std::vector<std::string> expected;
    for (std::size_t k = 0; k < count; ++k) expected.push_back(rows[k].name);
    expected.push_back(output);
    EXPECT_EQ(std::vector<std::string>(first, names.end()), expected) << "declaration order";
    MFnDependencyNode fn(node);
    for (std::size_t k = 0; k < count; ++k) {
        const InputRow& row = rows[k];
        SCOPED_TRACE(row.name);
        MObject attr = fn.attribute(row.name);
        MFnAttribute a(attr);
        EXPECT_EQ(std::string(a.shortName().asChar()), "");
        EXPECT_EQ(a.isStorable(), row.storable);
        EXPECT_TRUE(a.isWritable());
        EXPECT_EQ(a.isKeyable(), row.keyable);
        EXPECT_EQ(a.isArray(), row.array);
        const MPlug plug(node, attr);
        switch (row.kind) {
            case InputRow::Double:
            case InputRow::Int: {
                MFnNumericAttribute n(attr);
                EXPECT_EQ(n.unitType(),
                          row.kind == InputRow::Double ? MFnNumericData::kDouble : MFnNumericData::kInt);
                EXPECT_EQ(plug.asDouble(), row.defaultValue);
                double value = 0;
                EXPECT_EQ(n.hasMin(), row.min != kNone);
                if (row.min != kNone) {
                    n.getMin(value);
                    EXPECT_EQ(value, row.min);
                }
                EXPECT_EQ(n.hasMax(), row.max != kNone);
                if (row.max != kNone) {
                    n.getMax(value);
                    EXPECT_EQ(value, row.max);
                }
                EXPECT_FALSE(n.hasSoftMin());
                EXPECT_FALSE(n.hasSoftMax());
                break;
            }
            case InputRow::Enum:
                EXPECT_TRUE(attr.hasFn(MFn::kEnumAttribute));
                EXPECT_EQ(plug.asShort(), static_cast<short>(row.defaultValue));
                break;
            case InputRow::String:
                EXPECT_EQ(MFnTypedAttribute(attr).attrType(), MFnData::kString);
                EXPECT_EQ(plug.asString(), MString());
                break;
            case InputRow::CurveArray:
                EXPECT_EQ(MFnTypedAttribute(attr).attrType(), MFnData::kNurbsCurve);
                EXPECT_EQ(a.disconnectBehavior(), MFnAttribute::kDelete);
                break;
            case InputRow::FloatArray:
                EXPECT_EQ(MFnTypedAttribute(attr).attrType(), MFnData::kFloatArray);
                break;
        }
    }
}

/// The scene's text with its lines sorted: an undone deletion gives a node its dynamic attributes
/// back in another order, which changes the text but not the scene.
std::string SortedSceneText(const std::string& path) {
    std::istringstream in(SceneText(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

class DebrisDeformerNodes : public BraidSessionTest {
protected:
    void TearDown() override {
        SetBraidSeedCounterSource(nullptr);
        BraidSessionTest::TearDown();
    }
    MObject makeNode(const char* type, const char* name) {
        MStatus status;
        MObject node = mayasim::createNode(type, name, &status);
        EXPECT_TRUE(status);
        return node;
    }
    /// The children of the node's output compound as doubles (the last, a path, left out).
    static std::vector<double> Outputs(const MObject& node, const char* compound, unsigned numeric) {
        MPlug params = Plug(node, compound);
        std::vector<double> out;
        for (unsigned k = 0; k < numeric; ++k) out.push_back(params.child(k).asDouble());
        return out;
    }
    /// The deformer output's guide counts.
    static std::vector<int> GuideCounts(const MObject& deformer) {
        MObject data = Plug(deformer, "DeformerParams").child(2).asMObject();
        std::vector<int> out;
        if (data.isNull()) return out;
        const MIntArray a = MFnIntArrayData(data).array();
        for (unsigned k = 0; k < a.length(); ++k) out.push_back(a[k]);
        return out;
    }
    static std::vector<float> Floats(const MPlug& plug) {
        MObject data = plug.asMObject();
        std::vector<float> out;
        if (data.isNull()) return out;
        const MFloatArray a = MFnFloatArrayData(data).array();
        for (unsigned k = 0; k < a.length(); ++k) out.push_back(a[k]);
        return out;
    }
    /// After a connect command: one undo gives `beforeText` back and a redo the connected scene;
    /// `deletion` and then `disconnect` each take the node's sets off the curves (`deleted` and
    /// `disconnected` check it) and one undo gives the connected scene back.
    void expectUndoneRedoneAndRemovedUndoably(const std::string& beforeText, const std::string& deletion,
                                              const std::string& disconnect,
                                              const std::function<void()>& deleted,
                                              const std::function<void()>& disconnected) {
        const std::string connectedText = SceneText(dir.file("connected.ma"));
        ASSERT_TRUE(mayasim::undo());
        EXPECT_EQ(SceneText(dir.file("undone.ma")), beforeText);
        ASSERT_TRUE(mayasim::redo());
        EXPECT_EQ(SceneText(dir.file("redone.ma")), connectedText);
        const std::string connectedLines = SortedSceneText(dir.file("connected.ma"));
        ASSERT_TRUE(mel(deletion));
        deleted();
        ASSERT_TRUE(mayasim::undo());
        EXPECT_EQ(SortedSceneText(dir.file("restored.ma")), connectedLines);
        ASSERT_TRUE(mel(disconnect));
        disconnected();
        ASSERT_TRUE(mayasim::undo());
        EXPECT_EQ(SortedSceneText(dir.file("again.ma")), connectedLines);
    }

    mavotest::TempDir dir;
};

TEST_F(DebrisDeformerNodes, TheDebrisNodeDeclaresItsTable) {
    MObject debris = makeNode("ymBraidDebris", "debrisShape");
    EXPECT_EQ(MFnDependencyNode(debris).typeId().id(), 0x12CFC3u);
    EXPECT_TRUE(debris.hasFn(MFn::kLocator));
    ExpectInputs(debris, kDebrisInputs, std::size(kDebrisInputs), "DebrisParams");
    const struct {
        const char* attr;
        short value;
        const char* field;
    } fields[] = {{"inDebrisFrontUpVectors", 0, "X/Y"},     {"inDebrisFrontUpVectors", 4, "X/Z"},
                  {"inDebrisFrontUpVectors", 8, "Y/Z"},     {"inDebrisFrontUpVectors", 12, "Y/X"},
                  {"inDebrisFrontUpVectors", 16, "Z/X"},    {"inDebrisFrontUpVectors", 20, "Z/Y"},
                  {"inDebrisFrontUpFlip", 0, "None"},       {"inDebrisFrontUpFlip", 1, "Flip Up"},
                  {"inDebrisFrontUpFlip", 2, "Flip Front"}, {"inDebrisFrontUpFlip", 3, "Flip Up+Front"}};
    for (const auto& f : fields) {
        MFnEnumAttribute fn(MFnDependencyNode(debris).attribute(f.attr));
        EXPECT_EQ(std::string(fn.fieldName(f.value).asChar()), f.field) << f.attr << " " << f.value;
    }
    // The seed's limits hold.
    EXPECT_TRUE(mel("setAttr debrisShape.inDebrisRandomSeed 67108863"));
    EXPECT_FALSE(mel("setAttr debrisShape.inDebrisRandomSeed 67108864"));
    EXPECT_FALSE(mel("setAttr debrisShape.inDebrisRandomSeed -1"));
}

TEST_F(DebrisDeformerNodes, TheDebrisWordPacksTheSeedAboveTheOrientationChoices) {
    MObject debris = makeNode("ymBraidDebris", "debrisShape");
    // Doubles in the record's order, then the packed word.
    EXPECT_EQ(Outputs(debris, "DebrisParams", 9), (std::vector<double>{0, 0, 0, 0, 1, 1, 0, 0, 10}));
    ASSERT_TRUE(
        mel("setAttr debrisShape.inDebrisRandomSeed 67108863; setAttr debrisShape.inDebrisFrontUpVectors 20;"
            "setAttr debrisShape.inDebrisFrontUpFlip 3; setAttr debrisShape.inDebrisDensity 2.5;"
            "setAttr debrisShape.inDebrisScaleDistrBias -0.25;"
            "setAttr -type \"string\" debrisShape.inDebrisPrototypeFilePath \"/a/chips.bake\""));
    EXPECT_EQ(Outputs(debris, "DebrisParams", 9),
              (std::vector<double>{2.5, 0, 0, 0, 1, 1, 0, -0.25, 2147483639}));
    EXPECT_EQ(Plug(debris, "DebrisParams").child(9).asString(), MString("/a/chips.bake"));
    EXPECT_EQ(MayaBraidDebrisNode::PackFrameAndSeed(0, 8, 2), 10);

    // The frame-and-seed input dirties the output without changing it; the curves path does not
    // dirty it.
    std::vector<std::string> dirtied;
    const MCallbackId id = MNodeMessage::addNodeDirtyPlugCallback(
        debris,
        +[](MObject&, MPlug& plug, void* clientData) {
            static_cast<std::vector<std::string>*>(clientData)
                ->push_back(MFnAttribute(plug.attribute()).name().asChar());
        },
        &dirtied);
    const std::vector<double> before = Outputs(debris, "DebrisParams", 9);
    ASSERT_TRUE(mel("setAttr debrisShape.inDebrisFrameAndSeed 12345"));
    EXPECT_TRUE(braidmayatest::Has(dirtied, "DebrisParams") ||
                braidmayatest::Has(dirtied, "DebrisFrameAndSeed"))
        << ::testing::PrintToString(dirtied);
    EXPECT_EQ(Outputs(debris, "DebrisParams", 9), before);
    dirtied.clear();
    ASSERT_TRUE(mel("setAttr -type \"string\" debrisShape.inDebrisCurvesPath \"|c0*\""));
    EXPECT_FALSE(braidmayatest::Has(dirtied, "DebrisParams") ||
                 braidmayatest::Has(dirtied, "DebrisFrameAndSeed"))
        << ::testing::PrintToString(dirtied);
    MMessage::removeCallback(id);
}

TEST_F(DebrisDeformerNodes, TheDeformerNodeDeclaresItsTableAndGathersSparseGuidesWithoutGaps) {
    MObject deformer = makeNode("ymBraidDeformer", "deformerShape");
    EXPECT_EQ(MFnDependencyNode(deformer).typeId().id(), 0x12CFDFu);
    EXPECT_TRUE(deformer.hasFn(MFn::kLocator));
    ExpectInputs(deformer, kDeformerInputs, std::size(kDeformerInputs), "DeformerParams");

    // No guides: empty counts and points, the envelope, bias and stored reference still go out.
    ASSERT_TRUE(
        mel("setAttr deformerShape.inDeformerEnvelope 0.5; setAttr deformerShape.inDeformerProfileBias 2"));
    MFloatArray stored;
    for (float v : {1.0f, 2.0f, 3.0f}) stored.append(v);
    ASSERT_TRUE(Plug(deformer, "inRefGuideCVs").setValue(MFnFloatArrayData().create(stored)));
    MPlug params = Plug(deformer, "DeformerParams");
    EXPECT_EQ(params.child(0).asDouble(), 0.5);
    EXPECT_EQ(params.child(1).asDouble(), 2.0);
    EXPECT_TRUE(GuideCounts(deformer).empty());
    EXPECT_TRUE(Floats(params.child(3)).empty());
    EXPECT_EQ(Floats(params.child(4)), (std::vector<float>{1, 2, 3}));

    // Guides at logical indices 0 and 5 give two guides in order.
    MObject g0 = makeCurve("g0", 4, 1.0, 0.0);
    MObject g5 = makeCurve("g5", 6, 1.0, 0.0);
    MDGModifier mod;
    ASSERT_TRUE(mod.connect(Plug(g0, "worldSpace").elementByLogicalIndex(0),
                            Plug(deformer, "inFlyAwayTipGuides").elementByLogicalIndex(0)));
    ASSERT_TRUE(mod.connect(Plug(g5, "worldSpace").elementByLogicalIndex(0),
                            Plug(deformer, "inFlyAwayTipGuides").elementByLogicalIndex(5)));
    ASSERT_TRUE(mod.doIt());
    EXPECT_EQ(GuideCounts(deformer), (std::vector<int>{4, 6}));
    std::vector<unsigned> counts;
    MPointArray points;
    ASSERT_TRUE(
        MayaBraidDeformerNode::GetAllDeformerAttributes().getOutputGuidesData(counts, points, deformer));
    ASSERT_EQ(points.length(), 10u);
    for (unsigned k = 0; k < 4; ++k) EXPECT_NEAR(points[k].x, k, 1e-6);
    for (unsigned k = 0; k < 6; ++k) EXPECT_NEAR(points[4 + k].x, k, 1e-6);
}

TEST_F(DebrisDeformerNodes, TheGuidesReferencePoseNeedsACurveAndACoreNode) {
    MObject deformer = makeNode("ymBraidDeformer", "deformerShape");
    MFloatArray pose(2, 7.0f);
    // No curve: failure, the array untouched.
    EXPECT_FALSE(MayaBraidDeformerNode::ComputeGuidesRefPose(pose, deformer));
    EXPECT_EQ(pose.length(), 2u);
    // A curve that feeds no core node: that lookup's failure.
    MObject curve = makeCurve("c0");
    MDGModifier mod;
    ASSERT_TRUE(MayaBraidDeformerNode::ConnectCurve(curve, deformer, mod));
    EXPECT_FALSE(MayaBraidDeformerNode::ComputeGuidesRefPose(pose, deformer));
    EXPECT_EQ(pose.length(), 2u);
    // With a core node whose topology is not locked, the pose cannot be computed: success, empty.
    makeCore("braidShape");
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0"));
    MObject guide = makeCurve("g0", 4, 1.0, 0.0);
    MDGModifier wire;
    ASSERT_TRUE(wire.connect(Plug(guide, "worldSpace").elementByLogicalIndex(0),
                             Plug(deformer, "inFlyAwayTipGuides").elementByLogicalIndex(0)));
    ASSERT_TRUE(wire.doIt());
    ASSERT_TRUE(MayaBraidDeformerNode::ComputeGuidesRefPose(pose, deformer));
    EXPECT_EQ(pose.length(), 0u);
}

TEST_F(DebrisDeformerNodes, DebrisCommandsConnectEveryNodeToEveryCurveAndUndoRestoresTheScene) {
    makeCore("braidShape");
    MObject c0 = makeCurve("c0");
    MObject c1 = makeCurve("c1");
    makeCurve("plain");
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0 c1"));
    makeNode("ymBraidDebris", "debrisA");
    makeNode("ymBraidDebris", "debrisB");
    mayasim::clearMessages();
    // Help, and the refusals.
    ASSERT_TRUE(mel("ymMavoConnectBraidDebrisToCurve -h"));
    EXPECT_EQ(infos(),
              std::vector<std::string>{
                  "ymMavoConnectBraidDebrisToCurve\n\n"
                  "    Connect debris nodes to braid curves.\n"
                  "    This effectively transfers the debris attributes from the debris node to the braid "
                  "curves.\n\n"
                  "    Use with selected debris nodes and curves.\n\n"
                  "Options:\n\n    -help/-h\n    Shows this help.\n\n"});
    mayasim::clearMessages();
    ASSERT_TRUE(mel("ymMavoDisconnectBraidDebrisFromCurve -help"));
    EXPECT_EQ(infos(),
              std::vector<std::string>{"ymMavoDisconnectBraidDebrisFromCurve\n\n"
                                       "    Disconnect debris nodes from braid curves.\n"
                                       "    The debris attributes will be removed from the braid curves.\n\n"
                                       "    Use with selected debris nodes.\n\n"
                                       "Options:\n\n    -help/-h\n    Shows this help.\n\n"});
    mayasim::clearMessages();
    ASSERT_TRUE(mel("ymMavoConnectBraidDebrisToCurve debrisA plain"));
    EXPECT_EQ(infos().size(), 1u) << "no braid curve: only the help";
    EXPECT_FALSE(mel("ymMavoConnectBraidDebrisToCurve c0"));
    EXPECT_EQ(errors(), std::vector<std::string>{"Require at least a debris node."});

    mayasim::flushUndo();
    const std::string beforeText = SceneText(dir.file("before.ma"));
    ASSERT_TRUE(mel("ymMavoConnectBraidDebrisToCurve debrisA debrisB c0 c1"));
    for (const MObject& curve : {c0, c1}) {
        EXPECT_TRUE(Plug(curve, "DebrisParams0").isConnected());
        EXPECT_TRUE(Plug(curve, "DebrisParams1").isConnected());
    }
    // Each curve's two slots reach its own element of the core node's debris slots.
    MObject core = mayasim::findNode("braidShape");
    MPlug slots = Plug(core, "inDebrisParams");
    for (unsigned slot = 0; slot < 2; ++slot)
        for (unsigned curve = 0; curve < 2; ++curve)
            EXPECT_TRUE(slots.elementByLogicalIndex(slot).child(0).elementByLogicalIndex(curve).isConnected())
                << slot << " " << curve;
    // Deleting a node removes its sets from the curves within the deletion's own undo step, and the
    // disconnect command does the same, undoably.
    expectUndoneRedoneAndRemovedUndoably(
        beforeText, "delete debrisA", "ymMavoDisconnectBraidDebrisFromCurve debrisB",
        [&] {
            EXPECT_FALSE(MFnDependencyNode(c0).hasAttribute("DebrisParams0"));
            EXPECT_TRUE(MFnDependencyNode(c0).hasAttribute("DebrisParams1"));
        },
        [&] { EXPECT_FALSE(MFnDependencyNode(c1).hasAttribute("DebrisParams1")); });
}

TEST_F(DebrisDeformerNodes, TheDeformerCommandWiresOneCurveAndItsGuidesAndRebindsUndoably) {
    makeCore("braidShape");
    MObject c0 = makeCurve("c0");
    makeCurve("c1");
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0 c1"));
    MObject deformer = makeNode("ymBraidDeformer", "deformerShape");
    makeNode("ymBraidDeformer", "otherShape");
    makeCurve("g0", 4, 1.0, 0.0);
    makeCurve("g1", 4, 1.0, 0.0);
    mayasim::clearMessages();
    ASSERT_TRUE(mel("ymMavoConnectBraidDeformer -h"));
    EXPECT_EQ(infos(), std::vector<std::string>{"ymMavoConnectBraidDeformer\n\n"
                                                "    Connect a deformer node to a braid curve and/or a "
                                                "collection of guide curves (maya curves or "
                                                "quimbo node).\n"
                                                "    This effectively transfers the guide attributes from "
                                                "the deformer node to the braid curve.\n\n"
                                                "    Use with selected deformer node and curve.\n\n"
                                                "Options:\n\n    -help/-h\n    Shows this help.\n\n"
                                                "    -rebind/-rb\n    Compute new bindings from the current "
                                                "pose of the braid and guide curves.\n\n"});
    mayasim::clearMessages();
    ASSERT_TRUE(mel("ymMavoDisconnectBraidDeformer -h"));
    EXPECT_EQ(infos(), std::vector<std::string>{
                           "ymMavoDisconnectBraidDeformer\n\n"
                           "    Disconnect deformer nodes from braid curves.\n"
                           "    The deformer attributes will be removed from the braid curves.\n\n"
                           "    Use with selected deformer nodes.\n\n"
                           "Options:\n\n    -help/-h\n    Shows this help.\n\n"});
    // Guides but no braid curve: only the help, nothing connected.
    mayasim::clearMessages();
    ASSERT_TRUE(mel("ymMavoConnectBraidDeformer deformerShape g0"));
    EXPECT_EQ(infos().size(), 1u);
    EXPECT_FALSE(Plug(deformer, "inFlyAwayTipGuides").elementByLogicalIndex(0).isConnected());
    const struct {
        const char* text;
        const char* error;
    } refusals[] = {
        {"ymMavoConnectBraidDeformer c0", "Require at least a braid deformer node."},
        {"ymMavoConnectBraidDeformer deformerShape otherShape c0",
         "Can only connect a single braid deformer node at a time."},
        {"ymMavoConnectBraidDeformer deformerShape c0 c1",
         "Cannot connect a braid deformer node to multiple braid curves."},
    };
    for (const auto& r : refusals) {
        mayasim::clearMessages();
        EXPECT_FALSE(mel(r.text)) << r.text;
        EXPECT_EQ(errors(), std::vector<std::string>{r.error}) << r.text;
    }

    mayasim::flushUndo();
    const std::string beforeText = SceneText(dir.file("before.ma"));
    mayasim::clearMessages();
    ASSERT_TRUE(mel("ymMavoConnectBraidDeformer -rb deformerShape c0 g0 g1"))
        << ::testing::PrintToString(errors());
    EXPECT_TRUE(Plug(c0, "DeformerParams").isConnected());
    EXPECT_TRUE(Plug(deformer, "inFlyAwayTipGuides").elementByLogicalIndex(0).isConnected());
    EXPECT_TRUE(Plug(deformer, "inFlyAwayTipGuides").elementByLogicalIndex(1).isConnected());
    EXPECT_TRUE(
        Plug(mayasim::findNode("braidShape"), "DeformerParams").elementByLogicalIndex(0).isConnected());
    // The topology is not locked, so the pose cannot be computed: an empty reference is stored.
    EXPECT_TRUE(Floats(Plug(deformer, "inRefGuideCVs")).empty());
    EXPECT_FALSE(Plug(deformer, "inRefGuideCVs").asMObject().isNull());
    const auto removed = [&] { EXPECT_FALSE(MFnDependencyNode(c0).hasAttribute("DeformerParams")); };
    expectUndoneRedoneAndRemovedUndoably(beforeText, "delete deformerShape",
                                         "ymMavoDisconnectBraidDeformer deformerShape", removed, removed);
}

// A stand-in for the rod simulation's node: the command knows it by its type name and takes its
// simulated curves array.
class RodNode : public MPxLocatorNode {
public:
    static void* creator() { return new RodNode; }
    static MStatus initialize() {
        MFnTypedAttribute fn;
        MObject curves = fn.create("simulatedNurbs", "", MFnData::kNurbsCurve);
        fn.setArray(true);
        fn.setStorable(false);
        return addAttribute(curves);
    }
};

// With a rod node among the guides, its simulated curves array feeds the deformer's guides whole,
// in place of the guide curves given with it; a second rod node is refused.
TEST_F(DebrisDeformerNodes, ARodNodesSimulatedCurvesStandForTheGuides) {
    ASSERT_TRUE(mayasim::registerNode("ymQmbRodNode", MTypeId(0x0007F0A2), RodNode::creator, RodNode::initialize,
                                      MPxNode::kLocatorNode));
    makeCore("braidShape");
    MObject c0 = makeCurve("c0");
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0"));
    MObject deformer = makeNode("ymBraidDeformer", "deformerShape");
    ASSERT_TRUE(mel("createNode transform -n rodT; createNode ymQmbRodNode -n rod -p rodT;"
                    "createNode transform -n otherRodT; createNode ymQmbRodNode -n otherRod -p otherRodT"));
    const MObject rod = mayasim::findNode("rod");
    makeCurve("g0", 4, 1.0, 0.0);
    mayasim::clearMessages();
    EXPECT_FALSE(mel("ymMavoConnectBraidDeformer deformerShape c0 rod otherRod"));
    EXPECT_EQ(errors(), std::vector<std::string>{"Cannot connect more than one quimbo node to a braid deformer."});
    EXPECT_FALSE(Plug(c0, "DeformerParams").isConnected());

    mayasim::clearMessages();
    ASSERT_TRUE(mel("ymMavoConnectBraidDeformer deformerShape c0 g0 rod")) << ::testing::PrintToString(errors());
    EXPECT_TRUE(Plug(c0, "DeformerParams").isConnected());
    MPlugArray sources;
    Plug(deformer, "inFlyAwayTipGuides").connectedTo(sources, true, false);
    ASSERT_EQ(sources.length(), 1u);
    EXPECT_EQ(sources[0], Plug(rod, "simulatedNurbs"));
    EXPECT_FALSE(Plug(deformer, "inFlyAwayTipGuides").elementByLogicalIndex(0).isConnected())
        << "the guide curve given with the rod node";
    MPlugArray fromGuide;
    Plug(mayasim::findNode("g0Shape"), "worldSpace").elementByLogicalIndex(0).connectedTo(fromGuide, false, true);
    EXPECT_EQ(fromGuide.length(), 0u);
}

TEST_F(DebrisDeformerNodes, RebindingACurveWithoutCoreNodeBuildsOneOnlyForTheComputation) {
    MObject c0 = makeCurve("c0");
    ASSERT_TRUE(mel("addAttr -ln TrelixEnable -at long c0Shape; setAttr c0Shape.TrelixEnable 1"));
    makeNode("ymBraidDeformer", "deformerShape");
    makeCurve("g0", 4, 1.0, 0.0);
    const std::vector<std::string> nodesBefore = mayasim::nodeNames();
    ASSERT_TRUE(mel("ymMavoConnectBraidDeformer -rebind deformerShape c0 g0"))
        << ::testing::PrintToString(errors());
    // The core node made for the pose is gone again.
    for (const std::string& name : mayasim::nodeNames())
        EXPECT_TRUE(braidmayatest::Has(nodesBefore, name)) << name << " was left behind";
    EXPECT_TRUE(Plug(c0, "DeformerParams").isConnected());
    EXPECT_EQ(std::string(ReconstructForCurveMel("|a b|c\";x").asChar()),
              "ymMavoReconstructBraids -lt \"|a b|c\\\";x\"");
}

TEST_F(DebrisDeformerNodes, ASavedSceneKeepsTheNodesValuesAndWiringAndRebuildsTheSameBraid) {
    MObject core = makeCore("braidShape");
    connectScalp(6, core);
    makeCurve("c0");
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0"));
    makeNode("ymBraidDebris", "debrisShape");
    makeNode("ymBraidDeformer", "deformerShape");
    makeCurve("g0", 4, 1.0, 0.0);
    ASSERT_TRUE(
        mel("setAttr debrisShape.inDebrisDensity 3; setAttr debrisShape.inDebrisRandomSeed 4321;"
            "setAttr debrisShape.inDebrisFrontUpFlip 1; setAttr deformerShape.inDeformerEnvelope 0.25;"
            "ymMavoConnectBraidDebrisToCurve debrisShape c0; ymMavoConnectBraidDeformer deformerShape c0 g0;"
            "ymMavoSetBraidDebrisPath debrisShape"));
    const auto braidState = [&]() {
        auto* node =
            static_cast<MayaBraidCoreNode*>(MFnDependencyNode(mayasim::findNode("braidShape")).userNode());
        (void)Plug(mayasim::findNode("braidShape"), "outUpToDate").asBool();  // brings the braids up to date
        const auto* braid = node->getAllBraids().getBraid(0);
        if (!braid) return std::vector<double>();
        const auto& p = braid->debris.at(0)->properties;
        std::vector<double> values{p.DebrisDensity, double(p.DebrisFrameAndSeed)};
        values.push_back(braid->flyAwayGuides ? braid->flyAwayGuides->properties.DeformerEnvelope : -1.0);
        values.push_back(braid->flyAwayGuides ? double(braid->flyAwayGuides->guidePoints.size()) : -1.0);
        return values;
    };
    const std::vector<double> before = braidState();
    ASSERT_EQ(before.size(), 4u);
    EXPECT_EQ(before[0], 3.0);
    EXPECT_EQ(before[1], 4321.0 * 32 + 8 + 1);
    EXPECT_EQ(before[2], 0.25);
    const SceneState wiring = Capture();
    const std::string path = dir.file("nodes.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(path.c_str())));
    ASSERT_TRUE(MFileIO::newFile(true));
    ASSERT_TRUE(MFileIO::open(MString(path.c_str()), nullptr, true));
    EXPECT_TRUE(Capture() == wiring);
    EXPECT_EQ(Plug(mayasim::findNode("debrisShape"), "inDebrisCurvesPath").asString(),
              MString("|c0|c0Shape"));
    EXPECT_EQ(braidState(), before);
}

}  // namespace
