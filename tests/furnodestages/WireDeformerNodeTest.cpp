// The wire-pin tool's wire deformer and full-control pin nodes on a fur node's groom, through the host.
#include <GL/gl.h>
#include <mavotest/MessageCapture.h>
#include <mavotest/Process.h>
#include <mavotest/TempDir.h>
#include <maya/MColor.h>
#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MDrawRegistry.h>
#include <maya/MFileIO.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnTransform.h>
#include <maya/MPointArray.h>
#include <maya/MVector.h>
#include <maya/MViewport2Renderer.h>
#include <mayasim/Session.h>
#include <mayasim/Viewport.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

#include "GlmReference.h"
#include "StagesTestSupport.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoWireBinding.h"
#include "YmMavoWireCurves.h"
#include "YmMavoWireDeformerNode.h"
#include "YmMavoWirePinFullNode.h"

namespace stagestest {
namespace {

namespace wb = YMavoWireBinding;

class WireDeformerNodeTest : public StagesTest {
protected:
    void SetUp() override {
        StagesTest::SetUp();
        ASSERT_TRUE(registerWireNodes());
        giveGroom(6, kVertices);
        fur = furNode->fur(false);
        // Straight strands up from a row of roots, each a little longer than the one before.
        for (std::size_t k = 0; k < fur->numStrands(); ++k) {
            Yvec3<float>* v = fur->strand(k)->vertices();
            for (std::size_t i = 0; i < kVertices; ++i)
                v[i] = Yvec3<float>(float(k), 0.3f * float(i) * (1.0f + 0.1f * float(k)), 0.05f * float(i * i));
        }
    }
    // A curve shape of the given degree through world-space points, under its own transform.
    MObject makeCurve(const std::vector<MPoint>& cvs, int degree, MObject* transformOut = nullptr) {
        MPointArray points;
        for (const MPoint& p : cvs) points.append(p);
        MDoubleArray knots;
        const int spans = int(cvs.size()) - degree;
        for (int i = 0; i < degree; ++i) knots.append(0.0);
        for (int i = 1; i < spans; ++i) knots.append(double(i));
        for (int i = 0; i < degree; ++i) knots.append(double(spans));
        MStatus status;
        MFnNurbsCurve fn;
        const MObject transform = fn.create(points, knots, unsigned(degree), MFnNurbsCurve::kOpen, false, false,
                                            MObject::kNullObj, &status);
        EXPECT_TRUE(status);
        if (transformOut) *transformOut = transform;
        return MFnDagNode(transform).child(0);
    }
    // World positions of strand k's vertices as a curve's points.
    std::vector<MPoint> worldStrand(std::size_t k) {
        std::vector<MPoint> out;
        const Yhmat3<double>& m = fur->surfaceMatrix();
        for (std::size_t i = 0; i < kVertices; ++i) {
            const Yvec3<float>& p = fur->strand(k)->vertices()[i];
            const Yhvec3<double> w = Yhvec3<double>(p.x, p.y, p.z, 1.0) * m;
            out.push_back(MPoint(w.x / w.w, w.y / w.w, w.z / w.w));
        }
        return out;
    }
    std::vector<Yvec3<float>> positions(std::size_t k) const {
        const Yvec3<float>* v = fur->strand(k)->vertices();
        return std::vector<Yvec3<float>>(v, v + kVertices);
    }
    static bool same(const std::vector<Yvec3<float>>& a, const std::vector<Yvec3<float>>& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Yvec3<float>)) == 0;
    }
    // A deformer bound to every strand, its wire laid through strand 0, connected as the tool connects it.
    MObject makeDeformer() {
        MStatus status;
        deformer = mayasim::createNode(YmMavoWireDeformerNode::typeName, "wireDeformerShape", &status);
        EXPECT_TRUE(status);
        deformerNode = dynamic_cast<YmMavoWireDeformerNode*>(MFnDependencyNode(deformer).userNode());
        wire = makeCurve(worldStrand(0), 1, &wireTransform);
        connect(plugOf(wire, "worldSpace").elementByLogicalIndex(0), plugOf(deformer, "inputWireCurve"));
        connect(plugOf(deformer, "wireChanged"), plug("furChanged").elementByLogicalIndex(0));
        EXPECT_TRUE(deformerNode->setUpReference());
        deformerNode->fur(fur);
        std::vector<YMavoStrand*> all;
        for (std::size_t k = 0; k < fur->numStrands(); ++k) all.push_back(fur->strand(k));
        deformerNode->setStrands(all);
        return deformer;
    }
    // Opens the scene at `path` in place of this one and takes its wire deformer node.
    void reopen(const std::string& path) {
        ASSERT_TRUE(MFileIO::newFile(true));
        ASSERT_TRUE(MFileIO::open(MString(path.c_str()), nullptr, true));
        deformer = mayasim::findNode("wireDeformerShape");
        ASSERT_FALSE(deformer.isNull());
        deformerNode = dynamic_cast<YmMavoWireDeformerNode*>(MFnDependencyNode(deformer).userNode());
        ASSERT_NE(deformerNode, nullptr);
    }
    MStatus pullDeformer() {
        MStatus status;
        plugOf(deformer, "wireChanged").asBool(&status);
        return status;
    }
    void touchDeformer() {
        MPlug toggle = plugOf(deformer, "selectedStrandsChanged");
        ASSERT_TRUE(toggle.setValue(!toggle.asBool()));
    }

    static constexpr std::size_t kVertices = 8;
    YMavoFur* fur = nullptr;
    MObject deformer, wire, wireTransform;
    YmMavoWireDeformerNode* deformerNode = nullptr;
};

// An unmoved wire leaves every bound strand exactly at rest, whatever it did meanwhile, also on a groom
// that is translated and scaled.
TEST_F(WireDeformerNodeTest, AnUnmovedWireLeavesBoundStrandsAtRest) {
    Yhmat3<double> m;
    m.r_scale(Yvec3<double>(2.0, 0.5, 3.0));
    m.settranslation(Yvec3<double>(10.0, -4.0, 2.5));
    fur->surfaceMatrix() = m;
    makeDeformer();
    std::vector<std::vector<Yvec3<float>>> rest;
    for (std::size_t k = 0; k < fur->numStrands(); ++k) rest.push_back(positions(k));
    for (std::size_t k = 0; k < fur->numStrands(); ++k) fur->strand(k)->vertices()[3].x += 0.7f;
    ASSERT_TRUE(pullDeformer());
    for (std::size_t k = 0; k < fur->numStrands(); ++k) EXPECT_TRUE(same(positions(k), rest[k])) << k;
}

// A rigid translation of the wire moves each bound vertex by the translation (in the groom's space) times
// its influence; roots never move; the offsets measured once per evaluation give the same strands bit for
// bit as measuring per vertex.
TEST_F(WireDeformerNodeTest, AMovedWireMovesVerticesByItsDisplacementTimesTheInfluence) {
    Yhmat3<double> m;
    m.r_scale(Yvec3<double>(2.0, 2.0, 2.0));
    m.settranslation(Yvec3<double>(1.0, 2.0, 3.0));
    fur->surfaceMatrix() = m;
    makeDeformer();
    YmMavoWireBindings bindings;
    deformerNode->getStrandInfluenceData(bindings);
    ASSERT_EQ(bindings.size(), fur->numStrands());
    bindings[2].influence = 0.5;
    bindings[4].influence = 0.0;
    deformerNode->setStrandInfluenceData(bindings, false);
    const MVector t(0.4, -1.0, 2.0);
    ASSERT_TRUE(MFnTransform(wireTransform).setTranslation(t, MSpace::kTransform));
    ASSERT_TRUE(pullDeformer());
    const Yvec3<double> local(t.x / 2.0, t.y / 2.0, t.z / 2.0);
    for (const auto& [k, b] : bindings) {
        const std::vector<Yvec3<float>> now = positions(k);
        EXPECT_EQ(now[0].x, b.pinnedPositions[0].x);
        EXPECT_EQ(now[0].y, b.pinnedPositions[0].y);
        for (std::size_t i = 1; i < kVertices; ++i)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(now[i][c], b.pinnedPositions[i][c] + b.influence * local[c], 1e-5) << k << " " << i;
    }

    // A wire bent out of shape: the per-vertex form measures every vertex of every strand on its own.
    MFnNurbsCurve curve(wire);
    MPoint cv;
    ASSERT_TRUE(curve.getCV(3, cv));
    ASSERT_TRUE(curve.setCV(3, cv + MVector(0.5, 0.25, -1.0)));
    ASSERT_TRUE(curve.updateCurve());
    touchDeformer();
    ASSERT_TRUE(pullDeformer());
    // The wire as the node reads it: world-space data with its transformation applied.
    MPlug wirePlug = plugOf(deformer, "inputWireCurve");
    MDataHandle wireHandle = wirePlug.asMDataHandle();
    const MObject wireData = wireHandle.asNurbsCurveTransformed();
    const MObject referenceData = plugOf(deformer, "referenceWireCurve").asMObject();
    Yhmat3<double> inverse;
    ASSERT_TRUE(wb::invertGroomMatrix(m, inverse));
    for (const auto& [k, b] : bindings) {
        const std::vector<Yvec3<float>> now = positions(k);
        for (std::size_t i = 1; i < kVertices; ++i) {
            Yvec3<double> d(0.0, 0.0, 0.0);
            ASSERT_TRUE(YmMavoWireCurves::offsetAt(wireData, referenceData, double(i) / double(kVertices - 1),
                                                   inverse, d));
            const Yvec3<float> expected(float(b.pinnedPositions[i].x + b.influence * d.x),
                                        float(b.pinnedPositions[i].y + b.influence * d.y),
                                        float(b.pinnedPositions[i].z + b.influence * d.z));
            EXPECT_EQ(std::memcmp(&now[i], &expected, sizeof expected), 0) << k << " " << i;
        }
    }
    wirePlug.destructHandle(wireHandle);
}

// `freeze` off holds the strands at rest; on again they follow the wire again.
TEST_F(WireDeformerNodeTest, FreezeOffHoldsTheRestPose) {
    makeDeformer();
    const std::vector<Yvec3<float>> rest = positions(3);
    ASSERT_TRUE(MFnTransform(wireTransform).setTranslation(MVector(0.0, 1.0, 0.0), MSpace::kTransform));
    ASSERT_TRUE(pullDeformer());
    const std::vector<Yvec3<float>> moved = positions(3);
    EXPECT_FALSE(same(moved, rest));
    ASSERT_TRUE(plugOf(deformer, "freeze").setValue(false));
    ASSERT_TRUE(pullDeformer());
    EXPECT_TRUE(same(positions(3), rest));
    ASSERT_TRUE(plugOf(deformer, "freeze").setValue(true));
    ASSERT_TRUE(pullDeformer());
    EXPECT_TRUE(same(positions(3), moved));
}

// A groom matrix without an inverse fails the evaluation with a message; nothing is thrown or moved.
TEST_F(WireDeformerNodeTest, AGroomMatrixWithoutInverseFailsTheEvaluation) {
    makeDeformer();
    ASSERT_TRUE(MFnTransform(wireTransform).setTranslation(MVector(0.0, 1.0, 0.0), MSpace::kTransform));
    const std::vector<Yvec3<float>> before = positions(2);
    Yhmat3<double> flat;
    flat.r_scale(Yvec3<double>(1.0, 0.0, 1.0));
    fur->surfaceMatrix() = flat;
    expectError("the groom's matrix cannot be inverted");
    EXPECT_FALSE(pullDeformer());
    EXPECT_TRUE(same(positions(2), before));
}

// A brush dab measures from its world-space centre to the roots in the world; a fall-off of 0 is a hard edge;
// removing at full weight releases the strand at rest.
TEST_F(WireDeformerNodeTest, BrushDabsMeasureInTheWorld) {
    Yhmat3<double> m;
    m.r_scale(Yvec3<double>(3.0, 3.0, 3.0));
    m.settranslation(Yvec3<double>(-20.0, 5.0, 0.0));
    fur->surfaceMatrix() = m;
    makeDeformer();
    deformerNode->setStrandInfluenceData({}, true);
    YmMavoWireBindings bindings;
    deformerNode->getStrandInfluenceData(bindings);
    ASSERT_TRUE(bindings.empty());
    std::vector<YMavoStrand*> all;
    for (std::size_t k = 0; k < fur->numStrands(); ++k) all.push_back(fur->strand(k));
    // Strand 3's root in world space; in the groom's space the roots lie 1 apart, in world space 3.
    MPoint centre = worldStrand(3)[0];
    deformerNode->addOrRemoveStrands(YmMavoWireMode::kAdd, centre, 0.5f, 0.0f, all);
    deformerNode->getStrandInfluenceData(bindings);
    ASSERT_EQ(bindings.size(), 1u);
    EXPECT_EQ(bindings.begin()->first, 3u);
    EXPECT_EQ(bindings.begin()->second.influence, 1.0);
    // A band of 5 world units past the radius reaches the neighbours (3 units away) at 1 - 2.5 / 5; in the
    // groom's units (1 away) it would be 1.
    deformerNode->addOrRemoveStrands(YmMavoWireMode::kAdd, centre, 0.5f, 5.0f, all);
    deformerNode->getStrandInfluenceData(bindings);
    ASSERT_EQ(bindings.count(2), 1u);
    EXPECT_NEAR(bindings[2].influence, 0.5, 1e-5);
    EXPECT_NEAR(bindings[4].influence, 0.5, 1e-5);
    deformerNode->addOrRemoveStrands(YmMavoWireMode::kRemove, centre, 100.0f, 0.0f, {fur->strand(2), fur->strand(4)});
    const std::vector<Yvec3<float>> rest = positions(3);
    fur->strand(3)->vertices()[5].z += 1.0f;
    deformerNode->addOrRemoveStrands(YmMavoWireMode::kRemove, centre, 0.5f, 0.0f, all);
    deformerNode->getStrandInfluenceData(bindings);
    EXPECT_TRUE(bindings.empty());
    EXPECT_TRUE(same(positions(3), rest));
}

// The operations the tool does not use: binding and releasing outright, the longest bound strand, laying the
// wire along it from where the wire starts, and the rest's parameter nearest a point.
TEST_F(WireDeformerNodeTest, OutrightBindingLongestStrandReshapeAndCorrespondingParameter) {
    Yhmat3<double> m;
    m.r_scale(Yvec3<double>(2.0, 2.0, 2.0));
    m.settranslation(Yvec3<double>(1.0, -3.0, 0.5));
    fur->surfaceMatrix() = m;
    makeDeformer();
    // Strand k is stretched by 1 + 0.1 k along y: the last is the longest.
    const auto polylineLength = [&](std::size_t k) {
        double length = 0.0;
        for (std::size_t i = 1; i < kVertices; ++i)
            length += (Yvec3<double>(positions(k)[i]) - Yvec3<double>(positions(k)[i - 1])).length();
        return length;
    };
    std::size_t longest = 0;
    for (std::size_t k = 1; k < fur->numStrands(); ++k)
        if (polylineLength(k) > polylineLength(longest)) longest = k;
    EXPECT_EQ(deformerNode->pickLongestStrandAsWire(), fur->strand(longest));

    // Released outright, with every vertex back at rest, the longest is the next one.
    const std::vector<Yvec3<float>> rest = positions(longest);
    fur->strand(longest)->vertices()[4].x += 2.0f;
    deformerNode->addOrRemoveStrands(YmMavoWireMode::kRemove, {fur->strand(longest)});
    EXPECT_TRUE(same(positions(longest), rest));
    YmMavoWireBindings bindings;
    deformerNode->getStrandInfluenceData(bindings);
    EXPECT_EQ(bindings.count(longest), 0u);
    EXPECT_EQ(bindings.size(), fur->numStrands() - 1);
    EXPECT_EQ(deformerNode->pickLongestStrandAsWire(), fur->strand(longest - 1));
    // Bound outright again: full influence, its pose now its rest; a bound strand keeps its entry.
    bindings[1].influence = 0.5;
    deformerNode->setStrandInfluenceData(bindings, false);
    deformerNode->addOrRemoveStrands(YmMavoWireMode::kAdd, {fur->strand(longest), fur->strand(1)});
    deformerNode->getStrandInfluenceData(bindings);
    ASSERT_EQ(bindings.count(longest), 1u);
    EXPECT_EQ(bindings[longest].influence, 1.0);
    EXPECT_TRUE(same(bindings[longest].pinnedPositions, rest));
    EXPECT_EQ(bindings[1].influence, 0.5);

    // Reshaped: the wire keeps its first point and takes the longest strand's world-space shape from there;
    // that is its new rest, so the bound strands stay where they are.
    MDagPath wirePath;
    ASSERT_TRUE(MDagPath::getAPathTo(wire, wirePath));
    MFnNurbsCurve curve(wirePath);
    MPointArray before;
    ASSERT_TRUE(curve.getCVs(before, MSpace::kWorld));
    ASSERT_TRUE(pullDeformer());
    std::vector<std::vector<Yvec3<float>>> posed;
    for (std::size_t k = 0; k < fur->numStrands(); ++k) posed.push_back(positions(k));
    ASSERT_TRUE(deformerNode->reshapeWire());
    MPointArray after;
    ASSERT_TRUE(curve.getCVs(after, MSpace::kWorld));
    const std::vector<MPoint> strand = worldStrand(longest);
    ASSERT_EQ(after.length(), strand.size());
    for (unsigned i = 0; i < after.length(); ++i) {
        const MPoint expected = before[0] + (strand[i] - strand[0]);
        EXPECT_LT(after[i].distanceTo(expected), 1e-9) << i;
    }
    touchDeformer();
    ASSERT_TRUE(pullDeformer());
    for (std::size_t k = 0; k < fur->numStrands(); ++k) EXPECT_TRUE(same(positions(k), posed[k])) << k;

    // The rest is a degree-1 curve through its control points at parameters 0, 1, 2 ...
    for (unsigned i = 0; i < after.length(); ++i)
        EXPECT_NEAR(deformerNode->correspondingParameter(after[i] + MVector(0.0, 0.0, 1e-3), false), double(i), 1e-3)
            << i;
    // Released outright with nothing bound, nothing is longest and the wire stays.
    std::vector<YMavoStrand*> all;
    for (std::size_t k = 0; k < fur->numStrands(); ++k) all.push_back(fur->strand(k));
    deformerNode->addOrRemoveStrands(YmMavoWireMode::kRemove, all);
    EXPECT_EQ(deformerNode->pickLongestStrandAsWire(), nullptr);
    EXPECT_FALSE(deformerNode->reshapeWire());
}

// The bindings are kept on the node: saved and opened, the node holds the same strands, influences and
// rest poses and puts them back when frozen.
TEST_F(WireDeformerNodeTest, BindingsComeBackWithTheScene) {
    // The groom has no surface, so its file cannot be written; the node's own attributes can.
    expectError("Subd has no faces");
    expectError("could not write groom file");
    makeDeformer();
    YmMavoWireBindings bindings;
    deformerNode->getStrandInfluenceData(bindings);
    bindings[1].influence = 0.25;
    bindings.erase(4);
    deformerNode->setStrandInfluenceData(bindings, false);
    const MString path(m_sceneDir.file("wire.ma").c_str());
    ASSERT_TRUE(MFileIO::saveAs(path));
    ASSERT_NO_FATAL_FAILURE(reopen(path.asChar()));
    // The first evaluation reads them back, whether or not it finds strands to move.
    pullDeformer();
    YmMavoWireBindings back;
    deformerNode->getStrandInfluenceData(back);
    ASSERT_EQ(back.size(), bindings.size());
    for (const auto& [k, b] : bindings) {
        EXPECT_EQ(back[k].influence, b.influence);
        EXPECT_TRUE(same(back[k].pinnedPositions, b.pinnedPositions));
    }
    EXPECT_FALSE(plugOf(deformer, "referenceWireCurve").asMObject().isNull()) << "the reference came back";
}

// A scene whose stored bindings were edited to values no binding or brush writes (an influence outside
// 0 to 1, a pinned length below 0) opens with the node holding no strands and an error saying which value;
// the values at the ends of the ranges open as they were saved.
TEST_F(WireDeformerNodeTest, StoredBindingsWithValuesNoBrushWritesOpenWithNoStrands) {
    expectError("Subd has no faces");
    expectError("could not write groom file");
    makeDeformer();
    YmMavoWireBindings bound;
    deformerNode->getStrandInfluenceData(bound);
    ASSERT_FALSE(bound.empty());
    const MString saved(m_sceneDir.file("wire.ma").c_str());
    ASSERT_TRUE(MFileIO::saveAs(saved));
    const std::string text = mavotest::readFile(saved.asChar());
    // The list: its length, then the format, the binding count and the first binding's index, influence
    // and pinned length.
    const std::string key = "-type \"doubleArray\" ";
    const std::size_t list = text.find(key, text.find("\".wbd\""));
    ASSERT_NE(list, std::string::npos) << text;
    std::vector<std::size_t> starts;
    for (std::size_t at = list + key.size(); starts.size() < 6; ++at) {
        starts.push_back(at);
        at = text.find(' ', at);
        ASSERT_NE(at, std::string::npos);
    }
    const struct {
        int field;  // 4 the influence, 5 the pinned length
        const char* value;
        const char* error;  // null: opens
    } cases[] = {
        {4, "-5", "a binding's influence -5 is outside 0 to 1"},
        {4, "1.0000001", "a binding's influence 1.0000001000000001 is outside 0 to 1"},
        {5, "-1", "a binding's pinned length -1 is negative"},
        {4, "0", nullptr},
        {4, "1", nullptr},
        {5, "0", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const std::size_t at = starts[std::size_t(c.field)];
        std::string edited = text;
        edited.replace(at, text.find(' ', at) - at, c.value);
        const std::string path = m_sceneDir.file("edited.ma");
        mavotest::writeFile(path, edited);
        mavotest::MessageCapture messages;
        ASSERT_NO_FATAL_FAILURE(reopen(path));
        pullDeformer();
        YmMavoWireBindings back;
        deformerNode->getStrandInfluenceData(back);
        const std::string errors = messages.errors();
        if (c.error) {
            EXPECT_TRUE(back.empty());
            EXPECT_NE(errors.find("YmMavoWireDeformerNode::compute() - the stored bindings are unreadable (" +
                                  std::string(c.error) + "); the node holds no strands"),
                      std::string::npos)
                << errors;
        } else {
            EXPECT_EQ(back.size(), bound.size());
            EXPECT_EQ(errors.find("unreadable"), std::string::npos) << errors;
        }
    }
}

// The full-control pin: a degree-3 wire places vertex i at i/(n - 1) of its arc length, as scipy's
// B-spline with its arc length integrated by quad places it.
TEST_F(WireDeformerNodeTest, AFullControlWirePlacesVerticesAtEqualArcLength) {
    MStatus status;
    const MObject full = mayasim::createNode(YmMavoWirePinFullNode::typeName, "fullShape", &status);
    ASSERT_TRUE(status);
    const std::vector<MPoint> cvs = {MPoint(0, 0, 0), MPoint(1, 2, 0), MPoint(3, 2.5, 1), MPoint(4, 0, 2),
                                     MPoint(6, -1, 2), MPoint(7, 1, 3)};
    const MObject curve = makeCurve(cvs, 3);
    connect(plugOf(curve, "worldSpace").elementByLogicalIndex(0), plugOf(full, "inputWireCurves").elementByLogicalIndex(0));
    MIntArray strands;
    strands.append(2);
    MFnIntArrayData data;
    ASSERT_TRUE(plugOf(full, "influencedStrands").setValue(data.create(strands)));
    connect(plugOf(full, "furChanged"), plug("furChanged").elementByLogicalIndex(3));
    const std::vector<Yvec3<float>> rootBefore = positions(2);
    ASSERT_TRUE(plugOf(full, "furChanged").asBool(&status) || status);
    ASSERT_TRUE(status);

    std::ostringstream script;
    script.precision(17);
    script << "import numpy as np\nfrom scipy.interpolate import BSpline\nfrom scipy.integrate import quad\n"
              "from scipy.optimize import brentq\n"
              "c = np.array([[0,0,0],[1,2,0],[3,2.5,1],[4,0,2],[6,-1,2],[7,1,3]], float)\n"
              "t = np.array([0,0,0,0,1,2,3,3,3,3], float)\n"
              "b = BSpline(t, c, 3); d = b.derivative()\n"
              "s = lambda u: quad(lambda x: np.linalg.norm(d(x)), 0, u, epsabs=1e-12, limit=200)[0]\n"
              "L = s(3.0); n = " << kVertices << "\n"
              "for i in range(1, n):\n"
              "    u = 3.0 if i == n - 1 else brentq(lambda u: s(u) - L * i / (n - 1), 0, 3, xtol=1e-14)\n"
              "    print('%.17g %.17g %.17g' % tuple(b(u)))\n";
    const std::vector<std::vector<double>> rows = mavotest::pythonRows(script.str());
    ASSERT_EQ(rows.size(), kVertices - 1);
    const std::vector<Yvec3<float>> now = positions(2);
    EXPECT_TRUE(std::memcmp(&now[0], &rootBefore[0], sizeof now[0]) == 0) << "the root stays";
    for (std::size_t i = 1; i < kVertices; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(now[i][c], rows[i - 1][c], 1e-4) << i << " " << c;
    // Tinted root to tip with the node's default colours.
    EXPECT_EQ(int(fur->strand(2)->colours()[0].r), int(wb::colourByte(0.3f)));
    EXPECT_EQ(int(fur->strand(2)->colours()[kVertices - 1].b), 255);
}

// A degree-1 wire with one control point per vertex puts vertex i on control point i; frozen off, the
// strand is back where it was at the first evaluation; a node feeding something else than a fur node fails.
TEST_F(WireDeformerNodeTest, ADegreeOneFullControlWireIsFollowedPointForPoint) {
    MStatus status;
    const MObject full = mayasim::createNode(YmMavoWirePinFullNode::typeName, "fullShape", &status);
    std::vector<MPoint> cvs = worldStrand(1);
    for (std::size_t i = 1; i < cvs.size(); ++i) cvs[i] += MVector(0.1 * double(i * i), 0.0, -0.2 * double(i));
    const MObject curve = makeCurve(cvs, 1);
    connect(plugOf(curve, "worldSpace").elementByLogicalIndex(0), plugOf(full, "inputWireCurves").elementByLogicalIndex(0));
    MIntArray strands;
    strands.append(1);
    strands.append(5);  // no wire of its own: left as it is
    MFnIntArrayData data;
    ASSERT_TRUE(plugOf(full, "influencedStrands").setValue(data.create(strands)));
    connect(plugOf(full, "furChanged"), plug("furChanged").elementByLogicalIndex(0));
    const std::vector<Yvec3<float>> rest1 = positions(1), rest5 = positions(5);
    plugOf(full, "furChanged").asBool(&status);
    ASSERT_TRUE(status);
    for (std::size_t i = 1; i < kVertices; ++i) {
        EXPECT_FLOAT_EQ(positions(1)[i].x, float(cvs[i].x)) << i;
        EXPECT_FLOAT_EQ(positions(1)[i].z, float(cvs[i].z)) << i;
    }
    EXPECT_TRUE(same(positions(5), rest5));
    ASSERT_TRUE(plugOf(full, "freeze").setValue(false));
    plugOf(full, "furChanged").asBool(&status);
    EXPECT_TRUE(same(positions(1), rest1));

    const MObject other = mayasim::createNode(YmMavoWirePinFullNode::typeName, "otherShape", &status);
    ASSERT_TRUE(plugOf(other, "influencedStrands").setValue(data.create(strands)));
    connect(plugOf(other, "furChanged"), plugOf(full, "draw"));
    expectError("YmMavoWirePinFullNode: node is not connected to the Fur node!");
    plugOf(other, "furChanged").asBool(&status);
    EXPECT_FALSE(status);
}


// The deformer's drawing in both viewports, in frames of the host's draw driver on its real GL context.
class WireDeformerDrawTest : public WireDeformerNodeTest {
protected:
    void SetUp() override {
        std::string error;
        if (!mayasim::makeGLContextCurrent(kWidth, kHeight, &error)) GTEST_FAIL() << error;
        WireDeformerNodeTest::SetUp();
        ASSERT_TRUE(MHWRender::MDrawRegistry::registerDrawOverrideCreator(
            YmMavoWireDeformerNode::drawClassification, "wireTest", ymWireDeformerNodeDrawOverride::creator));
        camera = mayasim::createNode("camera");
        ASSERT_TRUE(MFnTransform(MFnDagNode(camera).parent(0)).setTranslation(kCameraAt, MSpace::kTransform));
        ASSERT_TRUE(MDagPath::getAPathTo(camera, cameraPath));
        glmref::matrices(cameraPath, glm::dvec3(kCameraAt.x, kCameraAt.y, kCameraAt.z), glm::dvec3(0.0), kWidth,
                         kHeight, view, projection);
    }
    void TearDown() override {
        MHWRender::MDrawRegistry::deregisterDrawOverrideCreator(YmMavoWireDeformerNode::drawClassification,
                                                                "wireTest");
        WireDeformerNodeTest::TearDown();
    }
    // A moved and scaled groom whose strands 0 to 4 are bound with the influences below (strand 5 is not),
    // and a wire moved since it was bound.
    void makeScene() {
        Yhmat3<double> m;
        m.r_scale(Yvec3<double>(0.5, 0.5, 0.5));
        m.settranslation(Yvec3<double>(1.0, -0.5, 0.0));
        fur->surfaceMatrix() = m;
        makeDeformer();
        YmMavoWireBindings bindings;
        deformerNode->getStrandInfluenceData(bindings);
        bindings.erase(5);
        for (const auto& [k, g] : influences) bindings[k].influence = g;
        deformerNode->setStrandInfluenceData(bindings, false);
        ASSERT_TRUE(MFnTransform(wireTransform).setTranslation(MVector(0.3, 0.4, 0.0), MSpace::kTransform));
    }
    // The port pixels of strand k's segments as GLM projects its world-space vertices.
    std::vector<glm::dvec2> projected(std::size_t k) const {
        std::vector<glm::dvec2> out;
        const Yhmat3<double>& m = fur->surfaceMatrix();
        for (std::size_t i = 0; i < kVertices; ++i) {
            const Yvec3<float>& p = fur->strand(k)->vertices()[i];
            const Yhvec3<double> w = Yhvec3<double>(p.x, p.y, p.z, 1.0) * m;
            out.push_back(glmref::toPort(glm::dvec3(w.x / w.w, w.y / w.w, w.z / w.w), view, projection, kWidth,
                                         kHeight));
        }
        return out;
    }
    static double distanceToPolyline(const std::vector<glm::dvec2>& line, const glm::dvec2& q) {
        double best = 1e9;
        for (std::size_t i = 0; i + 1 < line.size(); ++i) {
            const glm::dvec2 a = line[i], d = line[i + 1] - line[i];
            const double len = glm::dot(d, d);
            const double t = len > 0.0 ? std::clamp(glm::dot(q - a, d) / len, 0.0, 1.0) : 0.0;
            best = std::min(best, glm::length(q - (a + t * d)));
        }
        return best;
    }
    static bool isBackground(const std::uint8_t* c) { return c[0] == 0 && c[1] == 0 && c[2] == kBlue; }
    // Checks an image given bottom row first: every pixel off the background is grey, lies on a bound
    // strand's segments and has that strand's grey; every bound strand shows. Returns the pixels drawn.
    int expectOnBoundStrands(const std::vector<std::uint8_t>& rgba) {
        std::map<std::size_t, std::vector<glm::dvec2>> lines;
        for (const auto& [k, g] : influences) lines[k] = projected(k);
        std::map<std::size_t, int> seen;
        int drawn = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const std::uint8_t* c = &rgba[std::size_t(4 * (y * kWidth + x))];
                if (isBackground(c)) continue;
                ++drawn;
                const glm::dvec2 q(x + 0.5, y + 0.5);
                std::size_t nearest = 0;
                double d = 1e9;
                for (const auto& [k, line] : lines) {
                    const double dk = distanceToPolyline(line, q);
                    if (dk < d) d = dk, nearest = k;
                }
                EXPECT_LT(d, 2.0) << "pixel " << x << "," << y << " lies off the bound strands";
                const int grey = int(std::lround(255.0 * influences.at(nearest)));
                EXPECT_TRUE(std::abs(c[0] - grey) <= 1 && c[1] == c[0] && c[2] == c[0])
                    << "pixel " << x << "," << y << " of strand " << nearest << ": " << int(c[0]) << " "
                    << int(c[1]) << " " << int(c[2]) << " for " << grey;
                ++seen[nearest];
            }
        for (const auto& [k, g] : influences) EXPECT_GT(seen[k], 20) << "strand " << k;
        return drawn;
    }
    std::vector<std::uint8_t> bottomUp(const mayasim::Image& image) const {
        std::vector<std::uint8_t> out(image.rgba.size());
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const auto c = image.pixel(x, image.height - 1 - y);
                std::copy(c.begin(), c.end(), &out[std::size_t(4 * (y * image.width + x))]);
            }
        return out;
    }
    mayasim::FrameOptions options() const {
        mayasim::FrameOptions o;
        o.width = kWidth;
        o.height = kHeight;
        o.background = MColor(0.0f, 0.0f, float(kBlue) / 255.0f, 1.0f);
        return o;
    }

    static constexpr int kWidth = 320, kHeight = 240;
    static constexpr std::uint8_t kBlue = 102;
    const MVector kCameraAt{2.25, 0.3, 10.0};
    // White at full influence, black at none.
    const std::map<std::size_t, double> influences{{0, 1.0}, {1, 0.5}, {2, 0.25}, {3, 0.75}, {4, 0.0}};
    MObject camera;
    MDagPath cameraPath;
    glm::dmat4 view{1.0}, projection{1.0};
};

// A frame draws the bound strands where GLM projects them after the wire moved them, each in the grey of
// its influence, and nothing else; with "draw" off the next frame draws nothing.
TEST_F(WireDeformerDrawTest, AFrameDrawsTheBoundStrandsInTheGreyOfTheirInfluenceAndNothingElse) {
    makeScene();
    const std::vector<Yvec3<float>> rest = positions(1);
    mayasim::Image image;
    mayasim::FrameStats stats;
    ASSERT_TRUE(mayasim::renderFrame(cameraPath, options(), image, &stats));
    EXPECT_EQ(stats.prepared, 1);
    EXPECT_FALSE(same(positions(1), rest)) << "the frame evaluated the deformer first";
    EXPECT_TRUE(deformerNode->linesBuilt());
    EXPECT_GT(expectOnBoundStrands(bottomUp(image)), 200);

    ASSERT_TRUE(plugOf(deformer, "draw").setValue(false));
    MHWRender::MRenderer::setGeometryDrawDirty(deformer);
    ASSERT_TRUE(mayasim::renderFrame(cameraPath, options(), image, &stats));
    EXPECT_EQ(stats.prepared, 1);
    const std::vector<std::uint8_t> off = bottomUp(image);
    for (std::size_t i = 0; i < off.size(); i += 4) ASSERT_TRUE(isBackground(&off[i])) << "pixel " << i / 4;
}

// The legacy viewport's draw, through the view's own matrices, puts the same lines where GLM projects them
// and leaves the context's line width as it found it; with "draw" off it draws nothing.
TEST_F(WireDeformerDrawTest, TheLegacyDrawPutsTheSameLinesThroughTheView) {
    makeScene();
    ASSERT_TRUE(mayasim::setView(0, cameraPath, kWidth, kHeight));
    M3dView active = M3dView::active3dView();
    MDagPath path;
    ASSERT_TRUE(MDagPath::getAPathTo(deformer, path));
    const auto legacyFrame = [&] {
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0.0f, 0.0f, float(kBlue) / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLineWidth(1.0f);
        deformerNode->draw(active, path, M3dView::kWireFrame, M3dView::kDormant);
        GLfloat width = 0.0f;
        glGetFloatv(GL_LINE_WIDTH, &width);
        EXPECT_EQ(width, 1.0f);
        std::vector<std::uint8_t> rgba(std::size_t(4 * kWidth * kHeight));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    };
    EXPECT_GT(expectOnBoundStrands(legacyFrame()), 200);
    ASSERT_TRUE(plugOf(deformer, "draw").setValue(false));
    const std::vector<std::uint8_t> off = legacyFrame();
    for (std::size_t i = 0; i < off.size(); i += 4) ASSERT_TRUE(isBackground(&off[i])) << "pixel " << i / 4;
}

}  // namespace
}  // namespace stagestest
