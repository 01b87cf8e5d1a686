// The GC deformer node: its attributes as the node's reference table gives them, the deformer data it
// publishes, the guide curves it reads, its archive outputs and its bounds.
#include "YMavoGuideCurveDeformer.h"
#include "YmMavoDeformerData.h"
#include "YmMavoGCDeformerNode.h"

#include <mavotest/AttributeTable.h>
#include <mavotest/MessageCapture.h>
#include <mayasim/Session.h>

#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFloatArray.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnFloatArrayData.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnPluginData.h>
#include <maya/MFnTransform.h>
#include <maya/MPointArray.h>
#include <maya/MRampAttribute.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// A value of some other data type, to copy from.
class OtherData : public MPxData {
public:
    static const MTypeId id;
    static void* creator() { return new OtherData; }
    void copy(const MPxData&) override {}
    MTypeId typeId() const override { return id; }
    MString name() const override { return "gcTestOtherData"; }
};
const MTypeId OtherData::id(0x7FF01);

TEST(DeformerDataTest, DefaultValueCarriesNothingAndIsLiveNowhere) {
    YmMavoDeformerData value;
    EXPECT_EQ(value.deformer, nullptr);
    EXPECT_FALSE(value.isActive(false));
    EXPECT_FALSE(value.isActive(true));
    EXPECT_FALSE(value.isBound);
    EXPECT_EQ(value.regionName.length(), 0u);
    EXPECT_EQ(value.typeId(), MTypeId(0x12CF43));
    EXPECT_EQ(value.name(), MString("ymMavoDeformerData"));
}

TEST(DeformerDataTest, CopiesShareTheDeformerAndOtherTypesResetTheValue) {
    auto deformer = std::make_shared<YMavoGuideCurveDeformer>();
    std::weak_ptr<YMavoGuideCurveDeformer> watch = deformer;
    YmMavoDeformerData target;
    {
        auto source = std::make_unique<YmMavoDeformerData>();
        source->init(deformer, true, "cheek", true, false);
        deformer.reset();
        target.copy(*source);
        EXPECT_EQ(target.deformer.get(), source->deformer.get());
        EXPECT_EQ(watch.use_count(), 2);
        EXPECT_TRUE(target.isBound);
        EXPECT_EQ(target.regionName, MString("cheek"));
        // The two switches differ, and so do the two uses.
        EXPECT_TRUE(target.isActive(false));
        EXPECT_FALSE(target.isActive(true));
    }
    EXPECT_FALSE(watch.expired()) << "the source's end is not the deformer's";
    // Initialising with the deformer it holds leaves one reference.
    target.init(target.deformer, true, "cheek", false, true);
    EXPECT_EQ(watch.use_count(), 1);
    EXPECT_TRUE(target.isActive(true));

    const OtherData other;
    target.copy(other);
    EXPECT_TRUE(watch.expired()) << "the reset released the deformer";
    EXPECT_EQ(target.deformer, nullptr);
    EXPECT_FALSE(target.isBound);
    EXPECT_FALSE(target.isActive(false));
    EXPECT_FALSE(target.isActive(true));
    EXPECT_EQ(target.regionName.length(), 0u);
}

class GCDeformerNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mayasim::registerData(YmMavoDeformerData::typeName, YmMavoDeformerData::id,
                                          YmMavoDeformerData::creator));
        const MString classification("drawdb/geometry/ymFurGCDeformerNode");
        ASSERT_TRUE(mayasim::registerNode(YmMavoGCDeformerNode::typeName, YmMavoGCDeformerNode::id,
                                          YmMavoGCDeformerNode::creator, YmMavoGCDeformerNode::initialize,
                                          MPxNode::kLocatorNode, &classification));
        MStatus status;
        gc = mayasim::createNode(YmMavoGCDeformerNode::typeName, "gcDeformerShape", &status);
        ASSERT_TRUE(status);
        node = YmMavoGCDeformerNode::gcDeformerNode(gc);
        ASSERT_NE(node, nullptr);
    }

    MPlug plug(const char* name) const { return MFnDependencyNode(gc).findPlug(name, true); }

    // A linear curve through the points, under a transform at `offset`.
    MObject makeCurve(const std::vector<MPoint>& points, const MVector& offset = MVector()) {
        MPointArray cvs;
        MDoubleArray knots;
        for (std::size_t i = 0; i < points.size(); ++i) {
            cvs.append(points[i]);
            knots.append(double(i));
        }
        MFnNurbsCurve fn;
        MStatus status;
        const MObject transform = fn.create(cvs, knots, 1, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj, &status);
        EXPECT_TRUE(status);
        EXPECT_TRUE(MFnTransform(transform).setTranslation(offset, MSpace::kTransform));
        return fn.object();
    }
    // Connects the curve's world-space geometry to currentPoseNurbs[index].
    void attachCurve(const MObject& curve, unsigned index) {
        MDGModifier modifier;
        ASSERT_TRUE(modifier.connect(MFnDependencyNode(curve).findPlug("worldSpace", true).elementByLogicalIndex(0),
                                     plug("currentPoseNurbs").elementByLogicalIndex(index)));
        ASSERT_TRUE(modifier.doIt());
    }
    void detachCurve(unsigned index) {
        MPlug destination = plug("currentPoseNurbs").elementByLogicalIndex(index);
        MPlugArray sources;
        destination.connectedTo(sources, true, false);
        ASSERT_EQ(sources.length(), 1u);
        MDGModifier modifier;
        ASSERT_TRUE(modifier.disconnect(sources[0], destination));
        ASSERT_TRUE(modifier.doIt());
    }
    // A copy of the published value, read as the fur node reads its `deformers` element; null when
    // there is none.
    std::unique_ptr<YmMavoDeformerData> published(MStatus* status = nullptr) {
        MObject data;
        const MStatus read = plug("deformer").getValue(data);
        if (status) *status = read;
        if (data.isNull()) return nullptr;
        MFnPluginData fn(data);
        const auto* value = dynamic_cast<YmMavoDeformerData*>(fn.data());
        if (value == nullptr) return nullptr;
        auto out = std::make_unique<YmMavoDeformerData>();
        out->copy(*value);
        return out;
    }
    std::vector<int> ints(const char* name) {
        MObject data = plug(name).asMObject();
        if (data.isNull()) return {};
        const MIntArray a = MFnIntArrayData(data).array();
        std::vector<int> out;
        for (unsigned i = 0; i < a.length(); ++i) out.push_back(a[i]);
        return out;
    }
    std::vector<float> floats(const char* name) {
        MObject data = plug(name).asMObject();
        if (data.isNull()) return {};
        const MFloatArray a = MFnFloatArrayData(data).array();
        std::vector<float> out;
        for (unsigned i = 0; i < a.length(); ++i) out.push_back(a[i]);
        return out;
    }
    MMatrix placement() { return MFnMatrixData(plug("arch_curvesWorldXform").asMObject()).matrix(); }
    YMavoGuideCurveDeformer& deformer() { return *node->deformer(); }

    mayasim::Session session;
    MObject gc;
    YmMavoGCDeformerNode* node = nullptr;
};

// The attribute table of the node's reference, in creation order: long and short names, whether the
// attribute is stored, written, hidden, an array, and its default where it has a number.
TEST_F(GCDeformerNodeTest, AttributesFollowTheReferenceTable) {
    const double none = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* longName;
        const char* shortName;
        bool storable, writable, hidden, array;
        double defaultValue, minimum, maximum, softMaximum;
    };
    const Row rows[] = {
        {"time", "t", false, true, true, false, none, none, none, none},
        {"currentPoseNurbs", "cns", true, true, true, true, none, none, none, none},
        {"clumpRegionName", "crn", true, true, false, false, none, none, none, none},
        {"clumpPreservation", "cpr", true, true, false, true, none, none, none, none},
        {"envelope", "en", true, true, false, false, 1.0, 0.0, 1.0, none},
        {"wetnessBias", "wtb", true, true, false, false, 0.0, -1.0, 1.0, none},
        {"wetnessPower", "wtp", true, true, false, false, 0.0, 0.0, 8.0, none},
        {"wetnessShortLength", "wsl", true, true, false, false, 0.0, 0.0, none, 10.0},
        {"wetnessLongLength", "wll", true, true, false, false, 2.0, 0.0, none, 10.0},
        {"wetnessScragglePower", "wsp", true, true, false, false, 0.0, 0.0, 1.0, none},
        {"expandedBindingRadius", "ebr", true, true, false, false, 0.0, 0.0, none, 1.0},
        {"expandedBindingCount", "ebc", true, true, false, false, 10.0, 1.0, none, 20.0},
        {"expandedBindingPower", "ebw", true, true, false, false, 1.0, 0.0, none, 2.0},
        {"expandedBindingKey", "ebk", true, true, false, false, 1.0, none, none, none},
        {"smoothingRadius", "smr", true, true, false, false, 0.0, 0.0, none, 1.0},
        {"smoothingCount", "smc", true, true, false, false, 10.0, 1.0, none, 20.0},
        {"smoothingPower", "smp", true, true, false, false, 1.0, 0.0, none, 2.0},
        {"smoothingKey", "smk", true, true, false, false, 1.0, none, none, none},
        {"bindFileName", "bfn", true, true, false, false, none, none, none, none},
        {"deformer", "def", false, false, true, false, none, none, none, none},
        {"drawBindPoseStrands", "dbps", true, true, false, false, 0.0, none, none, none},
        {"drawCurrentPoseNurbs", "dcn", true, true, false, false, 0.0, none, none, none},
        {"drawBindPoseNurbs", "dbn", true, true, false, false, 0.0, none, none, none},
        {"drawBindings", "dbs", true, true, false, false, 0.0, none, none, none},
        {"mayaLive", "mlv", true, true, false, false, 1.0, none, none, none},
        {"prmanLive", "plv", true, true, false, false, 1.0, none, none, none},
        {"rebind", "rbn", true, true, true, false, 0.0, none, none, none},
        {"isBound", "ib", true, true, true, false, 0.0, none, none, none},
        {"arch_clumpPreservationCurve", "", false, false, false, false, none, none, none, none},
        {"arch_deformationProfile", "", false, false, false, false, none, none, none, none},
        {"arch_curvesCVCounts", "", false, false, false, false, none, none, none, none},
        {"arch_curvesCVs", "", false, false, false, false, none, none, none, none},
        {"arch_curvesWorldXform", "", false, false, false, false, none, none, none, none},
        {"arch_isEnabled", "", false, false, false, false, 0.0, none, none, none},
    };
    MFnDependencyNode fn(gc);
    const std::vector<std::string> own = mavotest::ownAttributeNames(gc, "time");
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
        EXPECT_TRUE(a.isReadable());
        if (!std::isnan(r.defaultValue)) {
            EXPECT_DOUBLE_EQ(plug(r.longName).asDouble(), r.defaultValue);
        }
        mavotest::expectNumericLimits(fn.attribute(r.longName), r.minimum, r.maximum, r.softMaximum);
    }
    EXPECT_EQ(MFnAttribute(fn.attribute("currentPoseNurbs")).disconnectBehavior(), MFnAttribute::kDelete);
    EXPECT_EQ(MFnAttribute(fn.attribute("deformer")).disconnectBehavior(), MFnAttribute::kReset);
    MFnEnumAttribute key(fn.attribute("smoothingKey"));
    EXPECT_EQ(key.fieldName(0), MString("Roots"));
    EXPECT_EQ(key.fieldName(1), MString("Tips"));
    EXPECT_EQ(node->schedulingType(), MPxNode::kParallel);
    EXPECT_TRUE(node->isBounded());
}

// What each input dirties: the deformer, and the archive outputs that read what it left.
TEST_F(GCDeformerNodeTest, InputsDirtyTheDeformerAndTheArchiveOutputsThatFollowIt) {
    MFnDependencyNode fn(gc);
    auto affects = [&](const char* input, const char* output) {
        MObjectArray affected;
        fn.getAffectedAttributes(fn.attribute(input), affected);
        for (unsigned i = 0; i < affected.length(); ++i)
            if (MFnAttribute(affected[i]).name() == output) return true;
        return false;
    };
    for (const char* input : {"time", "currentPoseNurbs", "clumpPreservation", "envelope", "wetnessBias",
                              "expandedBindingKey", "smoothingCount", "bindFileName", "mayaLive", "rebind",
                              "isBound", "prmanLive", "clumpRegionName", "nodeState"})
        EXPECT_TRUE(affects(input, "deformer")) << input;
    for (const char* input : {"drawBindPoseStrands", "drawCurrentPoseNurbs", "drawBindPoseNurbs", "drawBindings"})
        EXPECT_FALSE(affects(input, "deformer")) << input;
    for (const char* input : {"currentPoseNurbs", "bindFileName", "prmanLive", "clumpRegionName", "nodeState"})
        EXPECT_TRUE(affects(input, "arch_isEnabled")) << input;
    for (const char* output : {"arch_curvesCVCounts", "arch_curvesCVs", "arch_curvesWorldXform"})
        EXPECT_TRUE(affects("currentPoseNurbs", output)) << output;
    for (const char* output : {"arch_clumpPreservationCurve", "arch_deformationProfile"})
        EXPECT_TRUE(affects("clumpPreservation", output)) << output;
}

TEST_F(GCDeformerNodeTest, ANewNodeHoldsTheThreeDefaultRampEntriesAndTheirTable) {
    MRampAttribute ramp(gc, YmMavoGCDeformerNode::ia_clumpPreservation);
    MIntArray indexes, interpolations;
    MFloatArray positions, values;
    ramp.getEntries(indexes, positions, values, interpolations);
    ASSERT_EQ(positions.length(), 3u);
    // value, position, interpolation per entry, ascending by position.
    EXPECT_EQ(floats("arch_deformationProfile"),
              (std::vector<float>{0.0f, 0.0f, 1.0f, 1.0f, 0.1f, 1.0f, 1.0f, 1.0f, 1.0f}));
    const std::vector<float> table = floats("arch_clumpPreservationCurve");
    ASSERT_EQ(table.size(), 256u);
    // Linear from 0 at the root to 1 at a tenth of the way, then 1.
    for (std::size_t i = 0; i < table.size(); ++i) {
        const float t = float(i) / 255.0f;
        EXPECT_NEAR(table[i], t < 0.1f ? t / 0.1f : 1.0f, 1e-5f) << i;
    }
}

TEST_F(GCDeformerNodeTest, WithoutCurvesTheDeformerIsPublishedEmptyAndNotEnabled) {
    MStatus status;
    const std::unique_ptr<YmMavoDeformerData> value = published(&status);
    ASSERT_TRUE(status);
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(value->deformer == node->deformer());
    EXPECT_FALSE(value->isBound);
    EXPECT_TRUE(value->isActive(false));
    EXPECT_TRUE(value->isActive(true));
    EXPECT_TRUE(deformer().gcdCurves().empty());
    EXPECT_EQ(deformer().name(), "gcDeformerShape");
    EXPECT_TRUE(ints("arch_curvesCVCounts").empty());
    EXPECT_TRUE(floats("arch_curvesCVs").empty());
    EXPECT_TRUE(placement() == MMatrix::identity);
    EXPECT_EQ(plug("arch_isEnabled").asInt(), 0);
    const MBoundingBox empty, box = node->boundingBox();
    EXPECT_TRUE(box.min() == empty.min() && box.max() == empty.max()) << "an empty box";
}

// Elements 0 and 2: the counts hold a 0 for the gap, the points are placed relative to the first point
// of the first curve, which the placement matrix translates by; the curves' transforms apply.
TEST_F(GCDeformerNodeTest, SparseCurvesGiveTheArchiveLayoutsAndTheGuideCurves) {
    const MVector offset(10.0, 0.0, 0.0);
    attachCurve(makeCurve({MPoint(1, 2, 3), MPoint(1, 3, 3), MPoint(1, 4, 3)}, offset), 0);
    attachCurve(makeCurve({MPoint(-1, 0, 0), MPoint(-1, 1, 0)}, offset), 2);
    plug("deformer").asMObject();
    ASSERT_EQ(deformer().gcdCurves().size(), 2u);
    const YMavoGCDCurve& second = deformer().gcdCurves().at(2);
    EXPECT_EQ(second.index(), 2);
    ASSERT_EQ(second.numCVs(), 2u);
    EXPECT_EQ(second.cv(YMavoGCD::kPose_Current, 1), Yvec3<float>(9.0f, 1.0f, 0.0f));

    EXPECT_EQ(ints("arch_curvesCVCounts"), (std::vector<int>{3, 0, 2}));
    EXPECT_EQ(floats("arch_curvesCVs"),
              (std::vector<float>{0, 0, 0, 0, 1, 0, 0, 2, 0, -2, -2, -3, -2, -1, -3}));
    const MMatrix m = placement();
    EXPECT_DOUBLE_EQ(m(3, 0), 11.0);
    EXPECT_DOUBLE_EQ(m(3, 1), 2.0);
    EXPECT_DOUBLE_EQ(m(3, 2), 3.0);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_DOUBLE_EQ(m(r, c), r == c ? 1.0 : 0.0);

    const MBoundingBox box = node->boundingBox();
    EXPECT_TRUE(box.min().isEquivalent(MPoint(9, 0, 0)));
    EXPECT_TRUE(box.max().isEquivalent(MPoint(11, 4, 3)));
}

// Once bound, the inputs are checked against the bound curves; a failing check fails the computation
// while the value is still published.
TEST_F(GCDeformerNodeTest, ABoundNodeChecksItsCurvesAndStillPublishes) {
    for (unsigned i = 0; i < 3; ++i)
        attachCurve(makeCurve({MPoint(i, 0, 0), MPoint(i, 1, 0), MPoint(i, 2, 0)}), i);
    plug("deformer").asMObject();
    ASSERT_EQ(deformer().gcdCurves().size(), 3u);
    // What the fur node's bind step leaves: bind-pose curves in the shared deformer.
    deformer().state(YMavoGuideCurveDeformer::kState_HaveBindPoseCurves, true);
    ASSERT_TRUE(plug("isBound").setValue(true));
    EXPECT_TRUE(published()->isBound);

    detachCurve(1);
    mavotest::MessageCapture capture;
    MStatus status;
    const std::unique_ptr<YmMavoDeformerData> value = published(&status);
    EXPECT_FALSE(status);
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(value->deformer == node->deformer());
    EXPECT_EQ(capture.errors(),
              "gcDeformerShape: Expected 3 input curves (= number of curves at bind time), but got 2 curves "
              "instead.\n");
    EXPECT_EQ(deformer().gcdCurves().size(), 3u) << "the bound curves stay";
}

TEST_F(GCDeformerNodeTest, ACurveThatAppearsWhileBoundFailsWithoutLeavingAnEmptyCurve) {
    attachCurve(makeCurve({MPoint(0, 0, 0), MPoint(0, 1, 0)}), 0);
    attachCurve(makeCurve({MPoint(1, 0, 0), MPoint(1, 1, 0)}), 1);
    plug("deformer").asMObject();
    deformer().state(YMavoGuideCurveDeformer::kState_HaveBindPoseCurves, true);
    ASSERT_TRUE(plug("isBound").setValue(true));
    detachCurve(1);
    attachCurve(makeCurve({MPoint(2, 0, 0), MPoint(2, 1, 0)}), 4);
    mavotest::MessageCapture capture;
    MStatus status;
    published(&status);
    EXPECT_FALSE(status);
    EXPECT_EQ(capture.errors(), "gcDeformerShape: Expected nurbs curve at index 4 to have 0 cvs, but got 2 instead.\n");
    EXPECT_EQ(deformer().gcdCurves().count(4), 0u);
    EXPECT_EQ(deformer().gcdCurves().size(), 2u);
}

// A bound node whose deformer has no bind-pose curves yet (a reopened scene) rebuilds them unchecked.
TEST_F(GCDeformerNodeTest, ABoundNodeWithoutBindPoseCurvesRebuildsThemFromItsInputs) {
    ASSERT_TRUE(plug("isBound").setValue(true));
    attachCurve(makeCurve({MPoint(0, 0, 0), MPoint(0, 1, 0), MPoint(0, 2, 0)}), 0);
    MStatus status;
    published(&status);
    EXPECT_TRUE(status);
    ASSERT_EQ(deformer().gcdCurves().size(), 1u);
    EXPECT_EQ(deformer().gcdCurves().at(0).numCVs(), 3u);
}

// The settings reach the deformer; the node state takes the deformer out of both uses and out of the
// archive; the render switch and the region name reach the published value without another change.
TEST_F(GCDeformerNodeTest, SettingsStateAndSwitchesReachThePublishedValue) {
    ASSERT_TRUE(plug("envelope").setValue(0.25f));
    ASSERT_TRUE(plug("smoothingCount").setValue(7));
    ASSERT_TRUE(plug("expandedBindingKey").setValue(short(0)));
    ASSERT_TRUE(plug("wetnessBias").setValue(-0.5f));
    ASSERT_TRUE(plug("bindFileName").setValue(MString("/tmp/some.gcd")));
    attachCurve(makeCurve({MPoint(0, 0, 0), MPoint(0, 1, 0)}), 0);
    published();
    EXPECT_FLOAT_EQ(deformer().envelope(), 0.25f);
    EXPECT_EQ(deformer().smoothingCount(), 7u);
    EXPECT_EQ(deformer().expandedBindingKey(), 0);
    EXPECT_FLOAT_EQ(deformer().wetnessBias(), -0.5f);
    EXPECT_FLOAT_EQ(deformer().clumpSensitivity(), 2.0f);
    EXPECT_EQ(deformer().bindFileName(), "/tmp/some.gcd");
    EXPECT_EQ(plug("arch_isEnabled").asInt(), 1);

    ASSERT_TRUE(plug("prmanLive").setValue(false));
    EXPECT_FALSE(published()->isActive(true));
    EXPECT_TRUE(published()->isActive(false));
    EXPECT_EQ(plug("arch_isEnabled").asInt(), 0);
    ASSERT_TRUE(plug("prmanLive").setValue(true));
    ASSERT_TRUE(plug("clumpRegionName").setValue(MString("chin")));
    EXPECT_EQ(published()->regionName, MString("chin"));
    EXPECT_EQ(plug("arch_isEnabled").asInt(), 1);

    ASSERT_TRUE(plug("nodeState").setValue(short(1)));
    const std::unique_ptr<YmMavoDeformerData> value = published();
    ASSERT_NE(value, nullptr);
    EXPECT_FALSE(value->isActive(false));
    EXPECT_FALSE(value->isActive(true));
    EXPECT_EQ(plug("arch_isEnabled").asInt(), 0);
    ASSERT_TRUE(plug("nodeState").setValue(short(0)));
    EXPECT_TRUE(published()->isActive(false));
    EXPECT_EQ(plug("arch_isEnabled").asInt(), 1);

    ASSERT_TRUE(plug("bindFileName").setValue(MString()));
    EXPECT_EQ(plug("arch_isEnabled").asInt(), 0);
}

// An archive output read right after a change sees the deformer of that change.
TEST_F(GCDeformerNodeTest, ArchiveOutputsReadTheDeformerOfTheLatestInputs) {
    EXPECT_NEAR(floats("arch_clumpPreservationCurve").at(10), 10.0f / 255.0f / 0.1f, 1e-5f);
    MRampAttribute ramp(gc, YmMavoGCDeformerNode::ia_clumpPreservation);
    ramp.setValueAtIndex(0.5f, 0);
    const std::vector<float> table = floats("arch_clumpPreservationCurve");
    EXPECT_NEAR(table.at(0), 0.5f, 1e-6f);
    EXPECT_NEAR(deformer().clumpPreservationCurveTable().at(0), 0.5f, 1e-6f);
}

TEST_F(GCDeformerNodeTest, TheBoundingBoxGrowsWithBindPoseStrandsWhenTheyAreDrawn) {
    attachCurve(makeCurve({MPoint(0, 0, 0), MPoint(0, 1, 0)}), 0);
    EXPECT_TRUE(node->boundingBox().max().isEquivalent(MPoint(0, 1, 0)));
    YMavoGCDStrand strand;
    strand.index() = 0;
    strand.vertices() = {Yvec3<float>(5, 5, 5), Yvec3<float>(6, 6, 6)};
    deformer().gcdStrands()[0] = strand;
    EXPECT_TRUE(node->boundingBox().max().isEquivalent(MPoint(0, 1, 0))) << "strands are not drawn";
    ASSERT_TRUE(plug("drawBindPoseStrands").setValue(true));
    EXPECT_TRUE(node->boundingBox().max().isEquivalent(MPoint(6, 6, 6)));
    EXPECT_TRUE(node->boundingBox().min().isEquivalent(MPoint(0, 0, 0)));
}

TEST_F(GCDeformerNodeTest, OnlyGCDeformerNodesAreFoundBehindAnObject) {
    EXPECT_EQ(YmMavoGCDeformerNode::gcDeformerNode(gc), node);
    const MObject transform = MFnDagNode(gc).parent(0);
    EXPECT_EQ(YmMavoGCDeformerNode::gcDeformerNode(transform), nullptr);
    EXPECT_EQ(YmMavoGCDeformerNode::gcDeformerNode(mayasim::createNode("network")), nullptr);
    EXPECT_EQ(YmMavoGCDeformerNode::gcDeformerNode(MObject::kNullObj), nullptr);
}

TEST_F(GCDeformerNodeTest, TheDeformerOutlivesItsNodeWhileAValueHoldsIt) {
    attachCurve(makeCurve({MPoint(0, 0, 0), MPoint(0, 1, 0)}), 0);
    YmMavoDeformerData held;
    held.copy(*published());
    std::weak_ptr<YMavoGuideCurveDeformer> watch = held.deformer;
    {
        // The modifier keeps what it deleted for its undo while it lives.
        MDGModifier modifier;
        ASSERT_TRUE(modifier.deleteNode(MFnDagNode(gc).parent(0)));
        ASSERT_TRUE(modifier.doIt());
    }
    session.resetScene();
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(held.deformer->gcdCurves().size(), 1u);
    held.copy(OtherData());
    EXPECT_TRUE(watch.expired());
}

}  // namespace
