// The curve attribute manipulator on a braid curve: slots taken from the stored samples, spare
// slots, the connections into the curve's samples, conversions asked in any order, the ribbon its
// parameter handles slide on, detaching, and the tool context that makes one per selected curve.
#include <maya/M3dView.h>
#include <maya/MAngle.h>
#include <maya/MFnNurbsSurface.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MGlobal.h>
#include <maya/MManipData.h>
#include <maya/MFnNumericData.h>
#include <maya/MFnToggleManip.h>
#include <maya/MFnDistanceManip.h>
#include <maya/MFnCircleSweepManip.h>
#include <maya/MFnPointOnSurfaceManip.h>
#include <maya/MPxContext.h>
#include <maya/MVectorArray.h>
#include <mayasim/Tools.h>

#include <cmath>
#include <functional>
#include <random>

#include "BraidSessionTest.h"
#include "CurveAttrManip.h"
#include "MayaBraidUtils.h"

namespace {

using braidmayatest::BraidSessionTest;
constexpr double kPi = 3.14159265358979323846;

MDoubleArray Doubles(std::initializer_list<double> values) {
    MDoubleArray out;
    for (double v : values) out.append(v);
    return out;
}

using braidmayatest::DoublesOf;
using braidmayatest::VectorsOf;

bool Triple(const MManipData& data, MVector& out) {
    if (data.isSimple() || data.asMObject().isNull()) return false;
    MFnNumericData fn(data.asMObject());
    return bool(fn.getData(out.x, out.y, out.z));
}

class CurveAttrManipTest : public BraidSessionTest {
protected:
    /// A planar braid curve (z = 0) of five spans with `params`, normals and radii stored.
    MObject makeBraidCurve(const char* name, const MDoubleArray& params, const MVectorArray& normals,
                           const MDoubleArray& radii) {
        MObject curve = makeCurve(name);
        MPlug nv, np, rv, rp, braidRadius;
        EXPECT_TRUE(GetSampledNormalPlugs(nv, np, curve, nullptr));
        EXPECT_TRUE(GetSampledRadiusPlugs(rv, rp, curve, nullptr));
        EXPECT_TRUE(nv.setValue(MFnVectorArrayData().create(normals)));
        EXPECT_TRUE(np.setValue(MFnDoubleArrayData().create(params)));
        EXPECT_TRUE(rv.setValue(MFnDoubleArrayData().create(radii)));
        EXPECT_TRUE(rp.setValue(MFnDoubleArrayData().create(params)));
        return curve;
    }
    /// The frame of a planar curve in the XY plane: r = (0, 0, -1) everywhere, b = t x r.
    static MVector Binormal(const MObject& curve, double param) {
        MDagPath path;
        MDagPath::getAPathTo(curve, path);
        const MVector t = MFnNurbsCurve(path).tangent(param, MSpace::kWorld).normal();
        return t ^ MVector(0.0, 0.0, -1.0);
    }
    /// The container driving the curve's samples, or null.
    static CurveAttrManip* Driver(const MObject& curve, MObject* node = nullptr) {
        MFnDependencyNode fn(curve);
        if (!fn.hasAttribute("NormalParams")) return nullptr;
        MPlugArray sources;
        fn.findPlug("NormalParams", true).connectedTo(sources, true, false);
        if (sources.length() != 1) return nullptr;
        if (node) *node = sources[0].node();
        return dynamic_cast<CurveAttrManip*>(MFnDependencyNode(sources[0].node()).userNode());
    }
    /// The curve selected alone with the curve attribute tool active: the container the tool made.
    CurveAttrManip* attach(MObject& manipObject, const MObject& curve) {
        MDagPath path;
        MDagPath::getAPathTo(curve, path);
        MSelectionList list;
        list.add(path);
        EXPECT_TRUE(MGlobal::setActiveSelectionList(list));
        if (mayasim::currentContext() != "curveAttrTest") {
            EXPECT_TRUE(mel("ymCurveAttrContext curveAttrTest; setToolTo curveAttrTest"));
            EXPECT_TRUE(mayasim::movePointer({40, 40}));
        }
        return Driver(curve, &manipObject);
    }
    static MPlug Element(const MObject& node, const MObject& attr, unsigned i) {
        return MPlug(node, attr).elementByLogicalIndex(i);
    }
};

TEST_F(CurveAttrManipTest, StoredSamplesFillTheFirstSlotsAndSpareSlotsSplitTheDomain) {
    MObject probe = makeCurve("probe");
    const MVector r(0.0, 0.0, -1.0);
    MVectorArray normals;
    normals.append(r);
    normals.append(Binormal(probe, 1.5));
    normals.append(-r);
    // Two radii for three samples: the third slot gets 1.0.
    MObject curve = makeBraidCurve("braid", Doubles({0.5, 1.5, 2.5}), normals, Doubles({0.3, 0.4}));
    MObject manipObject;
    CurveAttrManip* manip = attach(manipObject, curve);
    ASSERT_NE(manip, nullptr);
    EXPECT_EQ(manip->numEdits(), 8u);
    EXPECT_EQ(MFnDependencyNode(manipObject).typeId().id(), 0x11B2FCu);
    const double params[] = {0.5, 1.5, 2.5, 5 * 0.25, 5 * 0.75, 5 * 0.125, 5 * 0.375, 5 * 0.625};
    const double radii[] = {0.3, 0.4, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
    const double angles[] = {kPi, 1.5 * kPi, 2.0 * kPi, kPi, kPi, kPi, kPi, kPi};
    for (unsigned i = 0; i < 8; ++i) {
        EXPECT_NEAR(Element(manipObject, CurveAttrManip::inParamValues, i).asDouble(), params[i], 1e-12) << i;
        EXPECT_EQ(Element(manipObject, CurveAttrManip::inToggleValues, i).asBool(), i < 3) << i;
        EXPECT_NEAR(Element(manipObject, CurveAttrManip::inRadiusValues, i).asDouble(), radii[i], 1e-12) << i;
        EXPECT_NEAR(Element(manipObject, CurveAttrManip::inAngleValues, i).asMAngle().asRadians(), angles[i], 1e-9)
            << i;
        EXPECT_EQ(MFnToggleManip(manip->slotManip(i, 1)).toggle(), i < 3) << i;
    }
    // The curve carries the temporary attributes and takes its samples from the container.
    MFnDependencyNode fnCurve(curve);
    EXPECT_TRUE(fnCurve.hasAttribute("dummyAttr_u"));
    EXPECT_TRUE(fnCurve.hasAttribute("dummyAttr_surface"));
    MPlugArray sources;
    Plug(curve, "NormalParams").connectedTo(sources, true, false);
    ASSERT_EQ(sources.length(), 1u);
    EXPECT_EQ(sources[0].node(), manipObject);
    const MDoubleArray outParams = DoublesOf(Plug(curve, "NormalParams"));
    const MDoubleArray outRadii = DoublesOf(Plug(curve, "RadiusValues"));
    const MVectorArray outNormals = VectorsOf(Plug(curve, "NormalValues"));
    ASSERT_EQ(outParams.length(), 3u);
    ASSERT_EQ(outNormals.length(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_NEAR(outParams[i], params[i], 1e-12);
        EXPECT_NEAR(outRadii[i], radii[i], 1e-12);
        EXPECT_NEAR((outNormals[i] - normals[i]).length(), 0.0, 1e-9) << i;
    }
    EXPECT_EQ(DoublesOf(Plug(curve, "RadiusParams")).length(), 3u);

    // Two slots on at one parameter both come out; every slot off gives empty arrays.
    ASSERT_TRUE(Element(manipObject, CurveAttrManip::inParamValues, 4).setDouble(1.5));
    ASSERT_TRUE(Element(manipObject, CurveAttrManip::inToggleValues, 4).setBool(true));
    const MDoubleArray withFour = DoublesOf(Plug(curve, "NormalParams"));
    ASSERT_EQ(withFour.length(), 4u);
    EXPECT_EQ(withFour[1], 1.5);
    EXPECT_EQ(withFour[2], 1.5);
    for (unsigned i = 0; i < 8; ++i) ASSERT_TRUE(Element(manipObject, CurveAttrManip::inToggleValues, i).setBool(false));
    EXPECT_EQ(DoublesOf(Plug(curve, "NormalParams")).length(), 0u);
    EXPECT_EQ(VectorsOf(Plug(curve, "NormalValues")).length(), 0u);
}

TEST_F(CurveAttrManipTest, ConversionsGiveTheSameValuesWhateverTheOrderTheyAreAskedIn) {
    MVectorArray normals;
    normals.append(MVector(0.0, 0.0, -1.0));
    normals.append(MVector(0.0, 0.0, 1.0));
    MObject curve = makeBraidCurve("braid", Doubles({0.7, 3.2}), normals, Doubles({0.5, 2.0}));
    MObject manipObject;
    CurveAttrManip* manip = attach(manipObject, curve);
    ASSERT_NE(manip, nullptr);
    // The braid radius drives the display scale.
    MPlug braidRadius;
    ASSERT_TRUE(GetCurveBraidNodeRadiusPlug(braidRadius, curve, 0, nullptr));
    ASSERT_TRUE(braidRadius.setDouble(2.0));

    using Callback = MManipData (CurveAttrManip::*)(unsigned);
    struct Ask {
        Callback callback;
        unsigned index;
        unsigned slot;
        int kind;
    };
    std::vector<Ask> asks;
    for (unsigned i = 0; i < manip->numEdits(); ++i) {
        MFnToggleManip toggle(manip->slotManip(i, 1));
        MFnDistanceManip radius(manip->slotManip(i, 2));
        MFnCircleSweepManip angle(manip->slotManip(i, 3));
        asks.push_back({&CurveAttrManip::plugToManipTogglePos, toggle.startPointIndex(), i, 0});
        asks.push_back({&CurveAttrManip::plugToManipRadiusPos, radius.startPointIndex(), i, 1});
        asks.push_back({&CurveAttrManip::plugToManipRadiusDir, radius.directionIndex(), i, 2});
        asks.push_back({&CurveAttrManip::plugToManipCirclePos, angle.centerIndex(), i, 3});
        asks.push_back({&CurveAttrManip::plugToManipCircleNormal, angle.axisIndex(), i, 4});
        asks.push_back({&CurveAttrManip::plugToManipCircleStart, angle.startCircleIndex(), i, 5});
        asks.push_back({&CurveAttrManip::plugToManipCircleEnd, angle.endCircleIndex(), i, 6});
    }
    auto askAll = [&](const std::vector<Ask>& order) {
        std::map<std::pair<unsigned, int>, MVector> values;
        for (const Ask& ask : order) {
            MVector v;
            EXPECT_TRUE(Triple((manip->*ask.callback)(ask.index), v)) << ask.slot << " " << ask.kind;
            values[{ask.slot, ask.kind}] = v;
        }
        return values;
    };
    const auto forward = askAll(asks);
    std::vector<Ask> backward(asks.rbegin(), asks.rend());
    EXPECT_EQ(askAll(backward), forward);
    std::vector<Ask> shuffled = asks;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(11));
    EXPECT_EQ(askAll(shuffled), forward);

    // An index no slot owns gives the null object and leaves the cursor where it was.
    const unsigned cursor = manip->editCursor();
    MVector unused;
    EXPECT_FALSE(Triple(manip->plugToManipRadiusPos(100000), unused));
    EXPECT_EQ(manip->editCursor(), cursor);

    // Slot 0 (radius 0.5, scale 2, angle pi): the toggle lies one unit from the sample, opposite
    // the reference normal (0, 0, -1), and the distance handle points along the binormal.
    const MVector point = forward.at({0, 1});
    EXPECT_NEAR((forward.at({0, 0}) - (point + MVector(0.0, 0.0, 1.0))).length(), 0.0, 1e-12);
    EXPECT_NEAR((forward.at({0, 2}) - Binormal(curve, 0.7)).length(), 0.0, 1e-9);
    EXPECT_NEAR(MFnDistanceManip(manip->slotManip(0, 2)).scalingFactor(), 2.0, 1e-12);
    // The circle's start and end are the point minus r and minus b, whatever the angle (slot 1 at 2 pi).
    for (unsigned slot : {0u, 1u}) {
        const double param = slot == 0 ? 0.7 : 3.2;
        const MVector centre = forward.at({slot, 3});
        EXPECT_NEAR((forward.at({slot, 5}) - (centre + MVector(0.0, 0.0, 1.0))).length(), 0.0, 1e-9) << slot;
        EXPECT_NEAR((forward.at({slot, 6}) - (centre - Binormal(curve, param))).length(), 0.0, 1e-9) << slot;
    }
    // A switched-off slot shows only its toggle, one unit past the end along the end tangent.
    MDagPath path;
    MDagPath::getAPathTo(curve, path);
    MFnNurbsCurve fnCurve(path);
    MPoint end;
    fnCurve.getPointAtParam(5.0, end, MSpace::kWorld);
    const MVector endTangent = fnCurve.tangent(5.0, MSpace::kWorld).normal();
    EXPECT_NEAR((forward.at({4, 0}) - (MVector(end) + endTangent)).length(), 0.0, 1e-9);
    EXPECT_FALSE(MFnDistanceManip(manip->slotManip(4, 2)).isVisible(nullptr));
    EXPECT_TRUE(MFnDistanceManip(manip->slotManip(0, 2)).isVisible(nullptr));
}

TEST_F(CurveAttrManipTest, TheRibbonOfAStraightCurveIsOffsetByATenThousandthOfItsDifferences) {
    MPointArray points;
    for (double x : {0.0, 1.0, 2.0}) points.append(MPoint(x, 0.0, 0.0));
    MFnNurbsCurve fn;
    MStatus status;
    MObject transform = MFnTransform().create();
    MObject curve = fn.create(points, Doubles({0.0, 0.0, 1.0, 1.0}), 2, MFnNurbsCurve::kOpen, false, false,
                              transform, &status);
    ASSERT_TRUE(status);
    MPlug nv, np, rv, rp;
    ASSERT_TRUE(GetSampledNormalPlugs(nv, np, curve, nullptr));
    ASSERT_TRUE(GetSampledRadiusPlugs(rv, rp, curve, nullptr));
    ASSERT_TRUE(np.setValue(MFnDoubleArrayData().create(MDoubleArray())));
    ASSERT_TRUE(nv.setValue(MFnVectorArrayData().create(MVectorArray())));
    ASSERT_TRUE(rv.setValue(MFnDoubleArrayData().create(MDoubleArray())));
    MObject manipObject;
    CurveAttrManip* manip = attach(manipObject, curve);
    ASSERT_NE(manip, nullptr);
    EXPECT_EQ(manip->numEdits(), 5u);
    MObject surface = Plug(curve, "dummyAttr_surface").asMObject();
    MFnNurbsSurface fnSurface(surface, &status);
    ASSERT_TRUE(status);
    MPointArray cvs;
    ASSERT_TRUE(fnSurface.getCVs(cvs));
    ASSERT_EQ(cvs.length(), 6u);
    const MPoint want[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 2e-4}, {1, 0, 2e-4}, {2, 0, 2e-4}};
    for (unsigned k = 0; k < 6; ++k) EXPECT_NEAR(cvs[k].distanceTo(want[k]), 0.0, 1e-15) << k;
    EXPECT_EQ(fnSurface.degreeU(), 1);
    EXPECT_EQ(fnSurface.degreeV(), 2);
}

TEST_F(CurveAttrManipTest, DetachingLeavesTheLastSamplesAndTakesTheTemporaryAttributesAway) {
    MVectorArray normals;
    for (int k = 0; k < 3; ++k) normals.append(MVector(0.0, 0.0, -1.0));
    MObject curve = makeBraidCurve("braid", Doubles({0.5, 1.5, 2.5}), normals, Doubles({0.3, 0.4, 0.6}));
    MObject manipObject;
    ASSERT_NE(attach(manipObject, curve), nullptr);
    ASSERT_TRUE(Element(manipObject, CurveAttrManip::inToggleValues, 1).setBool(false));
    ASSERT_TRUE(Element(manipObject, CurveAttrManip::inRadiusValues, 2).setDouble(0.9));
    // The selection changes: the tool deletes the container.
    ASSERT_TRUE(MGlobal::clearSelectionList());
    MFnDependencyNode fnCurve(curve);
    EXPECT_FALSE(fnCurve.hasAttribute("dummyAttr_u"));
    EXPECT_FALSE(fnCurve.hasAttribute("dummyAttr_surface"));
    EXPECT_FALSE(Plug(curve, "NormalParams").isDestination());
    EXPECT_FALSE(Plug(curve, "RadiusValues").isDestination());
    const MDoubleArray params = DoublesOf(Plug(curve, "NormalParams"));
    const MDoubleArray radii = DoublesOf(Plug(curve, "RadiusValues"));
    ASSERT_EQ(params.length(), 2u);
    EXPECT_EQ(params[0], 0.5);
    EXPECT_EQ(params[1], 2.5);
    ASSERT_EQ(radii.length(), 2u);
    EXPECT_EQ(radii[1], 0.9);
}

// A stroke through the host's tool events on a slot's radius handle (the distance handle at the sample plus
// the binormal times the radius and the display scale) drags it along its line: the slot's radius grows by
// the distance moved over the scale and reaches the curve's radius samples. The gesture is one undo step
// whose undo gives the radius of the press back exactly, and whose redo the dragged one.
TEST_F(CurveAttrManipTest, AStrokeOnARadiusHandleEditsTheCurvesRadiusAsOneUndoStep) {
    ASSERT_TRUE(mel("setAttr persp.translate 5.25 0 30; setAttr persp.rotate 0 0 0"));
    MVectorArray normals;
    normals.append(MVector(0.0, 0.0, -1.0));
    normals.append(MVector(0.0, 0.0, -1.0));
    MObject curve = makeBraidCurve("braid", Doubles({1.0, 3.5}), normals, Doubles({1.5, 1.5}));
    MObject manipObject;
    CurveAttrManip* manip = attach(manipObject, curve);
    ASSERT_NE(manip, nullptr);
    MFnDistanceManip radius(manip->slotManip(0, 2));
    MVector start, direction;
    ASSERT_TRUE(Triple(manip->plugToManipRadiusPos(radius.startPointIndex()), start));
    ASSERT_TRUE(Triple(manip->plugToManipRadiusDir(radius.directionIndex()), direction));
    direction.normalize();
    const double scale = radius.scalingFactor();
    ASSERT_GT(scale, 0.0);
    const MPoint handle = MPoint(start) + direction * (1.5 * scale);
    auto pixel = [](const MPoint& p) {
        mayasim::PointerEvent e;
        EXPECT_TRUE(M3dView::active3dView().worldToView(p, e.x, e.y));
        return e;
    };
    const MPlug slotRadius = Element(manipObject, CurveAttrManip::inRadiusValues, 0);
    mayasim::flushUndo();
    ASSERT_TRUE(mayasim::stroke({pixel(handle), pixel(handle + 0.5 * direction), pixel(handle + direction)}));
    const double dragged = slotRadius.asDouble();
    EXPECT_NEAR(dragged, 1.5 + 1.0 / scale, 0.05);
    EXPECT_EQ(DoublesOf(Plug(curve, "RadiusValues"))[0], dragged);
    EXPECT_EQ(DoublesOf(Plug(curve, "RadiusValues"))[1], 1.5);
    EXPECT_EQ(mayasim::undoQueueLength(), 1u);
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(slotRadius.asDouble(), 1.5);
    EXPECT_EQ(DoublesOf(Plug(curve, "RadiusValues"))[0], 1.5);
    ASSERT_TRUE(mayasim::redo());
    EXPECT_EQ(slotRadius.asDouble(), dragged);
    EXPECT_EQ(DoublesOf(Plug(curve, "RadiusValues"))[0], dragged);
}

TEST_F(CurveAttrManipTest, TheToolMakesOneManipulatorPerSelectedCurveAndFollowsTheSelection) {
    MVectorArray normals;
    for (int k = 0; k < 4; ++k) normals.append(MVector(0.0, 0.0, -1.0));
    MObject braid = makeBraidCurve("braid", Doubles({0.5, 1.5, 2.5, 3.5}), normals, Doubles({1, 1, 1, 1}));
    MObject plain = makeCurve("plain");
    auto driver = [&](const MObject& curve) {
        MPlugArray sources;
        MFnDependencyNode fn(curve);
        if (!fn.hasAttribute("NormalParams")) return std::string();
        fn.findPlug("NormalParams", true).connectedTo(sources, true, false);
        return sources.length() ? std::string(MFnDependencyNode(sources[0].node()).typeName().asChar()) : std::string();
    };
    // Nothing selected: no manipulator; selecting the curve afterwards makes one.
    ASSERT_TRUE(MGlobal::clearSelectionList());
    ASSERT_TRUE(mel("ymCurveAttrContext curveAttr1; setToolTo curveAttr1"));
    ASSERT_TRUE(mayasim::movePointer({40, 40}));
    MPxContext* context = mayasim::findContext("curveAttr1");
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(mayasim::contextTitle(*context), "curve attribute manipulator");
    EXPECT_EQ(driver(braid), "");
    ASSERT_TRUE(MGlobal::selectByName("braidShape"));
    EXPECT_EQ(driver(braid), "ymCurveAttrManip");
    EXPECT_TRUE(MFnDependencyNode(braid).hasAttribute("dummyAttr_surface"));

    // A curve without samples is warned about and left alone while selected.
    mayasim::clearMessages();
    ASSERT_TRUE(MGlobal::selectByName("plainShape", MGlobal::kReplaceList));
    EXPECT_EQ(driver(braid), "") << "the braid curve's container went with the selection change";
    EXPECT_FALSE(MFnDependencyNode(braid).hasAttribute("dummyAttr_surface"));
    EXPECT_TRUE(braidmayatest::Has(warnings(), "Error connecting manipulator to object"));
    EXPECT_FALSE(MFnDependencyNode(plain).hasAttribute("dummyAttr_surface"));
    // Its container's end gave it empty samples, so selecting it again attaches with five spare slots.
    ASSERT_TRUE(MGlobal::clearSelectionList());
    EXPECT_TRUE(MFnDependencyNode(plain).hasAttribute("NormalParams"));
    mayasim::clearMessages();
    ASSERT_TRUE(MGlobal::selectByName("plainShape", MGlobal::kReplaceList));
    EXPECT_TRUE(warnings().empty());
    EXPECT_EQ(driver(plain), "ymCurveAttrManip");

    // Both curves: one container each.
    ASSERT_TRUE(MGlobal::selectByName("braidShape", MGlobal::kAddToList));
    EXPECT_EQ(driver(braid), "ymCurveAttrManip");
    EXPECT_EQ(driver(plain), "ymCurveAttrManip");
    MPlugArray fromBraid, fromPlain;
    Plug(braid, "NormalParams").connectedTo(fromBraid, true, false);
    Plug(plain, "NormalParams").connectedTo(fromPlain, true, false);
    EXPECT_NE(fromBraid[0].node(), fromPlain[0].node());

    // Another tool: selection changes rebuild nothing, and the containers made stay.
    ASSERT_TRUE(mel("setToolTo selectSuperContext"));
    ASSERT_TRUE(mayasim::movePointer({40, 40}));
    ASSERT_TRUE(MGlobal::clearSelectionList());
    ASSERT_TRUE(MGlobal::selectByName("braidShape"));
    MPlugArray later;
    Plug(braid, "NormalParams").connectedTo(later, true, false);
    ASSERT_EQ(later.length(), 1u);
    EXPECT_EQ(later[0].node(), fromBraid[0].node());
}

}  // namespace
