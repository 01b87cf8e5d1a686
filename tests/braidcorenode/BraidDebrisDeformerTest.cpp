// Debris and fly-away deformer settings on their way to the braid core node: the three attribute
// forms of each, the wiring of curves, what the core node reads for which braid, the baked debris
// meshes it hands out, and a saved scene with both.
#include <gtest/gtest.h>
#include <maya/MDGModifier.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MDoubleArray.h>
#include <maya/MFileIO.h>
#include <maya/MFloatArray.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnFloatArrayData.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MMessage.h>
#include <maya/MNodeMessage.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MPxNode.h>
#include <mavotest/TempDir.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <mayasim/Viewport.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "DebrisBakeFiles.h"
#include "DebrisPrototypeCache.h"
#include "MayaBraidCoreNode.h"
#include "MayaDebrisUtils.h"
#include "MayaDeformerUtils.h"
#include "TwistCurve.h"
#include "core/BraidSet.h"

namespace {

using orvo::trelix::SingleBraidData;

// The largest finite double, used in the tables below to mean "no limit". ExpectNumeric compares
// against it exactly, so a row without a limit has to use this constant and not just some other
// large number.
constexpr double kNone = 1.7976931348623157e308;

// ---------------------------------------------------------------------------------------------
// Stand-ins for the braid debris and deformer nodes: plain nodes carrying the output forms, whose
// compute copies a few inputs into them.

class DebrisSource : public MPxNode {
public:
    // One description of the output compound serves all nodes of this type. initialize() fills it,
    // compute() writes through it, and the tests call its connect and disconnect methods directly,
    // so the type has to be registered before a test uses it.
    static MayaDebrisOutputAttr out;
    static MObject density, seed, path;
    static void* creator() { return new DebrisSource; }
    // Builds the output compound first and the three inputs after it. Maya can only relate two
    // attributes that are both already on the node type, so neither the output step nor the
    // addAttribute calls can move below setAttributeAffects.
    static MStatus initialize() {
        MStatus status = out.initialize();
        if (!status) return status;
        MFnNumericAttribute fn;
        density = fn.create("density", "", MFnNumericData::kDouble, 0.0);
        seed = fn.create("seed", "", MFnNumericData::kInt, 0.0);
        MFnTypedAttribute ft;
        path = ft.create("path", "", MFnData::kString, MObject::kNullObj);
        for (MObject* a : {&density, &seed, &path}) {
            addAttribute(*a);
            // This is what makes a new density, seed or path dirty the output compound, and
            // through it the curve and the core node. An input left out of the loop could change
            // without anything downstream noticing.
            out.setAttributeAffects(*a);
        }
        return MS::kSuccess;
    }
    // Accepts the plugs that checkOutputPlug recognises as part of the compound and hands others
    // back to Maya with kUnknownParameter. The whole compound is written in one go, whichever of
    // its children was asked for.
    MStatus compute(const MPlug& plug, MDataBlock& block) override {
        if (!out.checkOutputPlug(plug)) return MS::kUnknownParameter;
        orvo::trelix::DebrisProperties p;
        p.DebrisDensity = block.inputValue(density).asDouble();
        p.DebrisFrameAndSeed = block.inputValue(seed).asInt();
        // Fixed scale limits that differ from the attribute default of 1. A test that finds 2.0 in
        // a braid therefore knows the value travelled through the connections and was not a
        // default.
        p.DebrisScaleMin = 0.5;
        p.DebrisScaleMax = 2.0;
        out.setOutputDebrisProperties(block, p, block.inputValue(path).asString());
        block.setClean(plug);
        return MS::kSuccess;
    }
};
MayaDebrisOutputAttr DebrisSource::out;
MObject DebrisSource::density, DebrisSource::seed, DebrisSource::path;

// Counterpart of DebrisSource for the fly-away settings. The envelope is a real input, while the
// guide points come from static members that the tests fill in directly.
class DeformerSource : public MPxNode {
public:
    static MayaDeformerOutputAttr out;
    static MObject envelope;
    // Plain static data, not attributes: changing them dirties no node. A test has to fill them
    // before the output is first evaluated, and SetUp empties them because they outlive a test.
    static MPointArray guides;
    static std::vector<float> reference;
    static void* creator() { return new DeformerSource; }
    static MStatus initialize() {
        MStatus status = out.initialize();
        if (!status) return status;
        MFnNumericAttribute fn;
        envelope = fn.create("envelope", "", MFnNumericData::kDouble, 1.0);
        addAttribute(envelope);
        out.setAttributeAffects(envelope);
        return MS::kSuccess;
    }
    MStatus compute(const MPlug& plug, MDataBlock& block) override {
        if (!out.checkOutputPlug(plug)) return MS::kUnknownParameter;
        orvo::trelix::DeformerProperties p;
        p.DeformerEnvelope = block.inputValue(envelope).asDouble();
        // Differs from the default bias of 1, so the value read in a braid shows that it came from
        // this node.
        p.DeformerProfileBias = 2.0;
        MIntArray counts;
        // All guide points form a single guide curve, so there is one count or none: three points
        // give {3}, and an empty list gives an empty count array instead of {0}.
        if (guides.length()) counts.append(static_cast<int>(guides.length()));
        MFloatArray ref;
        for (float v : reference) ref.append(v);
        out.setOutputDeformerProperties(block, p, counts, guides, ref);
        block.setClean(plug);
        return MS::kSuccess;
    }
};
MayaDeformerOutputAttr DeformerSource::out;
MObject DeformerSource::envelope;
MPointArray DeformerSource::guides;
std::vector<float> DeformerSource::reference;

// Gives each test its own session with the three node types registered and one core node. Its
// helpers take the braid index first and the debris slot second, while the core node's input plugs
// nest the other way round, as inDebrisParams[slot].DebrisParams[braid].
class BraidDebrisDeformerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The types must be registered before createNode can make them. The ASSERTs stop SetUp at
        // the first failure, and GoogleTest then skips the test body, so no test runs with a null
        // node.
        ASSERT_TRUE(mayasim::registerNode(MayaBraidCoreNode::typeName, MayaBraidCoreNode::id,
                                          MayaBraidCoreNode::creator, MayaBraidCoreNode::initialize,
                                          MPxNode::kLocatorNode));
        ASSERT_TRUE(mayasim::registerNode("testDebrisSource", MTypeId(0x7F001), DebrisSource::creator,
                                          DebrisSource::initialize, MPxNode::kDependNode));
        ASSERT_TRUE(mayasim::registerNode("testDeformerSource", MTypeId(0x7F002), DeformerSource::creator,
                                          DeformerSource::initialize, MPxNode::kDependNode));
        core = mayasim::createNode(MayaBraidCoreNode::typeName);
        // Borrowed from Maya, which owns the node. The pointer dies with the node, so a test that
        // opens or resets a scene has to fetch both core and node again.
        node = static_cast<MayaBraidCoreNode*>(MFnDependencyNode(core).userNode());
        DeformerSource::guides.clear();
        DeformerSource::reference.clear();
    }
    // Makes an open cubic curve of seven points along x that zigzags in y between 0 and 0.3 and
    // lies at z = lift. Different lifts keep the curves of one test apart.
    MObject makeCurve(double lift) {
        MPointArray points;
        for (unsigned k = 0; k < 7; ++k) points.append(MPoint(k, 0.3 * (k % 2), lift));
        MDoubleArray knots;
        // Maya wants points + degree - 1 knots, here 7 + 3 - 1 = 9. The triple knots at both ends
        // make the curve start and end on its outer points; changing the number of points means
        // changing this list too.
        for (double k : {0.0, 0.0, 0.0, 1.0, 2.0, 3.0, 4.0, 4.0, 4.0}) knots.append(k);
        MFnNurbsCurve fn;
        fn.create(points, knots, 3, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj);
        return fn.object();
    }
    // Wires the curve into the core node as braid `index`. An ASSERT that fails in here leaves
    // this helper only, and the calling test carries on, so the first failure reported is the one
    // to look at.
    void connect(MObject curve, unsigned index) {
        MDGModifier mod;
        ASSERT_TRUE(MayaBraidCoreNode::ConnectCurve(curve, core, index, mod));
        ASSERT_TRUE(mod.doIt());
    }
    // Lets the debris node choose the slot: connectCurve adds or reuses a DebrisParams compound on
    // the curve. Whether the curve is connected to the core node before or after this call, the
    // driven slot ends up wired there.
    void connectDebris(MObject curve, MObject source) {
        MDGModifier mod;
        ASSERT_TRUE(DebrisSource::out.connectCurve(curve, source, mod));
        ASSERT_TRUE(mod.doIt());
    }
    MPlug plug(const char* name) { return MFnDependencyNode(core).findPlug(name, true); }
    static MPlug plugOf(MObject object, const char* name) { return MFnDependencyNode(object).findPlug(name, true); }
    // Reading outUpToDate is what makes the core node evaluate its dirty inputs. The plug reads
    // false after an update, so false is the success value here and the helper turns it into true.
    bool pull() { return plug("outUpToDate").asBool() == false; }
    // Walks outBakedDebris[braid], its one child, and then [slot]. Asking for the MObject bakes
    // the mesh if it is dirty, so the call can also bind guides and raise warnings.
    MObject bakedDebris(unsigned braid, unsigned slot) {
        return plug("outBakedDebris").elementByLogicalIndex(braid).child(0).elementByLogicalIndex(slot).asMObject();
    }
    const orvo::trelix::BraidSet& braids() { return node->getAllBraids(); }

    // Declared first so that it is constructed before the other members and destroyed after them;
    // the MObject below must not outlive the Maya session.
    mayasim::Session session;
    MObject core;
    MayaBraidCoreNode* node = nullptr;
};

// One expected numeric attribute. kNone in min or max means the attribute must have no limit on
// that side.
struct FormRow {
    const char* name;
    bool isInt;
    double def, min, max;
};

// The ten debris parameters as their documentation lists them (the last is the string path).
const FormRow kDebrisRows[] = {{"DebrisDensity", false, 0, 0, kNone},
                               {"DebrisTiltAngle", false, 0, 0, 180},
                               {"DebrisSpinAngle", false, 0, 0, 180},
                               {"DebrisMaxDepth", false, 0, 0, 1},
                               {"DebrisScaleMin", false, 1, 0, kNone},
                               {"DebrisScaleMax", false, 1, 0, kNone},
                               {"DebrisScaleDistrBalance", false, 0, -1, 1},
                               {"DebrisScaleDistrBias", false, 0, -1, 1},
                               {"DebrisFrameAndSeed", true, 0, 0, 2147483647},
                               {"DebrisPrototypeFilePath", false, 0, kNone, kNone}};

// Checks default, type and hard limits of one attribute against its row, and that no soft limits
// exist. An attribute with a limit the table lacks fails just as one that misses a limit does.
void ExpectNumeric(const MObject& attr, const FormRow& row) {
    MFnNumericAttribute n(attr);
    // No row has -1 as its default, so a getDefault that leaves the variable untouched is caught
    // by the comparison.
    double v = -1;
    n.getDefault(v);
    EXPECT_EQ(v, row.def);
    EXPECT_EQ(n.unitType(), row.isInt ? MFnNumericData::kInt : MFnNumericData::kDouble);
    EXPECT_EQ(n.hasMin(), row.min != kNone);
    EXPECT_EQ(n.hasMax(), row.max != kNone);
    if (n.hasMin() && n.getMin(v)) { EXPECT_EQ(v, row.min); }
    if (n.hasMax() && n.getMax(v)) { EXPECT_EQ(v, row.max); }
    EXPECT_FALSE(n.hasSoftMin());
    EXPECT_FALSE(n.hasSoftMax());
}

// Compares the three forms of the debris compound: the storable one on the curve, the nested array
// on the core node and the plain output on the debris node. Their children must agree in order,
// type and limits, and differ only in name suffix and flags.
TEST_F(BraidDebrisDeformerTest, TheDebrisFormsFollowTheirTable) {
    MObject curve = makeCurve(0);
    // Slot 3 and not 0, so that the number appended to each name on the curve plainly comes from
    // the argument.
    ASSERT_TRUE(AddDynamicDebrisAttributes(curve, 3, nullptr));
    MPlug dynamic = plugOf(curve, "DebrisParams3");
    MPlug input = plug("inDebrisParams");
    MFnCompoundAttribute outer(input.attribute());
    // The outer array is indexed by slot and its one child, an array again, by braid. Connections
    // land on elements of the inner array, which is why the outer compound is not writable and the
    // inner one is.
    ASSERT_EQ(outer.numChildren(), 1u);
    MFnCompoundAttribute inner(outer.child(0));
    EXPECT_EQ(std::string(inner.name().asChar()), "DebrisParams");
    EXPECT_FALSE(outer.isStorable());
    EXPECT_FALSE(outer.isWritable());
    EXPECT_TRUE(outer.isArray());
    EXPECT_FALSE(outer.isHidden());
    // With kDelete an array element disappears when its connection is broken, at both levels. The
    // last test in this file depends on that, as it covers what the host dirties when an element
    // goes.
    EXPECT_EQ(outer.disconnectBehavior(), MFnAttribute::kDelete);
    EXPECT_FALSE(inner.isStorable());
    EXPECT_TRUE(inner.isWritable());
    EXPECT_TRUE(inner.isArray());
    EXPECT_TRUE(inner.isHidden());
    EXPECT_EQ(inner.disconnectBehavior(), MFnAttribute::kDelete);
    MFnCompoundAttribute fnDynamic(dynamic.attribute());
    EXPECT_TRUE(fnDynamic.isStorable());
    EXPECT_TRUE(fnDynamic.isWritable());
    EXPECT_EQ(std::string(fnDynamic.shortName().asChar()), "");
    MObject source = mayasim::createNode("testDebrisSource");
    MFnCompoundAttribute output(plugOf(source, "DebrisParams").attribute());
    EXPECT_FALSE(output.isStorable());
    EXPECT_FALSE(output.isWritable());
    EXPECT_FALSE(output.isArray());
    EXPECT_TRUE(output.isHidden());
    ASSERT_EQ(fnDynamic.numChildren(), 10u);
    ASSERT_EQ(inner.numChildren(), 10u);
    ASSERT_EQ(output.numChildren(), 10u);
    for (unsigned k = 0; k < 10; ++k) {
        const FormRow& row = kDebrisRows[k];
        SCOPED_TRACE(row.name);
        // The form on the curve alone carries the slot number, so DebrisDensity becomes
        // DebrisDensity3 there. It is also the one saved with the scene and keyable, since the
        // other two get their values from connections or compute().
        const struct {
            MObject attr;
            std::string name;
            bool storable;
        } forms[] = {{fnDynamic.child(k), std::string(row.name) + "3", true},
                     {inner.child(k), row.name, false},
                     {output.child(k), row.name, false}};
        for (const auto& f : forms) {
            MFnAttribute a(f.attr);
            EXPECT_EQ(std::string(a.name().asChar()), f.name);
            EXPECT_EQ(std::string(a.shortName().asChar()), "");
            EXPECT_EQ(a.isStorable(), f.storable);
            EXPECT_TRUE(a.isWritable());
            EXPECT_EQ(a.isKeyable(), f.storable);
            // Rows 0 to 8 are numbers. Row 9 is the file path, a typed string attribute, and its
            // numeric columns are not looked at.
            if (k < 9)
                ExpectNumeric(f.attr, row);
            else
                EXPECT_EQ(MFnTypedAttribute(f.attr).attrType(), MFnData::kString);
        }
    }
    // Limits hold on the curve.
    const std::string name = MFnDependencyNode(curve).name().asChar();
    // Pairs on and just outside a limit: 180 is accepted and 180.5 refused, 0 is accepted and -0.5
    // refused. The seed reaches up to the largest 32-bit signed integer and stops at 0 below.
    const struct {
        const char* attr;
        const char* value;
        bool accepted;
    } cases[] = {{"DebrisFrameAndSeed3", "2147483647", true}, {"DebrisFrameAndSeed3", "-1", false},
                 {"DebrisTiltAngle3", "180", true},           {"DebrisTiltAngle3", "180.5", false},
                 {"DebrisSpinAngle3", "0", true},             {"DebrisSpinAngle3", "-0.5", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.attr) + " " + c.value);
        // setAttr fails with an error for a value outside a hard limit, so the status of the
        // command tells whether the value was accepted.
        EXPECT_EQ(bool(MGlobal::executeCommand(("setAttr " + name + "." + c.attr + " " + c.value).c_str())),
                  c.accepted);
    }
}

// Same comparison for the deformer. A curve takes one deformer, so the compound has no slot suffix
// and the input on the core node is a single array indexed by braid.
TEST_F(BraidDebrisDeformerTest, TheDeformerFormsFollowTheirTable) {
    MObject curve = makeCurve(0);
    ASSERT_TRUE(AddDynamicDeformerAttributes(curve, nullptr));
    MObject source = mayasim::createNode("testDeformerSource");
    // Here the names are the same in all three forms and double as short names, unlike the debris
    // children, whose short names are empty.
    const char* const names[6] = {"DeformerEnvelope",    "DeformerProfileBias", "FlyAwayGuidesVertexCount",
                                  "FlyAwayGuidesCVs",    "FlyAwayRefGuidesCVs", "FlyAwayGuidesOffset"};
    const struct {
        MPlug compound;
        bool storable, guidesWritable, array;
    } forms[] = {{plugOf(curve, "DeformerParams"), true, true, false},
                 {plug("DeformerParams"), false, true, true},
                 {plugOf(source, "DeformerParams"), false, false, false}};
    for (const auto& f : forms) {
        MFnCompoundAttribute c(f.compound.attribute());
        SCOPED_TRACE(f.storable ? "dynamic" : f.array ? "input" : "output");
        EXPECT_EQ(c.isStorable(), f.storable);
        EXPECT_EQ(c.isWritable(), f.guidesWritable);
        EXPECT_EQ(c.isArray(), f.array);
        EXPECT_EQ(c.isHidden(), !f.storable);
        ASSERT_EQ(c.numChildren(), 6u);
        for (unsigned k = 0; k < 6; ++k) {
            MFnAttribute a(c.child(k));
            EXPECT_EQ(std::string(a.name().asChar()), names[k]);
            EXPECT_EQ(std::string(a.shortName().asChar()), names[k]);
            EXPECT_EQ(a.isStorable(), f.storable);
            // The first two children, envelope and bias, are writable in each form. The four guide
            // attributes follow their compound, so on the output node they are read-only.
            EXPECT_EQ(a.isWritable(), k < 2 || f.guidesWritable) << names[k];
            EXPECT_EQ(a.isKeyable(), f.storable);
        }
        ExpectNumeric(c.child(0), {"DeformerEnvelope", false, 1, 0, 1});
        ExpectNumeric(c.child(1), {"DeformerProfileBias", false, 1, 0.001, 10});
        EXPECT_EQ(MFnTypedAttribute(c.child(2)).attrType(), MFnData::kIntArray);
        EXPECT_EQ(MFnTypedAttribute(c.child(3)).attrType(), MFnData::kFloatArray);
        EXPECT_EQ(MFnTypedAttribute(c.child(4)).attrType(), MFnData::kFloatArray);
        EXPECT_EQ(MFnNumericAttribute(c.child(5)).unitType(), MFnNumericData::k3Double);
    }
    const std::string name = MFnDependencyNode(curve).name().asChar();
    // Each value sits on a limit or just past it: 0.0009 is under the minimum bias of 0.001, 10.5
    // over the maximum of 10, and 1.01 over the maximum envelope of 1.
    for (const auto& c : {std::make_pair("DeformerProfileBias 0.0009", false), std::make_pair("DeformerProfileBias 10", true),
                          std::make_pair("DeformerProfileBias 10.5", false), std::make_pair("DeformerEnvelope 0", true),
                          std::make_pair("DeformerEnvelope 1.01", false)}) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(bool(MGlobal::executeCommand(("setAttr " + name + "." + c.first).c_str())), c.second);
    }
}

// Attribute order is part of what the node promises, so it is checked by position and not just by
// presence.
TEST_F(BraidDebrisDeformerTest, TheCoreNodeDeclaresTheSetsBetweenTheBraidPropertiesAndTheWind) {
    MFnDependencyNode fn(core);
    // Gives the position of an attribute, or -1 when the node lacks it. A missing name on the
    // right of the comparisons below fails them, because no position is smaller than -1.
    const auto at = [&](const char* name) {
        for (unsigned k = 0; k < fn.attributeCount(); ++k)
            if (MFnAttribute(fn.attribute(k)).name() == name) return int(k);
        return -1;
    };
    EXPECT_LT(at("RenderMode"), at("inDebrisParams"));
    EXPECT_LT(at("inDebrisParams"), at("DeformerParams"));
    EXPECT_LT(at("DeformerParams"), at("AllMotionParams"));
    EXPECT_LT(at("AllMotionParams"), at("LockTopology"));
    // Both calls must reach the same attribute object and not a fresh copy for each caller.
    EXPECT_EQ(&MayaBraidCoreNode::GetAllDebrisAttributes().getInDebrisParamsAttr(),
              &MayaBraidCoreNode::GetAllDebrisAttributes().getInDebrisParamsAttr());
}

// Checks how a dirtied plug is traced back to its slot and braid, from a leaf up to the whole
// array, and which dirty bit the core node draws from it.
TEST_F(BraidDebrisDeformerTest, DirtyPlugsGiveTheirSlotAndCurve) {
    const MayaDebrisInputAttr& debris = MayaBraidCoreNode::GetAllDebrisAttributes();
    const MayaDeformerInputAttr& deformer = MayaBraidCoreNode::GetAllDeformerAttributes();
    // The value for "not known from this plug". The whole slot 2 names its slot but no curve, so
    // it gives slot 2 and this value, and the caller has to treat that as every curve.
    const unsigned none = 0xFFFFFFFFu;
    MPlug slot2 = plug("inDebrisParams").elementByLogicalIndex(2);
    MPlug curves = slot2.child(0);
    const struct {
        const char* what;
        MPlug plug;
        bool result;
        unsigned slot, curve;
    } cases[] = {{"a child of curve 5 in slot 2", curves.elementByLogicalIndex(5).child(3), true, 2, 5},
                 {"curve 5 in slot 2", curves.elementByLogicalIndex(5), true, 2, 5},
                 {"slot 2", slot2, true, 2, none},
                 {"the curve array of slot 2", curves, true, 2, none},
                 {"the debris input", plug("inDebrisParams"), true, none, none},
                 {"a plain plug", plug("ShowFlyAways"), false, none, none},
                 {"an element of another array", plug("inCurve").elementByLogicalIndex(7), false, 7, none}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // No case expects 1, so an output that the function leaves unwritten shows up as a
        // mismatch. In the last case the slot is filled with 7 although the result is false: the
        // numbers mean something only after the result has been checked.
        unsigned s = 1, k = 1;
        EXPECT_EQ(debris.checkDirtyPlug(s, k, c.plug), c.result);
        EXPECT_EQ(s, c.slot);
        EXPECT_EQ(k, c.curve);
    }
    // The deformer input has one array level, so one index is enough. The element and its direct
    // children give 4; the array itself gives the "not known" value.
    MPlug element4 = plug("DeformerParams").elementByLogicalIndex(4);
    unsigned k = 0;
    EXPECT_TRUE(deformer.checkDirtyPlug(k, element4.child(1)));
    EXPECT_EQ(k, 4u);
    EXPECT_TRUE(deformer.checkDirtyPlug(k, element4));
    EXPECT_EQ(k, 4u);
    EXPECT_TRUE(deformer.checkDirtyPlug(k, plug("DeformerParams")));
    EXPECT_EQ(k, none);
    EXPECT_FALSE(deformer.checkDirtyPlug(k, element4.child(5).child(0))) << "an offset component is a grandchild";
    unsigned braid = 0;
    // The braid is the inner index, 5, and not the slot, 2. Bit 0x8 marks debris to read again and
    // bit 0x20 the deformer; later tests look for the same bits.
    EXPECT_EQ(node->getDirtyFlagsFromPlug(braid, curves.elementByLogicalIndex(5).child(0)), 0x8u);
    EXPECT_EQ(braid, 5u);
    EXPECT_EQ(node->getDirtyFlagsFromPlug(braid, element4.child(0)), 0x20u);
    EXPECT_EQ(braid, 4u);
}

// Follows debris connections through making, breaking and remaking, with attention to which side
// keeps what: the curve owns its slot compounds, and the core node merely mirrors those that are
// driven.
TEST_F(BraidDebrisDeformerTest, DebrisNodesTakeTheLowestFreeSlotAndReachTheCoreNode) {
    MObject curve = makeCurve(0);
    connect(makeCurve(1), 0);
    // Braid index 2 while the debris slots will be 0 and 1, so a mix-up of slot and braid index
    // would land on the wrong plug.
    connect(curve, 2);
    MObject a = mayasim::createNode("testDebrisSource"), b = mayasim::createNode("testDebrisSource");
    connectDebris(curve, a);
    connectDebris(curve, b);
    EXPECT_TRUE(MFnDependencyNode(curve).hasAttribute("DebrisPrototypeFilePath0"));
    EXPECT_TRUE(MFnDependencyNode(curve).hasAttribute("DebrisDensity1"));
    for (unsigned slot : {0u, 1u}) {
        MPlug target = plug("inDebrisParams").elementByLogicalIndex(slot).child(0).elementByLogicalIndex(2);
        EXPECT_TRUE(target.isConnected()) << slot;
    }
    EXPECT_FALSE(plug("inDebrisParams").elementByLogicalIndex(0).child(0).elementByLogicalIndex(0).isConnected());
    EXPECT_EQ(plug("inDebrisParams").numElements(), 2u);

    // Breaking the first node's connection keeps the curve's compound, which the next node takes.
    MDGModifier mod;
    ASSERT_TRUE(mod.disconnect(plugOf(a, "DebrisParams"), plugOf(curve, "DebrisParams0")));
    ASSERT_TRUE(mod.doIt());
    // A slot counts as free when nothing drives it, even though its compound still exists. Slot 0
    // is therefore taken again, and no DebrisParams2 is added to the curve.
    MObject c = mayasim::createNode("testDebrisSource");
    connectDebris(curve, c);
    MPlugArray sources;
    plugOf(curve, "DebrisParams0").connectedTo(sources, true, false);
    ASSERT_EQ(sources.length(), 1u);
    EXPECT_EQ(sources[0].node(), c);
    EXPECT_FALSE(MFnDependencyNode(curve).hasAttribute("DebrisParams2"));

    // Disconnecting the curve from the core node breaks its slots there; the curve keeps them.
    MDGModifier off;
    // The index must be the one the curve was connected with; it is how its elements are found in
    // each debris slot.
    ASSERT_TRUE(MayaBraidCoreNode::DisconnectCurve(curve, core, 2, off));
    ASSERT_TRUE(off.doIt());
    EXPECT_FALSE(plug("inDebrisParams").elementByLogicalIndex(1).child(0).elementByLogicalIndex(2).isConnected());
    EXPECT_TRUE(MFnDependencyNode(curve).hasAttribute("DebrisParams1"));
    // Connecting it again wires the driven slots only.
    connect(curve, 2);
    EXPECT_TRUE(plug("inDebrisParams").elementByLogicalIndex(0).child(0).elementByLogicalIndex(2).isConnected());
    EXPECT_TRUE(plug("inDebrisParams").elementByLogicalIndex(1).child(0).elementByLogicalIndex(2).isConnected());
    // Removing every curve compound of a debris node takes its connections with it.
    MDGModifier removal;
    // No doIt() follows: the compound is expected to be gone when the call returns. Unlike the
    // plain disconnection above, this removes the attribute from the curve as well.
    ASSERT_TRUE(DebrisSource::out.disconnectAllCurves(b, removal));
    EXPECT_FALSE(MFnDependencyNode(curve).hasAttribute("DebrisParams1"));
}

// Covers gaps in the slot numbers and the limit of 64 debris nodes that one curve can pass on.
TEST_F(BraidDebrisDeformerTest, SlotsAreTheCurvesOwnAndACurveWiresAtMost64) {
    const MayaDebrisInputAttr& set = MayaBraidCoreNode::GetAllDebrisAttributes();
    MObject curve = makeCurve(0);
    connect(curve, 0);
    ASSERT_TRUE(AddDynamicDebrisAttributes(curve, 0, nullptr));
    ASSERT_TRUE(AddDynamicDebrisAttributes(curve, 3, nullptr));
    for (unsigned slot : {0u, 3u}) {
        MDGModifier mod;
        // Wires one named slot directly. Nothing drives these two compounds, so connectCurve,
        // which takes driven slots, would have passed them over.
        ASSERT_TRUE(set.connectCurveSingleDebris(curve, core, 0, slot, mod));
        ASSERT_TRUE(mod.doIt());
    }
    // The slot array is sparse: using slots 0 and 3 makes two elements, without filling in 1 and
    // 2.
    EXPECT_EQ(plug("inDebrisParams").numElements(), 2u);
    // Disconnecting visits the curve's own slots 0 and 3, not the numbers between them.
    mayasim::clearMessages();
    MDGModifier off;
    ASSERT_TRUE(set.disconnectCurve(curve, core, 0, off));
    ASSERT_TRUE(off.doIt());
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::StatusError).empty());
    for (unsigned slot : {0u, 3u})
        EXPECT_FALSE(plug("inDebrisParams").elementByLogicalIndex(slot).child(0).elementByLogicalIndex(0).isConnected())
            << slot;

    // Seventy debris nodes on one curve: connecting it wires the first 64 it lists, and says so.
    MObject crowded = makeCurve(3);
    // The crowded curve is not on the core node yet. Each node takes the next free slot, 0 to 69,
    // and the limit does not apply until the curve is connected as a whole.
    for (int k = 0; k < 70; ++k) connectDebris(crowded, mayasim::createNode("testDebrisSource"));
    EXPECT_TRUE(MFnDependencyNode(crowded).hasAttribute("DebrisParams69"));
    mayasim::clearMessages();
    connect(crowded, 1);
    const auto warned = mayasim::messageTexts(mayasim::MessageKind::Warning);
    // One warning for the curve, not one for each of the six nodes left out.
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_NE(warned[0].find("is driven by 70 debris nodes; only the first 64 reach the braid node."), std::string::npos)
        << warned[0];
    // Counts how many of the 70 slots are connected for braid 1. The check is on the number, not
    // on which slots they are.
    unsigned wired = 0;
    for (unsigned slot = 0; slot < 70; ++slot)
        wired += plug("inDebrisParams").elementByLogicalIndex(slot).child(0).elementByLogicalIndex(1).isConnected();
    EXPECT_EQ(wired, 64u);
}

// Slot numbers can come from a script or a scene file. The core node has to stop at its last slot,
// and it has to visit existing elements instead of counting up to 100000000.
TEST_F(BraidDebrisDeformerTest, SlotNumbersFromTheSceneAreBoundedAndOnlyTheHeldOnesAreWalked) {
    const MayaDebrisInputAttr& set = MayaBraidCoreNode::GetAllDebrisAttributes();
    const unsigned last = MayaDebrisInputAttr::kMaxDebrisSlots - 1;
    MObject curve = makeCurve(0);
    connect(curve, 0);
    // A script's connections into the last slot and far past it, each from a debris node's output
    // through a curve slot of that number.
    for (unsigned slot : {2u, last, last + 1, 100000000u}) {
        MDGModifier mod;
        ASSERT_TRUE(AddDynamicDebrisAttributes(curve, slot, nullptr));
        // Both connections, debris node to curve and curve to core node, are made by hand. That
        // goes around connectCurve and its limit, so the reading side has to enforce the limit
        // itself.
        MObject source = mayasim::createNode("testDebrisSource");
        ASSERT_TRUE(mod.connect(plugOf(source, "DebrisParams"),
                                plugOf(curve, ("DebrisParams" + std::to_string(slot)).c_str())));
        ASSERT_TRUE(mod.connect(plugOf(curve, ("DebrisParams" + std::to_string(slot)).c_str()),
                                plug("inDebrisParams").elementByLogicalIndex(slot).child(0).elementByLogicalIndex(0)));
        ASSERT_TRUE(mod.doIt());
    }
    mayasim::clearMessages();
    std::vector<std::string> trace;
    // The node writes to this local vector through a plain pointer. The pointer has to be set back
    // to null before the vector goes out of scope, as is done right after the pull.
    node->setUpdateTrace(&trace);
    ASSERT_TRUE(pull());
    node->setUpdateTrace(nullptr);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "readDebris"), 2) << "slots 2 and " << last;
    // Two slots lie past the limit, but there is one message, which names the first ignored number
    // and the last valid one.
    EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Error),
              std::vector<std::string>{"ymBraidCore: debris inputs from slot " + std::to_string(last + 1) +
                                       " on are ignored; debris slots stop at " + std::to_string(last)});
    const SingleBraidData* braid = braids().getBraid(0);
    ASSERT_NE(braid, nullptr);
    // The braid's list is indexed by slot, so it is as long as its highest slot + 1 and holds null
    // for slots without debris. Code that walks it has to test each entry.
    ASSERT_EQ(braid->debris.size(), std::size_t(last) + 1);
    for (unsigned d = 0; d <= last; ++d) EXPECT_EQ(braid->debris[d] != nullptr, d == 2 || d == last) << d;

    // Disconnecting the curve breaks exactly its slots' connections, and says nothing of slots it
    // lacks.
    mayasim::clearMessages();
    MDGModifier off;
    ASSERT_TRUE(set.disconnectCurve(curve, core, 0, off));
    ASSERT_TRUE(off.doIt());
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::StatusError).empty());
    for (unsigned slot : {2u, last})
        EXPECT_FALSE(plug("inDebrisParams").elementByLogicalIndex(slot).child(0).elementByLogicalIndex(0).isConnected())
            << slot;
    // Connecting again refuses the slots past the limit, with a warning for each.
    mayasim::clearMessages();
    MDGModifier on;
    // Refusing a slot is not a failure: connectCurve still succeeds and wires slots 2 and the last
    // one. The refusals show as warnings, one for last + 1 and one for 100000000.
    ASSERT_TRUE(set.connectCurve(curve, core, 0, on));
    ASSERT_TRUE(on.doIt());
    const auto warned = mayasim::messageTexts(mayasim::MessageKind::Warning);
    ASSERT_EQ(warned.size(), 2u);
    for (const std::string& w : warned)
        EXPECT_NE(w.find(", past the last slot " + std::to_string(last) + "; it does not reach the braid node."),
                  std::string::npos)
            << w;
    for (unsigned slot : {2u, last})
        EXPECT_TRUE(plug("inDebrisParams").elementByLogicalIndex(slot).child(0).elementByLogicalIndex(0).isConnected())
            << slot;
}

// A slot number is read from the end of an attribute name, so it can be larger than an unsigned
// can hold. Such a number must be refused and not turned into a valid slot by overflow.
TEST_F(BraidDebrisDeformerTest, SlotNumbersPast32BitsAreRefusedAsPastTheLastSlotNotWrappedToALowOne) {
    const MayaDebrisInputAttr& set = MayaBraidCoreNode::GetAllDebrisAttributes();
    const unsigned last = MayaDebrisInputAttr::kMaxDebrisSlots - 1;
    // A scene's slot attribute names with numbers that wrap, modulo 2^32, to slot 0 and slot 1024.
    unsigned index = 0;
    // 4294967296 is 2^32 and 4294968320 is 2^32 + 1024. The third number does not fit in 64 bits
    // either, so parsing into a wider integer would not be enough.
    for (const char* name : {"DebrisParams4294967296", "DebrisParams4294968320", "DebrisParams99999999999999999999"}) {
        MObject curve = makeCurve(index);
        connect(curve, index);
        MFnNumericAttribute numeric;
        // A single double is enough here in place of the full compound, since it is the name that
        // makes it a debris slot.
        MObject attribute = numeric.create(name, name, MFnNumericData::kDouble, 0.0);
        ASSERT_TRUE(MFnDependencyNode(curve).addAttribute(attribute)) << name;
        MObject source = mayasim::createNode("transform");
        MDGModifier wire;
        // The attribute needs a source, because connectCurve looks at driven slots only; undriven,
        // it would be skipped without the warning this test waits for.
        ASSERT_TRUE(wire.connect(plugOf(source, "translateX"), plugOf(curve, name))) << name;
        ASSERT_TRUE(wire.doIt()) << name;
        mayasim::clearMessages();
        MDGModifier on;
        // The status is left unchecked on purpose of the test's scope: what counts is the warning
        // and that no connection arrives in slot 0.
        set.connectCurve(curve, core, index, on);
        on.doIt();
        const auto warned = mayasim::messageTexts(mayasim::MessageKind::Warning);
        ASSERT_EQ(warned.size(), 1u) << name;
        // All three names report 4294967295, the largest unsigned value, so a number that is too
        // big is held at the top of the range instead of wrapping.
        EXPECT_NE(warned[0].find("holds debris slot 4294967295, past the last slot " + std::to_string(last)),
                  std::string::npos)
            << warned[0];
        EXPECT_FALSE(plug("inDebrisParams").elementByLogicalIndex(0).child(0).elementByLogicalIndex(index).isConnected())
            << name;
        ++index;
    }
}

// Follows debris data from two nodes into two braids, then checks that an edit or a disconnection
// touches the braids it concerns and that prototypes are shared by path text.
TEST_F(BraidDebrisDeformerTest, DebrisIsReadIntoItsBraidOnlyAndPrototypesAreNumberedByPath) {
    MObject first = makeCurve(0), second = makeCurve(2);
    connect(first, 0);
    connect(second, 1);
    MObject a = mayasim::createNode("testDebrisSource"), b = mayasim::createNode("testDebrisSource");
    plugOf(a, "density").setDouble(3.0);
    plugOf(a, "seed").setInt(44);
    plugOf(a, "path").setString("/no/such/rocks.bake");
    // Names the same file with a slash at the end. Prototypes are compared by text, so this counts
    // as a second one.
    plugOf(b, "path").setString("/no/such/rocks.bake/");
    // The order decides the slots: the second curve gets a in slot 0 and b in slot 1, and the
    // first curve gets b in its slot 0.
    connectDebris(second, a);
    connectDebris(second, b);
    connectDebris(first, b);
    std::vector<std::string> trace;
    node->setUpdateTrace(&trace);
    ASSERT_TRUE(pull());
    // This pointer is used again after later pulls, so the test also relies on a braid keeping its
    // address while its debris is read again.
    const SingleBraidData* braid1 = braids().getBraid(1);
    ASSERT_NE(braid1, nullptr);
    ASSERT_EQ(braid1->debris.size(), 2u);
    ASSERT_TRUE(braid1->debris[0]);
    EXPECT_EQ(braid1->debris[0]->properties.DebrisDensity, 3.0);
    EXPECT_EQ(braid1->debris[0]->properties.DebrisFrameAndSeed, 44);
    EXPECT_EQ(braid1->debris[0]->properties.DebrisScaleMax, 2.0);
    // Braid 0's curve has b alone, in its slot 0.
    const SingleBraidData* braid0 = braids().getBraid(0);
    ASSERT_EQ(braid0->debris.size(), 1u);
    EXPECT_EQ(braid0->debris[0]->properties.DebrisDensity, 0.0);
    // Two texts for one file are two prototypes; one text is one. Ids follow the first request:
    // slot 0 is read for braid 0 (b's path) before braid 1 (a's path).
    EXPECT_EQ(node->getDebrisPrototypeId(0, 0), 0u);
    EXPECT_EQ(node->getDebrisPrototypeId(1, 0), 1u);
    // Slot 1 of braid 1 uses b's path, which already has id 0 from braid 0, so no third prototype
    // appears.
    EXPECT_EQ(node->getDebrisPrototypeId(1, 1), 0u);
    EXPECT_STREQ(node->getDebrisPrototypes().getPath(1), "/no/such/rocks.bake");
    EXPECT_EQ(node->getDebrisPrototypes().getNumPrototypes(), 2u);
    EXPECT_EQ(node->getDebrisPrototypes().getNumMeshes(0), 0u) << "meshes come with the next drawing";
    // The ids in use are 0 and 1, so 2 is the first past the end and gives null.
    EXPECT_EQ(node->getDebrisPrototypes().getGLMeshes(2), nullptr);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "readDebris"), 3);

    // A change on the node feeding braid 1 only marks braid 1.
    const std::uint32_t word0 = node->getBraidDirtyFlags(0);
    trace.clear();
    plugOf(a, "density").setDouble(5.0);
    EXPECT_EQ(node->getBraidDirtyFlags(0), word0);
    // The mark is set as soon as the input is dirtied, before anything is pulled.
    EXPECT_TRUE(node->getBraidDirtyFlags(1) & 0x8u);
    ASSERT_TRUE(pull());
    EXPECT_EQ(braid1->debris[0]->properties.DebrisDensity, 5.0);
    // The dirty bit is held per braid and not per slot, so a change in slot 0 reads slot 1 of that
    // braid again too.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "readDebris"), 2) << "braid 1's two slots";
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "updateAllEmptyBraidStrands"), 0) << "debris rebuilds no strand";
    // Reading the debris leaves bit 0x10 raised, so the new values are read at this point but the
    // work behind that bit is still to come.
    EXPECT_TRUE(node->getBraidDirtyFlags(1) & 0x10u);
    node->setUpdateTrace(nullptr);

    // A curve losing its debris loses the braid's data of that slot.
    MDGModifier mod;
    ASSERT_TRUE(DebrisSource::out.disconnectAllCurves(a, mod));
    ASSERT_TRUE(pull());
    // The entry for slot 0 is set to null and keeps its place, so b's debris stays at slot 1 and
    // its number does not shift.
    EXPECT_FALSE(braid1->debris[0]);
    EXPECT_EQ(node->getDebrisPrototypeId(1, 0), MayaBraidCoreNode::kNoPrototype);
    // Once no debris node is left, no braid keeps debris to draw or bake.
    MDGModifier last;
    ASSERT_TRUE(DebrisSource::out.disconnectAllCurves(b, last));
    ASSERT_TRUE(pull());
    // Passes for a list of nulls as well as for an empty list; either way nothing is left to draw
    // or bake.
    for (unsigned k = 0; k < 2; ++k)
        for (const auto& debris : braids().getBraid(k)->debris) EXPECT_FALSE(debris) << k;
    EXPECT_EQ(node->getDebrisPrototypeId(0, 0), MayaBraidCoreNode::kNoPrototype);
}

/// The vertices the baked debris of one slot should carry: each prototype vertex placed by each
/// instance transform, then by the parent frame.
std::vector<MPoint> ExpectedDebrisPoints(const orvo::trelix::BraidSet& set, unsigned braid, unsigned slot,
                                         const std::vector<std::vector<double>>& prototype) {
    std::vector<std::unique_ptr<std::vector<orvo::trelix::Transform>>> lists;
    orvo::trelix::DebrisGenerator generator;
    // Asks the braid set for the instance transforms itself, one list per slot, so the expectation
    // depends on the same placement as the node but not on the node's code that builds the mesh.
    set.bakeBraidHullDebris(lists, generator, braid);
    std::vector<MPoint> points;
    // A slot without a list gives no points. Callers have to check for an empty result, or two
    // empty sides would compare as equal.
    if (slot >= lists.size() || !lists[slot]) return points;
    const auto& f = set.parentFrame;
    // Instances outside, prototype vertices inside. The mesh is compared index by index, so this
    // order has to match the order in which the node writes its vertices.
    for (const auto& t : *lists[slot])
        for (const auto& p : prototype) {
            double q[3];
            // Instance transforms hold the translation in the fourth column and act on column
            // vectors. With no rotation and a translation of 5 in x, the vertex (0.2, 0, 0) lands
            // at x = 5.2.
            for (int r = 0; r < 3; ++r) q[r] = t.m[r][0] * p[0] + t.m[r][1] * p[1] + t.m[r][2] * p[2] + t.m[r][3];
            // The parent frame is laid out the other way: the translation is in row 3 and the
            // point multiplies from the left. With an unrotated frame moved by 1 in x, 5.2 becomes
            // 6.2. Swapping the indices in either step would transpose a rotation.
            points.emplace_back(q[0] * f[0][0] + q[1] * f[1][0] + q[2] * f[2][0] + f[3][0],
                                q[0] * f[0][1] + q[1] * f[1][1] + q[2] * f[2][1] + f[3][1],
                                q[0] * f[0][2] + q[1] * f[1][2] + q[2] * f[2][2] + f[3][2]);
        }
    return points;
}

// Bakes one slot with a readable prototype and one whose file was never written, and compares the
// first mesh point by point with ExpectedDebrisPoints.
TEST_F(BraidDebrisDeformerTest, BakedDebrisCarriesThePrototypePlacedByEachInstance) {
    mavotest::TempDir dir;
    const std::string bake = dir.file("chips.bake");
    WriteChipsBakeFile(bake);
    MObject curve = makeCurve(0);
    connect(curve, 0);
    MObject chips = mayasim::createNode("testDebrisSource"), missing = mayasim::createNode("testDebrisSource");
    plugOf(chips, "density").setDouble(4.0);
    plugOf(chips, "path").setString(bake.c_str());
    plugOf(missing, "density").setDouble(4.0);
    plugOf(missing, "seed").setInt(96);
    plugOf(missing, "path").setString((dir.file("gone.bake")).c_str());
    connectDebris(curve, chips);
    connectDebris(curve, missing);
    // The warnings are counted at the end, so whatever the setup reported is dropped before the
    // first bake.
    mayasim::clearMessages();
    MObject mesh = bakedDebris(0, 0);
    ASSERT_FALSE(mesh.isNull()) << "every debris slot gets its mesh";
    MFnMesh fn(mesh);
    MPointArray points;
    fn.getPoints(points);
    const auto expected =
        ExpectedDebrisPoints(braids(), 0, 0, {{0, 0, 0}, {double(0.2f), 0, 0}, {0, double(0.1f), 0}});
    ASSERT_GT(expected.size(), 0u) << "density 4 places instances";
    ASSERT_EQ(points.length(), expected.size());
    for (unsigned k = 0; k < points.length(); ++k)
        EXPECT_LT(points[k].distanceTo(expected[k]), 1e-5) << k;  // meshes keep their points in floats
    // The prototype is a single triangle, so each three points make one polygon: 12 points, for
    // instance, would mean four instances and four polygons.
    EXPECT_EQ(fn.numPolygons(), static_cast<int>(expected.size() / 3));

    // A prototype file that cannot be read stands in as the default octahedron, and says so.
    MFnMesh placeholder(bakedDebris(0, 1));
    // An octahedron has 8 faces and 6 corners, and each instance gets its own copy. Five instances
    // would give 40 polygons and 40 / 8 * 6 = 30 vertices.
    EXPECT_EQ(placeholder.numPolygons() % 8, 0);
    EXPECT_GT(placeholder.numPolygons(), 0);
    EXPECT_EQ(placeholder.numVertices(), placeholder.numPolygons() / 8 * 6);
    const auto warnings = mayasim::messageTexts(mayasim::MessageKind::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("gone.bake"), std::string::npos) << warnings[0];
}

// Follows guide points through three spaces: world points on the deformer node, points relative to
// an offset on the wire, and points relative to the parent frame in the braid. It then checks that
// the new pose is bound a single time.
TEST_F(BraidDebrisDeformerTest, GuidesTravelRelativeToTheirOffsetAndAreBoundOnce) {
    // Filled before the source node exists, because changing these static points later would not
    // make the node compute again.
    DeformerSource::guides.append(MPoint(10, 20, 30));
    DeformerSource::guides.append(MPoint(11, 20, 30));
    DeformerSource::guides.append(MPoint(12, 22, 31));
    // Nine floats, x, y and z for three points, to match the three guides above.
    DeformerSource::reference = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    MObject source = mayasim::createNode("testDeformerSource");
    // The output stores the points relative to the first one and gives them back.
    MPlug out = plugOf(source, "DeformerParams");
    // Child 3 holds the relative points as floats, and child 5 holds the first point as doubles.
    // The second guide (11, 20, 30) less (10, 20, 30) is stored as (1, 0, 0), and the third as (2,
    // 2, 1).
    const MFloatArray stored = MFnFloatArrayData(out.child(3).asMObject()).array();
    std::vector<float> relative;
    for (unsigned k = 0; k < stored.length(); ++k) relative.push_back(stored[k]);
    EXPECT_EQ(relative, (std::vector<float>{0, 0, 0, 1, 0, 0, 2, 2, 1}));
    EXPECT_EQ(out.child(5).child(0).asDouble(), 10.0);
    std::vector<unsigned> counts;
    MPointArray back;
    ASSERT_TRUE(DeformerSource::out.getOutputGuidesData(counts, back, source));
    EXPECT_EQ(counts, std::vector<unsigned>{3});
    ASSERT_EQ(back.length(), 3u);
    // Exact comparison works since these whole numbers are represented exactly both as floats and
    // as doubles.
    for (unsigned k = 0; k < 3; ++k) EXPECT_EQ(back[k], DeformerSource::guides[k]) << k;

    MObject curve = makeCurve(0), other = makeCurve(2);
    connect(curve, 0);
    connect(other, 1);
    {
        MDGModifier mod;
        ASSERT_TRUE(DeformerSource::out.connectCurve(curve, source, mod));
        ASSERT_TRUE(mod.doIt());
    }
    EXPECT_TRUE(plug("DeformerParams").elementByLogicalIndex(0).isConnected());
    std::vector<std::string> trace;
    node->setUpdateTrace(&trace);
    ASSERT_TRUE(pull());
    const SingleBraidData* braid = braids().getBraid(0);
    ASSERT_TRUE(braid->flyAwayGuides);
    // A braid without a deformer holds a null pointer, not a set of default values.
    EXPECT_FALSE(braids().getBraid(1)->flyAwayGuides);
    EXPECT_EQ(braid->flyAwayGuides->properties.DeformerProfileBias, 2.0);
    // The offset less the frame's translation is added back; the frame's rotation is not applied.
    const auto& f = braids().parentFrame;
    ASSERT_EQ(braid->flyAwayGuides->guidePoints.size(), 9u);
    // If the frame sat at x = 4, the second guide would come out as 1 + (10 - 4) = 7. The
    // subtraction is done in doubles and then narrowed; doing it in floats could differ in the
    // last bit and fail this exact comparison.
    for (int k = 0; k < 3; ++k)
        for (int a = 0; a < 3; ++a)
            EXPECT_EQ(braid->flyAwayGuides->guidePoints[3 * k + a],
                      relative[3 * k + a] + static_cast<float>(DeformerSource::guides[0][a] - f[3][a]));
    // The pull reads the guides but does not bind them. Bits 0x40, 0x400 and 0x800 all stay
    // raised, and 0x40 drops once the binding has been done.
    EXPECT_EQ(node->getBraidDirtyFlags(0) & 0xC40u, 0xC40u) << "a pose waits to be bound";
    EXPECT_EQ(node->getBraidDirtyFlags(1) & 0x40u, 0u);
    // An output that needs the bindings binds the pending pose once.
    bakedDebris(0, 0);
    bakedDebris(0, 0);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "bindFlyAwayGuides"), 1);
    EXPECT_EQ(node->getBraidDirtyFlags(0) & 0x40u, 0u);
    // A later change re-reads the guides of that braid only.
    trace.clear();
    plugOf(source, "envelope").setDouble(0.5);
    ASSERT_TRUE(pull());
    EXPECT_EQ(braid->flyAwayGuides->properties.DeformerEnvelope, 0.5);
    // One read for one connected braid. Braid 1 has no deformer and is not visited.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "readDeformer"), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "updateAllEmptyBraidStrands"), 0) << "guides rebuild no strand";
    node->setUpdateTrace(nullptr);
    // Disconnecting the curve takes its deformer connection with it.
    MDGModifier mod;
    ASSERT_TRUE(MayaBraidCoreNode::DisconnectCurve(curve, core, 0, mod));
    ASSERT_TRUE(mod.doIt());
    EXPECT_FALSE(plug("DeformerParams").elementByLogicalIndex(0).isConnected());
}

// Saves a scene with debris, deformer and twist curve, opens it again and expects the same wiring
// and the same numbers down to the baked mesh points.
TEST_F(BraidDebrisDeformerTest, ASavedSceneKeepsDebrisAndDeformerWiringAndRebuildsTheSame) {
    mavotest::TempDir dir;
    const std::string bake = dir.file("chips.bake");
    WriteChipsBakeFile(bake);
    MObject curve = makeCurve(0);
    connect(curve, 0);
    MObject chips = mayasim::createNode("testDebrisSource");
    plugOf(chips, "density").setDouble(4.0);
    plugOf(chips, "seed").setInt(12);
    plugOf(chips, "path").setString(bake.c_str());
    connectDebris(curve, chips);
    MObject deformer = mayasim::createNode("testDeformerSource");
    plugOf(deformer, "envelope").setDouble(0.25);
    {
        MDGModifier mod;
        ASSERT_TRUE(DeformerSource::out.connectCurve(curve, deformer, mod));
        ASSERT_TRUE(mod.doIt());
    }
    // A twist curve 1 above the braid curve steers its normals.
    MObject twist = makeCurve(1.0);
    {
        MDGModifier mod;
        // No doIt() follows here either; the twist connection is expected to be in place when the
        // call returns, and the check for normals further down would fail without it.
        ASSERT_TRUE(MayaBraidCoreNode::GetTwistCurveAttributes().connectTwistCurve(twist, core, 0, mod));
    }
    // Node names are the one handle that survives the reload. MObjects and the node pointer refer
    // to nodes that newFile deletes.
    const std::string coreName = MFnDependencyNode(core).name().asChar();
    const std::string curveName = MFnDependencyNode(curve).name().asChar();
    // Flattens all that must survive into one list of doubles. It reads through braids(), which
    // follows the `node` member, so the second call sees the reloaded node once that member is set
    // again. It needs a pull beforehand to fill the braid.
    const auto snapshot = [&] {
        std::vector<double> values;
        const SingleBraidData* braid = braids().getBraid(0);
        values.insert(values.end(), braid->curve.normalValues.begin(), braid->curve.normalValues.end());
        values.insert(values.end(), braid->curve.normalParams.begin(), braid->curve.normalParams.end());
        const auto& p = braid->debris.at(0)->properties;
        values.insert(values.end(), {p.DebrisDensity, p.DebrisScaleMin, p.DebrisScaleMax, double(p.DebrisFrameAndSeed)});
        // -1 stands for "no deformer". The envelope is limited to 0 to 1, so a lost connection
        // cannot pass for a real value.
        values.push_back(braid->flyAwayGuides ? braid->flyAwayGuides->properties.DeformerEnvelope : -1.0);
        MPointArray points;
        MFnMesh(bakedDebris(0, 0)).getPoints(points);
        for (unsigned k = 0; k < points.length(); ++k) values.insert(values.end(), {points[k].x, points[k].y, points[k].z});
        return values;
    };
    ASSERT_TRUE(pull());
    const auto before = snapshot();
    // The four debris properties and the envelope are always in the list and make 5 values. More
    // than 5 means that normals or mesh points were recorded as well.
    ASSERT_GT(before.size(), 5u);
    ASSERT_FALSE(braids().getBraid(0)->curve.normalValues.empty()) << "the twist curve gives normals";

    const std::string path = dir.file("debris.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(path.c_str())));
    ASSERT_TRUE(MFileIO::newFile(true));
    ASSERT_TRUE(MFileIO::open(MString(path.c_str()), nullptr, true));
    // From newFile until these lines, core and node refer to a deleted node, and the plug helpers
    // must not be used.
    core = mayasim::findNode(coreName.c_str());
    ASSERT_FALSE(core.isNull());
    node = static_cast<MayaBraidCoreNode*>(MFnDependencyNode(core).userNode());
    EXPECT_TRUE(plug("inDebrisParams").elementByLogicalIndex(0).child(0).elementByLogicalIndex(0).isConnected());
    EXPECT_TRUE(plug("DeformerParams").elementByLogicalIndex(0).isConnected());
    EXPECT_TRUE(plug("inTwistCurves").elementByLogicalIndex(0).isConnected());
    EXPECT_TRUE(plugOf(mayasim::findNode(curveName.c_str()), "NormalValues").isConnected());
    ASSERT_TRUE(pull());
    // Compared without a tolerance: the saved values and what is rebuilt from them must agree
    // exactly.
    EXPECT_EQ(snapshot(), before);
}

// Uses the drawing path instead of the output plugs, and checks that a braid switched off does not
// keep or inherit the instances of the braid handled before it.
TEST_F(BraidDebrisDeformerTest, TheViewportHoldsEachBraidsOwnDebrisAndNoneForADisabledBraid) {
    std::string error;
    // Uploading debris needs a current GL context, so this has to come before the first
    // checkAndUpdateBraids.
    ASSERT_TRUE(mayasim::makeGLContextCurrent(16, 16, &error)) << error;
    MObject shown = makeCurve(0), disabled = makeCurve(2);
    connect(shown, 0);
    connect(disabled, 1);
    MObject a = mayasim::createNode("testDebrisSource"), b = mayasim::createNode("testDebrisSource");
    plugOf(a, "density").setDouble(4.0);
    plugOf(b, "density").setDouble(4.0);
    connectDebris(shown, a);
    connectDebris(disabled, b);
    // The mode is set on the curve and reaches the core node through the connection made above.
    ASSERT_TRUE(plugOf(disabled, "RenderMode").setShort(0));
    node->checkAndUpdateBraids();
    EXPECT_GT(node->getDebrisInstanceCount(0, 0), 0u);
    EXPECT_NE(node->getBraidDirtyFlags(0) & MayaBraidCoreNode::kDebrisUploaded, 0u);
    // A disabled braid bakes nothing, so it holds nothing of the braid before it either.
    EXPECT_EQ(node->getDebrisInstanceCount(1, 0), 0u);
    // The bake bit is cleared for a disabled braid too. Otherwise the braid would count as waiting
    // for a bake for as long as it is switched off.
    EXPECT_EQ(node->getBraidDirtyFlags(1) & MayaBraidCoreNode::kDirtyDebrisBake, 0u);

    // Enabled again, it draws its own debris.
    ASSERT_TRUE(plugOf(disabled, "RenderMode").setShort(1));
    node->checkAndUpdateBraids();
    EXPECT_GT(node->getDebrisInstanceCount(1, 0), 0u);
    // Called while the context made current at the start of the test is still there.
    node->clearGL();
}

// ---------------------------------------------------------------------------------------------
// A whole input array

/// Dirtied plugs of a node, by name, while it lives.
class DirtiedPlugs {
public:
    // Registers `this` with Maya as the callback's data. The object must therefore stay at its
    // address, so do not copy or move it, and the destructor has to remove the callback before the
    // memory goes.
    explicit DirtiedPlugs(MObject node) : fNode(node) {
        fId = MNodeMessage::addNodeDirtyPlugCallback(fNode, &DirtiedPlugs::heard, this);
    }
    ~DirtiedPlugs() { MMessage::removeCallback(fId); }
    /// The braids whose element of `output` was dirtied.
    std::vector<unsigned> braidsOf(const std::string& output) const {
        std::vector<unsigned> braids;
        // Looks for exact names such as outBraidMeshes[1], which gives braid 1. Indices from 8 up
        // are not looked at, so a larger scene needs a higher bound, and a report naming the array
        // as a whole gives an empty list.
        for (unsigned i = 0; i < 8; ++i)
            if (fNames.count(output + "[" + std::to_string(i) + "]")) braids.push_back(i);
        return braids;
    }
    bool has(const std::string& name) const { return fNames.count(name) != 0; }

private:
    // Static because Maya calls it through a plain function pointer; the object comes back through
    // `self`.
    static void heard(MObject&, MPlug& plug, void* self) {
        const std::string name = plug.name().asChar();
        // Cuts the node name off, so "core.outBraidMeshes[1]" is kept as "outBraidMeshes[1]". A
        // name without a dot is kept whole, because npos + 1 wraps to 0.
        static_cast<DirtiedPlugs*>(self)->fNames.insert(name.substr(name.find('.') + 1));
    }
    MObject fNode;
    MCallbackId fId = 0;
    std::set<std::string> fNames;
};

std::string Replaced(std::string text, const std::vector<std::pair<std::string, std::string>>& names) {
    // Replaces the keys in the order given and searches from the start after each replacement. A
    // longer key must come before any key it contains, and a replacement must not contain its own
    // key, or the inner loop would not end.
    for (const auto& n : names)
        for (std::size_t at; (at = text.find(n.first)) != std::string::npos;) text.replace(at, n.first.size(), n.second);
    return text;
}

// The host may dirty an input array as a whole when one of its elements goes (a disconnection
// deletes the element, removeMultiInstance takes it), after dirtying the element or not. A whole
// array stands for every braid of its set: every braid is marked, each braid's outputs are reported
// dirty and the next pull reads every braid again, in either order. A value set on one element
// still stands for its own braid only.
TEST_F(BraidDebrisDeformerTest, AWholeInputArrayStandsForEveryBraidWhicheverOrderTheHostDirtiesIn) {
    // One edit and what it must cause. The upper-case words in the MEL text are placeholders that
    // Replaced() fills with the real plug and node names of the scene.
    struct Case {
        const char* what;
        const char* mel;
        std::uint32_t bit;
        std::vector<unsigned> marked;  // the braids whose word takes the bit
        const char* output;            // the per-braid output reported dirty with them, if any
        int readAgain;                 // how many braids the next pull reads again
    };
    // The braids that keep their curves are rebuilt; the debris and deformer of the braids that keep
    // theirs are read again (braid 1 loses its debris, braid 1 alone keeps a deformer).
    const Case cases[] = {
        {"a setting of braid 1's curve", "setAttr C1.Tapering 0.25", 0x1, {1}, "outBraidMeshes", 1},
        {"braid 0's curve disconnected", "disconnectAttr C0.worldSpace[0] CORE.inCurve[0]", 0x1, {0, 1, 2},
         "outBraidMeshes", 2},
        {"braid 2's curve removed with its connection", "removeMultiInstance -b true CORE.inCurve[2]", 0x1,
         {0, 1, 2}, "outBraidMeshes", 2},
        {"braid 1's debris disconnected", "disconnectAttr DEBRIS1 CORE_DEBRIS1", 0x8, {0, 1, 2}, "outBakedDebris", 2},
        {"braid 0's deformer disconnected", "disconnectAttr DEFORMER0 CORE_DEFORMER0", 0x20, {0, 1, 2}, nullptr, 1},
    };
    // Runs the five edits under both orders, ten scenes in all. The marks and the number of braids
    // read again must be the same in both; what differs is the form in which the output is
    // reported dirty.
    for (const bool elementFirst : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (elementFirst ? ", the element dirtied first" : ", the array alone"));
            // Empties the scene, which also ends the node from SetUp or from the round before, so
            // core and node are made anew. The node types stay registered.
            session.resetScene();
            mayasim::setDeletedElementsDirtiedBeforeTheirArray(elementFirst);
            core = mayasim::createNode(MayaBraidCoreNode::typeName);
            node = static_cast<MayaBraidCoreNode*>(MFnDependencyNode(core).userNode());
            MObject curves[3];
            for (unsigned i = 0; i < 3; ++i) {
                curves[i] = makeCurve(2.0 * i);
                connect(curves[i], i);
            }
            MObject debris = mayasim::createNode("testDebrisSource");
            plugOf(debris, "density").setDouble(2.0);
            // One debris node feeds all three curves and takes slot 0 on each of them.
            for (MObject curve : curves) connectDebris(curve, debris);
            // Curves 0 and 1 get a deformer and curve 2 gets none. After braid 0 loses its
            // deformer, one remains to be read again, which is the count the last case expects.
            for (unsigned i = 0; i < 2; ++i) {
                MObject deformer = mayasim::createNode("testDeformerSource");
                MDGModifier mod;
                ASSERT_TRUE(DeformerSource::out.connectCurve(curves[i], deformer, mod));
                ASSERT_TRUE(mod.doIt());
            }
            // Slot 0, braid 1. What drives this plug is the compound on curve 1 and not the debris
            // node itself, so the MEL command breaks the link between curve and core node.
            const MPlug debrisElement = plug("inDebrisParams").elementByLogicalIndex(0).child(0).elementByLogicalIndex(1);
            const MPlug deformerElement = plug("DeformerParams").elementByLogicalIndex(0);
            MPlugArray debrisSource, deformerSource;
            debrisElement.connectedTo(debrisSource, true, false);
            deformerElement.connectedTo(deformerSource, true, false);
            ASSERT_EQ(debrisSource.length(), 1u);
            ASSERT_EQ(deformerSource.length(), 1u);
            // CORE_DEBRIS1 and CORE_DEFORMER0 come first because they contain the shorter keys
            // DEBRIS1, DEFORMER0 and CORE. Replacing a short key first would break the long ones
            // apart.
            const std::string mel =
                Replaced(c.mel, {{"CORE_DEBRIS1", debrisElement.name().asChar()},
                                 {"CORE_DEFORMER0", deformerElement.name().asChar()},
                                 {"DEBRIS1", debrisSource[0].name().asChar()},
                                 {"DEFORMER0", deformerSource[0].name().asChar()},
                                 {"CORE", MFnDependencyNode(core).name().asChar()},
                                 {"C0", MFnDependencyNode(curves[0]).name().asChar()},
                                 {"C1", MFnDependencyNode(curves[1]).name().asChar()}});
            // Everything pulled once, so that what the edit dirties shows.
            ASSERT_TRUE(pull());
            for (unsigned i = 0; i < 3; ++i) {
                // The results are thrown away; reading the plugs is what cleans them and clears
                // bit 0x10000. The check below makes sure that neither it nor the bit under test
                // is left over from the setup.
                plug("outBraidMeshes").elementByLogicalIndex(i).asMObject();
                plug("outBoundingHulls").elementByLogicalIndex(i).asMObject();
                bakedDebris(i, 0);
                ASSERT_EQ(node->getBraidDirtyFlags(i) & (c.bit | 0x10000u), 0u) << i;
            }

            std::vector<unsigned> marked;
            {
                // Lives in its own block, so that it stops listening before the pull below and
                // hears the edit alone.
                DirtiedPlugs dirtied(core);
                ASSERT_TRUE(mayasim::executeMel(mel)) << mel;
                // Read before the pull, which does the marked work and clears the bits again.
                for (unsigned i = 0; i < 3; ++i)
                    if (node->getBraidDirtyFlags(i) & c.bit) marked.push_back(i);
                EXPECT_EQ(marked, c.marked);
                // The element's own report names the whole output array, which takes every element
                // with it; an array alone names each braid's element.
                if (c.output && elementFirst) {
                    EXPECT_TRUE(dirtied.has(c.output));
                } else if (c.output) {
                    EXPECT_EQ(dirtied.braidsOf(c.output), c.marked);
                }
                // If this plug were not dirtied, the next pull would return the cached value and
                // read no braid at all.
                EXPECT_TRUE(dirtied.has("outUpToDate"));
            }
            std::vector<std::string> trace;
            node->setUpdateTrace(&trace);
            ASSERT_TRUE(pull());
            node->setUpdateTrace(nullptr);
            // A braid whose strands were rebuilt has a bounding hull to make again; the braids
            // counted are those whose curve is still connected.
            int rebuilt = 0;
            // The connection is tested first, since a braid whose curve has gone may have a marked
            // word but is not rebuilt. With braid 0's curve disconnected, all three are marked and
            // two are counted.
            for (unsigned i = 0; i < 3; ++i)
                rebuilt += plug("inCurve").elementByLogicalIndex(i).isConnected() && braids().getBraid(i) &&
                           (node->getBraidDirtyFlags(i) & 0x10000u);
            // Curve edits are counted by rebuilt strands, debris and deformer edits by the reads
            // in the trace. The two kinds of read rebuild no strands, so the first count would
            // miss them.
            const int readAgain = c.bit == 0x1 ? rebuilt
                                  : c.bit == 0x8 ? int(std::count(trace.begin(), trace.end(), "readDebris"))
                                                 : int(std::count(trace.begin(), trace.end(), "readDeformer"));
            EXPECT_EQ(readAgain, c.readAgain);
        }
    }
}

}  // namespace
