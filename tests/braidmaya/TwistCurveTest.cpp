// Twist curves: the braid core node's twist-curve attributes, the normal samples they compute for
// the braid curves, and the two commands that make and wire twist curves.
#include <maya/MDGModifier.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MPlugArray.h>
#include <maya/MVectorArray.h>

#include <string>
#include <vector>

#include "BraidSessionTest.h"
#include "MayaBraidCoreNode.h"
#include "TwistCurve.h"

namespace {

using braidmayatest::BraidSessionTest;

// The fixture adds helpers to the session test for building curves with chosen knots, wiring a
// curve to a braid core node and reading array-valued plugs. The tests go from the attribute
// declarations, through sampling and dirtying, to the two commands that make and connect twist
// curves.
class TwistCurves : public BraidSessionTest {
protected:
    /// A cubic curve of `cvs` points with the given knots, under a transform named `name`.
    MObject curveWithKnots(const char* name, const std::vector<double>& knots) {
        // Maya stores points + degree - 1 knots, so a cubic has two more knots than points: 6
        // knots give 4 points, 9 give 7. A knot list shorter than 3 would wrap or leave no points.
        const unsigned cvs = static_cast<unsigned>(knots.size()) - 2;
        MPointArray points;
        for (unsigned k = 0; k < cvs; ++k) points.append(MPoint(k, 0.2 * (k % 2), 0));
        MDoubleArray k;
        for (double v : knots) k.append(v);
        MFnTransform fnTransform;
        MObject transform = fnTransform.create();
        fnTransform.setName(name);
        MFnNurbsCurve fn;
        return fn.create(points, k, 3, MFnNurbsCurve::kOpen, false, false, transform);
    }
    // ConnectCurve only queues its edits in the modifier; nothing is wired until doIt runs. A
    // failed ASSERT here leaves this helper alone, and the calling test runs on.
    void connect(MObject curve, MObject core, unsigned index) {
        MDGModifier mod;
        ASSERT_TRUE(MayaBraidCoreNode::ConnectCurve(curve, core, index, mod));
        ASSERT_TRUE(mod.doIt());
    }
    // Reading the plug as data evaluates it, so a dirty output is recomputed before its vectors
    // are copied out.
    static MVectorArray Vectors(const MPlug& plug) { return MFnVectorArrayData(plug.asMObject()).array(); }
    // Copies into a std::vector so that a test can compare the whole list with a literal in one
    // expectation.
    static std::vector<double> Doubles(const MPlug& plug) {
        const MDoubleArray a = MFnDoubleArrayData(plug.asMObject()).array();
        std::vector<double> out;
        for (unsigned k = 0; k < a.length(); ++k) out.push_back(a[k]);
        return out;
    }
};

TEST_F(TwistCurves, TheCoreNodeDeclaresTheTwistCurveSetFirst) {
    MObject core = makeCore();
    MFnDependencyNode fn(core);
    const struct {
        const char* name;
        MFnData::Type type;
        bool writable;
    } rows[] = {{"inTwistCurves", MFnData::kNurbsCurve, true},
                {"outNormalValues", MFnData::kVectorArray, false},
                {"outNormalParams", MFnData::kDoubleArray, false}};
    // The node's own attributes begin with the set, before inScalpMesh.
    std::vector<std::string> own;
    // Attributes ahead of the set, such as those every node inherits, are skipped. Collection
    // starts at inTwistCurves and stops after four names, enough to show the set's three and the
    // one that follows it.
    bool mine = false;
    for (unsigned k = 0; k < fn.attributeCount(); ++k) {
        const std::string name = MFnAttribute(fn.attribute(k)).name().asChar();
        mine |= name == "inTwistCurves";
        if (mine && own.size() < 4) own.push_back(name);
    }
    EXPECT_EQ(own, (std::vector<std::string>{"inTwistCurves", "outNormalValues", "outNormalParams", "inScalpMesh"}));
    EXPECT_FALSE(fn.hasAttribute("inSrcCurves")) << "the braid input curves are the source curves";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MFnTypedAttribute a(fn.attribute(row.name));
        EXPECT_EQ(a.attrType(), row.type);
        EXPECT_TRUE(a.isArray());
        EXPECT_FALSE(a.isStorable());
        EXPECT_EQ(a.isWritable(), row.writable);
        // With kDelete, breaking a connection to an element also removes that element from the
        // array.
        EXPECT_EQ(a.disconnectBehavior(), MFnAttribute::kDelete);
        EXPECT_EQ(std::string(a.shortName().asChar()), "");
    }
    // The set has no source attribute of its own: it refers to the core node's inCurve, so element
    // k of the outputs belongs to braid input k.
    EXPECT_EQ(MayaBraidCoreNode::GetTwistCurveAttributes().getSourceCurvesAttr(), fn.attribute("inCurve"));
}

// Each nonempty knot span is cut into perSpan equal steps and a shared boundary is listed once.
// Knots 0 0 0 2 2 2 with two per span give 0, 1, 2; the zero-length span between the repeated
// knots 1 and 1 adds nothing.
TEST_F(TwistCurves, SampleParametersAreTheDistinctSpanBoundaries) {
    const struct {
        const char* what;
        std::vector<double> knots;
        unsigned perSpan;
        std::vector<double> params;
    } cases[] = {{"one span", {0, 0, 0, 1, 1, 1}, 1, {0, 1}},
                 {"four spans", {0, 0, 0, 1, 2, 3, 4, 4, 4}, 1, {0, 1, 2, 3, 4}},
                 {"a repeated inner knot", {0, 0, 0, 1, 1, 2, 3, 3, 3}, 1, {0, 1, 2, 3}},
                 {"two per span", {0, 0, 0, 2, 2, 2}, 2, {0, 1, 2}}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MObject curve = curveWithKnots(("c" + std::to_string(n++)).c_str(), c.knots);
        MDoubleArray params;
        ComputeNormalSampleParams(params, MFnNurbsCurve(curve), c.perSpan);
        std::vector<double> got;
        for (unsigned k = 0; k < params.length(); ++k) got.push_back(params[k]);
        EXPECT_EQ(got, c.params);
    }
}

// Follows one twist curve through the whole chain: its recorded source path, the connect command,
// the core node's computation and the attributes the braid curve receives.
TEST_F(TwistCurves, AConnectedTwistCurveTurnsTheBraidCurvesNormals) {
    MObject core = makeCore();
    MObject braid = makeCurve("braid", 8, 1.5, 0.0);
    connect(braid, core, 0);
    MObject twist = makeCurve("twist", 8, 1.5, 0.0);
    // Both curves are built from the same arguments, so this shift alone sets them apart, by 2
    // along z at every parameter. The normals expected below have length 1, not 2, because only
    // the direction is kept.
    MFnTransform(MFnDagNode(twist).parent(0)).setTranslation(MVector(0, 0, 2), MSpace::kTransform);
    MDagPath braidPath;
    ASSERT_TRUE(MDagPath::getAPathTo(braid, braidPath));
    // Records which braid curve the twist curve belongs to. Only the twist curve is selected for
    // the command, so it has to find the braid curve and its core node from this path.
    ASSERT_TRUE(UpdateSrcCurvePath(twist, braidPath.fullPathName(), nullptr));
    ASSERT_TRUE(mel("select -r twistShape; ymMavoConnectTwistCurvesToBraid"));
    EXPECT_TRUE(Plug(core, "inTwistCurves").elementByLogicalIndex(0).isConnected());
    MPlugArray sources;
    Plug(braid, "NormalValues").connectedTo(sources, true, false);
    ASSERT_EQ(sources.length(), 1u);
    EXPECT_EQ(sources[0], Plug(core, "outNormalValues").elementByLogicalIndex(0));
    // A cubic with 8 points has 8 - 3 = 5 spans, hence six boundaries, 0 to 5, and one normal for
    // each.
    EXPECT_EQ(Doubles(Plug(braid, "NormalParams")), (std::vector<double>{0, 1, 2, 3, 4, 5}));
    MVectorArray normals = Vectors(Plug(braid, "NormalValues"));
    ASSERT_EQ(normals.length(), 6u);
    for (unsigned k = 0; k < normals.length(); ++k) {
        EXPECT_NEAR(normals[k].x, 0.0, 1e-12) << k;
        EXPECT_NEAR(normals[k].y, 0.0, 1e-12) << k;
        EXPECT_NEAR(normals[k].z, 1.0, 1e-12) << k;
    }
    // A twist curve lying on the braid curve gives zero normals, stored as they are.
    MFnTransform(MFnDagNode(twist).parent(0)).setTranslation(MVector(0, 0, 0), MSpace::kTransform);
    // The same plug is read again without reconnecting, so moving the transform must have dirtied
    // the output for the new normals to show.
    normals = Vectors(Plug(braid, "NormalValues"));
    ASSERT_EQ(normals.length(), 6u);
    for (unsigned k = 0; k < normals.length(); ++k) EXPECT_EQ(normals[k], MVector(0, 0, 0)) << k;
}

// Dirtying the whole input array must name the existing output elements as well as the arrays, and
// the outputs are given different sizes to show which elements count.
TEST_F(TwistCurves, AWholeArrayDirtiesTheElementsBothOutputsHave) {
    MObject core = makeCore();
    const TwistCurveNodeAttr& set = MayaBraidCoreNode::GetTwistCurveAttributes();
    // Reading an element by logical index brings it into being, which is how the outputs come to
    // hold 3 and 5 elements.
    for (unsigned k = 0; k < 3; ++k) Plug(core, "outNormalValues").elementByLogicalIndex(k).asMObject();
    for (unsigned k = 0; k < 5; ++k) Plug(core, "outNormalParams").elementByLogicalIndex(k).asMObject();
    ASSERT_EQ(Plug(core, "outNormalValues").numElements(), 3u);
    ASSERT_EQ(Plug(core, "outNormalParams").numElements(), 5u);
    MPlugArray affected;
    ASSERT_TRUE(set.setDependentsDirty(Plug(core, "inTwistCurves"), affected, core));
    std::vector<std::string> names;
    for (unsigned k = 0; k < affected.length(); ++k) names.push_back(affected[k].partialName(false).asChar());
    // Two array plugs plus a values and params pair for each of indices 0 to 2 make 2 + 2 x 3 = 8.
    // Elements 3 and 4 exist only on outNormalParams and are left out.
    EXPECT_EQ(affected.length(), 8u);
    EXPECT_EQ(affected[0], Plug(core, "outNormalValues"));
    EXPECT_EQ(affected[1], Plug(core, "outNormalParams"));
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(affected[2 + 2 * i], Plug(core, "outNormalValues").elementByLogicalIndex(i));
        EXPECT_EQ(affected[3 + 2 * i], Plug(core, "outNormalParams").elementByLogicalIndex(i));
    }
    // One element dirties that element only; a plug of another attribute is not the set's.
    affected.clear();
    // Index 4 exists on outNormalParams but not on outNormalValues, yet four plugs are still
    // expected: a single element is not held to the indices both outputs have. Using inCurve shows
    // that the source curves dirty the outputs too.
    ASSERT_TRUE(set.setDependentsDirty(Plug(core, "inCurve").elementByLogicalIndex(4), affected, core));
    EXPECT_EQ(affected.length(), 4u);
    affected.clear();
    // False tells the caller that the plug is not one of the set's inputs, and the list must then
    // be left as it was.
    EXPECT_FALSE(set.setDependentsDirty(Plug(core, "ShowFlyAways"), affected, core));
    EXPECT_EQ(affected.length(), 0u);
}

TEST_F(TwistCurves, TheMakeCommandAddsASiblingTwistCurveNamedAfterItsBraidCurve) {
    MObject source = makeCurve("curve1");
    const MStringArray made = melStrings("ymMavoMakeTwistCurvesFromBraid -offset 0.5 curve1Shape");
    ASSERT_EQ(made.length(), 1u);
    MSelectionList list;
    ASSERT_TRUE(list.add(made[0]));
    MDagPath twistPath;
    ASSERT_TRUE(list.getDagPath(0, twistPath));
    MFnDagNode twistShape(twistPath.node());
    EXPECT_EQ(std::string(twistShape.name().asChar()), "curve1Shape_twist");
    EXPECT_EQ(std::string(MFnDagNode(twistShape.parent(0)).name().asChar()), "curve1_twist");
    MDagPath sourcePath;
    ASSERT_TRUE(MDagPath::getAPathTo(source, sourcePath));
    // The full DAG path is stored rather than the short name, since short names can repeat under
    // different parents.
    EXPECT_EQ(Plug(twistPath.node(), "twistedCurvePath").asString(), sourcePath.fullPathName());
    MFnNurbsCurve fnTwist(twistPath.node()), fnSource(source);
    EXPECT_EQ(fnTwist.numCVs(), fnSource.numCVs());
    EXPECT_EQ(fnTwist.degree(), 3);
    MDoubleArray a, b;
    fnTwist.getKnots(a);
    fnSource.getKnots(b);
    ASSERT_EQ(a.length(), b.length());
    // Knots are compared exactly: with the same knot vector, a parameter names the same place
    // along both curves.
    for (unsigned k = 0; k < a.length(); ++k) EXPECT_EQ(a[k], b[k]) << k;
    // One undo takes the new curve away, a redo brings the same one back.
    ASSERT_TRUE(mel("undo"));
    EXPECT_TRUE(mayasim::findNode("curve1_twist").isNull());
    ASSERT_TRUE(mel("redo"));
    EXPECT_FALSE(mayasim::findNode("curve1_twist").isNull());
    EXPECT_TRUE(mayasim::findNode("curve1_twist1").isNull()) << "redo makes no second curve";
}

// An offset that is no distance is refused by its flag and makes no curve; an ordinary one still does.
TEST_F(TwistCurves, TheMakeCommandRefusesAnOffsetThatIsNoDistance) {
    makeCurve("curve1");
    // Clears earlier messages so that the last error read below comes from this command.
    mayasim::clearMessages();
    EXPECT_FALSE(mel("ymMavoMakeTwistCurvesFromBraid -offset nan curve1Shape"));
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ(errors().back(), "Option '-offset' must be a finite distance, not nan.");
    EXPECT_TRUE(mayasim::findNode("curve1_twist").isNull());
    // Only non-finite offsets are refused. A negative one is accepted, and its minus sign is read
    // as part of the value, not as the start of another flag.
    EXPECT_EQ(melStrings("ymMavoMakeTwistCurvesFromBraid -offset -2 curve1Shape").length(), 1u);
}

TEST_F(TwistCurves, TheCommandsSayWhatTheyNeed) {
    MObject core = makeCore();
    makeCurve("curve1");
    mayasim::clearMessages();
    // Either kind of node would do alone; selecting a core node and a curve together is what the
    // command rejects.
    EXPECT_FALSE(mel("select -r braidShape curve1Shape; ymMavoMakeTwistCurvesFromBraid"));
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ(errors().back(), "Execute on either a ymBraidCore node OR a set of curves.");
    mayasim::clearMessages();
    EXPECT_FALSE(mel("select -cl; ymMavoConnectTwistCurvesToBraid"));
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ(errors().back(), "Require a twist curve");
    mayasim::clearMessages();
    // The selection is still empty here, so help has to be answered before the command asks for a
    // twist curve.
    EXPECT_TRUE(mel("ymMavoConnectTwistCurvesToBraid -help"));
    ASSERT_FALSE(infos().empty());
    // Finding the text at position 0 means the help begins with it; the rest of the help is not
    // compared.
    EXPECT_EQ(infos().back().rfind("ymMavoConnectTwistCurvesToBraid\n\n    Generate the appropriate connections", 0), 0u);
    // A twist curve whose braid curve feeds no core node connects nothing and succeeds.
    MObject loose = makeCurve("loose"), twist = makeCurve("looseTwist");
    MDagPath path;
    ASSERT_TRUE(MDagPath::getAPathTo(loose, path));
    ASSERT_TRUE(UpdateSrcCurvePath(twist, path.fullPathName(), nullptr));
    EXPECT_TRUE(mel("select -r looseTwistShape; ymMavoConnectTwistCurvesToBraid"));
    // A core node is in the scene throughout, so this shows that the command does not fall back on
    // one the braid curve does not feed.
    EXPECT_FALSE(Plug(core, "inTwistCurves").elementByLogicalIndex(0).isConnected());
}

}  // namespace
