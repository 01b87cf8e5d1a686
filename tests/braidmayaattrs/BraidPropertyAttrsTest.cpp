// The braid attribute vocabulary on curves and on a braid node class, checked against the tables
// the braid toolset documents (written out here by hand, not taken from the code).
#include <gtest/gtest.h>
#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnStringData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <mayasim/Session.h>

#include <cfloat>
#include <string>
#include <vector>

#include "BraidAttrsTestUtil.h"
#include "MayaBraidUtils.h"

namespace {

using braidattrstest::BraidCurveTest;
using braidattrstest::NumericExpectation;

constexpr double kNone = braidattrstest::kNone;

// Children of BraidProperties as documented: name, int?, default, min, max, soft max.
const NumericExpectation kProperties[] = {
    {"SamplingRate", false, 4, 0, kNone, kNone},
    {"MaxNumSamples", true, 5000, 100, 2147483647, kNone},
    {"NumRadialDiv", true, 16, 4, 256, kNone},
    {"RandomSeed", true, 0, 0, 2147483647, kNone},
    {"Tapering", false, 1, 0.01, 1, kNone},
    {"FreqScaling", false, 1, 0, 1, kNone},
    {"StrandsSmoothness", false, 1, 0, 20, kNone},
    {"FlyAwayLoopOffset", false, 2, 1, kNone, kNone},
    {"NumFibers", true, 500, 1, 2147483647, 5000},
    {"FlyAwayLoopProbability", false, 0.6, 0, 1, kNone},
    {"FlyAwayLoopVariance", false, 0.1, 0, 1, kNone},
    {"FlyAwayTipProbability", false, 0.1, 0, 1, kNone},
    {"FlyAwayTipVariance", false, 0.3, 0, kNone, kNone},
    {"FlyAwayTipLength", false, 0, 0, kNone, kNone},
    {"FlyAwayTipClustering", false, 0.1, 0, 1, kNone},
    {"FlyAwayTipClusterSkipRatio", false, 0.5, 0, 1, kNone},
    {"FlyAwayTipNumClusters", false, 4, 1, kNone, kNone},
    {"FiberTwisting", false, 0, kNone, kNone, kNone},
    {"FiberWidth", false, 0.01, 0, kNone, kNone},
    {"FiberTipScale", false, 1, 0, 1, kNone},
    {"FiberTipScaleOffset", false, 0, 0, kNone, kNone},
    {"FiberTipRetraction", false, 0, 0, kNone, kNone},
    {"FiberTipRetractionRange", false, 0, 0, kNone, kNone},
    {"FiberTipCapExtent", false, 0, 0, kNone, kNone},
    {"FiberTipCapShape", false, 1, 0.01, kNone, kNone},
    {"TuftTieStart", false, 0, 0, kNone, kNone},
    {"TuftTieLen", false, 0, 0, kNone, kNone},
    {"TuftTieRadius", false, 0, 0, kNone, kNone},
    {"TuftTransitionLen", false, 0, 0, kNone, kNone},
    {"TuftRadius", false, 1, 0, kNone, kNone},
    {"TuftThickness", false, 1, 0, kNone, kNone},
    {"ScalpConnectionLength", false, 0, 0, kNone, kNone},
};

// Children of a layout layer, names without the layer number.
const NumericExpectation kLayer[] = {
    {"NumStrands", true, 3, 3, 10, kNone},
    {"KnotSize", false, 1, 0.1, 10, kNone},
    {"KnotOffset", false, 0, 0, 1, kNone},
    {"KnotHeterogeneity", false, 0, 0, 5, kNone},
    {"BraidRadius", false, 1, 0, kNone, kNone},
    {"BraidThickness", false, 0.6, kNone, kNone, kNone},
    {"StrandsRadius", false, 2, 0, kNone, kNone},
    {"StrandsThickness", false, 1, 0.01, 1, kNone},
    {"StrandsHeterogeneityFreq", false, 0, 0, 1, kNone},
    {"StrandsHeterogeneityRange", false, 0, 0, 1, kNone},
};

// Checks one numeric attribute against its row; `form` names the form in failures.
void ExpectNumeric(const MObject& attribute, const NumericExpectation& row, const std::string& name,
                   bool curveForm) {
    SCOPED_TRACE(name);
    MFnNumericAttribute fn(attribute);
    EXPECT_EQ(std::string(fn.name().asChar()), name);
    EXPECT_EQ(std::string(fn.shortName().asChar()), "");
    EXPECT_EQ(fn.unitType(), row.isInt ? MFnNumericData::kInt : MFnNumericData::kDouble);
    double d = -1;
    if (row.isInt) {
        int v = -1;
        fn.getDefault(v);
        d = v;
    } else {
        fn.getDefault(d);
    }
    EXPECT_EQ(d, row.defaultValue);
    braidattrstest::ExpectLimits(fn, row);
    EXPECT_EQ(fn.isStorable(), curveForm);
    EXPECT_TRUE(fn.isWritable());
    EXPECT_EQ(fn.isKeyable(), curveForm);
    EXPECT_FALSE(fn.isArray()) << "the children are single values";
}

void ExpectTopology(const MObject& attribute, bool curveForm) {
    MFnTypedAttribute fn(attribute);
    EXPECT_EQ(std::string(fn.name().asChar()), "Topology");
    EXPECT_EQ(fn.attrType(), MFnData::kString);
    MObject data;
    fn.getDefault(data);
    EXPECT_EQ(std::string(MFnStringData(data).string().asChar()), "Standard");
    EXPECT_EQ(fn.isStorable(), curveForm);
    EXPECT_TRUE(fn.isWritable());
    EXPECT_EQ(fn.isKeyable(), curveForm);
}

void ExpectPropertiesCompound(const MObject& compound, bool curveForm) {
    MFnCompoundAttribute fn(compound);
    EXPECT_EQ(std::string(fn.name().asChar()), "BraidProperties");
    ASSERT_EQ(fn.numChildren(), 33u);
    ExpectTopology(fn.child(0), curveForm);
    for (unsigned k = 1; k < 33; ++k) ExpectNumeric(fn.child(k), kProperties[k - 1], kProperties[k - 1].name, curveForm);
}

void ExpectLayerCompound(const MObject& compound, unsigned layer, bool curveForm) {
    MFnCompoundAttribute fn(compound);
    EXPECT_EQ(std::string(fn.name().asChar()), "BraidLayoutParams" + std::to_string(layer));
    ASSERT_EQ(fn.numChildren(), 10u);
    for (unsigned k = 0; k < 10; ++k)
        ExpectNumeric(fn.child(k), kLayer[k], kLayer[k].name + std::to_string(layer), curveForm);
}

void ExpectRenderMode(const MObject& attribute) {
    MFnEnumAttribute fn(attribute);
    EXPECT_EQ(std::string(fn.name().asChar()), "RenderMode");
    short def = -1;
    fn.getDefault(def);
    EXPECT_EQ(def, 1);
    EXPECT_EQ(std::string(fn.fieldName(0).asChar()), "Disabled");
    EXPECT_EQ(std::string(fn.fieldName(1).asChar()), "Strands");
    EXPECT_EQ(std::string(fn.fieldName(2).asChar()), "Fibers");
}

// ---------------------------------------------------------------------------------------------

class CurveForm : public BraidCurveTest, public ::testing::WithParamInterface<bool> {
protected:
    // With or without a modifier, as the parameter says.
    MDGModifier* modifier() { return GetParam() ? &mod : nullptr; }
    MDGModifier mod;
};

TEST_P(CurveForm, PropertiesArriveWithTheDocumentedVocabularyAndAFreshSeedOnce) {
    MObject curve = makeCurve();
    MPlug plug;
    ASSERT_TRUE(GetCurveBraidPropertiesPlug(plug, curve, modifier()));
    EXPECT_EQ(std::string(plug.partialName().asChar()), "BraidProperties");
    MFnCompoundAttribute compound(plug.attribute());
    EXPECT_TRUE(compound.isStorable());
    EXPECT_TRUE(compound.isWritable());
    EXPECT_FALSE(compound.isArray());
    EXPECT_FALSE(compound.isHidden());
    EXPECT_TRUE(compound.isDynamic());
    ExpectPropertiesCompound(plug.attribute(), true);

    MFnDependencyNode fn(curve);
    const int seed = fn.findPlug("RandomSeed", true).asInt();
    EXPECT_GE(seed, 0);
    // Every other child holds its default.
    EXPECT_EQ(fn.findPlug("NumFibers", true).asInt(), 500);
    EXPECT_EQ(fn.findPlug("FlyAwayLoopProbability", true).asDouble(), 0.6);
    EXPECT_EQ(std::string(fn.findPlug("Topology", true).asString().asChar()), "Standard");

    // Asking again keeps every value, the seed included.
    fn.findPlug("Tapering", true).setDouble(0.25);
    const unsigned count = fn.attributeCount();
    MPlug again;
    ASSERT_TRUE(GetCurveBraidPropertiesPlug(again, curve, modifier()));
    EXPECT_EQ(fn.attributeCount(), count);
    EXPECT_EQ(fn.findPlug("RandomSeed", true).asInt(), seed);
    EXPECT_EQ(fn.findPlug("Tapering", true).asDouble(), 0.25);
}

TEST_P(CurveForm, SeedsDifferBetweenCurves) {
    // The seed comes from the time-stamp counter: two curves made one after the other differ.
    std::vector<int> seeds;
    for (int k = 0; k < 3; ++k) {
        MObject curve = makeCurve();
        MPlug plug;
        ASSERT_TRUE(GetCurveBraidPropertiesPlug(plug, curve, modifier()));
        seeds.push_back(MFnDependencyNode(curve).findPlug("RandomSeed", true).asInt());
    }
    EXPECT_NE(seeds[0], seeds[1]);
    EXPECT_NE(seeds[1], seeds[2]);
}

TEST_P(CurveForm, LayoutLayersAreAddedOnDemandWithTheirRadiusChild) {
    MObject curve = makeCurve();
    MPlug layer0, layer2, radius;
    ASSERT_TRUE(GetCurveBraidNodeParametersPlug(layer0, curve, 0, modifier()));
    MFnDependencyNode fn(curve);
    EXPECT_FALSE(fn.hasAttribute("BraidLayoutParams2"));
    ASSERT_TRUE(GetCurveBraidNodeParametersPlug(layer2, curve, 2, modifier()));
    EXPECT_EQ(std::string(layer2.partialName().asChar()), "BraidLayoutParams2");
    ExpectLayerCompound(layer0.attribute(), 0, true);
    ExpectLayerCompound(layer2.attribute(), 2, true);
    EXPECT_FALSE(fn.hasAttribute("BraidLayoutParams1"));

    ASSERT_TRUE(GetCurveBraidNodeRadiusPlug(radius, curve, 2, modifier()));
    EXPECT_EQ(std::string(MFnAttribute(radius.attribute()).name().asChar()), "BraidRadius2");
    EXPECT_EQ(radius.asDouble(), 1.0);
}

TEST_P(CurveForm, RenderModeIsAStoredKeyableEnum) {
    MObject curve = makeCurve();
    MPlug plug;
    ASSERT_TRUE(GetCurveBraidRenderModePlug(plug, curve, modifier()));
    ExpectRenderMode(plug.attribute());
    MFnAttribute fn(plug.attribute());
    EXPECT_TRUE(fn.isStorable());
    EXPECT_TRUE(fn.isKeyable());
    EXPECT_FALSE(fn.isArray());
    EXPECT_EQ(plug.asShort(), 1);
}

TEST_P(CurveForm, EveryCurveOperationRefusesWhatIsNotANurbsCurve) {
    MObject mesh = mayasim::createNode("mesh");
    ASSERT_FALSE(mesh.isNull());
    MFnDependencyNode fn(mesh);
    const unsigned count = fn.attributeCount();
    MPlug plug;
    mayasim::clearMessages();
    EXPECT_FALSE(GetCurveBraidPropertiesPlug(plug, mesh, modifier()));
    EXPECT_FALSE(GetCurveBraidNodeParametersPlug(plug, mesh, 0, modifier()));
    EXPECT_FALSE(GetCurveBraidNodeRadiusPlug(plug, mesh, 0, modifier()));
    EXPECT_FALSE(GetCurveBraidRenderModePlug(plug, mesh, modifier()));
    EXPECT_EQ(fn.attributeCount(), count);
    // Each refusal names its source and the failed attachment.
    const auto errors = mayasim::messageTexts(mayasim::MessageKind::StatusError);
    ASSERT_EQ(errors.size(), 4u);
    for (const std::string& e : errors)
        EXPECT_NE(e.find("ymTrelix [braids/maya/src/MayaBraidUtils("), std::string::npos) << e;
    EXPECT_NE(errors[0].find(")] MFnNurbsCurve::MFnNurbsCurve"), std::string::npos) << errors[0];
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutModifier, CurveForm, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Modifier" : "Direct"; });

TEST_F(BraidCurveTest, AModifierRunsWhatWasQueuedBeforeTogetherWithTheAddition) {
    MObject curve = makeCurve();
    MObject other = makeCurve();
    MPlug first;
    ASSERT_TRUE(GetCurveBraidRenderModePlug(first, other, nullptr));
    MDGModifier mod;
    ASSERT_TRUE(mod.newPlugValueShort(first, 2));
    MPlug plug;
    ASSERT_TRUE(GetCurveBraidPropertiesPlug(plug, curve, &mod));
    EXPECT_EQ(first.asShort(), 2) << "the queued edit ran with the addition";
    // One undo of the modifier takes back both.
    ASSERT_TRUE(mod.undoIt());
    EXPECT_EQ(first.asShort(), 1);
    EXPECT_FALSE(MFnDependencyNode(curve).hasAttribute("BraidProperties"));
}

TEST_F(BraidCurveTest, TheRadiusLookupFailsQuietlyWithoutARadiusChild) {
    // A layer compound of that name but without the radius child (a foreign attribute).
    MObject curve = makeCurve();
    MFnNumericAttribute n;
    MObject child = n.create("Other0", "", MFnNumericData::kDouble, 0.0);
    MFnCompoundAttribute c;
    MObject compound = c.create("BraidLayoutParams0", "");
    c.addChild(child);
    ASSERT_TRUE(MFnDependencyNode(curve).addAttribute(compound));
    mayasim::clearMessages();
    MPlug plug;
    EXPECT_EQ(GetCurveBraidNodeRadiusPlug(plug, curve, 0, nullptr), MS::kFailure);
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::StatusError).empty());
    EXPECT_EQ(std::string(MFnAttribute(plug.attribute()).name().asChar()), "Other0") << "the last child visited";
}

// ---------------------------------------------------------------------------------------------

struct LimitCase {
    double min, max, softMin, softMax;
    bool hasMin, hasMax, hasSoftMin, hasSoftMax;
};

class Limits : public BraidCurveTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(Limits, OnlyLimitsAwayFromTheirSentinelsAreSet) {
    const LimitCase& c = GetParam();
    MFnNumericAttribute fn;
    fn.create("limited", "", MFnNumericData::kDouble, 0.5);
    ASSERT_TRUE(SetNumericAttributeLimits(fn, c.min, c.max, c.softMin, c.softMax));
    EXPECT_EQ(fn.hasMin(), c.hasMin);
    EXPECT_EQ(fn.hasMax(), c.hasMax);
    EXPECT_EQ(fn.hasSoftMin(), c.hasSoftMin);
    EXPECT_EQ(fn.hasSoftMax(), c.hasSoftMax);
    double v = 0;
    if (c.hasMin) {
        EXPECT_TRUE(fn.getMin(v));
        EXPECT_EQ(v, c.min);
    }
    if (c.hasMax) {
        EXPECT_TRUE(fn.getMax(v));
        EXPECT_EQ(v, c.max);
    }
    if (c.hasSoftMin) {
        EXPECT_TRUE(fn.getSoftMin(v));
        EXPECT_EQ(v, c.softMin);
    }
    if (c.hasSoftMax) {
        EXPECT_TRUE(fn.getSoftMax(v));
        EXPECT_EQ(v, c.softMax);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sentinels, Limits,
    ::testing::Values(LimitCase{0, DBL_MAX, -DBL_MAX, DBL_MAX, true, false, false, false},
                      LimitCase{1, DBL_MAX, -DBL_MAX, 5000, true, false, false, true},
                      LimitCase{0, 1, -DBL_MAX, DBL_MAX, true, true, false, false},
                      LimitCase{-2, 2, -1, 1, true, true, true, true},
                      LimitCase{-DBL_MAX, DBL_MAX, -DBL_MAX, DBL_MAX, false, false, false, false}),
    [](const auto& info) {
        const LimitCase& c = info.param;
        return std::string(c.hasMin ? "Min" : "") + (c.hasMax ? "Max" : "") + (c.hasSoftMin ? "SoftMin" : "") +
               (c.hasSoftMax ? "SoftMax" : "") + (c.hasMin || c.hasMax || c.hasSoftMax ? "" : "None");
    });

TEST_F(BraidCurveTest, WideLimitsAcceptWhatTheSliderDoesNotReach) {
    MObject curve = makeCurve();
    MPlug plug;
    ASSERT_TRUE(GetCurveBraidPropertiesPlug(plug, curve, nullptr));
    MFnDependencyNode fn(curve);
    MPlug fibers = fn.findPlug("NumFibers", true);
    ASSERT_TRUE(fibers.setInt(2147483647));
    EXPECT_EQ(fibers.asInt(), 2147483647);
    MPlug twist = fn.findPlug("FiberTwisting", true);
    ASSERT_TRUE(twist.setDouble(-1e300));
    EXPECT_EQ(twist.asDouble(), -1e300);
    MPlug tip = fn.findPlug("FlyAwayTipLength", true);
    ASSERT_TRUE(tip.setDouble(1e12));
    EXPECT_EQ(tip.asDouble(), 1e12);
}

}  // namespace
