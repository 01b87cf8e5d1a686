// The fur skinning node: its attributes as the node's reference table gives them, the records it hands
// out, the current pose it gives its controller, the bindings it keeps with the scene and its archive
// outputs.
#include "SkinningScene.h"
#include "YMavoSkinningCageCtrl.h"
#include "YMavoSkinningCurvesCtrl.h"
#include "YMavoSkinningSurfaceCtrl.h"
#include "YmMavoFurSkinningNode.h"

#include <mavotest/AttributeTable.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MEulerRotation.h>
#include <maya/MFloatArray.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnFloatArrayData.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnTransform.h>
#include <maya/MObjectArray.h>
#include <maya/MPointArray.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using YMavoSkinning::CurvesController;

class FurSkinningNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mayasim::registerNode(YmMavoFurSkinningNode::typeName, YmMavoFurSkinningNode::id,
                                          YmMavoFurSkinningNode::creator, YmMavoFurSkinningNode::initialize,
                                          MPxNode::kLocatorNode));
        skin = createSkinningNode("skinShape");
        node = YmMavoFurSkinningNode::furSkinningNode(skin);
        ASSERT_NE(node, nullptr);
    }

    static MObject createSkinningNode(const char* name) {
        MStatus status;
        const MObject n = mayasim::createNode(YmMavoFurSkinningNode::typeName, name, &status);
        EXPECT_TRUE(status);
        return n;
    }

    MPlug plug(const char* name) const { return MFnDependencyNode(skin).findPlug(name, true); }

    // The record `skinningNode` publishes now, as the fur node finds it.
    YmMavoSkinningNodeRecord* record() {
        MDataHandle handle = plug("skinningNode").asMDataHandle();
        void* address = handle.asAddr();
        plug("skinningNode").destructHandle(handle);
        return YmMavoSkinningNodeRecord::liveRecord(address);
    }

    // A linear curve through the points under a transform that the caller may move.
    static MObject makeCurve(const std::vector<MPoint>& points, MObject* transform = nullptr) {
        MPointArray cvs;
        MDoubleArray knots;
        for (std::size_t i = 0; i < points.size(); ++i) {
            cvs.append(points[i]);
            knots.append(double(i));
        }
        MFnNurbsCurve fn;
        MStatus status;
        const MObject t = fn.create(cvs, knots, 1, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj, &status);
        EXPECT_TRUE(status);
        if (transform) *transform = t;
        return fn.object();
    }
    void attach(const MObject& shape, const char* output, const char* input, unsigned index) {
        MDGModifier modifier;
        ASSERT_TRUE(modifier.connect(MFnDependencyNode(shape).findPlug(output, true).elementByLogicalIndex(0),
                                     plug(input).elementByLogicalIndex(index)));
        ASSERT_TRUE(modifier.doIt());
    }
    void attachCurve(const MObject& curve, unsigned index) { attach(curve, "worldSpace", "currentPoseNurbs", index); }

    std::vector<float> floats(const char* name) {
        const MObject data = plug(name).asMObject();
        std::vector<float> out;
        if (data.isNull()) return out;
        const MFloatArray a = MFnFloatArrayData(data).array();
        for (unsigned i = 0; i < a.length(); ++i) out.push_back(a[i]);
        return out;
    }
    std::vector<double> doubles(const char* name) {
        const MObject data = plug(name).asMObject();
        std::vector<double> out;
        if (data.isNull()) return out;
        const MDoubleArray a = MFnDoubleArrayData(data).array();
        for (unsigned i = 0; i < a.length(); ++i) out.push_back(a[i]);
        return out;
    }
    std::vector<int> storedBindings() {
        const MObject data = plug("serializedBindings").asMObject();
        std::vector<int> out;
        if (data.isNull()) return out;
        const MIntArray a = MFnIntArrayData(data).array();
        for (unsigned i = 0; i < a.length(); ++i) out.push_back(a[i]);
        return out;
    }
    void storeBindings(const std::vector<int>& words) {
        MIntArray a;
        for (int w : words) a.append(w);
        MFnIntArrayData fn;
        ASSERT_TRUE(plug("serializedBindings").setValue(fn.create(a)));
    }
    MMatrix worldXform() { return MFnMatrixData(plug("arch_worldXform").asMObject()).matrix(); }
    static std::vector<std::string> errors() { return mayasim::messageTexts(mayasim::MessageKind::Error); }

    mayasim::Session session;
    MObject skin;
    YmMavoFurSkinningNode* node = nullptr;
};

// The attribute table of the node's reference, in creation order.
TEST_F(FurSkinningNodeTest, AttributesFollowTheReferenceTable) {
    const double none = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* longName;
        const char* shortName;
        bool storable, writable, hidden, array, connectable, internal;
        double defaultValue, minimum, maximum, softMinimum, softMaximum;
    };
    const Row rows[] = {
        {"serializedBindings", "serializedBindings", true, true, true, false, false, true, none, none, none, none, none},
        {"currentPoseNurbs", "currentPoseNurbs", true, true, true, true, true, false, none, none, none, none, none},
        {"currentPoseMeshes", "currentPoseMeshes", true, true, true, true, true, false, none, none, none, none, none},
        {"skinningMode", "skinningMode", true, true, false, false, true, false, 0.0, none, none, none, none},
        {"clumpRegionName", "clumpRegionName", true, true, false, false, true, false, none, none, none, none, none},
        {"degree", "degree", true, true, false, false, true, false, 2.0, 0.0, 4.0, none, none},
        {"envelope", "envelope", true, true, false, false, true, false, 1.0, -2.0, 2.0, 0.0, 1.0},
        {"deformationProfile", "deformationProfile", true, true, false, true, true, false, none, none, none, none, none},
        {"clingPower", "clingPower", true, true, false, false, true, false, 0.0, 0.0, 8.0, none, none},
        {"wetnessBias", "wetnessBias", true, true, false, false, true, false, 0.0, -1.0, 1.0, none, none},
        {"guidesRerootRatio", "guidesRerootRatio", true, true, false, false, true, false, 0.0, 0.0, 1.0, none, none},
        {"skinningNode", "skinningNode", false, false, true, false, true, false, none, none, none, none, none},
        {"arch_controlCVs", "arch_controlCVs", false, false, false, false, true, false, none, none, none, none, none},
        {"arch_worldXform", "", false, false, false, false, true, false, none, none, none, none, none},
        {"controlCVsDouble", "controlCVsDouble", false, false, true, false, true, false, none, none, none, none, none},
        {"arch_deformationProfile", "arch_deformationProfile", false, false, false, false, true, false, none, none,
         none, none, none},
    };
    MFnDependencyNode fn(skin);
    const std::vector<std::string> own = mavotest::ownAttributeNames(skin, "serializedBindings");
    ASSERT_EQ(own.size(), std::size(rows));
    for (std::size_t k = 0; k < std::size(rows); ++k) {
        const Row& r = rows[k];
        SCOPED_TRACE(r.longName);
        EXPECT_EQ(own[k], r.longName);
        const MFnAttribute a(fn.attribute(r.longName));
        EXPECT_EQ(std::string(a.shortName().asChar()), r.shortName);
        EXPECT_EQ(a.isStorable(), r.storable);
        EXPECT_EQ(a.isWritable(), r.writable);
        EXPECT_EQ(a.isHidden(), r.hidden);
        EXPECT_EQ(a.isArray(), r.array);
        EXPECT_EQ(a.isConnectable(), r.connectable);
        EXPECT_EQ(a.internal(), r.internal);
        EXPECT_TRUE(a.isReadable());
        if (!std::isnan(r.defaultValue)) {
            EXPECT_DOUBLE_EQ(plug(r.longName).asDouble(), r.defaultValue);
        }
        mavotest::expectNumericLimits(fn.attribute(r.longName), r.minimum, r.maximum, r.softMaximum);
        MFnNumericAttribute number(fn.attribute(r.longName));
        double softMinimum = 0.0;
        EXPECT_EQ(number.hasSoftMin(), !std::isnan(r.softMinimum));
        if (!std::isnan(r.softMinimum) && number.getSoftMin(softMinimum)) {
            EXPECT_DOUBLE_EQ(softMinimum, r.softMinimum);
        }
    }
    for (const char* name : {"currentPoseNurbs", "currentPoseMeshes"})
        EXPECT_EQ(MFnAttribute(fn.attribute(name)).disconnectBehavior(), MFnAttribute::kDelete) << name;
    MFnEnumAttribute mode(fn.attribute("skinningMode"));
    EXPECT_EQ(mode.fieldName(0), MString("curves"));
    EXPECT_EQ(mode.fieldName(1), MString("surfaces"));
    EXPECT_EQ(mode.fieldName(2), MString("cages"));
    EXPECT_EQ(node->schedulingType(), MPxNode::kParallel);
    EXPECT_FALSE(node->isBounded());
    EXPECT_TRUE(node->boundingBox().width() <= 0.0 || node->boundingBox().width() != node->boundingBox().width());

    // What each input dirties.
    auto affected = [&](const char* input) {
        MObjectArray outputs;
        fn.getAffectedAttributes(fn.attribute(input), outputs);
        std::vector<std::string> names;
        for (unsigned i = 0; i < outputs.length(); ++i) names.push_back(MFnAttribute(outputs[i]).name().asChar());
        std::sort(names.begin(), names.end());
        return names;
    };
    using Names = std::vector<std::string>;
    const Names pose = {"arch_controlCVs", "arch_worldXform", "controlCVsDouble", "skinningNode"};
    for (const char* input : {"currentPoseNurbs", "currentPoseMeshes", "skinningMode"})
        EXPECT_EQ(affected(input), pose) << input;
    EXPECT_EQ(affected("deformationProfile"), (Names{"arch_deformationProfile", "skinningNode"}));
    for (const char* input : {"serializedBindings", "clumpRegionName", "degree", "envelope", "clingPower", "wetnessBias",
                              "guidesRerootRatio"})
        EXPECT_EQ(affected(input), Names{"skinningNode"}) << input;
}

// A fresh node publishes an unbound curves controller with the default settings; four evaluations give
// four different records and the fifth the first again, each left as it was until its turn comes.
TEST_F(FurSkinningNodeTest, RecordsRotateThroughFourSlots) {
    YmMavoSkinningNodeRecord* first = record();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(dynamic_cast<CurvesController*>(first->controller), nullptr);
    EXPECT_FALSE(first->controller->isBound());
    EXPECT_EQ(first->controller->getNumGuidePrims(), 0u);
    ASSERT_NE(first->settings, nullptr);
    const YmMavoSkinningNodeSettings& s = *first->settings;
    EXPECT_EQ(s.skinningMode, 0);
    EXPECT_EQ(s.degree, 2);
    EXPECT_EQ(s.envelope, 1.0f);
    EXPECT_EQ(s.clingPower, 0.0f);
    EXPECT_EQ(s.wetnessBias, 0.0f);
    EXPECT_EQ(s.guidesRerootRatio, 0.0f);
    EXPECT_EQ(s.clumpRegionName.length(), 0u);
    EXPECT_EQ(s.node, node);
    ASSERT_EQ(s.deformationProfile.size(), 3u);

    std::vector<YmMavoSkinningNodeRecord*> seen = {first};
    for (int k = 1; k < 5; ++k) {
        ASSERT_TRUE(plug("envelope").setValue(1.0f + 0.125f * float(k)));
        seen.push_back(record());
    }
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b) EXPECT_NE(seen[a], seen[b]) << a << " " << b;
    EXPECT_EQ(seen[4], seen[0]);
    // Every slot points at the one controller and the one settings record.
    for (auto* r : seen) {
        EXPECT_EQ(r->controller, node->controller());
        EXPECT_EQ(r->settings, &node->params());
    }
    EXPECT_EQ(node->params().envelope, 1.5f);
}

TEST_F(FurSkinningNodeTest, DefaultProfileReachesTheArchiveAsValuePositionInterpolation) {
    EXPECT_EQ(floats("arch_deformationProfile"), (std::vector<float>{0, 0, 1, 1, 0.1f, 1, 1, 1, 1}));
}

// The archive's pose: world positions minus the anchor, the first point of the first primitive with
// points, rounded to single precision in both outputs.
TEST_F(FurSkinningNodeTest, ArchivePoseIsRelativeToTheFirstPointInSinglePrecision) {
    // Nothing connected: empty arrays and the identity.
    EXPECT_TRUE(floats("arch_controlCVs").empty());
    EXPECT_TRUE(doubles("controlCVsDouble").empty());
    EXPECT_TRUE(worldXform() == MMatrix());

    MObject transform;
    attachCurve(makeCurve({MPoint(0, 0, 0), MPoint(0, 1, 0)}, &transform), 0);
    ASSERT_TRUE(MFnTransform(transform).setTranslation(MVector(10, 0, 0), MSpace::kTransform));
    EXPECT_EQ(floats("arch_controlCVs"), (std::vector<float>{0, 0, 0, 0, 1, 0}));
    MMatrix expected;
    expected(3, 0) = 10.0;
    EXPECT_TRUE(worldXform() == expected);

    // 0.1 is not a float: the anchor holds its float value, and the doubles are relative to it.
    ASSERT_TRUE(MFnTransform(transform).setTranslation(MVector(0.1, 0, 0), MSpace::kTransform));
    attachCurve(makeCurve({MPoint(0.3, 2, 0), MPoint(0.3, 3, 0)}), 1);
    const double anchor = double(0.1f);
    const std::vector<double> d = doubles("controlCVsDouble");
    EXPECT_EQ(worldXform()(3, 0), anchor) << "the double output sets the transform too";
    ASSERT_EQ(d.size(), 12u);
    EXPECT_EQ(d[0], 0.1 - anchor);
    EXPECT_EQ(d[4], 1.0);
    EXPECT_EQ(d[6], 0.3 - anchor);
    EXPECT_EQ(d[7], 2.0);
    const std::vector<float> f = floats("arch_controlCVs");
    ASSERT_EQ(f.size(), 12u);
    EXPECT_EQ(f[6], float(0.3 - anchor));
}

// Curves at logical indices 0 and 2 give three curves, the middle one empty; the reference frame is the
// first curve's frame at its first point, and every curve's points are relative to it.
TEST_F(FurSkinningNodeTest, CurvesGiveTheUnboundControllerItsTopologyInTheReferenceFrame) {
    MObject first, second;
    attachCurve(makeCurve({MPoint(1, 0, 0), MPoint(1, 1, 0), MPoint(1, 2, 1)}, &first), 0);
    attachCurve(makeCurve({MPoint(-1, 0, 2), MPoint(-1, 3, 2)}, &second), 2);
    ASSERT_TRUE(MFnTransform(first).setTranslation(MVector(0, 0, 5), MSpace::kTransform));
    ASSERT_TRUE(MFnTransform(second).setRotation(MEulerRotation(0.3, 1.1, -0.4)));
    const double scale[3] = {2.0, 1.0, 0.5};
    ASSERT_TRUE(MFnTransform(second).setScale(scale));
    ASSERT_NE(record(), nullptr);
    auto* curves = dynamic_cast<CurvesController*>(node->controller());
    ASSERT_NE(curves, nullptr);
    ASSERT_EQ(curves->getNumGuidePrims(), 3u);
    EXPECT_EQ(curves->getCurveNumCVs(0), 3u);
    EXPECT_EQ(curves->getCurveNumCVs(1), 0u);
    EXPECT_EQ(curves->getCurveNumCVs(2), 2u);

    // The reference: identity axes at the first curve's first world point.
    const YMavoAffineMatrix<double>& r = curves->getControlsToWorld();
    EXPECT_EQ(r.translation, Yvec3<double>(1, 0, 5));
    EXPECT_EQ(r.xAxis, Yvec3<double>(1, 0, 0));
    // Each controller point placed by the reference is the curve's point in world space.
    for (unsigned c : {0u, 2u}) {
        MDagPath path;
        ASSERT_TRUE(MDagPath::getAPathTo(c == 0 ? first : second, path));
        ASSERT_TRUE(path.extendToShape());
        MPointArray world;
        ASSERT_TRUE(MFnNurbsCurve(path).getCVs(world, MSpace::kWorld));
        std::size_t count = 0;
        const Yvec3<float>* points = curves->getCurrentControlCVs(c, &count);
        ASSERT_EQ(count, world.length());
        for (std::size_t j = 0; j < count; ++j) {
            const Yvec3<double> p = YMavoSkinning::ApplyAffine(r, Yvec3<double>(points[j].x, points[j].y, points[j].z));
            EXPECT_NEAR(p.x, world[unsigned(j)].x, 1e-5) << c << ":" << j;
            EXPECT_NEAR(p.y, world[unsigned(j)].y, 1e-5) << c << ":" << j;
            EXPECT_NEAR(p.z, world[unsigned(j)].z, 1e-5) << c << ":" << j;
        }
    }
    // The first curve, translated only, lies at its offsets from the anchor.
    std::size_t count = 0;
    const Yvec3<float>* points = curves->getCurrentControlCVs(0, &count);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(points[0], Yvec3<float>(0, 0, 0));
    EXPECT_EQ(points[2], Yvec3<float>(0, 2, 1));
}

// Bindings stored with the scene come back at the first evaluation, for a controller bound to the same
// curves; once bound the topology is the bindings', so a curve with another CV count is refused by name,
// and curves beyond the bound count are left out.
TEST_F(FurSkinningNodeTest, StoredBindingsRestoreTheControllerAndFixItsTopology) {
    skintest::Scene scene(skintest::Kind::Curves);
    ASSERT_TRUE(scene.bind());
    std::vector<std::uint32_t> words(scene.ctrl->serializedBindingsBufferSize());
    std::uint32_t* cursor = words.data();
    scene.ctrl->serializeBindings(cursor);
    const std::vector<int> stored(words.begin(), words.end());

    std::vector<MObject> transforms(2);
    std::size_t at = 0;
    for (unsigned c = 0; c < 2; ++c) {
        std::vector<MPoint> cvs;
        const std::size_t n = c == 0 ? 6 : 7;
        for (std::size_t k = 0; k < n; ++k, at += 3)
            cvs.emplace_back(scene.controlPoints[at], scene.controlPoints[at + 1], scene.controlPoints[at + 2]);
        attachCurve(makeCurve(cvs, &transforms[c]), c);
    }
    storeBindings(stored);
    EXPECT_EQ(storedBindings(), stored) << "the cached copy until the first evaluation";
    ASSERT_NE(record(), nullptr);
    ASSERT_NE(node->controller(), nullptr);
    EXPECT_TRUE(node->controller()->isBound());
    EXPECT_EQ(node->controller()->getControlledStrands(), scene.ctrl->getControlledStrands());
    // Saving now stores the bound controller's own bindings (the bind pose travels quantised, so
    // they are the restored controller's words rather than the original ones).
    std::vector<std::uint32_t> own(node->controller()->serializedBindingsBufferSize());
    std::uint32_t* ownCursor = own.data();
    node->controller()->serializeBindings(ownCursor);
    const std::vector<int> restored(own.begin(), own.end());
    EXPECT_EQ(storedBindings(), restored);
    EXPECT_EQ(restored.size(), stored.size());

    // A cache arriving while bound is dropped unapplied.
    storeBindings({1, 2, 3});
    record();
    EXPECT_TRUE(node->controller()->isBound());
    EXPECT_EQ(storedBindings(), restored);

    // One more curve beyond the bound count: left out silently.
    attachCurve(makeCurve({MPoint(0, 0, 0), MPoint(0, 1, 0)}), 5);
    mayasim::clearMessages();
    ASSERT_TRUE(MFnTransform(transforms[0]).setTranslation(MVector(0, 1, 0), MSpace::kTransform));
    record();
    EXPECT_TRUE(errors().empty());
    const YMavoAffineMatrix<double> bones = node->controller()->getControlsToWorld();
    EXPECT_EQ(bones.translation.y, double(float(scene.controlPoints[1])) + 1.0);

    // Curve 1 rebuilt with one more CV: curve 0 is updated, the controls-to-world transformation stays.
    std::vector<MPoint> longer;
    for (int k = 0; k < 8; ++k) longer.emplace_back(4, 0.25 * k, 4);
    MDGModifier modifier;
    MPlugArray sources;
    plug("currentPoseNurbs").elementByLogicalIndex(1).connectedTo(sources, true, false);
    ASSERT_EQ(sources.length(), 1u);
    ASSERT_TRUE(modifier.disconnect(sources[0], plug("currentPoseNurbs").elementByLogicalIndex(1)));
    ASSERT_TRUE(modifier.doIt());
    attachCurve(makeCurve(longer), 1);
    ASSERT_TRUE(MFnTransform(transforms[0]).setTranslation(MVector(0, 2, 0), MSpace::kTransform));
    mayasim::clearMessages();
    ASSERT_NE(record(), nullptr) << "the record is published all the same";
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0], "YmMavoFurSkinningNode: input curve at index 1 was expected to have 7 CVs, but has 8 "
                           "CVs instead.");
    EXPECT_EQ(node->controller()->getControlsToWorld(), bones) << "not rewritten after a refused curve";

    // Switching to cages and back loses the bindings: a new, unbound curves controller.
    ASSERT_TRUE(plug("skinningMode").setValue(short(2)));
    record();
    EXPECT_NE(dynamic_cast<YMavoSkinning::CageController*>(node->controller()), nullptr);
    ASSERT_TRUE(plug("skinningMode").setValue(short(0)));
    record();
    ASSERT_NE(dynamic_cast<CurvesController*>(node->controller()), nullptr);
    EXPECT_FALSE(node->controller()->isBound());
    EXPECT_TRUE(storedBindings().empty());
}

// Stored words the controller refuses (another controller's, or damaged) leave it unbound with a message
// naming the node; the node still publishes its record. An empty array deletes the cache.
TEST_F(FurSkinningNodeTest, RefusedOrEmptyStoredBindingsLeaveTheControllerUnbound) {
    const int surf = 0x66727553;  // another controller's tag
    const std::vector<std::vector<int>> refused = {{surf, 0, 2, 7, -1}, {0x76727543, 0, 4000000}, {0x76727543}};
    for (const auto& words : refused) {
        storeBindings(words);
        mayasim::clearMessages();
        YmMavoSkinningNodeRecord* r = record();
        ASSERT_NE(r, nullptr);
        EXPECT_FALSE(r->controller->isBound());
        bool named = false;
        for (const std::string& e : errors()) named = named || e.find("skinShape") != std::string::npos;
        EXPECT_TRUE(named);
        EXPECT_TRUE(storedBindings().empty()) << "the cache is dropped all the same";
    }
    storeBindings({5, 6});
    EXPECT_EQ(storedBindings(), (std::vector<int>{5, 6}));
    storeBindings({});
    EXPECT_TRUE(storedBindings().empty());
    mayasim::clearMessages();
    record();
    EXPECT_TRUE(errors().empty()) << "nothing cached, nothing refused";
}

// Only the evaluation that publishes records replaces the controller, and it moves every record handed
// out to the new one: reading an archive output after a mode change never leaves a record pointing at
// a deleted controller. An invalid mode keeps the controller.
TEST_F(FurSkinningNodeTest, ModeChangesReplaceTheControllerOnlyWhereRecordsAreRefreshed) {
    YmMavoSkinningNodeRecord* a = record();
    YmMavoSkinningNodeRecord* b = record();
    YMavoSkinning::ControllerInterface* before = node->controller();
    ASSERT_TRUE(plug("skinningMode").setValue(short(2)));
    floats("arch_controlCVs");
    worldXform();
    doubles("controlCVsDouble");
    EXPECT_EQ(node->controller(), before) << "the archive outputs leave the controller";
    EXPECT_EQ(a->controller, before);
    YmMavoSkinningNodeRecord* c = record();
    ASSERT_NE(dynamic_cast<YMavoSkinning::CageController*>(c->controller), nullptr);
    EXPECT_EQ(a->controller, c->controller);
    EXPECT_EQ(b->controller, c->controller);

    ASSERT_TRUE(mayasim::executeMel("setAttr skinShape.skinningMode 5"));
    mayasim::clearMessages();
    YmMavoSkinningNodeRecord* d = record();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->controller, c->controller);
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ(errors()[0], "YmMavoFurSkinningNode: invalid skinning mode: 5");
}

// Surfaces and cages take their topology from the meshes and their points relative to the first mesh's
// first world point.
TEST_F(FurSkinningNodeTest, MeshesGiveSurfacesAndCagesTheirTopology) {
    MPointArray points;
    for (double z : {0.0, 1.0})
        for (double x : {0.0, 1.0, 2.0}) points.append(MPoint(x + 3, 0.5, z));
    MIntArray counts, connects;
    for (int f = 0; f < 2; ++f) {
        counts.append(4);
        for (int v : {f, f + 3, f + 4, f + 1}) connects.append(v);
    }
    MFnMesh fn;
    MStatus status;
    fn.create(6, 2, points, counts, connects, MObject::kNullObj, &status);
    ASSERT_TRUE(status);
    const MObject mesh = fn.object();
    attach(mesh, "worldMesh", "currentPoseMeshes", 1);

    ASSERT_TRUE(plug("skinningMode").setValue(short(1)));
    record();
    auto* surfaces = dynamic_cast<YMavoSkinning::SurfaceController*>(node->controller());
    ASSERT_NE(surfaces, nullptr);
    ASSERT_EQ(surfaces->getNumSurfaces(), 2u);
    EXPECT_EQ(surfaces->getSurfaceNumVertices(0), 0u);
    EXPECT_EQ(surfaces->getSurfaceNumVertices(1), 6u);
    EXPECT_EQ(surfaces->getControlsToWorld().translation, Yvec3<double>(3, 0.5, 0));

    ASSERT_TRUE(plug("skinningMode").setValue(short(2)));
    record();
    auto* cages = dynamic_cast<YMavoSkinning::CageController*>(node->controller());
    ASSERT_NE(cages, nullptr);
    ASSERT_EQ(cages->getNumCages(), 2u);
    EXPECT_EQ(cages->getCageNumVertices(1), 6u);
    std::size_t n = 0;
    const Yvec3<float>* current = cages->getCurrentControlCVs(1, &n);
    ASSERT_EQ(n, 6u);
    EXPECT_EQ(current[5], Yvec3<float>(2, 0, 1));
    // The archive reads the same world points.
    const std::vector<float> archived = floats("arch_controlCVs");
    ASSERT_EQ(archived.size(), 18u);
    EXPECT_EQ(archived[15], 2.0f);
    EXPECT_EQ(worldXform()(3, 0), 3.0);
}

}  // namespace
