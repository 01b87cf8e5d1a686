// The braid curve rebuild commands: help, refusals, samples kept in place across a rebuild that
// changes the parameterisation, straightening, dropping the twist, and one undo of each.
#include <maya/MFnVectorArrayData.h>
#include <maya/MVectorArray.h>

#include <cmath>

#include "BraidSessionTest.h"
#include "MayaBraidReparamTools.h"
#include "MayaBraidUtils.h"

namespace {

using braidmayatest::BraidSessionTest;
using braidmayatest::Capture;
using braidmayatest::Has;

using braidmayatest::DoublesOf;
using braidmayatest::VectorsOf;

// The fixture holds one curve and a record of its samples as they stood before any command.
// makeSampledCurve has to run first: it sets path, which length() and the tests read, and fills
// the old arrays. It appends to oldParams and the two point arrays without clearing them, so a
// test calls it once.
class RebuildCommandsTest : public BraidSessionTest {
protected:
    /// The test curve with three normal samples turned about the tangent and two radius samples.
    MObject makeSampledCurve() {
        MObject curve = makeCurve("braid");
        path = MDagPath();
        MDagPath::getAPathTo(curve, path);
        MFnNurbsCurve fn(path);
        MVectorArray normals;
        const double params[] = {0.4, 2.2, 4.1};
        for (int j = 0; j < 3; ++j) {
            // A unit vector across the tangent, turned differently at each sample.
            const MVector t = fn.tangent(params[j]).normal();
            // side and up, with the tangent, form a right-angled frame, so cos * side + sin * up
            // stays unit length and across the tangent at any angle. The angles are 0, 0.7 and 1.4
            // radians for the three samples. The tangent must not run along z, or the first cross
            // product is zero and there is no frame.
            const MVector side = (t ^ MVector(0.0, 0.0, 1.0)).normal();
            const MVector up = (side ^ t).normal();
            normals.append(std::cos(0.7 * j) * side + std::sin(0.7 * j) * up);
            oldParams.append(params[j]);
        }
        MPlug nv, np, rv, rp;
        EXPECT_TRUE(GetSampledNormalPlugs(nv, np, curve, nullptr));
        EXPECT_TRUE(GetSampledRadiusPlugs(rv, rp, curve, nullptr));
        EXPECT_TRUE(nv.setValue(MFnVectorArrayData().create(normals)));
        EXPECT_TRUE(np.setValue(MFnDoubleArrayData().create(oldParams)));
        MDoubleArray radii, radiusParams;
        radii.append(0.5);
        radii.append(0.8);
        radiusParams.append(1.3);
        radiusParams.append(3.7);
        EXPECT_TRUE(rv.setValue(MFnDoubleArrayData().create(radii)));
        EXPECT_TRUE(rp.setValue(MFnDoubleArrayData().create(radiusParams)));
        oldNormals = normals;
        oldRadiusParams = radiusParams;
        // Points are kept besides the parameters because a rebuild changes which point a parameter
        // names; the point is what can still be compared afterwards.
        for (unsigned j = 0; j < 3; ++j) {
            MPoint p;
            fn.getPointAtParam(oldParams[j], p);
            oldNormalPoints.append(p);
        }
        for (unsigned j = 0; j < 2; ++j) {
            MPoint p;
            fn.getPointAtParam(radiusParams[j], p);
            oldRadiusPoints.append(p);
        }
        return curve;
    }
    /// Polyline length of the curve over 20000 even parameter steps.
    double length() const {
        // The function set and the knot domain are taken afresh on each call, so the result
        // follows the curve's present shape and parameter range.
        MFnNurbsCurve fn(path);
        double a = 0.0, b = 0.0;
        fn.getKnotDomain(a, b);
        MPoint last;
        fn.getPointAtParam(a, last);
        double sum = 0.0;
        for (int i = 1; i <= 20000; ++i) {
            MPoint p;
            // On a domain of [0, 5], i = 10000 gives 2.5 and i = 20000 gives the end, so the last
            // chord closes the curve.
            fn.getPointAtParam(a + (b - a) * i / 20000.0, p);
            sum += p.distanceTo(last);
            last = p;
        }
        return sum;
    }

    MDagPath path;
    MDoubleArray oldParams, oldRadiusParams;
    MVectorArray oldNormals;
    MPointArray oldNormalPoints, oldRadiusPoints;
};

// Scene captures taken before and after show that neither asking for help nor a refused call
// alters the scene. Messages are cleared ahead of each group, so the counts cover that group's
// commands alone.
TEST_F(RebuildCommandsTest, HelpAndRefusals) {
    MObject curve = makeSampledCurve();
    const braidmayatest::SceneState before = Capture();
    mayasim::clearMessages();
    ASSERT_TRUE(mel("ymMavoBraidRebuildPrepare -h braid"));
    ASSERT_TRUE(mel("ymMavoBraidRebuildRestore -help"));
    const std::vector<std::string> shown = infos();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], BraidCurveReparamPrepareCmd::s_help);
    EXPECT_EQ(shown[1], BraidCurveReparamRestoreCmd::s_help);
    // rfind with start 0 can match only at the front, so a result of 0 means that the help begins
    // with this text.
    EXPECT_EQ(shown[0].rfind("ymMavoBraidRebuildPrepare\n\n    Store the normal/radius samples", 0), 0u);
    EXPECT_TRUE(Capture() == before);

    // Nothing usable: the error, then the help; non-curve items are passed over.
    makeCore("core");
    mayasim::clearMessages();
    // With the selection empty, the Prepare without arguments has neither a named nor a selected
    // object to work on.
    ASSERT_TRUE(MGlobal::clearSelectionList());
    EXPECT_FALSE(mel("ymMavoBraidRebuildPrepare"));
    EXPECT_FALSE(mel("ymMavoBraidRebuildRestore core"));
    EXPECT_EQ(errors(), (std::vector<std::string>{"Require at least one nurbs curve.", "Require at least one nurbs curve."}));
    EXPECT_EQ(infos().size(), 2u);

    // Restore before any Prepare: refused, with the curve named, and nothing changes.
    const braidmayatest::SceneState withCore = Capture();
    mayasim::clearMessages();
    EXPECT_FALSE(mel("ymMavoBraidRebuildRestore braid"));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0], "ymMavoBraidRebuildRestore - |braid|braidShape: it carries no data of "
                           "ymMavoBraidRebuildPrepare; run ymMavoBraidRebuildPrepare before rebuilding the curve.");
    // The comparison is with the capture taken after makeCore, since the added core node already
    // makes the scene differ from the first one.
    EXPECT_TRUE(Capture() == withCore);
    EXPECT_EQ(DoublesOf(Plug(curve, "NormalParams")).length(), 3u);
}

TEST_F(RebuildCommandsTest, SamplesStayInPlaceAcrossARebuildAndUndoRestoresEachStep) {
    MObject curve = makeSampledCurve();
    const braidmayatest::SceneState before = Capture();
    ASSERT_TRUE(mel("ymMavoBraidRebuildPrepare braid"));
    MFnDependencyNode fn(curve);
    for (const char* name : {"NormalArcLen", "NormalTwisting", "RadiusArcLen"}) EXPECT_TRUE(fn.hasAttribute(name)) << name;
    // Three normal samples are stored as nine numbers.
    EXPECT_EQ(DoublesOf(Plug(curve, "NormalTwisting")).length(), 9u);
    const braidmayatest::SceneState prepared = Capture();

    // A rebuild onto the range [0, 1] with more spans: every old parameter now means another place.
    ASSERT_TRUE(mel("rebuildCurve -ch 0 -rpo 1 -rt 0 -end 1 -kr 0 -kcp 0 -kep 1 -kt 0 -s 12 -d 3 braidShape"));
    const MDoubleArray rebuiltKnots = [&] {
        MDoubleArray k;
        MFnNurbsCurve(path).getKnots(k);
        return k;
    }();
    // The range must really have changed for the test to mean anything: samples at 2.2 and 4.1 now
    // lie outside [0, 1], so a Restore that left them alone could not pass.
    ASSERT_EQ(rebuiltKnots[rebuiltKnots.length() - 1], 1.0);
    ASSERT_TRUE(mel("ymMavoBraidRebuildRestore braid"));
    // Restore uses up the stored data: the three attributes that Prepare added are gone after it.
    for (const char* name : {"NormalArcLen", "NormalTwisting", "RadiusArcLen"}) EXPECT_FALSE(fn.hasAttribute(name)) << name;
    const MDoubleArray params = DoublesOf(Plug(curve, "NormalParams"));
    const MVectorArray normals = VectorsOf(Plug(curve, "NormalValues"));
    const MDoubleArray radiusParams = DoublesOf(Plug(curve, "RadiusParams"));
    // The lengths are asserted, not just expected, because the loops below index these arrays.
    ASSERT_EQ(params.length(), 3u);
    ASSERT_EQ(normals.length(), 3u);
    ASSERT_EQ(radiusParams.length(), 2u);
    MFnNurbsCurve fnCurve(path);
    for (unsigned j = 0; j < 3; ++j) {
        MPoint p;
        fnCurve.getPointAtParam(params[j], p);
        // The rebuilt curve only approximates the old one, so places and directions are held to
        // 0.02, while unit length, which does not depend on the fit, is held to 1e-9.
        EXPECT_LT(p.distanceTo(oldNormalPoints[j]), 0.02) << j;
        EXPECT_LT((normals[j] - oldNormals[j]).length(), 0.02) << j;
        EXPECT_NEAR(normals[j].length(), 1.0, 1e-9);
        EXPECT_NEAR(normals[j] * fnCurve.tangent(params[j]).normal(), 0.0, 0.02);
    }
    for (unsigned j = 0; j < 2; ++j) {
        MPoint p;
        fnCurve.getPointAtParam(radiusParams[j], p);
        EXPECT_LT(p.distanceTo(oldRadiusPoints[j]), 0.02) << j;
    }
    // Only the places of the radius samples move; the radius itself is compared exactly.
    EXPECT_EQ(DoublesOf(Plug(curve, "RadiusValues"))[1], 0.8);

    // One undo each: the restore, the rebuild, the prepare.
    ASSERT_TRUE(mel("undo"));
    EXPECT_TRUE(Capture() == prepared);
    EXPECT_EQ(DoublesOf(Plug(curve, "NormalParams"))[1], 2.2);
    // The first undo here takes back the rebuild and the second the Prepare, which also removes
    // its attributes, so the scene equals the one captured at the start.
    ASSERT_TRUE(mel("undo; undo"));
    EXPECT_TRUE(Capture() == before);
    MDoubleArray knots;
    MFnNurbsCurve(path).getKnots(knots);
    EXPECT_EQ(knots[knots.length() - 1], 5.0);
    // Redo replays what the commands did.
    ASSERT_TRUE(mel("redo; redo; redo"));
    EXPECT_EQ(DoublesOf(Plug(curve, "NormalParams")).length(), 3u);
    EXPECT_NEAR(DoublesOf(Plug(curve, "NormalParams"))[0], params[0], 1e-12);
    // The replayed Restore has to remove the attributes that the replayed Prepare added again.
    EXPECT_FALSE(fn.hasAttribute("NormalArcLen"));
}

// Restore runs straight after Prepare with no rebuild between them, so any change of shape or
// samples comes from its two flags.
TEST_F(RebuildCommandsTest, StraighteningKeepsTheLengthAndResetTwistingLeavesOneNormal) {
    MObject curve = makeSampledCurve();
    const double before = length();
    ASSERT_TRUE(mel("ymMavoBraidRebuildPrepare braid"));
    ASSERT_TRUE(mel("ymMavoBraidRebuildRestore -ms -rt braid"));
    EXPECT_NEAR(length(), before, 1e-6 * before);
    // Every control point on the line through the first along the start tangent.
    MPointArray cvs;
    MFnNurbsCurve fn(path);
    fn.getCVs(cvs);
    const MVector dir = (cvs[cvs.length() - 1] - cvs[0]).normal();
    // dir has unit length, so the cross product's length is the control point's distance from the
    // line through the first and last points. An offset of (2, 0.1, 0) against a dir of (1, 0, 0)
    // gives 0.1 and would fail.
    for (unsigned k = 0; k < cvs.length(); ++k) EXPECT_LT(((cvs[k] - cvs[0]) ^ dir).length(), 1e-4) << k;
    EXPECT_EQ(fn.degree(), 3);
    const MDoubleArray params = DoublesOf(Plug(curve, "NormalParams"));
    ASSERT_EQ(params.length(), 1u);
    EXPECT_EQ(params[0], 0.0);
    ASSERT_EQ(VectorsOf(Plug(curve, "NormalValues")).length(), 1u);
    // The radius samples keep their arc-length places on the straight curve.
    const MDoubleArray radiusParams = DoublesOf(Plug(curve, "RadiusParams"));
    ASSERT_EQ(radiusParams.length(), 2u);
    EXPECT_GT(radiusParams[1], radiusParams[0]);
    // A single undo has to bring back both the shape and the three normals. The length is held
    // tighter than after straightening, 1e-12 against 1e-6, because the old curve itself should
    // return.
    ASSERT_TRUE(mel("undo"));
    EXPECT_NEAR(length(), before, 1e-12 * before);
    EXPECT_EQ(DoublesOf(Plug(curve, "NormalParams")).length(), 3u);
}

// Only the command text is checked, so no scene is needed. Coordinates are a flat list taken three
// at a time, so nine numbers give three -p flags, and empty lists give no -p or -k at all.
// Seventeen significant digits let a double be read back unchanged: 1/3 is written
// 0.33333333333333331, while 0.5 stays short. A quote within the path gets a backslash before it.
TEST(StraightCurveCommandTest, TheReplacingCurveIsWrittenWithEveryDigitAndAQuotedPath) {
    const std::vector<double> points = {0, 0, 0, 1.0 / 3.0, 0, 0, 2, 0.5, -1e-7};
    EXPECT_EQ(std::string(StraightCurveCommand(1, points, {0, 0.5, 1}, "|braid|braidShape").asChar()),
              "curve -r -d 1 -p 0 0 0 -p 0.33333333333333331 0 0 -p 2 0.5 -9.9999999999999995e-08 -k 0 -k 0.5 -k 1 "
              "\"|braid|braidShape\"");
    // A name that would end the string or start another command stays inside the quotes.
    EXPECT_EQ(std::string(StraightCurveCommand(1, {}, {}, "a\"; delete -all; \"").asChar()),
              "curve -r -d 1 \"a\\\"; delete -all; \\\"\"");
}

}  // namespace
