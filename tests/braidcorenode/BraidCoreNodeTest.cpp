// The braid core node on the Maya host layer: its attribute table, its dirty words, the update
// steps a pull runs, and the curves and meshes it hands out.
#include <gtest/gtest.h>
#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFileIO.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnTransform.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <mavotest/AllocationLimit.h>
#include <mavotest/OmpThreads.h>
#include <mavotest/TempDir.h>
#include <mayasim/Session.h>

#include <algorithm>
#include <cfloat>
#include <type_traits>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "MayaBraidCoreNode.h"
#include "MayaMeshUtils.h"
#include "core/BraidSet.h"
#include "core/FiberBundle.h"
#include "core/FibersGenerator.h"
#include "core/Scalp.h"
#include "core/Strand.h"

namespace {

using orvo::trelix::BraidSet;
using orvo::trelix::SingleBraidData;

// Marks a limit the attribute does not declare. The attribute test compares a row's min and max
// with this constant exactly and expects hasMin() or hasMax() to be false on a match, so a row
// without a limit must use this very value.
constexpr double kNone = 1.7976931348623157e308;

// Gives each test its own host session and one fresh core node. The helpers look nodes and plugs
// up through core and node at the time of the call, so a test that replaces the scene can reassign
// both members and go on using the helpers.
class BraidCoreNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The type must be registered before createNode can find it by name. A fatal assertion
        // here ends the setup, and gtest then skips the test body, so no test runs with a null
        // node.
        ASSERT_TRUE(mayasim::registerNode(MayaBraidCoreNode::typeName, MayaBraidCoreNode::id,
                                          MayaBraidCoreNode::creator, MayaBraidCoreNode::initialize,
                                          MPxNode::kLocatorNode, &MayaBraidCoreNode::drawClassification));
        core = mayasim::createNode(MayaBraidCoreNode::typeName);
        ASSERT_FALSE(core.isNull());
        // The cast holds because this type was registered with MayaBraidCoreNode's own creator.
        // The pointer belongs to the scene: it dies with the node and must never be deleted here.
        node = static_cast<MayaBraidCoreNode*>(MFnDependencyNode(core).userNode());
        ASSERT_NE(node, nullptr);
    }

    /// A cubic curve of `cvs` points along x (spacing `dx`), bending in y, lifted by `lift` in z.
    MObject makeCurve(unsigned cvs, double dx = 1.0, double bend = 0.3, double lift = 0.0) {
        MPointArray points;
        for (unsigned k = 0; k < cvs; ++k) points.append(MPoint(dx * k, bend * (k % 2), lift));
        MDoubleArray knots;
        // At least four points are needed: the count is unsigned, so fewer than three would wrap
        // around, and three would leave a cubic without a span.
        const unsigned spans = cvs - 3;
        // Maya wants points + degree - 1 knots, here cvs + 2, with the end values repeated three
        // times so that the curve reaches its end points. Six points give three spans and the
        // knots 0 0 0 1 2 3 3 3. The k < 2 case comes first because k - 2 is unsigned and would
        // wrap.
        for (unsigned k = 0; k < cvs + 2; ++k) knots.append(k < 2 ? 0.0 : (k - 2 > spans ? spans : k - 2.0));
        MStatus status;
        MFnNurbsCurve fn;
        fn.create(points, knots, 3, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj, &status);
        EXPECT_TRUE(status);
        return fn.object();
    }
    /// Connects the curve at braid index `index` and runs the modifier.
    void connect(MObject curve, unsigned index) {
        // The connections are queued on the modifier and take effect at doIt. A fatal assertion in
        // this helper leaves the helper alone, so the calling test carries on and fails at its own
        // checks.
        MDGModifier mod;
        ASSERT_TRUE(MayaBraidCoreNode::ConnectCurve(curve, core, index, mod));
        ASSERT_TRUE(mod.doIt());
    }
    /// An n x n grid of unit quads in the xz plane under y = -0.5, fed to inScalpMesh with a mask
    /// that keeps every vertex.
    void connectScalp(int n) {
        MPointArray points;
        // Vertices run row by row, so vertex (i, j) has index j * (n + 1) + i. With n = 8 the grid
        // covers x from -1 to 7 and z from -4 to 4, which lies under the root end of the curves
        // made above.
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) points.append(MPoint(i - 1, -0.5, j - n / 2.0));
        MIntArray counts, connects;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                counts.append(4);
                const int a = j * (n + 1) + i;
                // The corners go from a one row on, then one column on, then back, which turns the
                // face normal towards +y, the side the curves are on. With n = 8 the first quad is
                // 0, 9, 10, 1.
                for (int v : {a, a + n + 1, a + n + 2, a + 1}) connects.append(v);
            }
        MFnMesh fn;
        // Creating the mesh under a transform makes it a shape node in the scene. The steps below
        // need that, since they look up plugs on it by name and connect them.
        fn.create(points.length(), counts.length(), points, counts, connects, MFnTransform().create());
        MObject shape = fn.object();
        // The painted mask keeps all but the first row of vertices.
        MPlug maskPlug;
        ASSERT_TRUE(GetVertexClipMaskPlug(maskPlug, shape));
        // One mask value per vertex, in the order of the points. The first n + 1 entries are the
        // row j = 0 and are set to 0 below; with n = 8 that is 9 of 81 vertices.
        MDoubleArray mask(points.length(), 1.0);
        for (int i = 0; i <= n; ++i) mask[i] = 0.0;
        ASSERT_TRUE(maskPlug.setValue(MFnDoubleArrayData().create(mask)));
        MDGModifier mod;
        ASSERT_TRUE(mod.connect(MFnDependencyNode(shape).findPlug("worldMesh", true).elementByLogicalIndex(0),
                                plug("inScalpMesh")));
        ASSERT_TRUE(mod.connect(maskPlug, plug("inScalpMeshClipMask")));
        ASSERT_TRUE(mod.doIt());
    }
    // Looks the node up through core on each call, so after a test has reassigned core the plugs
    // are those of the new node.
    MPlug plug(const char* name) { return MFnDependencyNode(core).findPlug(name, true); }
    // Reading the value is what makes the host call compute. The plug reads false once the node
    // has been evaluated, so the helper inverts it and returns true for a completed pull.
    bool pullUpToDate() { return plug("outUpToDate").asBool() == false; }
    MObject strandCurve(unsigned braid, unsigned strand) {
        // The compound has one child, itself an array: the first index picks the braid and the
        // second the strand. Reading the element evaluates it.
        return plug("outBraidCurves").elementByLogicalIndex(braid).child(0).elementByLogicalIndex(strand).asMObject();
    }
    const BraidSet& braids() { return node->getAllBraids(); }

    // Declared before core so that the host exists when the handle is made and outlives it when
    // the fixture is destroyed.
    mayasim::Session session;
    MObject core;
    MayaBraidCoreNode* node = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Attribute table

struct AttrRow {
    const char* name;
    enum Kind { Bool, Int, Double, Color, Double3, Typed, Compound, Message } kind;
    // The attribute loop compares this value for Bool, Int and Double rows. The colour and the
    // triple are checked component by component after the loop, and for tint this is just the
    // first of three different components.
    double def;
    // Compared for Bool, Int and Double rows; kNone says that the attribute must not have the
    // limit at all.
    double min, max;
    bool storable, writable, keyable, hidden, array;
};

// The node's own attributes, in declaration order, as the node's documentation lists them.
const AttrRow kOwnAttributes[] = {
    {"inScalpMesh", AttrRow::Typed, 0, kNone, kNone, false, true, false, true, false},
    {"inScalpMeshClipMask", AttrRow::Typed, 0, kNone, kNone, false, true, false, true, false},
    {"DisplayScalp", AttrRow::Bool, 0, kNone, kNone, true, true, true, false, false},
    {"LockTopology", AttrRow::Bool, 0, kNone, kNone, true, true, true, false, false},
    {"DisplayColor", AttrRow::Color, 0.5, kNone, kNone, true, true, true, false, false},
    {"ColorFromNormals", AttrRow::Bool, 0, kNone, kNone, true, true, true, false, false},
    {"ShowFlyAways", AttrRow::Bool, 0, kNone, kNone, true, true, true, false, false},
    {"pheomelaninEumelaninMix", AttrRow::Double, 0, 0, 1, true, true, true, false, false},
    {"melaninDensity", AttrRow::Double, 0, 0, 1, true, true, true, false, false},
    {"coefficientSaturation", AttrRow::Double, 1, 0, 1, true, true, true, false, false},
    {"tint", AttrRow::Double3, 1.0, 0, 1, true, true, true, false, false},
    {"tintToAbsorption", AttrRow::Bool, 1, 0, 1, true, true, true, false, false},
    {"betaR", AttrRow::Double, 10, 0.05, 100, true, true, true, false, false},
    {"hairWidthMultiplier", AttrRow::Double, 1, 0, 2, true, true, true, false, false},
    {"outUpToDate", AttrRow::Bool, 0, kNone, kNone, false, true, false, true, false},
    {"materialUpToDate", AttrRow::Bool, 0, kNone, kNone, false, true, false, true, false},
    {"outBraidCurves", AttrRow::Compound, 0, kNone, kNone, false, false, false, false, true},
    {"outBraidMeshes", AttrRow::Typed, 0, kNone, kNone, false, false, false, false, true},
    {"outBakedDebris", AttrRow::Compound, 0, kNone, kNone, false, false, false, false, true},
    {"FlyAwayGuideToFiberRatio", AttrRow::Double, 0.2, 0, 1, true, true, true, true, false},
    {"FlyAwayGuideNumIterations", AttrRow::Int, 20, 1, kNone, true, true, true, true, false},
    {"FlyAwayGuideSegmentLength", AttrRow::Double, 0.5, 0.1, kNone, true, true, true, true, false},
    {"outBraidFlyAwayGuides", AttrRow::Compound, 0, kNone, kNone, false, false, false, false, true},
    {"BHullNumRadialDiv", AttrRow::Int, 4, 4, 64, true, true, true, false, false},
    {"BHullSegmentLength", AttrRow::Double, 1, 0, kNone, true, true, true, false, false},
    {"BHullMinNumSegments", AttrRow::Int, 5, 1, kNone, true, true, true, false, false},
    {"BHullMaxNumSegments", AttrRow::Int, 100, 1, kNone, true, true, true, false, false},
    {"outBoundingHulls", AttrRow::Typed, 0, kNone, kNone, false, false, false, false, true},
    {"outBoundingHullsNumSegments", AttrRow::Int, 0, kNone, kNone, false, false, false, false, true},
    {"setRefPose", AttrRow::Bool, 1, kNone, kNone, false, true, false, true, false},
    {"arnoldMaterial", AttrRow::Message, 0, kNone, kNone, true, true, false, false, false},
    {"aiOpaque", AttrRow::Bool, 1, kNone, kNone, true, true, false, false, false},
    {"aiSelfShadows", AttrRow::Bool, 1, kNone, kNone, true, true, false, false, false},
    {"aiMatte", AttrRow::Bool, 0, kNone, kNone, true, true, false, false, false},
};

// Checked in both directions: an attribute in this set must carry the "Fibers Material" category,
// and an own attribute outside it must not. A new material attribute therefore needs an entry here
// as well as its row in the table.
const std::set<std::string> kMaterial = {"pheomelaninEumelaninMix", "melaninDensity", "coefficientSaturation",
                                          "tint", "tintToAbsorption", "betaR", "hairWidthMultiplier"};

TEST_F(BraidCoreNodeTest, DeclaresItsAttributesInOrderWithTheirDefaultsLimitsAndFlags) {
    MFnDependencyNode fn(core);
    EXPECT_EQ(fn.typeId(), MTypeId(0x11B2FB));
    EXPECT_EQ(std::string(fn.typeName().asChar()), "ymBraidCore");
    std::set<std::string> own;
    for (const AttrRow& row : kOwnAttributes) own.insert(row.name);
    std::vector<std::string> order;
    // The node also carries attributes that are not in the table, such as the inherited ones and
    // the braid property set. Filtering by name while walking the declaration order leaves a list
    // that can be compared whole, so a missing, repeated or moved attribute shows.
    for (unsigned k = 0; k < fn.attributeCount(); ++k) {
        const std::string name = MFnAttribute(fn.attribute(k)).name().asChar();
        if (own.count(name)) order.push_back(name);
    }
    std::vector<std::string> expected;
    for (const AttrRow& row : kOwnAttributes) expected.push_back(row.name);
    EXPECT_EQ(order, expected);
    // The braid property set sits between DisplayScalp and LockTopology.
    const auto at = [&](const char* name) {
        for (unsigned k = 0; k < fn.attributeCount(); ++k)
            if (MFnAttribute(fn.attribute(k)).name() == name) return int(k);
        // -1 lies below every real index, so a missing attribute on the right-hand side of the
        // comparisons below makes them fail.
        return -1;
    };
    EXPECT_LT(at("DisplayScalp"), at("inCurve"));
    EXPECT_LT(at("BraidProperties"), at("LockTopology"));

    for (const AttrRow& row : kOwnAttributes) {
        SCOPED_TRACE(row.name);
        MObject attr = fn.attribute(row.name);
        ASSERT_FALSE(attr.isNull());
        MFnAttribute a(attr);
        EXPECT_EQ(a.isStorable(), row.storable);
        EXPECT_EQ(a.isWritable(), row.writable);
        EXPECT_EQ(a.isKeyable(), row.keyable);
        EXPECT_EQ(a.isHidden(), row.hidden);
        EXPECT_EQ(a.isArray(), row.array);
        const std::string shortName = a.shortName().asChar();
        // rfind with position 0 is a prefix test. Names starting with "ai" and arnoldMaterial must
        // have a short name; the others must be declared with an empty one.
        if (std::string(row.name).rfind("ai", 0) == 0 || std::string(row.name) == "arnoldMaterial")
            EXPECT_NE(shortName, "");
        else
            EXPECT_EQ(shortName, "");
        EXPECT_EQ(a.hasCategory("Fibers Material"), kMaterial.count(row.name) == 1);
        if (row.kind == AttrRow::Bool || row.kind == AttrRow::Int || row.kind == AttrRow::Double) {
            MFnNumericAttribute n(attr);
            // No row has -1 as its default, so a getDefault that leaves the variable alone cannot
            // pass unnoticed.
            double def = -1;
            n.getDefault(def);
            EXPECT_EQ(def, row.def);
            double v = 0;
            EXPECT_EQ(n.hasMin(), row.min != kNone);
            // The second condition keeps getMin from being asked for a limit that is not there.
            // That mismatch has already been reported by the check above, and the loop can go on
            // to the next attribute.
            if (row.min != kNone && n.hasMin()) {
                n.getMin(v);
                EXPECT_EQ(v, row.min);
            }
            EXPECT_EQ(n.hasMax(), row.max != kNone);
            if (row.max != kNone && n.hasMax()) {
                n.getMax(v);
                EXPECT_EQ(v, row.max);
            }
        }
    }
    // Colours and triples.
    float r = 0, g = 0, b = 0;
    MFnNumericAttribute(fn.attribute("DisplayColor")).getDefault(r, g, b);
    EXPECT_EQ(r, 0.5f);
    EXPECT_EQ(g, 0.5f);
    EXPECT_EQ(b, 0.5f);
    double t0 = 0, t1 = 0, t2 = 0;
    MFnNumericAttribute(fn.attribute("tint")).getDefault(t0, t1, t2);
    EXPECT_EQ(t0, 1.0);
    EXPECT_EQ(t1, 0.5);
    EXPECT_EQ(t2, 0.2);
    // Outputs: typed kinds and compounds with their single child.
    EXPECT_EQ(MFnTypedAttribute(fn.attribute("outBraidMeshes")).attrType(), MFnData::kMesh);
    EXPECT_EQ(MFnTypedAttribute(fn.attribute("outBoundingHulls")).attrType(), MFnData::kMesh);
    EXPECT_EQ(MFnTypedAttribute(fn.attribute("inScalpMeshClipMask")).attrType(), MFnData::kDoubleArray);
    const struct {
        const char *parent, *child;
        MFnData::Type type;
    } compounds[] = {{"outBraidCurves", "outBraidStrandCurves", MFnData::kNurbsCurve},
                     {"outBakedDebris", "outBakedDebrisMeshes", MFnData::kMesh},
                     {"outBraidFlyAwayGuides", "outBraidClumpFlyAwayGuides", MFnData::kNurbsCurve}};
    for (const auto& c : compounds) {
        MFnCompoundAttribute parent(fn.attribute(c.parent));
        ASSERT_EQ(parent.numChildren(), 1u) << c.parent;
        MFnTypedAttribute child(parent.child(0));
        EXPECT_EQ(std::string(child.name().asChar()), c.child);
        EXPECT_EQ(child.attrType(), c.type);
        EXPECT_TRUE(child.isArray());
        // With kDelete the array element goes away when its connection is broken. It is asked of
        // the child array and of its parent, so that neither keeps an empty element behind.
        EXPECT_EQ(child.disconnectBehavior(), MFnAttribute::kDelete);
        EXPECT_EQ(parent.disconnectBehavior(), MFnAttribute::kDelete);
    }
    EXPECT_FALSE(node->isBounded());
    EXPECT_FALSE(node->excludeAsLocator());
}

// The values go in through the setAttr command, which refuses a value outside the hard limits and
// reports it. Each limit is tried with a value on it or just past it.
TEST_F(BraidCoreNodeTest, HardLimitsHoldOnTheNode) {
    const std::string name = MFnDependencyNode(core).name().asChar();
    const struct {
        const char* attr;
        const char* value;
        bool accepted;
    } cases[] = {{"BHullNumRadialDiv", "64", true},  {"BHullNumRadialDiv", "65", false},
                 {"BHullNumRadialDiv", "4", true},   {"BHullNumRadialDiv", "3", false},
                 {"betaR", "0.05", true},            {"betaR", "0.04", false},
                 {"betaR", "100", true},             {"betaR", "100.5", false},
                 {"FlyAwayGuideSegmentLength", "0.09", false}, {"FlyAwayGuideSegmentLength", "1000", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.attr) + " " + c.value);
        // Taken anew for each case, since the cases build on one another: 64 is accepted, then 65
        // must be refused and leave 64; 4 is accepted, then 3 must leave 4. The first fly-away
        // length, 0.09, must leave the default 0.5.
        const double before = plug(c.attr).asDouble();
        const std::string command = "setAttr " + name + "." + c.attr + " " + c.value;
        EXPECT_EQ(bool(MGlobal::executeCommand(command.c_str())), c.accepted);
        // An exact comparison works here because the expected number is parsed from the same text
        // as the command's argument.
        EXPECT_EQ(plug(c.attr).asDouble(), c.accepted ? std::stod(c.value) : before);
    }
}

// ---------------------------------------------------------------------------------------------
// Dirty tracking

std::string PlugName(const MPlug& plug) {
    // Builds the name from the outside in by recursion. The element test must come first, because
    // an element of a child array has to be reduced to its array before its parent can be asked
    // for: outBraidCurves[1].outBraidStrandCurves[0] goes through
    // outBraidCurves[1].outBraidStrandCurves, then outBraidCurves[1], then outBraidCurves.
    if (plug.isElement()) return PlugName(plug.array()) + "[" + std::to_string(plug.logicalIndex()) + "]";
    const std::string own = MFnAttribute(plug.attribute()).name().asChar();
    return plug.isChild() ? PlugName(plug.parent()) + "." + own : own;
}

// Order and repetitions are kept, so comparing two such lists also checks the order in which the
// node reports its plugs.
std::vector<std::string> Names(const MPlugArray& plugs) {
    std::vector<std::string> names;
    for (unsigned k = 0; k < plugs.length(); ++k) names.push_back(PlugName(plugs[k]));
    return names;
}

TEST_F(BraidCoreNodeTest, InputsSetTheirBitsForTheirBraidOnly) {
    connect(makeCurve(6), 0);
    connect(makeCurve(6, 1.0, 0.3, 2.0), 1);
    ASSERT_TRUE(pullUpToDate());
    // A pull does not have to leave the words at zero, so the later checks are made against these
    // values and not against 0.
    const std::uint32_t before0 = node->getBraidDirtyFlags(0);
    const std::uint32_t before1 = node->getBraidDirtyFlags(1);

    struct Case {
        const char* what;
        MPlug plug;
        // The bits the plug must map to. 0 is for inputs that dirty no braid data, such as
        // DisplayColor and betaR; these must still name kAllBraids as their braid.
        std::uint32_t bits;
        unsigned braid;
    };
    const Case cases[] = {
        {"scalp mesh", plug("inScalpMesh"), 0x20000, MayaBraidCoreNode::kAllBraids},
        {"clip mask", plug("inScalpMeshClipMask"), 0x20000, MayaBraidCoreNode::kAllBraids},
        {"lock topology", plug("LockTopology"), 0x1, MayaBraidCoreNode::kAllBraids},
        {"colour from normals", plug("ColorFromNormals"), 0x400, MayaBraidCoreNode::kAllBraids},
        {"show fly-aways", plug("ShowFlyAways"), 0x400, MayaBraidCoreNode::kAllBraids},
        {"hull segment length", plug("BHullSegmentLength"), 0x10000, MayaBraidCoreNode::kAllBraids},
        {"hull radial div", plug("BHullNumRadialDiv"), 0x10000, MayaBraidCoreNode::kAllBraids},
        {"curve of braid 1", plug("inCurve").elementByLogicalIndex(1), 0x1, 1},
        {"tapering of braid 1", plug("BraidProperties").elementByLogicalIndex(1).child(5), 0x1, 1},
        {"render mode of braid 0", plug("RenderMode").elementByLogicalIndex(0), 0x1, 0},
        {"display colour", plug("DisplayColor"), 0, MayaBraidCoreNode::kAllBraids},
        {"betaR", plug("betaR"), 0, MayaBraidCoreNode::kAllBraids},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A value that no case expects, so a call that forgets to write its output argument fails
        // instead of passing on the previous case's result.
        unsigned braid = 1234;
        // This is a pure query. The words saved before the loop are compared again after it, so a
        // query that marked something would break the check on braid 0 below.
        EXPECT_EQ(node->getDirtyFlagsFromPlug(braid, c.plug), c.bits);
        EXPECT_EQ(braid, c.braid);
    }
    // Marking braid 1's curve touches braid 1's word and the node word only.
    MPlugArray affected;
    ASSERT_TRUE(node->setDependentsDirty(plug("inCurve").elementByLogicalIndex(1), affected));
    EXPECT_EQ(node->getBraidDirtyFlags(0), before0);
    // Marking adds to the word: bits that were already pending must survive next to the new one.
    EXPECT_EQ(node->getBraidDirtyFlags(1), before1 | 0x1);
    EXPECT_TRUE(node->getNodeDirtyFlags() & 0x1);
    const std::vector<std::string> names = Names(affected);
    // The twist normals of the braid's curve come first: their set hears of every plug first.
    const std::vector<std::string> expected = {"outNormalValues",
                                               "outNormalParams",
                                               "outNormalValues[1]",
                                               "outNormalParams[1]",
                                               "outBraidMeshes[1]",
                                               "outBraidCurves[1]",
                                               "outBraidCurves[1].outBraidStrandCurves",
                                               "outBraidFlyAwayGuides[1]",
                                               "outBraidFlyAwayGuides[1].outBraidClumpFlyAwayGuides",
                                               "outBoundingHulls[1]",
                                               "outBakedDebris[1]",
                                               "outBakedDebris[1].outBakedDebrisMeshes",
                                               "outUpToDate",
                                               "outBraidCurves",
                                               "outBraidMeshes",
                                               "outBraidFlyAwayGuides",
                                               "outBoundingHulls",
                                               "outBakedDebris"};
    // The strand curve elements that exist are listed after their array; none was pulled yet.
    EXPECT_EQ(names, expected);

    // A fibre-only input reports only outUpToDate and marks every braid.
    affected.clear();
    // The array is emptied first because the node appends to what it is given. A list left from
    // the previous call would show up in the comparison.
    ASSERT_TRUE(node->setDependentsDirty(plug("ColorFromNormals"), affected));
    EXPECT_EQ(Names(affected), std::vector<std::string>{"outUpToDate"});
    EXPECT_TRUE(node->getBraidDirtyFlags(0) & 0x400);
    EXPECT_TRUE(node->getBraidDirtyFlags(1) & 0x400);
    EXPECT_TRUE(node->getNodeDirtyFlags() & 0x400);

    // A bounding-hull parameter reports every slot's hull element.
    affected.clear();
    ASSERT_TRUE(node->setDependentsDirty(plug("BHullSegmentLength"), affected));
    // The elements of both braids come before outUpToDate, and the array plug itself comes last,
    // as in the curve case above. No curve or mesh output is listed, because the strands do not
    // depend on this setting.
    EXPECT_EQ(Names(affected), (std::vector<std::string>{"outBoundingHulls[0]", "outBoundingHulls[1]", "outUpToDate",
                                                         "outBoundingHulls"}));
}

TEST_F(BraidCoreNodeTest, ANewSlotGetsWordNineAndTheNodeBitsForReadingItsInputs) {
    MPlugArray affected;
    // No curve is connected here: dirtying a per-braid input is enough to make the record. Index 4
    // on an empty node gives five slots, of which the first four stay null.
    ASSERT_TRUE(node->setDependentsDirty(plug("BraidProperties").elementByLogicalIndex(4).child(1), affected));
    EXPECT_EQ(braids().getNumBraids(), 5u);
    ASSERT_NE(braids().getBraid(4), nullptr);
    EXPECT_EQ(braids().getBraid(3), nullptr);
    EXPECT_EQ(node->getBraidDirtyFlags(4), 9u);
    // Masked, because other node bits may be pending on a node that has never been pulled.
    EXPECT_EQ(node->getNodeDirtyFlags() & 0x80008u, 0x80008u);
    EXPECT_EQ(braids().getBraid(4)->renderMode, 1);
}

// What a braid record holds when the node first meets its index, value by value as the braid
// property documentation gives them; nothing of a curve has been read into it yet.
struct InitialValue {
    const char* name;
    // Returns the field as a double; the integer values in the table are small enough for this to
    // be exact.
    double (*get)(const SingleBraidData&);
    double value;
};
const InitialValue kInitialValues[] = {
    {"SamplingRate", [](const SingleBraidData& b) { return b.curveProperties.SamplingRate; }, 4.0},
    {"MaxNumSamples", [](const SingleBraidData& b) { return double(b.curveProperties.MaxNumSamples); }, 5000},
    {"NumRadialDiv", [](const SingleBraidData& b) { return double(b.curveProperties.NumRadialDiv); }, 16},
    {"RandomSeed", [](const SingleBraidData& b) { return double(b.curveProperties.RandomSeed); }, 0},
    {"Tapering", [](const SingleBraidData& b) { return b.curveProperties.Tapering; }, 1.0},
    {"FreqScaling", [](const SingleBraidData& b) { return b.curveProperties.FreqScaling; }, 1.0},
    {"TuftTieStart", [](const SingleBraidData& b) { return b.tuftProperties.TuftTieStart; }, 0},
    {"TuftTieLen", [](const SingleBraidData& b) { return b.tuftProperties.TuftTieLen; }, 0},
    {"TuftTieRadius", [](const SingleBraidData& b) { return b.tuftProperties.TuftTieRadius; }, 0},
    {"TuftTransitionLen", [](const SingleBraidData& b) { return b.tuftProperties.TuftTransitionLen; }, 0},
    {"TuftRadius", [](const SingleBraidData& b) { return b.tuftProperties.TuftRadius; }, 1.0},
    {"TuftThickness", [](const SingleBraidData& b) { return b.tuftProperties.TuftThickness; }, 1.0},
    {"StrandsSmoothness", [](const SingleBraidData& b) { return b.hullProperties.StrandsSmoothness; }, 1.0},
    {"FlyAwayLoopOffset", [](const SingleBraidData& b) { return b.hullProperties.FlyAwayLoopOffset; }, 2.0},
    {"NumFibers", [](const SingleBraidData& b) { return double(b.fiberProperties.NumFibers); }, 500},
    {"FlyAwayLoopProbability", [](const SingleBraidData& b) { return b.fiberProperties.FlyAwayLoopProbability; }, 0.6},
    {"FlyAwayLoopVariance", [](const SingleBraidData& b) { return b.fiberProperties.FlyAwayLoopVariance; }, 0.1},
    {"FlyAwayTipProbability", [](const SingleBraidData& b) { return b.fiberProperties.FlyAwayTipProbability; }, 0.1},
    {"FlyAwayTipVariance", [](const SingleBraidData& b) { return b.fiberProperties.FlyAwayTipVariance; }, 0.3},
    {"FlyAwayTipLength", [](const SingleBraidData& b) { return b.fiberProperties.FlyAwayTipLength; }, 0},
    {"FlyAwayTipClustering", [](const SingleBraidData& b) { return b.fiberProperties.FlyAwayTipClustering; }, 0.1},
    {"FlyAwayTipClusterSkipRatio",
     [](const SingleBraidData& b) { return b.fiberProperties.FlyAwayTipClusterSkipRatio; }, 0.5},
    {"FlyAwayTipNumClusters", [](const SingleBraidData& b) { return b.fiberProperties.FlyAwayTipNumClusters; }, 4.0},
    {"FiberTwisting", [](const SingleBraidData& b) { return b.fiberProperties.FiberTwisting; }, 0},
    {"FiberWidth", [](const SingleBraidData& b) { return b.fiberProperties.FiberWidth; }, 0.01},
    {"FiberTipScale", [](const SingleBraidData& b) { return b.fiberProperties.FiberTipScale; }, 1.0},
    {"FiberTipScaleOffset", [](const SingleBraidData& b) { return b.fiberProperties.FiberTipScaleOffset; }, 0},
    {"FiberTipRetraction", [](const SingleBraidData& b) { return b.fiberProperties.FiberTipRetraction; }, 0},
    {"FiberTipRetractionRange", [](const SingleBraidData& b) { return b.fiberProperties.FiberTipRetractionRange; }, 0},
    {"FiberTipCapExtent", [](const SingleBraidData& b) { return b.fiberProperties.FiberTipCapExtent; }, 0},
    {"FiberTipCapShape", [](const SingleBraidData& b) { return b.fiberProperties.FiberTipCapShape; }, 1.0},
    {"ScalpConnectionLength", [](const SingleBraidData& b) { return b.scalpProperties.ScalpConnectionLength; }, 0},
    {"RenderMode", [](const SingleBraidData& b) { return double(b.renderMode); }, 1},
};

TEST_F(BraidCoreNodeTest, ABraidFirstMetAtIndexFiveStartsFromTheDocumentedValues) {
    MPlugArray affected;
    ASSERT_TRUE(node->setDependentsDirty(plug("BraidProperties").elementByLogicalIndex(5).child(1), affected));
    ASSERT_EQ(braids().getNumBraids(), 6u);
    // Growing the list to reach index 5 must not create records on the way: the slots below stay
    // null, and their words stay 0 and not 9.
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_EQ(braids().getBraid(i), nullptr) << i;
        EXPECT_EQ(node->getBraidDirtyFlags(i), 0u) << i;
    }
    const SingleBraidData* braid = braids().getBraid(5);
    ASSERT_NE(braid, nullptr);
    // Compared without a tolerance. A value such as 0.6 would no longer be equal if its field were
    // stored in single precision.
    for (const InitialValue& row : kInitialValues) EXPECT_EQ(row.get(*braid), row.value) << row.name;
    // The integers are integers.
    static_assert(std::is_integral_v<decltype(braid->curveProperties.MaxNumSamples)>);
    // The getters turn everything into double, so the table cannot tell an integer field from a
    // floating one. These compile-time checks on the declared types cover that.
    static_assert(std::is_integral_v<decltype(braid->curveProperties.NumRadialDiv)>);
    static_assert(std::is_integral_v<decltype(braid->curveProperties.RandomSeed)>);
    static_assert(std::is_integral_v<decltype(braid->fiberProperties.NumFibers)>);
    static_assert(std::is_integral_v<decltype(braid->renderMode)>);

    // Curves empty, identity transform, a default layout and empty boxes.
    for (const orvo::trelix::CurveData* curve : {&braid->curve, &braid->refCurve}) {
        EXPECT_TRUE(curve->cvs.empty());
        EXPECT_TRUE(curve->knots.empty());
        EXPECT_TRUE(curve->normalValues.empty() && curve->normalParams.empty());
        EXPECT_TRUE(curve->radiusValues.empty() && curve->radiusParams.empty());
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(braid->worldMatrix[r][c], r == c ? 1.0 : 0.0) << r << c;
    // The layout is compared with a default-constructed parameter set and not with literals, so a
    // changed default there does not have to be repeated here.
    const orvo::trelix::StandardBraidLayoutParameters layout;
    EXPECT_EQ(braid->layoutParameters.NumStrands, layout.NumStrands);
    EXPECT_EQ(braid->layoutParameters.KnotSize, layout.KnotSize);
    EXPECT_EQ(braid->layoutParameters.KnotOffset, layout.KnotOffset);
    EXPECT_EQ(braid->layoutParameters.KnotHeterogeneity, layout.KnotHeterogeneity);
    EXPECT_EQ(braid->layoutParameters.BraidRadius, layout.BraidRadius);
    EXPECT_EQ(braid->layoutParameters.BraidThickness, layout.BraidThickness);
    EXPECT_EQ(braid->layoutParameters.StrandsRadius, layout.StrandsRadius);
    EXPECT_EQ(braid->layoutParameters.StrandsThickness, layout.StrandsThickness);
    EXPECT_EQ(braid->layoutParameters.StrandsHeterogeneityFreq, layout.StrandsHeterogeneityFreq);
    EXPECT_EQ(braid->layoutParameters.StrandsHeterogeneityRange, layout.StrandsHeterogeneityRange);
    // The casts to the common base give the initializer list a single element type, so one loop
    // covers both root strands.
    for (const orvo::trelix::SampledCurve* strand : {static_cast<const orvo::trelix::SampledCurve*>(&braid->rootStrand),
                                                     static_cast<const orvo::trelix::SampledCurve*>(&braid->refRootStrand)}) {
        EXPECT_EQ(strand->numSamples, 0u);
        for (int k = 0; k < 3; ++k) {
            // An empty box is stored inside out, with the minimum at the largest float and the
            // maximum at its negative. The first point merged into it then sets both corners, with
            // no special case for an empty box.
            EXPECT_EQ(strand->bounds[k], FLT_MAX) << k;
            EXPECT_EQ(strand->bounds[3 + k], -FLT_MAX) << k;
        }
    }
    EXPECT_TRUE(braid->finalStrands.empty());
    EXPECT_TRUE(braid->debris.empty());
    EXPECT_FALSE(braid->flyAwayGuides);
    EXPECT_FALSE(braid->windMotion);
    // A new drawing record holds no buffer yet and no debris entry.
    EXPECT_TRUE(node->getGLBufferNames().empty());
    EXPECT_EQ(node->getDebrisInstanceCount(5, 0), 0u);
    EXPECT_EQ(node->getBraidDirtyFlags(5), 9u);

    // Meeting the index again keeps the record and its word: it is not reset to 9.
    ASSERT_TRUE(node->setDependentsDirty(plug("DeformerParams").elementByLogicalIndex(5).child(0), affected));
    EXPECT_EQ(braids().getBraid(5), braid);
    const std::uint32_t word = node->getBraidDirtyFlags(5);
    // 0x29 is the starting word 0x9 with 0x20 added, so the earlier bits are still there. A record
    // that had been made again would lose them or change its address, which the check before this
    // one catches.
    EXPECT_EQ(word, 0x29u) << "the deformer change adds its own bit";
    affected.clear();
    // The second call on the same input asks for bits that are already set, so the word must come
    // out the same.
    ASSERT_TRUE(node->setDependentsDirty(plug("BraidProperties").elementByLogicalIndex(5).child(1), affected));
    EXPECT_EQ(node->getBraidDirtyFlags(5), word);

    // A lower index grows nothing and shrinks nothing; its new record gets the same start.
    ASSERT_TRUE(node->setDependentsDirty(plug("BraidProperties").elementByLogicalIndex(2).child(1), affected));
    EXPECT_EQ(braids().getNumBraids(), 6u);
    // The address must hold while another slot is filled: records are not moved when a neighbour
    // is created.
    EXPECT_EQ(braids().getBraid(5), braid);
    ASSERT_NE(braids().getBraid(2), nullptr);
    EXPECT_EQ(node->getBraidDirtyFlags(5), word);
    EXPECT_EQ(node->getBraidDirtyFlags(2) & 9u, 9u);
}

TEST_F(BraidCoreNodeTest, ANewBraidAddsItsNodeBitsToThoseAlreadySet) {
    connect(makeCurve(6), 0);
    ASSERT_TRUE(pullUpToDate());
    // The pull read the debris inputs; reading the reference stays pending while the topology is
    // unlocked.
    EXPECT_EQ(node->getNodeDirtyFlags() & 0x8u, 0u);
    // A bounding-hull setting dirties the node with other bits first.
    MPlugArray affected;
    ASSERT_TRUE(node->setDependentsDirty(plug("BHullSegmentLength"), affected));
    const std::uint32_t before = node->getNodeDirtyFlags();
    ASSERT_NE(before & ~0x80008u, 0u);
    // 0x8 has to be clear at this point. Otherwise the check after the new braid could pass on a
    // bit left from the first one.
    ASSERT_EQ(before & 0x8u, 0u);
    ASSERT_TRUE(node->setDependentsDirty(plug("BraidProperties").elementByLogicalIndex(3).child(1), affected));
    // Tests for a superset: every bit that was pending before must still be set, whatever the new
    // slot has added.
    EXPECT_EQ(node->getNodeDirtyFlags() & before, before) << "nothing is taken away";
    EXPECT_EQ(node->getNodeDirtyFlags() & 0x80008u, 0x80008u);
    EXPECT_EQ(node->getBraidDirtyFlags(3) & 9u, 9u);
}

TEST_F(BraidCoreNodeTest, RenderModeChangesSetTheTransitionBits) {
    MObject curve = makeCurve(6);
    connect(curve, 0);
    ASSERT_TRUE(pullUpToDate());
    // The mode is set on the curve, since the node's own RenderMode element is driven by the
    // connection from it.
    MPlug mode = MFnDependencyNode(curve).findPlug("RenderMode", true);
    std::vector<std::string> trace;
    // The node appends the names of its update steps through this pointer. It is taken away again
    // at the end of the test, before the local vector goes out of scope.
    node->setUpdateTrace(&trace);
    struct Step {
        // The mode to switch to. The steps form a chain, so the transition tested is from the
        // previous row's mode to this one, beginning at the default 1: 1 to 0, 0 to 2, 2 to 1 and
        // 1 to 2. Reordering the rows changes what is tested.
        short mode;
        std::uint32_t expectBits;
        bool rebuilt;
    };
    // Strands to Disabled: tubes; Disabled to Fibers: fibres; Fibers to Strands: strands rebuilt.
    const Step steps[] = {{0, 0x200, false}, {2, 0x400, false}, {1, 0x10214, true}, {2, 0x10214, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.mode);
        trace.clear();
        ASSERT_TRUE(mode.setShort(s.mode));
        ASSERT_TRUE(pullUpToDate());
        // Read after the pull, so these are the bits that the pull leaves pending. The mask lets
        // others be set too: 0x10214 is 0x10000 + 0x200 + 0x10 + 0x4, and all four must be
        // present.
        EXPECT_EQ(node->getBraidDirtyFlags(0) & s.expectBits, s.expectBits);
        // Any change of the braid's properties re-reads them, and a strand rebuild follows only a
        // change between Strands and Fibers or a curve change: the render mode plug is a braid input.
        EXPECT_EQ(std::count(trace.begin(), trace.end(), "updateAllEmptyBraidStrands"), 1);
        EXPECT_EQ(braids().getBraid(0)->renderMode, s.mode);
    }
    node->setUpdateTrace(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Pulls run only what their bits ask for

TEST_F(BraidCoreNodeTest, PullsRunOnlyTheStepsTheirBitsAskFor) {
    MObject a = makeCurve(6), b = makeCurve(7, 1.0, 0.3, 2.0);
    connect(a, 0);
    connect(b, 1);
    std::vector<std::string> trace;
    node->setUpdateTrace(&trace);
    ASSERT_TRUE(pullUpToDate());
    // One run of the step covers both new braids; it is not called once per braid.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "updateAllEmptyBraidStrands"), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "centerParentFrame"), 1);
    ASSERT_EQ(braids().getNumBraids(), 2u);
    // Kept as a bare address: if the strand object of braid 0 is still the same one after braid 1
    // changes, braid 0 was not rebuilt.
    const orvo::trelix::Strand* kept = braids().getBraid(0)->finalStrands.at(0).get();
    // A rebuilt strand may come back at the address the old one was freed from, so braid 1's change
    // shows in its samples, not in its address.
    const std::vector<double> moved = braids().getBraid(1)->finalStrands.at(0)->sampleData;

    // Nothing changed: pulling again re-reads the inputs but builds nothing.
    trace.clear();
    EXPECT_EQ(plug("outBoundingHullsNumSegments").elementByLogicalIndex(0).asInt() > 0, true);
    EXPECT_EQ(trace, std::vector<std::string>{}) << "the segment count reads no input";

    // One control point of braid 1 moves: only braid 1 is rebuilt, and the frame stays.
    trace.clear();
    MFnNurbsCurve fnCurve(b);
    fnCurve.setCV(2, MPoint(2, 1.5, 2));
    // setCV changes the data; updateCurve tells the host that the shape changed, which is what
    // carries the dirtiness to the node.
    fnCurve.updateCurve();
    const double frame = braids().parentFrame[3][0];
    ASSERT_TRUE(pullUpToDate());
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "updateAllEmptyBraidStrands"), 1);
    // The strands are stored relative to the parent frame. Braid 0 keeps its old samples here, so
    // moving the frame would shift it in the world; the frame may be centred again only when no
    // kept strand depends on it.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "centerParentFrame"), 0);
    EXPECT_EQ(braids().parentFrame[3][0], frame);
    EXPECT_EQ(braids().getBraid(0)->finalStrands.at(0).get(), kept);
    EXPECT_NE(braids().getBraid(1)->finalStrands.at(0)->sampleData, moved);

    // A bounding hull is built once per change of its flag.
    trace.clear();
    plug("outBoundingHulls").elementByLogicalIndex(1).asMObject();
    // The second read must be served from the value that the first one computed, which is why the
    // count below is 1 and not 2.
    plug("outBoundingHulls").elementByLogicalIndex(1).asMObject();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "exportBoundingHull"), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "updateAllEmptyBraidStrands"), 0);

    // Disconnecting braid 0 clears its slot. Its input elements are deleted on disconnection, so
    // the host dirties those input arrays as a whole, and a whole input array stands for every
    // braid: braid 1 is rebuilt from its unchanged curve too, which lets the frame move onto it,
    // and its strands stay where they were in the world.
    trace.clear();
    // Turns the samples back into world positions so that they can be compared across a change of
    // frame. Points are row vectors: the first three rows of the matrix are the axes and row 3 is
    // the translation. The frame is read at the time of the call, so the same lambda works before
    // and after it moves.
    const auto worldSamples = [&](unsigned braid) {
        const orvo::trelix::Strand& strand = *braids().getBraid(braid)->finalStrands.at(0);
        const auto& m = braids().parentFrame;
        std::vector<double> world;
        for (unsigned k = 0; k < strand.numSamples; ++k) {
            const double* p = strand.positions() + 3 * k;
            for (int c = 0; c < 3; ++c) world.push_back(p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + m[3][c]);
        }
        return world;
    };
    const std::vector<double> before = worldSamples(1);
    MDGModifier mod;
    ASSERT_TRUE(MayaBraidCoreNode::DisconnectCurve(a, core, 0, mod));
    // Only braid 0 is taken off, but the check after this shows braid 1 marked as well, before any
    // pull has run.
    ASSERT_TRUE(mod.doIt());
    EXPECT_TRUE(node->getBraidDirtyFlags(1) & 0x1) << "the whole curve array marks braid 1";
    ASSERT_TRUE(pullUpToDate());
    EXPECT_EQ(braids().getBraid(0), nullptr);
    // A cleared slot has no pending work, so its word goes back to 0 along with its record.
    EXPECT_EQ(node->getBraidDirtyFlags(0), 0u);
    ASSERT_NE(braids().getBraid(1), nullptr);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "updateAllEmptyBraidStrands"), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "centerParentFrame"), 1);
    EXPECT_NE(braids().parentFrame[3][0], frame);
    const std::vector<double> after = worldSamples(1);
    ASSERT_EQ(after.size(), before.size());
    // A tolerance is needed although the curve is the same: subtracting and adding a different
    // frame translation rounds differently in the last digits.
    for (std::size_t k = 0; k < after.size(); ++k) EXPECT_NEAR(after[k], before[k], 1e-9) << k;
    node->setUpdateTrace(nullptr);
}

// ---------------------------------------------------------------------------------------------
// End to end

TEST_F(BraidCoreNodeTest, ConnectedCurveAndScalpGiveCurvesMeshesAndHulls) {
    MObject curve = makeCurve(8, 1.5, 0.5);
    connect(curve, 0);
    connectScalp(8);
    // The eight connections of a braid curve.
    EXPECT_TRUE(plug("inCurve").elementByLogicalIndex(0).isConnected());
    for (const char* name : {"inNormalValues", "inNormalParams", "inRadiusValues", "inRadiusParams",
                             "BraidLayoutParams0", "BraidProperties", "RenderMode"})
        EXPECT_TRUE(plug(name).elementByLogicalIndex(0).isConnected()) << name;

    ASSERT_TRUE(pullUpToDate());
    const SingleBraidData* braid = braids().getBraid(0);
    ASSERT_NE(braid, nullptr);
    ASSERT_FALSE(braid->finalStrands.empty());
    EXPECT_TRUE(braids().getScalp().hasValidMesh());

    // Strand curves: cubic, within the fit's tolerance of the final strands in object space.
    const auto& frame = braids().parentFrame;
    // The samples are frame-relative and the output curves are not, so each sample is taken
    // through the parent frame before it is measured against the curve. Every third sample is
    // enough to find the largest distance and keeps the closest-point searches few.
    for (unsigned s = 0; s < braid->finalStrands.size(); ++s) {
        SCOPED_TRACE(s);
        MObject data = strandCurve(0, s);
        ASSERT_FALSE(data.isNull());
        MFnNurbsCurve fn(data);
        EXPECT_EQ(fn.degree(), 3);
        const orvo::trelix::Strand& strand = *braid->finalStrands[s];
        double worst = 0;
        for (unsigned k = 0; k < strand.numSamples; k += 3) {
            const double* p = strand.positions() + 3 * k;
            const MPoint world(p[0] * frame[0][0] + p[1] * frame[1][0] + p[2] * frame[2][0] + frame[3][0],
                               p[0] * frame[0][1] + p[1] * frame[1][1] + p[2] * frame[2][1] + frame[3][1],
                               p[0] * frame[0][2] + p[1] * frame[1][2] + p[2] * frame[2][2] + frame[3][2]);
            worst = std::max(worst, fn.closestPoint(world).distanceTo(world));
        }
        EXPECT_LE(worst, 0.001);
    }
    // Past the last strand an element holds no curve: nothing, or curve data without a curve in it.
    {
        // Three strands past the end, so that an index off by one does not decide the result. The
        // check accepts each form in which the host may hand back an element without a curve.
        const MObject past = strandCurve(0, static_cast<unsigned>(braid->finalStrands.size()) + 3);
        MStatus status;
        MFnNurbsCurve fn(past, &status);
        EXPECT_TRUE(past.isNull() || !status || fn.numCVs() == 0);
    }

    // The hull mesh has the counts of the hull mesh builder.
    std::vector<const orvo::trelix::Strand*> strands;
    // The counting functions take an array of plain pointers. The list is filled in strand order
    // and borrows the objects from the braid, so it must not be used after a pull that rebuilds
    // them.
    for (const auto& s : braid->finalStrands) strands.push_back(s.get());
    MFnMesh mesh(plug("outBraidMeshes").elementByLogicalIndex(0).asMObject());
    EXPECT_EQ(std::size_t(mesh.numVertices()),
              orvo::trelix::ComputeStrandsHullNumPoints(strands.data(), strands.size(), nullptr));
    // The builder counts indices and the mesh counts faces; with quads there are four indices to a
    // face.
    EXPECT_EQ(std::size_t(mesh.numPolygons()) * 4,
              orvo::trelix::ComputeStrandsHullNumIndices(orvo::trelix::FaceQuads, strands.data(), strands.size(),
                                                         nullptr));
    EXPECT_EQ(std::size_t(mesh.numUVs()), orvo::trelix::ComputeStrandsHullNumUVs(strands.data(), strands.size(), nullptr));

    // The bounding hull: R (S + 1) vertices and R S quads, S the segment count output.
    const int S = plug("outBoundingHullsNumSegments").elementByLogicalIndex(0).asInt();
    EXPECT_GE(S, 5);
    MFnMesh hull(plug("outBoundingHulls").elementByLogicalIndex(0).asMObject());
    // With the default of 4 radial divisions and the smallest allowed count S = 5 this is 24
    // vertices and 20 quads. The UVs have a fifth column for the seam, which gives 30.
    EXPECT_EQ(hull.numVertices(), 4 * (S + 1));
    EXPECT_EQ(hull.numPolygons(), 4 * S);
    EXPECT_EQ(hull.numUVs(), 5 * (S + 1));
    // Element 7 of a node with one braid counts 0 segments.
    EXPECT_EQ(plug("outBoundingHullsNumSegments").elementByLogicalIndex(7).asInt(), 0);
}

// A braid curve's numeric settings as a script can set them through the API, NaN and the largest
// double, leave the braid's strands and fibers finite; the next value typed is read again.
TEST_F(BraidCoreNodeTest, ASettingThatIsNotFiniteOrHugeLeavesTheStrandsAndFibersFinite) {
    MObject curve = makeCurve(6, 1.5, 0.5);
    connect(curve, 0);
    // Few samples keep the fibers at the largest sampling rate small.
    ASSERT_TRUE(MFnDependencyNode(curve).findPlug("MaxNumSamples", true).setInt(100));
    const char* const kSettings[] = {"KnotSize0",
                                     "KnotOffset0",
                                     "KnotHeterogeneity0",
                                     "BraidRadius0",
                                     "BraidThickness0",
                                     "StrandsRadius0",
                                     "StrandsThickness0",
                                     "SamplingRate",
                                     "FlyAwayLoopOffset",
                                     "FlyAwayTipVariance",
                                     "FlyAwayTipNumClusters",
                                     "FiberTipRetraction",
                                     "FiberTipRetractionRange",
                                     "FiberTipCapExtent",
                                     "FiberTipCapShape"};
    // Takes float or double coordinates and reads 3 * count of them in a row, so the caller must
    // pass the start of tightly packed triples.
    const auto finite = [](const auto* xyz, std::size_t count) {
        for (std::size_t k = 0; k < 3 * count; ++k)
            if (!std::isfinite(xyz[k])) return false;
        return true;
    };
    for (const char* name : kSettings)
        for (const double value : {std::nan(""), DBL_MAX}) {
            const bool nan = std::isnan(value);
            SCOPED_TRACE(std::string(name) + (nan ? " NaN" : " largest double"));
            MPlug setting = MFnDependencyNode(curve).findPlug(name, true);
            ASSERT_FALSE(setting.isNull());
            // The good value is saved here and put back at the end of the round, so that one
            // setting at a time is out of order and a failure points to the setting named in the
            // trace.
            const double typed = setting.asDouble();
            setting.setDouble(value);
            ASSERT_TRUE(pullUpToDate());
            const SingleBraidData* braid = braids().getBraid(0);
            ASSERT_NE(braid, nullptr);
            // NaN reads as the setting's default, which braids; a huge value may leave nothing to braid.
            if (nan) {
                ASSERT_FALSE(braid->finalStrands.empty());
            }
            for (const auto& strand : braid->finalStrands)
                EXPECT_TRUE(finite(strand->positions(), strand->numSamples));
            orvo::trelix::FibersGenerator generator;
            orvo::trelix::FiberBundle bundle;
            // The fibers are generated from the strands just rebuilt, so this also checks the
            // settings that leave the strands alone and act on the fibers.
            braids().computeBraidFibers(bundle, generator, 0, 0);
            if (nan) {
                ASSERT_GT(bundle.numVertices, 0u);
            }
            // The address of the first position may be taken only when there is one. An empty
            // bundle is a valid result for the huge value.
            if (bundle.numVertices > 0) {
                EXPECT_TRUE(finite(&bundle.positions[0][0], bundle.numVertices));
            }
            ASSERT_TRUE(setting.setDouble(typed));
        }
}

// The dilation rows of the bounding hull that a thread of its team cannot allocate leave that
// braid's bounding hull empty with a warning naming the node, the curve and the ring, instead of
// an exception out of compute; with the memory back the next pull gives the hull as before.
TEST_F(BraidCoreNodeTest, AnAllocationFailingInTheBoundingHullTeamLeavesThatHullEmptyWithAWarning) {
    // Held to the end of the test, so the hull is built under the same thread setting before,
    // during and after the failure.
    const mavotest::OmpThreads threads(4);
    MObject curve = makeCurve(6);
    connect(curve, 0);
    ASSERT_TRUE(plug("BHullNumRadialDiv").setInt(6));
    // This first read builds the strands while memory is available. Without it the failure below
    // would hit their allocations too, and the warning would not be about the hull.
    const int vertices = MFnMesh(plug("outBoundingHulls").elementByLogicalIndex(0).asMObject()).numVertices();
    ASSERT_GT(vertices, 0);
    // The strands are built; only the bounding hull is made again under the failure.
    ASSERT_TRUE(plug("BHullNumRadialDiv").setInt(8));
    // Drops the messages from the setup, so that the single warning counted below must come from
    // the failing build.
    mayasim::clearMessages();
    MObject failed;
    {
        // The inner scope limits the failure to this one read. The checks after it build strings
        // and vectors of their own and need allocation to work again.
        const mavotest::TeamAllocationFailure failing;
        failed = plug("outBoundingHulls").elementByLogicalIndex(0).asMObject();
    }
    // The result is still mesh data, just without vertices, so a reader downstream gets a valid
    // empty mesh.
    EXPECT_EQ(MFnMesh(failed).numVertices(), 0);
    const std::vector<std::string> warnings = mayasim::messageTexts(mayasim::MessageKind::Warning);
    const std::string expected = "ymBraidCore: " + std::string(MFnDependencyNode(core).name().asChar()) +
                                 " (curve " + MFnDependencyNode(curve).name().asChar() +
                                 "): braid 0: the memory of its bounding hull (BHullNumRadialDiv 8, ";
    ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
    // A prefix test: the expected text stops after the radial division count, because the numbers
    // that follow depend on how the hull was cut up. The end of the message is matched separately.
    EXPECT_EQ(warnings[0].rfind(expected, 0), 0u) << warnings[0];
    EXPECT_NE(warnings[0].find("could not be allocated; its bounding hull is left empty"), std::string::npos)
        << warnings[0];
    // No input has changed since the failed build, so this read succeeds only if the empty hull
    // was not kept as the finished result.
    MFnMesh hull(plug("outBoundingHulls").elementByLogicalIndex(0).asMObject());
    const int S = plug("outBoundingHullsNumSegments").elementByLogicalIndex(0).asInt();
    EXPECT_EQ(hull.numVertices(), 8 * (S + 1));
}

TEST_F(BraidCoreNodeTest, BoundingHullTopologyFollowsItsCounts) {
    connect(makeCurve(6), 0);
    // Equal limits fix the segment count whatever the curve's length, which makes the vertex
    // numbers below predictable: S = 1 with the default 4 divisions gives two rings, 0 to 3 and 4
    // to 7.
    plug("BHullMinNumSegments").setInt(1);
    plug("BHullMaxNumSegments").setInt(1);
    MFnMesh hull(plug("outBoundingHulls").elementByLogicalIndex(0).asMObject());
    ASSERT_EQ(hull.numVertices(), 8);
    ASSERT_EQ(hull.numPolygons(), 4);
    EXPECT_EQ(hull.numUVs(), 10);
    MIntArray last;
    // The last quad of the ring is the one that closes it. It starts at vertex 7 on the upper
    // ring, goes down to 3, and its next column wraps round to 0 and 4 where running on would give
    // 4 and 8.
    hull.getPolygonVertices(3, last);
    ASSERT_EQ(last.length(), 4u);
    EXPECT_EQ(last[0], 7);
    EXPECT_EQ(last[1], 3);
    EXPECT_EQ(last[2], 0);
    EXPECT_EQ(last[3], 4);
}

// The bounding hull's texture runs once around (u) and once along (v): each quad's corners take the
// grid's (i / R, s / S) values in the order of its vertices, and the last column of quads ends on a
// seam column of its own at u = 1 instead of wrapping to u = 0.
TEST_F(BraidCoreNodeTest, BoundingHullQuadsTakeTheirGridUVsWithASeamAtUEqualsOne) {
    connect(makeCurve(6), 0);
    plug("BHullNumRadialDiv").setInt(6);
    plug("BHullMinNumSegments").setInt(3);
    plug("BHullMaxNumSegments").setInt(3);
    MFnMesh hull(plug("outBoundingHulls").elementByLogicalIndex(0).asMObject());
    const int R = 6, S = 3;
    ASSERT_EQ(hull.numPolygons(), R * S);
    // One more column of UVs than of vertices: 7 * 4 = 28 UVs against 6 * 4 = 24 vertices.
    ASSERT_EQ(hull.numUVs(), (R + 1) * (S + 1));
    for (int s = 0; s < S; ++s)
        for (int i = 0; i < R; ++i) {
            const int f = s * R + i;
            // Corners: (i, s + 1), (i, s), (i + 1, s), (i + 1, s + 1) in grid steps.
            const int cu[4] = {i, i, i + 1, i + 1}, cv[4] = {s + 1, s, s, s + 1};
            for (int c = 0; c < 4; ++c) {
                SCOPED_TRACE(testing::Message() << "face " << f << " corner " << c);
                int id = -1;
                ASSERT_TRUE(hull.getPolygonUVid(f, c, id));
                // Each ring of UVs takes R + 1 ids. Face 5, the last of the first ring, has the
                // corners (5, 1), (5, 0), (6, 0) and (6, 1), which gives the ids 12, 5, 6 and 13.
                EXPECT_EQ(id, (R + 1) * cv[c] + cu[c]);
                float u = -1, v = -1;
                ASSERT_TRUE(hull.getPolygonUV(f, c, u, v));
                EXPECT_FLOAT_EQ(u, float(cu[c]) / float(R));
                EXPECT_FLOAT_EQ(v, float(cv[c]) / float(S));
            }
        }
}

TEST_F(BraidCoreNodeTest, SegmentCountIsTheRoundedLengthWithinItsLimits) {
    struct Case {
        double length, segment;
        int min, max, expected;
    };
    // Length over segment length, rounded, then held to the limits: 10 / 1 gives 10, 2.4 is raised
    // to the minimum 5, 1000 is cut to 100, and 7.5 gives 8. When the minimum 20 exceeds the
    // maximum 10, the maximum wins. A segment length of 0 gives the maximum, with no division by
    // zero.
    const Case cases[] = {{10, 1, 5, 100, 10}, {2.4, 1, 5, 100, 5}, {1000, 1, 5, 100, 100}, {7.5, 1, 5, 100, 8},
                          {10, 1, 20, 10, 10},  {2.4, 1, 20, 10, 10}, {10, 0, 5, 100, 100}};
    unsigned index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // A straight cubic: its length is the distance between its ends.
        connect(makeCurve(6, c.length / 5.0, 0.0), index);
        plug("BHullSegmentLength").setDouble(c.segment);
        plug("BHullMinNumSegments").setInt(c.min);
        plug("BHullMaxNumSegments").setInt(c.max);
        ASSERT_TRUE(pullUpToDate());
        EXPECT_EQ(plug("outBoundingHullsNumSegments").elementByLogicalIndex(index).asInt(), c.expected);
        ++index;
    }
    // A maximum from a scene file far beyond any tube is held to what the node can build.
    plug("BHullMaxNumSegments").setInt(2000000000);
    plug("BHullSegmentLength").setDouble(0.0);
    // The segment length 0 asks for the maximum, so the result shows the node's own ceiling and
    // not the braid's length.
    EXPECT_EQ(plug("outBoundingHullsNumSegments").elementByLogicalIndex(0).asInt(), 65536);
}

TEST_F(BraidCoreNodeTest, LockedTopologyReadsTheReferenceWrittenToTheCurves) {
    MObject a = makeCurve(6), b = makeCurve(7, 1.0, 0.3, 2.0);
    connect(a, 0);
    connect(b, 1);
    connectScalp(6);
    ASSERT_TRUE(pullUpToDate());
    // The reference is taken from the pose that was last evaluated, so the pull has to come first.
    // The return value is the number of curves written.
    EXPECT_EQ(node->initRefAttributesFromCurrentPose(), 2);
    EXPECT_TRUE(node->refCurvesAreUpToDate());
    std::vector<orvo::trelix::CurveData> written;
    // Copies, not references: locking makes the node fill refCurve again, and the comparison needs
    // the values from before that.
    for (int k = 0; k < 2; ++k) written.push_back(braids().getBraid(k)->refCurve);
    std::vector<std::vector<double>> topology;
    for (int k = 0; k < 2; ++k) topology.push_back(braids().getBraid(k)->refScalpConnections);
    // The scalp path is stored on each curve.
    EXPECT_NE(std::string(MFnDependencyNode(a).findPlug("ScalpMeshPath", true).asString().asChar()), "");

    std::vector<std::string> trace;
    node->setUpdateTrace(&trace);
    plug("LockTopology").setBool(true);
    ASSERT_TRUE(pullUpToDate());
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "readRefDataFromCurves"), 1);
    for (int k = 0; k < 2; ++k) {
        const SingleBraidData* braid = braids().getBraid(k);
        ASSERT_NE(braid, nullptr);
        // Compared exactly: the reference travels through the attributes on the curves and must
        // come back without any rounding.
        EXPECT_EQ(braid->refCurve.cvs, written[k].cvs);
        EXPECT_EQ(braid->refCurve.knots, written[k].knots);
        EXPECT_EQ(braid->refScalpConnections, topology[k]);
        EXPECT_FALSE(braid->refFinalStrands.empty());
    }
    // While the topology is locked the reference is in use, so writing a new one is refused with
    // -1, which a caller can tell from a count of curves.
    EXPECT_EQ(node->initRefAttributesFromCurrentPose(), -1);
    // Off and on again reads them once more.
    trace.clear();
    plug("LockTopology").setBool(false);
    // This pull lets the node see the unlocked state; without it the two settings would collapse
    // into no change. The trace covers both pulls, so the count of 1 also shows that unlocking
    // reads nothing.
    ASSERT_TRUE(pullUpToDate());
    plug("LockTopology").setBool(true);
    ASSERT_TRUE(pullUpToDate());
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "readRefDataFromCurves"), 1);
    node->setUpdateTrace(nullptr);
}

TEST_F(BraidCoreNodeTest, TheCoreNodeIsFoundAmongAllDestinationsOfTheCurve) {
    MObject curve = makeCurve(6);
    // A second core node that is never connected. It must not be returned just because it is in
    // the scene.
    MObject other = mayasim::createNode(MayaBraidCoreNode::typeName);
    MObject core2 = core;
    MObject found;
    unsigned index = 99;
    EXPECT_FALSE(MayaBraidCoreNode::GetConnectedBraidCoreNode(found, index, curve));
    // On failure the output index is left as it was, so a caller must test the result before using
    // it.
    EXPECT_EQ(index, 99u);
    // Something else reads the curve first; the core node is a later destination, at element 4.
    MObject reader = makeCurve(4);
    MDGModifier mod;
    MPlug world = MFnDependencyNode(curve).findPlug("worldSpace", true).elementByLogicalIndex(0);
    // Connected first so that the plug's first destination is not a core node. A search that
    // looked at one destination only would stop here and fail.
    ASSERT_TRUE(mod.connect(world, MFnDependencyNode(reader).findPlug("create", true)));
    ASSERT_TRUE(mod.connect(world, MFnDependencyNode(core2).findPlug("inCurve", true).elementByLogicalIndex(4)));
    ASSERT_TRUE(mod.doIt());
    ASSERT_TRUE(MayaBraidCoreNode::GetConnectedBraidCoreNode(found, index, curve));
    EXPECT_EQ(found, core2);
    EXPECT_EQ(index, 4u);
    (void)other;
}

TEST_F(BraidCoreNodeTest, ASavedSceneOpensWithTheSameInputsAndRebuildsTheSameBraids) {
    MObject a = makeCurve(6), b = makeCurve(7, 1.0, 0.3, 2.0);
    connect(a, 0);
    connect(b, 1);
    connectScalp(6);
    plug("BHullSegmentLength").setDouble(0.75);
    plug("ShowFlyAways").setBool(true);
    MFnDependencyNode(b).findPlug("Tapering", true).setDouble(0.4);
    MFnDependencyNode(b).findPlug("NumStrands0", true).setInt(4);
    ASSERT_TRUE(pullUpToDate());
    // The handle and the node pointer do not survive closing the scene, so the name is what the
    // node is found by afterwards.
    const std::string coreName = MFnDependencyNode(core).name().asChar();
    // Collects everything the rebuild must reproduce: the samples of both braids' strands, the
    // four rows of the parent frame and the scalp's vertices. It goes through node when it is
    // called, so the second call reads the reopened scene.
    const auto snapshot = [&] {
        std::vector<std::vector<double>> strands;
        for (int k = 0; k < 2; ++k)
            for (const auto& strand : braids().getBraid(k)->finalStrands) strands.push_back(strand->sampleData);
        for (int r = 0; r < 4; ++r) strands.push_back(std::vector<double>(braids().parentFrame[r], braids().parentFrame[r] + 4));
        strands.push_back(braids().getScalp().getScalpMesh().vertices);
        return strands;
    };
    const auto before = snapshot();
    // The frame rows and the scalp make up five entries on their own, so more than six means that
    // there are at least two strands to compare.
    ASSERT_GT(before.size(), 6u);

    mavotest::TempDir dir;
    const std::string path = dir.file("braidcore.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(path.c_str())));
    // Empties the scene first, so that what is found after opening can come from the file alone.
    // From here until they are reassigned, core and node must not be used.
    ASSERT_TRUE(MFileIO::newFile(true));
    ASSERT_TRUE(MFileIO::open(MString(path.c_str()), nullptr, true));
    core = mayasim::findNode(coreName.c_str());
    ASSERT_FALSE(core.isNull());
    node = static_cast<MayaBraidCoreNode*>(MFnDependencyNode(core).userNode());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(plug("BHullSegmentLength").asDouble(), 0.75);
    EXPECT_TRUE(plug("ShowFlyAways").asBool());
    EXPECT_TRUE(plug("inScalpMesh").isConnected());
    EXPECT_TRUE(plug("inScalpMeshClipMask").isConnected());
    for (unsigned k = 0; k < 2; ++k)
        for (const char* name : {"inCurve", "inNormalValues", "inRadiusParams", "BraidLayoutParams0", "BraidProperties",
                                 "RenderMode"})
            EXPECT_TRUE(plug(name).elementByLogicalIndex(k).isConnected()) << name << k;
    ASSERT_TRUE(pullUpToDate());
    // Exact equality: the numbers must pass through the scene file unchanged, and the rebuild must
    // do the same arithmetic on them.
    EXPECT_EQ(snapshot(), before);
}

TEST(FlyAwayGuides, AreResampledUniformlyInPointIndex) {
    // 11 collinear points 0.5 apart, then a guide of 4 and one of 3 points.
    std::vector<float> points;
    for (int k = 0; k <= 10; ++k)
        for (float v : {0.5f * k, 0.0f, 0.0f}) points.push_back(v);
    for (int k = 0; k < 7; ++k)
        for (float v : {100.0f + k, 1.0f, 0.0f}) points.push_back(v);
    // The function rewrites both vectors in place, so the input is kept to compare with and to
    // start the later cases from.
    const std::vector<float> source = points;
    std::vector<std::uint32_t> counts = {11, 4, 3};
    ResampleFlyAwayGuides(points, counts, 1.0f);
    // The first guide is 5 long, so a segment length of 1 gives five segments and six points. The
    // other two keep their counts.
    ASSERT_EQ(counts, (std::vector<std::uint32_t>{6, 4, 3}));
    ASSERT_EQ(points.size(), 3u * 13);
    for (int j = 0; j < 6; ++j) EXPECT_FLOAT_EQ(points[3 * j], 1.0f * j) << j;
    // The short guides are copied bit for bit and only move forward: they began after 11 points,
    // at float 33, and now begin after 6, at float 18.
    for (std::size_t k = 0; k < 3 * 7; ++k) EXPECT_EQ(points[18 + k], source[33 + k]);

    points.assign(source.begin(), source.begin() + 33);
    counts = {11};
    ResampleFlyAwayGuides(points, counts, 10.0f);
    // A target length of 10 exceeds the whole guide, and the count stops at four points. They sit
    // at the point indices 0, 10/3, 20/3 and 10, so the inner ones fall between source points and
    // are interpolated.
    ASSERT_EQ(counts, std::vector<std::uint32_t>{4});
    EXPECT_FLOAT_EQ(points[0], 0.0f);
    EXPECT_NEAR(points[3], 0.5f * 10.0f / 3.0f, 1e-5);
    EXPECT_NEAR(points[6], 0.5f * 20.0f / 3.0f, 1e-5);
    EXPECT_FLOAT_EQ(points[9], 5.0f);

    // A count that runs past the points is dropped, not read.
    points.assign(source.begin(), source.begin() + 12);
    counts = {4, 9};
    ResampleFlyAwayGuides(points, counts, 1.0f);
    // The second guide claims 9 points when none are left. Its count becomes 0 and its entry stays
    // in the list, so the guides after it would keep their indices.
    EXPECT_EQ(counts, (std::vector<std::uint32_t>{4, 0}));
    EXPECT_EQ(points.size(), 12u);
}

}  // namespace

namespace {

TEST_F(BraidCoreNodeTest, ABraidIndexPastTheLimitIsRefusedWithAMessage) {
    connect(makeCurve(6), 3);
    // Seven past the limit, which is 1048583, the index that the message must name.
    connect(makeCurve(6, 1.0, 0.3, 2.0), static_cast<unsigned>(BraidSet::kMaxNumBraids) + 7);
    // Clearing after the connections and before the pull means that the one error expected below
    // is reported by the pull itself.
    mayasim::clearMessages();
    ASSERT_TRUE(pullUpToDate());
    // Four slots for index 3. The far index must not grow the list, which would otherwise take
    // over a million entries.
    EXPECT_EQ(braids().getNumBraids(), 4u);
    ASSERT_NE(braids().getBraid(3), nullptr);
    EXPECT_FALSE(braids().getBraid(3)->finalStrands.empty());
    const auto errors = mayasim::messageTexts(mayasim::MessageKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("from index 1048583 on are ignored"), std::string::npos) << errors[0];
    // Dirtying the far element marks nothing.
    MPlugArray affected;
    // The call still succeeds: an index past the limit is ignored here, not treated as a failure,
    // and the list stays as it is.
    ASSERT_TRUE(node->setDependentsDirty(
        plug("inCurve").elementByLogicalIndex(static_cast<unsigned>(BraidSet::kMaxNumBraids) + 7), affected));
    EXPECT_EQ(braids().getNumBraids(), 4u);
}

}  // namespace

namespace {

// Two braids far apart: a setAttr that dirties every braid marks the two braids' outputs and makes
// no output elements for the empty slots between them.
TEST_F(BraidCoreNodeTest, DirtyingEveryBraidMakesNoOutputsForEmptySlots) {
    connect(makeCurve(6), 3);
    // The gap of 4996 empty slots is the point: a loop that touched an output element for each
    // slot would leave thousands of them behind.
    connect(makeCurve(6, 1.0, 0.3, 2.0), 5000);
    ASSERT_TRUE(pullUpToDate());
    ASSERT_FALSE(MObject(strandCurve(5000, 0)).isNull());
    const std::string name = MFnDependencyNode(core).name().asChar();
    // Set through the command so that the host itself passes the change on to the node, where
    // LockTopology counts for all braids.
    ASSERT_TRUE(MGlobal::executeCommand(("setAttr " + name + ".LockTopology 1").c_str()));
    for (const char* output : {"outBraidCurves", "outBraidMeshes", "outBoundingHulls", "outBakedDebris",
                               "outBraidFlyAwayGuides"}) {
        SCOPED_TRACE(output);
        // Lists the elements that exist without making new ones. Asking for elements by logical
        // index in a loop would itself create what the test is looking for.
        MIntArray held;
        plug(output).getExistingArrayAttributeIndices(held);
        for (unsigned k = 0; k < held.length(); ++k) EXPECT_TRUE(held[k] == 3 || held[k] == 5000) << held[k];
    }
    // No reference was written to the curves in this test, and the far braid must still come
    // through a pull with the topology locked.
    ASSERT_TRUE(pullUpToDate());
    EXPECT_NE(braids().getBraid(5000), nullptr);
    EXPECT_FALSE(MObject(strandCurve(5000, 0)).isNull());
}

}  // namespace
