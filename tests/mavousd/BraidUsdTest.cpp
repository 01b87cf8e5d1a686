// Braids through maya-usd in a batch session with ymMavo, ymMavoUsd and maya-usd loaded: braid
// curves exported with the chaser "trelix" become braid-curves prims carrying their braid
// properties and relations, and import back as braid curves; the braid debris, deformer and
// wind-motion nodes export as their prims. Every written file is also read by TinyUSDZ, whose
// reading must hold the same values.
#include <Alembic/Abc/All.h>
#include <Alembic/AbcCoreOgawa/All.h>
#include <Alembic/AbcGeom/All.h>
#include <maya/MAnimControl.h>
#include <maya/MCommandResult.h>
#include <maya/MDGMessage.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFileIO.h>
#include <maya/MFloatArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnAnimCurve.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnFloatArrayData.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnNurbsCurveData.h>
#include <maya/MFnTransform.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNumericData.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MSelectionList.h>
#include <maya/MTime.h>
#include <maya/MVector.h>
#include <maya/MVectorArray.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <mayausdsim/Registries.h>
#include <mayaUsd/fileio/primWriterRegistry.h>

#include <pxr/base/gf/interval.h>
#include <pxr/base/gf/vec3d.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/plug/registry.h>
#include <pxr/base/vt/array.h>
#include <pxr/usd/sdf/assetPath.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/listOp.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/xformable.h>
#include <pxr/usd/usdGeom/nurbsCurves.h>

#include <gtest/gtest.h>
#include "UsdJobSession.h"
#include <mavotest/Process.h>
#include <mavotest/TempDir.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "usd/BraidDebrisQuery.h"
#include "usd/BraidProcedural.h"
#include "usd/BraidDeformerQuery.h"
#include "usd/BraidWindMotionQuery.h"
#include "TrelixExportChaser.h"
#include "TrelixPrimWriters.h"
#include "YMMapManager.h"
#include "schema/BraidCurves.h"
#include "schema/BraidDeformer.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

bool mel(const std::string& text) { return bool(mayasim::executeMel(text, false)); }

using usdjobs::joined;

using usdjobs::readText;

// The scalars of a braid curve as their Maya names and types say; the USD name is the namespace
// and the Maya name, less the trailing "0" of the ten layout parameters.
struct Scalar {
    const char* maya;
    bool isInt;
};
const Scalar kScalars[] = {
    {"NumStrands0", true},         {"KnotSize0", false},          {"KnotOffset0", false},
    {"KnotHeterogeneity0", false}, {"BraidRadius0", false},       {"BraidThickness0", false},
    {"StrandsRadius0", false},     {"StrandsThickness0", false},  {"StrandsHeterogeneityFreq0", false},
    {"StrandsHeterogeneityRange0", false}, {"SamplingRate", false}, {"MaxNumSamples", true},
    {"NumRadialDiv", true},        {"RandomSeed", true},          {"Tapering", false},
    {"FreqScaling", false},        {"StrandsSmoothness", false},  {"FlyAwayLoopOffset", false},
    {"NumFibers", true},           {"FlyAwayLoopProbability", false}, {"FlyAwayLoopVariance", false},
    {"FlyAwayTipProbability", false}, {"FlyAwayTipVariance", false}, {"FlyAwayTipLength", false},
    {"FlyAwayTipClustering", false}, {"FlyAwayTipClusterSkipRatio", false}, {"FlyAwayTipNumClusters", false},
    {"FiberTwisting", false},      {"FiberWidth", false},         {"FiberTipScale", false},
    {"FiberTipScaleOffset", false}, {"FiberTipRetraction", false}, {"FiberTipRetractionRange", false},
    {"FiberTipCapExtent", false},  {"FiberTipCapShape", false},   {"TuftTieStart", false},
    {"TuftTieLen", false},         {"TuftTieRadius", false},      {"TuftTransitionLen", false},
    {"TuftRadius", false},         {"TuftThickness", false},      {"ScalpConnectionLength", false},
};

std::string usdScalarName(int row) {
    std::string name = kScalars[row].maya;
    if (row < 10) return "BraidLayout:" + name.substr(0, name.size() - 1);
    return "BraidProperties:" + name;
}

MObject nodeNamed(const std::string& name) {
    MSelectionList list;
    if (!list.add(name.c_str())) return MObject();
    MObject node;
    list.getDependNode(0, node);
    return node;
}

MPlug plugOf(const std::string& node, const char* attribute) {
    return MFnDependencyNode(nodeNamed(node)).findPlug(attribute, true);
}

void setDoubles(const std::string& node, const char* attribute, const std::vector<double>& values) {
    MDoubleArray array;
    for (double v : values) array.append(v);
    MFnDoubleArrayData data;
    ASSERT_TRUE(plugOf(node, attribute).setMObject(data.create(array))) << node << "." << attribute;
}

void setVectors(const std::string& node, const char* attribute, const std::vector<GfVec3d>& values) {
    MVectorArray array;
    for (const GfVec3d& v : values) array.append(MVector(v[0], v[1], v[2]));
    MFnVectorArrayData data;
    ASSERT_TRUE(plugOf(node, attribute).setMObject(data.create(array))) << node << "." << attribute;
}

std::vector<double> doublesOf(const std::string& node, const char* attribute) {
    MFnDoubleArrayData data(plugOf(node, attribute).asMObject());
    const MDoubleArray a = data.array();
    std::vector<double> out;
    for (unsigned int i = 0; i < a.length(); ++i) out.push_back(a[i]);
    return out;
}

std::vector<GfVec3d> vectorsOf(const std::string& node, const char* attribute) {
    MFnVectorArrayData data(plugOf(node, attribute).asMObject());
    const MVectorArray a = data.array();
    std::vector<GfVec3d> out;
    for (unsigned int i = 0; i < a.length(); ++i) out.emplace_back(a[i].x, a[i].y, a[i].z);
    return out;
}

template <class T>
T valueOf(const UsdPrim& prim, const std::string& name, UsdTimeCode time = UsdTimeCode::Default()) {
    T value{};
    EXPECT_TRUE(prim.GetAttribute(TfToken(name)).Get(&value, time)) << prim.GetPath() << "." << name;
    return value;
}

using usdjobs::expectTinyUsdzReadsTheSame;

class BraidUsdTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(usdjobs::startSession(files.path())); }

    std::string file(const std::string& name) const { return files.path() + "/" + name; }

    // A cubic curve of eight CVs under the transform `name`, shape `name`Shape.
    static void makeCurve(const std::string& name, double y) {
        MPointArray points;
        for (int k = 0; k < 8; ++k) points.append(MPoint(1.5 * k, y + 0.5 * (k % 2), 0.25 * k));
        MDoubleArray knots;
        for (double k : {0.0, 0.0, 0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 5.0, 5.0}) knots.append(k);
        MFnTransform transform;
        MObject parent = transform.create();
        transform.setName(name.c_str());
        MFnNurbsCurve fn;
        MStatus status;
        const MObject shape = fn.create(points, knots, 3, MFnNurbsCurve::kOpen, false, false, parent, &status);
        ASSERT_TRUE(status);
        MFnDependencyNode(shape).setName((name + "Shape").c_str());
    }

    // A braid core node and braid curves connected to it, which gives them their braid attributes.
    void makeBraids(const std::vector<std::string>& names) {
        ASSERT_TRUE(mel("createNode transform -n braid; createNode ymBraidCore -n braidShape -p braid"));
        std::string shapes;
        double y = 0.0;
        for (const std::string& n : names) {
            ASSERT_NO_FATAL_FAILURE(makeCurve(n, y += 1.0));
            shapes += " " + n + "Shape";
        }
        ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape" + shapes)) << joined(mayasim::MessageKind::Error);
        for (const std::string& n : names)
            ASSERT_TRUE(MFnDependencyNode(nodeNamed(n + "Shape")).hasAttribute("TrelixEnable")) << n;
    }

    // Guide curves guide<k> of the given point counts, connected to the deformer's tip guides in
    // order: point i of all of them, counted across the curves, lies at (3i + 1, 3i + 2, 3i + 3).
    void makeGuides(const char* deformer, const std::vector<unsigned>& counts) {
        unsigned i = 0;
        for (unsigned g = 0; g < counts.size(); ++g) {
            MPointArray points;
            for (unsigned k = 0; k < counts[g]; ++k, ++i) points.append(MPoint(3.0 * i + 1, 3.0 * i + 2, 3.0 * i + 3));
            MDoubleArray knots;
            for (unsigned k = 0; k < counts[g] + 2; ++k)
                knots.append(k < 2 ? 0.0 : std::min<double>(k - 2.0, counts[g] - 3.0));
            MFnTransform transform;
            MObject parent = transform.create();
            const std::string name = "guide" + std::to_string(g);
            transform.setName(name.c_str());
            MFnNurbsCurve fn;
            MStatus status;
            const MObject shape = fn.create(points, knots, 3, MFnNurbsCurve::kOpen, false, false, parent, &status);
            ASSERT_TRUE(status);
            MFnDependencyNode(shape).setName((name + "Shape").c_str());
            ASSERT_TRUE(mel("connectAttr " + name + "Shape.worldSpace[0] " + deformer + ".inFlyAwayTipGuides[" +
                            std::to_string(g) + "]"));
        }
    }

    // While it lives, control point `cv` of the curve lies 1 higher in y from frame `from` on, as the
    // export job steps the time: the guides change at that frame only.
    class GuideStep {
    public:
        GuideStep(const char* curve, unsigned cv, double from) : m_curve(nodeNamed(curve)), m_cv(cv), m_from(from) {
            MFnNurbsCurve(m_curve).getCV(m_cv, m_rest);
            m_id = MDGMessage::addTimeChangeCallback(Moved, this);
        }
        ~GuideStep() { MMessage::removeCallback(m_id); }

    private:
        static void Moved(MTime& time, void* clientData) {
            auto* self = static_cast<GuideStep*>(clientData);
            MFnNurbsCurve fn(self->m_curve);
            const bool up = time.as(MTime::uiUnit()) >= self->m_from;
            fn.setCV(self->m_cv, self->m_rest + MVector(0, up ? 1.0 : 0.0, 0));
            fn.updateCurve();
        }
        MObject m_curve;
        unsigned m_cv;
        double m_from;
        MPoint m_rest;
        MCallbackId m_id = 0;
    };

    // Keys `attribute` of `node` with stepped keys at the given frames: the value holds from each
    // key's frame until the next key's.
    static void keyStepped(const std::string& node, const char* attribute,
                           const std::vector<std::pair<double, double>>& keys) {
        MFnAnimCurve curve;
        MStatus status;
        curve.create(plugOf(node, attribute), nullptr, &status);
        ASSERT_TRUE(status) << node << "." << attribute;
        for (const auto& [frame, value] : keys) {
            curve.addKey(MTime(frame, MTime::uiUnit()), value, MFnAnimCurve::kTangentStep, MFnAnimCurve::kTangentStep,
                         nullptr, &status);
            ASSERT_TRUE(status) << node << "." << attribute << " at " << frame;
        }
    }

    mavotest::TempDir files;
    mayasim::Session session;
};

// A braid curve becomes a braid-curves prim at the curve's prim: the curve data maya-usd wrote,
// the 42 scalars, the reference arrays four doubles to a point with their counts, the sample counts,
// the render mode and the attribute version, and a relation to its wind-motion and debris prims.
// A curve without "TrelixEnable" stays a plain NURBS-curves prim; one whose "TrelixEnable" is 0
// still becomes braid curves.
TEST_F(BraidUsdTest, ABraidCurveExportsAsBraidCurvesWithItsPropertiesAndRelations) {
    ASSERT_NO_FATAL_FAILURE(makeBraids({"c0", "c1"}));
    ASSERT_NO_FATAL_FAILURE(makeCurve("plain", 5.0));
    ASSERT_TRUE(mel("setAttr c1Shape.TrelixEnable 0; setAttr c0Shape.NumFibers 40; setAttr c0Shape.RenderMode 2"));
    ASSERT_NO_FATAL_FAILURE(setDoubles("c0Shape", "RefCurveCVs", {1, 2, 3, 1, 4, 5, 6, 1, 7, 8}));
    ASSERT_NO_FATAL_FAILURE(setVectors("c0Shape", "RefNormalValues", {GfVec3d(0, 1, 0), GfVec3d(0, 0, 1),
                                                                      GfVec3d(1, 0, 0), GfVec3d(0, 1, 0),
                                                                      GfVec3d(0, 0, 1)}));
    ASSERT_NO_FATAL_FAILURE(setDoubles("c0Shape", "RefNormalParams", {0.0, 0.5, 1.0}));
    ASSERT_NO_FATAL_FAILURE(setDoubles("c0Shape", "RefRadiusValues", {0.25, 0.5}));
    ASSERT_NO_FATAL_FAILURE(setDoubles("c0Shape", "RefRadiusParams", {0.0, 0.5, 1.0}));
    ASSERT_NO_FATAL_FAILURE(setVectors("c0Shape", "NormalValues", {GfVec3d(0, 1, 0), GfVec3d(1, 0, 0)}));
    ASSERT_NO_FATAL_FAILURE(setDoubles("c0Shape", "NormalParams", {0.0, 0.4, 1.0}));
    ASSERT_NO_FATAL_FAILURE(setDoubles("c0Shape", "RadiusValues", {0.1}));
    ASSERT_NO_FATAL_FAILURE(setDoubles("c0Shape", "RadiusParams", {0.0, 1.0}));
    // The wind and debris nodes by their own commands; the debris reaches the curve through its
    // slot set "DebrisParams0", whose name only begins with "DebrisParams".
    ASSERT_TRUE(mel("createNode transform -n wind; createNode ymBraidWindMotion -n windShape -p wind;"
                    "ymMavoConnectBraidWindMotionNode windShape c0Shape"))
        << joined(mayasim::MessageKind::Error);
    ASSERT_TRUE(mel("createNode transform -n debris; createNode ymBraidDebris -n debrisShape -p debris;"
                    "ymMavoConnectBraidDebrisToCurve debrisShape c0Shape"))
        << joined(mayasim::MessageKind::Error);
    ASSERT_TRUE(plugOf("c0Shape", "DebrisParams0").isConnected());
    mayasim::clearMessages();
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + file("braids.usda") + "\" -frameRange 1 2 -chaser trelix"));
    const std::string errors = joined(mayasim::MessageKind::Error);
    // c1 carries every braid attribute too; c0's errors would be its own.
    EXPECT_EQ(errors.find("ymTrelixUsd (c0Shape)"), std::string::npos) << errors;
    const UsdStageRefPtr stage = UsdStage::Open(file("braids.usda"), UsdStage::LoadNone);
    ASSERT_TRUE(stage);
    const UsdPrim c0 = stage->GetPrimAtPath(SdfPath("/c0"));
    ASSERT_TRUE(c0) << readText(file("braids.usda"));
    EXPECT_EQ(c0.GetTypeName(), TfToken("OrvoTrelixCurves"));
    EXPECT_EQ(stage->GetPrimAtPath(SdfPath("/c1")).GetTypeName(), TfToken("OrvoTrelixCurves"));
    EXPECT_EQ(stage->GetPrimAtPath(SdfPath("/plain")).GetTypeName(), TfToken("NurbsCurves"));
    // The curve data maya-usd wrote is still there.
    EXPECT_EQ(valueOf<VtArray<int>>(c0, "curveVertexCounts"), VtArray<int>(1, 8));
    EXPECT_EQ(valueOf<VtArray<GfVec3f>>(c0, "points").size(), 8u);

    const MFnDependencyNode curve(nodeNamed("c0Shape"));
    for (int row = 0; row < 42; ++row) {
        const MPlug plug = curve.findPlug(kScalars[row].maya, true);
        if (kScalars[row].isInt)
            EXPECT_EQ(valueOf<int>(c0, usdScalarName(row)), plug.asInt()) << kScalars[row].maya;
        else
            EXPECT_EQ(valueOf<double>(c0, usdScalarName(row)), plug.asDouble()) << kScalars[row].maya;
        EXPECT_EQ(c0.GetAttribute(TfToken(usdScalarName(row))).GetNumTimeSamples(), 0u) << kScalars[row].maya;
    }
    EXPECT_EQ(valueOf<int>(c0, "BraidProperties:NumFibers"), 40);

    const VtArray<GfVec3f> refCVs = valueOf<VtArray<GfVec3f>>(c0, "Ref:CurveCVs");
    ASSERT_EQ(refCVs.size(), 2u);
    EXPECT_EQ(refCVs[0], GfVec3f(1, 2, 3));
    EXPECT_EQ(refCVs[1], GfVec3f(4, 5, 6));
    EXPECT_EQ(valueOf<VtArray<int>>(c0, "Ref:CurveVertexCounts"), VtArray<int>(1, 2));
    EXPECT_EQ(valueOf<VtArray<GfVec3d>>(c0, "Ref:NormalValues").size(), 5u);
    EXPECT_EQ(valueOf<VtArray<int>>(c0, "Ref:NormalCounts"), VtArray<int>(1, 3));
    EXPECT_EQ(valueOf<VtArray<int>>(c0, "Ref:RadiusCounts"), VtArray<int>(1, 2));
    EXPECT_EQ(valueOf<VtArray<int>>(c0, "Samples:NormalCounts"), VtArray<int>(1, 2));
    EXPECT_EQ(valueOf<VtArray<int>>(c0, "Samples:RadiusCounts"), VtArray<int>(1, 1));
    EXPECT_EQ(valueOf<VtArray<double>>(c0, "Samples:NormalParams"), VtArray<double>({0.0, 0.4, 1.0}));
    EXPECT_EQ(c0.GetAttribute(TfToken("Samples:NormalParams")).GetNumTimeSamples(), 0u);
    EXPECT_EQ(valueOf<TfToken>(c0, "RenderMode"), TfToken("RenderModeFibers"));
    EXPECT_EQ(valueOf<int>(c0, "BraidSchemaVersion"), curve.findPlug("BraidAttribVersion", true).asInt());

    SdfPathVector wind, debris;
    ASSERT_TRUE(c0.GetRelationship(TfToken("WindMotion:Node")).GetTargets(&wind));
    EXPECT_EQ(wind, SdfPathVector{SdfPath("/wind")});
    ASSERT_TRUE(c0.GetRelationship(TfToken("Debris:Nodes")).GetTargets(&debris));
    EXPECT_EQ(debris, SdfPathVector{SdfPath("/debris")});
    EXPECT_FALSE(c0.GetRelationship(TfToken("Deformer:Node")).HasAuthoredTargets());
    EXPECT_FALSE(stage->GetPrimAtPath(SdfPath("/c1")).GetRelationship(TfToken("Debris:Nodes")).HasAuthoredTargets());

    expectTinyUsdzReadsTheSame(file("braids.usda"), "/c0");
    // Each curve the export wrote is a curves prim that reads back consistently at both frames.
    EXPECT_TRUE(
        mavotest::readsBackConsistently(mavotest::readBackUsd(file("braids.usda")), {"/c0", "/c1", "/plain"}));
}

// A render mode selects its token by its two low bits.
TEST_F(BraidUsdTest, TheRenderModeTokenComesFromItsLowTwoBits) {
    ASSERT_NO_FATAL_FAILURE(makeBraids({"c0"}));
    const struct {
        short value;
        const char* token;
    } cases[] = {{0, "RenderModeDisabled"}, {1, "RenderModeStrands"}, {2, "RenderModeFibers"},
                 {3, "RenderModeDisabled"}, {5, "RenderModeStrands"}};
    for (const auto& c : cases) {
        UsdStageRefPtr stage = UsdStage::CreateInMemory();
        auto curves = jentra::trelix::usd::BraidCurves::Define(stage, SdfPath("/c0"));
        ASSERT_TRUE(plugOf("c0Shape", "RenderMode").setValue(c.value));
        MDagPath path;
        MDagPath::getAPathTo(nodeNamed("c0Shape"), path);
        TrelixUsd::ExportStaticBraidProps(curves, path);
        EXPECT_EQ(valueOf<TfToken>(curves.GetPrim(), "RenderMode"), TfToken(c.token)) << c.value;
    }
}

// A curve without braid attributes: every scalar and the render mode are reported missing and not
// written, the reference arrays are written empty with counts of 0, and an array plug holding another
// data type is reported and counts as empty.
TEST_F(BraidUsdTest, ACurveWithoutBraidAttributesGetsEmptyArraysAndSaysWhatIsMissing) {
    ASSERT_NO_FATAL_FAILURE(makeCurve("v0", 0.0));
    ASSERT_TRUE(mel("addAttr -ln RefCurveKnots -dt vectorArray v0Shape"));
    ASSERT_NO_FATAL_FAILURE(setVectors("v0Shape", "RefCurveKnots", {GfVec3d(1, 2, 3)}));
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    auto curves = jentra::trelix::usd::BraidCurves::Define(stage, SdfPath("/v0"));
    MDagPath path;
    MDagPath::getAPathTo(nodeNamed("v0Shape"), path);
    mayasim::clearMessages();
    TrelixUsd::ExportStaticBraidProps(curves, path);
    const std::vector<std::string> errors = mayasim::messageTexts(mayasim::MessageKind::Error);
    const auto has = [&](const std::string& text) {
        return std::find(errors.begin(), errors.end(), "ymTrelixUsd (v0Shape): " + text) != errors.end();
    };
    for (const Scalar& scalar : kScalars)
        EXPECT_TRUE(has(std::string("Could not get plug '") + scalar.maya + "' from Maya node.")) << scalar.maya;
    EXPECT_TRUE(has("Could not get plug 'BraidAttribVersion' from Maya node."));
    EXPECT_TRUE(has("[ExportChaser] could not get plug 'RenderMode' from braid curve."));
    EXPECT_TRUE(has("[ExportChaser] wrong datatype 'RefCurveKnots'"));
    EXPECT_EQ(errors.size(), 42u + 3u) << joined(mayasim::MessageKind::Error);
    const UsdPrim prim = curves.GetPrim();
    for (int row = 0; row < 42; ++row) EXPECT_FALSE(prim.GetAttribute(TfToken(usdScalarName(row))).HasAuthoredValue());
    EXPECT_FALSE(prim.GetAttribute(TfToken("RenderMode")).HasAuthoredValue());
    EXPECT_TRUE(valueOf<VtArray<GfVec3f>>(prim, "Ref:CurveCVs").empty());
    EXPECT_TRUE(valueOf<VtArray<double>>(prim, "Ref:CurveKnots").empty());
    for (const char* counts : {"Ref:CurveVertexCounts", "Ref:NormalCounts", "Ref:RadiusCounts", "Samples:NormalCounts",
                               "Samples:RadiusCounts"})
        EXPECT_EQ(valueOf<VtArray<int>>(prim, counts), VtArray<int>(1, 0)) << counts;
}

// The dynamic samples follow the sample rule: a value that never changes keeps only its default; one
// that is A at the default write and at frame 1 and B at frame 2 has no default and the samples
// {1: A, 2: B}; one that changes at the first frame replaces the default and has no sample.
// Curve velocities are narrowed to floats.
TEST_F(BraidUsdTest, DynamicSamplesAreWrittenOnlyWhereTheyChange) {
    ASSERT_NO_FATAL_FAILURE(makeBraids({"c0"}));
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    auto curves = jentra::trelix::usd::BraidCurves::Define(stage, SdfPath("/c0"));
    MDagPath path;
    MDagPath::getAPathTo(nodeNamed("c0Shape"), path);
    const UsdTimeCode def = UsdTimeCode::Default();
    ASSERT_NO_FATAL_FAILURE(setVectors("c0Shape", "NormalValues", {GfVec3d(0, 1, 0)}));
    ASSERT_NO_FATAL_FAILURE(setDoubles("c0Shape", "RadiusValues", {0.5}));
    ASSERT_NO_FATAL_FAILURE(setDoubles("c0Shape", "NormalParams", {0.25}));
    TrelixUsd::ExportDynamicBraidProps(curves, path, def, def);
    ASSERT_NO_FATAL_FAILURE(setDoubles("c0Shape", "NormalParams", {0.75}));
    TrelixUsd::ExportDynamicBraidProps(curves, path, UsdTimeCode(1), def);
    ASSERT_NO_FATAL_FAILURE(setDoubles("c0Shape", "RadiusValues", {0.8}));
    TrelixUsd::ExportDynamicBraidProps(curves, path, UsdTimeCode(2), UsdTimeCode(1));
    TrelixUsd::ExportDynamicBraidProps(curves, path, UsdTimeCode(3), UsdTimeCode(2));

    const UsdAttribute normals = curves.GetPrim().GetAttribute(TfToken("Samples:NormalValues"));
    EXPECT_EQ(normals.GetNumTimeSamples(), 0u);
    EXPECT_EQ(valueOf<VtArray<GfVec3d>>(curves.GetPrim(), "Samples:NormalValues"), VtArray<GfVec3d>(1, GfVec3d(0, 1, 0)));
    const UsdAttribute params = curves.GetPrim().GetAttribute(TfToken("Samples:NormalParams"));
    EXPECT_EQ(params.GetNumTimeSamples(), 0u);
    EXPECT_EQ(valueOf<VtArray<double>>(curves.GetPrim(), "Samples:NormalParams"), VtArray<double>(1, 0.75));
    const UsdAttribute radii = curves.GetPrim().GetAttribute(TfToken("Samples:RadiusValues"));
    EXPECT_FALSE(radii.HasAuthoredValue() && curves.GetPrim().GetStage()->GetRootLayer()->HasField(
                                                 radii.GetPath(), TfToken("default")));
    std::vector<double> times;
    ASSERT_TRUE(radii.GetTimeSamples(&times));
    EXPECT_EQ(times, (std::vector<double>{1, 2}));
    EXPECT_EQ(valueOf<VtArray<double>>(curves.GetPrim(), "Samples:RadiusValues", UsdTimeCode(1)), VtArray<double>(1, 0.5));
    EXPECT_EQ(valueOf<VtArray<double>>(curves.GetPrim(), "Samples:RadiusValues", UsdTimeCode(2)), VtArray<double>(1, 0.8));

    // A curve whose velocities are its own to set (a braid curve's come from its wind node).
    ASSERT_NO_FATAL_FAILURE(makeCurve("v0", 0.0));
    ASSERT_TRUE(mel("addAttr -ln CurveVelocities -dt vectorArray v0Shape"));
    ASSERT_NO_FATAL_FAILURE(setVectors("v0Shape", "CurveVelocities", {GfVec3d(0.1, 0.2, 1.0 / 3.0), GfVec3d(1e-40, 0, -2)}));
    auto moving = jentra::trelix::usd::BraidCurves::Define(stage, SdfPath("/v0"));
    MDagPath v0;
    MDagPath::getAPathTo(nodeNamed("v0Shape"), v0);
    TrelixUsd::ExportDynamicBraidProps(moving, v0, def, def);
    const VtArray<GfVec3f> velocities = valueOf<VtArray<GfVec3f>>(moving.GetPrim(), "velocities");
    ASSERT_EQ(velocities.size(), 2u);
    EXPECT_EQ(velocities[0], GfVec3f(0.1f, 0.2f, float(1.0 / 3.0)));
    EXPECT_EQ(velocities[1], GfVec3f(float(1e-40), 0.0f, -2.0f));
    // The sample arrays it lacks are written empty.
    EXPECT_EQ(valueOf<VtArray<GfVec3d>>(moving.GetPrim(), "Samples:NormalValues").size(), 0u);
}

// A braid curve exported and imported into an emptied scene is a braid curve again: the same CVs,
// knots and degree, the 42 scalars, the reference and sample arrays, and "TrelixEnable" 1.
TEST_F(BraidUsdTest, AnExportedBraidImportsWithItsScalarsAndArrays) {
    ASSERT_NO_FATAL_FAILURE(makeBraids({"c0"}));
    ASSERT_TRUE(mel("setAttr c0Shape.NumFibers 40; setAttr c0Shape.RenderMode 2"));
    ASSERT_NO_FATAL_FAILURE(setDoubles("c0Shape", "RefCurveCVs", {1, 2, 3, 1, 4, 5, 6, 1, 7, 8, 9, 1}));
    ASSERT_NO_FATAL_FAILURE(setDoubles("c0Shape", "RefCurveKnots", {0, 0, 0, 1, 1}));
    ASSERT_NO_FATAL_FAILURE(setVectors("c0Shape", "RefNormalValues", {GfVec3d(0, 1, 0), GfVec3d(0, 0, 1)}));
    ASSERT_NO_FATAL_FAILURE(setDoubles("c0Shape", "RefNormalParams", {0.0, 1.0}));
    ASSERT_NO_FATAL_FAILURE(setDoubles("c0Shape", "RefRadiusValues", {0.25, 0.5, 0.75}));
    ASSERT_NO_FATAL_FAILURE(setDoubles("c0Shape", "RefRadiusParams", {0.0, 0.5, 1.0}));
    ASSERT_NO_FATAL_FAILURE(setVectors("c0Shape", "NormalValues", {GfVec3d(0, 1, 0), GfVec3d(1, 0, 0)}));
    ASSERT_NO_FATAL_FAILURE(setDoubles("c0Shape", "NormalParams", {0.0, 1.0}));
    ASSERT_NO_FATAL_FAILURE(setDoubles("c0Shape", "RadiusValues", {0.1, 0.2}));
    ASSERT_NO_FATAL_FAILURE(setDoubles("c0Shape", "RadiusParams", {0.0, 1.0}));
    MFnNurbsCurve before(nodeNamed("c0Shape"));
    MPointArray cvsBefore;
    MDoubleArray knotsBefore;
    before.getCVs(cvsBefore);
    before.getKnots(knotsBefore);
    std::vector<double> scalars;
    for (const Scalar& s : kScalars)
        scalars.push_back(s.isInt ? double(plugOf("c0Shape", s.maya).asInt()) : plugOf("c0Shape", s.maya).asDouble());
    const char* arrays[] = {"RefCurveCVs", "RefCurveKnots", "RefNormalParams", "RefRadiusValues", "RefRadiusParams",
                            "NormalParams", "RadiusValues", "RadiusParams"};
    std::vector<std::vector<double>> arraysBefore;
    for (const char* a : arrays) arraysBefore.push_back(doublesOf("c0Shape", a));
    const std::vector<GfVec3d> refNormals = vectorsOf("c0Shape", "RefNormalValues");
    const std::vector<GfVec3d> normals = vectorsOf("c0Shape", "NormalValues");
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + file("braid.usda") + "\" -chaser trelix"));

    session.resetScene();
    mayasim::clearMessages();
    ASSERT_TRUE(mel("mayaUSDImport -file \"" + file("braid.usda") + "\"")) << joined(mayasim::MessageKind::Error);
    EXPECT_EQ(joined(mayasim::MessageKind::Error), "");
    const MObject shape = nodeNamed("c0Shape");
    ASSERT_FALSE(shape.isNull());
    MFnNurbsCurve after(shape);
    MPointArray cvsAfter;
    MDoubleArray knotsAfter;
    after.getCVs(cvsAfter);
    after.getKnots(knotsAfter);
    EXPECT_EQ(after.degree(), 3);
    ASSERT_EQ(cvsAfter.length(), cvsBefore.length());
    for (unsigned int i = 0; i < cvsAfter.length(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(cvsAfter[i][k], cvsBefore[i][k], 1e-6) << i;
    ASSERT_EQ(knotsAfter.length(), knotsBefore.length());
    for (unsigned int i = 0; i < knotsAfter.length(); ++i) EXPECT_EQ(knotsAfter[i], knotsBefore[i]) << i;
    for (std::size_t row = 0; row < 42; ++row) {
        const MPlug plug = plugOf("c0Shape", kScalars[row].maya);
        EXPECT_EQ(kScalars[row].isInt ? double(plug.asInt()) : plug.asDouble(), scalars[row]) << kScalars[row].maya;
    }
    for (std::size_t k = 0; k < std::size(arrays); ++k) EXPECT_EQ(doublesOf("c0Shape", arrays[k]), arraysBefore[k]) << arrays[k];
    EXPECT_EQ(vectorsOf("c0Shape", "RefNormalValues"), refNormals);
    EXPECT_EQ(vectorsOf("c0Shape", "NormalValues"), normals);
    EXPECT_EQ(plugOf("c0Shape", "TrelixEnable").asInt(), 1);
}

// Hand-written braid prims: only the first curve is built, Maya drops the first and last USD knot,
// points and samples are read at the first points sample in the import's interval, a legacy prim is
// read alike, a negative count counts 0, and a first curve that does not hold together is skipped.
TEST_F(BraidUsdTest, TheReaderBuildsTheFirstCurveAndSkipsBrokenOnes) {
    const std::string points5 = "[(0, 0, 0), (1, 0, 0), (2, 1, 0), (3, 1, 0), (4, 0, 0)]";
    const auto braid = [&](const std::string& type, const std::string& name, const std::string& body) {
        return "    def " + type + " \"" + name + "\"\n    {\n" + body + "    }\n";
    };
    const std::string topology = "        int[] curveVertexCounts = [5, 7]\n        int[] order = [4]\n"
                                 "        double[] knots = [0, 0, 0, 0, 1, 2, 2, 2, 2]\n";
    std::string text =
        "#usda 1.0\ndef Xform \"root\"\n{\n" +
        braid("OrvoTrelixCurves", "braid1",
              topology + "        point3f[] points.timeSamples = {10: " + points5 + ", 20: " + points5 + "}\n"
              "        int[] Samples:NormalCounts = [6]\n"
              "        normal3d[] Samples:NormalValues.timeSamples = {10: [(0,1,0),(0,1,0),(0,1,0),(0,1,0),(0,1,0)]}\n"
              "        double[] Samples:NormalParams.timeSamples = {10: [0, 0.2, 0.4, 0.6, 0.8, 1], 20: [1, 1, 1, 1, 1, 1]}\n"
              "        int[] Samples:RadiusCounts = [-4]\n        double[] Samples:RadiusValues = [0.5]\n"
              "        int[] Ref:CurveVertexCounts = [0]\n        double[] Ref:CurveKnots = [7, 8, 9]\n"
              "        int BraidLayout:NumStrands = 5\n") +
        braid("TrelixCurves", "legacy", topology + "        point3f[] points = " + points5 + "\n"
              "        int[] Ref:CurveVertexCounts = [3]\n        point3f[] Ref:CurveCVs = [(1, 2, 3), (4, 5, 6)]\n") +
        braid("OrvoTrelixCurves", "shortKnots",
              "        int[] curveVertexCounts = [5]\n        int[] order = [4]\n        double[] knots = [0, 0, 0, 1, 2, 2, 2]\n"
              "        point3f[] points = " + points5 + "\n") +
        braid("OrvoTrelixCurves", "fewPoints",
              "        int[] curveVertexCounts = [6]\n        int[] order = [4]\n"
              "        double[] knots = [0, 0, 0, 0, 1, 2, 3, 3, 3, 3]\n        point3f[] points = " + points5 + "\n") +
        braid("OrvoTrelixCurves", "noOrder", "        int[] curveVertexCounts = [5]\n        int[] order = [0]\n"
              "        double[] knots = [0, 0, 0, 0, 1, 2, 2, 2, 2]\n        point3f[] points = " + points5 + "\n");
    // First counts past what any prim holds, or below 1; each with what the prim would need else.
    const std::pair<const char*, const char*> counts[] = {{"count0", "0"},
                                                          {"countMinus1", "-1"},
                                                          {"countLowest", "-2147483648"},
                                                          {"count1e8", "100000000"},
                                                          {"countHighest", "2147483647"}};
    for (const auto& [name, count] : counts)
        text += braid("OrvoTrelixCurves", name,
                      std::string("        int[] curveVertexCounts = [") + count + ", 5]\n        int[] order = [4]\n"
                      "        double[] knots = [0, 0, 0, 0, 1, 2, 2, 2, 2]\n        point3f[] points = " + points5 + "\n");
    text += "}\n";
    const std::string path = file("hand.usda");
    mavotest::writeFile(path, text);
    mayasim::clearMessages();
    ASSERT_TRUE(mel("mayaUSDImport -file \"" + path + "\" -frameRange 1 30")) << joined(mayasim::MessageKind::Error);

    MSelectionList list;
    ASSERT_TRUE(list.add("|root|braid1|braid1Shape"));
    MDagPath shapePath;
    list.getDagPath(0, shapePath);
    MFnNurbsCurve curve(shapePath);
    EXPECT_EQ(curve.numCVs(), 5);
    EXPECT_EQ(curve.degree(), 3);
    MDoubleArray knots;
    curve.getKnots(knots);
    std::vector<double> mayaKnots;
    for (unsigned int i = 0; i < knots.length(); ++i) mayaKnots.push_back(knots[i]);
    EXPECT_EQ(mayaKnots, (std::vector<double>{0, 0, 0, 1, 2, 2, 2}));
    EXPECT_EQ(plugOf("braid1Shape", "NumStrands0").asInt(), 5);
    EXPECT_EQ(plugOf("braid1Shape", "TrelixEnable").asInt(), 1);
    // Five values for a count of 6 leave the normals as they were; six parameters are copied, at 10.
    EXPECT_EQ(vectorsOf("braid1Shape", "NormalValues").size(), 0u);
    EXPECT_EQ(doublesOf("braid1Shape", "NormalParams"), (std::vector<double>{0, 0.2, 0.4, 0.6, 0.8, 1}));
    EXPECT_EQ(doublesOf("braid1Shape", "RadiusValues").size(), 0u);
    // No reference CVs for a count of 0, but the two knots that a count of 0 asks for.
    EXPECT_EQ(doublesOf("braid1Shape", "RefCurveCVs").size(), 0u);
    EXPECT_EQ(doublesOf("braid1Shape", "RefCurveKnots"), (std::vector<double>{7, 8}));

    // The legacy prim: two reference CVs for a count of 3 leave "RefCurveCVs" as it was.
    ASSERT_FALSE(nodeNamed("legacyShape").isNull());
    EXPECT_EQ(MFnNurbsCurve(nodeNamed("legacyShape")).numCVs(), 5);
    EXPECT_EQ(doublesOf("legacyShape", "RefCurveCVs").size(), 0u);
    EXPECT_EQ(plugOf("legacyShape", "TrelixEnable").asInt(), 1);
    // Each broken prim is named with what is wrong, and leaves neither its curve nor its transform.
    const std::pair<const char*, const char*> left[] = {
        {"shortKnots", "its first curve of 5 points and order 4 needs 8 knots but the prim holds 7"},
        {"fewPoints", "its first curve counts 6 points but the prim holds 5"},
        {"noOrder", "its first curve has order 0"},
        {"count0", "its first curve counts 0 points"},
        {"countMinus1", "its first curve counts -1 points"},
        {"countLowest", "its first curve counts -2147483648 points"},
        {"count1e8", "its first curve counts 100000000 points but the prim holds 5"},
        {"countHighest", "its first curve counts 2147483647 points but the prim holds 5"}};
    const std::vector<std::string> warnings = mayasim::messageTexts(mayasim::MessageKind::Warning);
    for (const auto& [name, why] : left) {
        const std::string said = std::string("ymTrelixUsd: /root/") + name + " is left out of the import: " + why + ".";
        EXPECT_EQ(std::count(warnings.begin(), warnings.end(), said), 1) << said << "\n" << joined(mayasim::MessageKind::Warning);
        EXPECT_TRUE(nodeNamed(std::string(name) + "Shape").isNull()) << name;
        EXPECT_TRUE(nodeNamed(name).isNull()) << name;
    }
}

// A braid prim below a braid that is left out of the import goes under the nearest prim that was
// read, as maya-usd's readers parent a prim whose parent made no node.
TEST_F(BraidUsdTest, ABraidBelowALeftOutBraidIsReadUnderTheNearestReadParent) {
    const std::string valid =
        "        int[] curveVertexCounts = [5]\n        int[] order = [4]\n"
        "        double[] knots = [0, 0, 0, 0, 1, 2, 2, 2, 2]\n"
        "        point3f[] points = [(0, 0, 0), (1, 0, 0), (2, 1, 0), (3, 1, 0), (4, 0, 0)]\n";
    const std::string text =
        "#usda 1.0\ndef Xform \"root\"\n{\n"
        "    def OrvoTrelixCurves \"broken\"\n    {\n"
        "        int[] curveVertexCounts = [5]\n        int[] order = [0]\n"
        "        double[] knots = [0, 0, 0, 0, 1, 2, 2, 2, 2]\n"
        "        point3f[] points = [(0, 0, 0), (1, 0, 0), (2, 1, 0), (3, 1, 0), (4, 0, 0)]\n"
        "        def OrvoTrelixCurves \"inner\"\n        {\n" +
        valid +
        "        }\n"
        "    }\n}\n";
    const std::string path = file("nested.usda");
    mavotest::writeFile(path, text);
    mayasim::clearMessages();
    ASSERT_TRUE(mel("mayaUSDImport -file \"" + path + "\"")) << joined(mayasim::MessageKind::Error);
    EXPECT_TRUE(nodeNamed("broken").isNull());
    MSelectionList list;
    ASSERT_TRUE(list.add("|root|inner|innerShape")) << joined(mayasim::MessageKind::Warning);
    MDagPath shape;
    ASSERT_TRUE(list.getDagPath(0, shape));
    EXPECT_EQ(MFnNurbsCurve(shape).numCVs(), 5);
    EXPECT_EQ(plugOf("innerShape", "TrelixEnable").asInt(), 1);
    const std::vector<std::string> warnings = mayasim::messageTexts(mayasim::MessageKind::Warning);
    EXPECT_EQ(
        std::count(
            warnings.begin(), warnings.end(),
            std::string("ymTrelixUsd: /root/broken is left out of the import: its first curve has order 0.")),
        1)
        << joined(mayasim::MessageKind::Warning);
}

// The braid deformer becomes basis curves with the deformer API: type, counts, bind pose, one
// guide count and the two settings once; the current guides and their offset as the sample rule
// says: the guides move from frame 3 on, so the default goes and frames 2 and 3 hold samples.
TEST_F(BraidUsdTest, TheDeformerWriterWritesItsGuidesOnceAndTheirPoseWhereItChanges) {
    ASSERT_TRUE(mel("createNode transform -n guides; createNode ymBraidDeformer -n guidesShape -p guides;"
                    "setAttr guidesShape.inDeformerEnvelope 0.5"));
    // Guides of 4, 4 and 6 points, the first at (1, 2, 3); each point 3i away from it in x, y and z.
    ASSERT_NO_FATAL_FAILURE(makeGuides("guidesShape", {4, 4, 6}));
    MFloatArray ref;
    for (int i = 0; i < 14 * 3 + 1; ++i) ref.append(float(i) * 0.5f);
    ASSERT_TRUE(plugOf("guidesShape", "inRefGuideCVs").setMObject(MFnFloatArrayData().create(ref)));
    const GuideStep step("guide0Shape", 1, 3.0);
    mayasim::clearMessages();
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + file("deformer.usda") + "\" -frameRange 1 3"));
    EXPECT_EQ(joined(mayasim::MessageKind::Error), "");
    const UsdStageRefPtr stage = UsdStage::Open(file("deformer.usda"));
    const UsdPrim prim = stage->GetPrimAtPath(SdfPath("/guides"));
    ASSERT_TRUE(prim) << readText(file("deformer.usda"));
    EXPECT_EQ(prim.GetTypeName(), TfToken("BasisCurves"));
    EXPECT_TRUE(prim.HasAPI<jentra::trelix::usd::BraidDeformer>());
    EXPECT_EQ(valueOf<TfToken>(prim, "type"), TfToken("linear"));
    EXPECT_EQ(valueOf<VtArray<int>>(prim, "curveVertexCounts"), VtArray<int>({4, 4, 6}));
    EXPECT_EQ(valueOf<VtArray<int>>(prim, "DeformerBindings:NumGuidesPerCurve"), VtArray<int>(1, 3));
    const VtArray<GfVec3f> bind = valueOf<VtArray<GfVec3f>>(prim, "DeformerBindings:RefPoints");
    ASSERT_EQ(bind.size(), 14u);
    EXPECT_EQ(bind[13], GfVec3f(19.5f, 20.0f, 20.5f));
    EXPECT_EQ(valueOf<double>(prim, "DeformerEnvelope"), 0.5);
    EXPECT_EQ(valueOf<double>(prim, "DeformerProfileBias"), 1.0);

    const UsdAttribute points = prim.GetAttribute(TfToken("points"));
    std::vector<double> times;
    ASSERT_TRUE(points.GetTimeSamples(&times));
    EXPECT_EQ(times, (std::vector<double>{2, 3}));
    EXPECT_FALSE(stage->GetRootLayer()->HasField(points.GetPath(), TfToken("default")));
    const VtArray<GfVec3f> at2 = valueOf<VtArray<GfVec3f>>(prim, "points", UsdTimeCode(2));
    const VtArray<GfVec3f> at3 = valueOf<VtArray<GfVec3f>>(prim, "points", UsdTimeCode(3));
    ASSERT_EQ(at2.size(), 14u);
    ASSERT_EQ(at3.size(), 14u);
    // Relative to the first point, which stays at the offset; point 1 rises at frame 3.
    EXPECT_EQ(at2[0], GfVec3f(0, 0, 0));
    EXPECT_EQ(at2[1], GfVec3f(3, 3, 3));
    EXPECT_EQ(at3[1], GfVec3f(3, 4, 3));
    EXPECT_EQ(at3[13], GfVec3f(39, 39, 39));
    bool resets = false;
    const std::vector<UsdGeomXformOp> ops = UsdGeomXformable(prim).GetOrderedXformOps(&resets);
    EXPECT_TRUE(resets);
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].GetOpName(), TfToken("xformOp:translate"));
    GfVec3d offset;
    ASSERT_TRUE(ops[0].Get(&offset, UsdTimeCode::Default()));
    EXPECT_EQ(offset, GfVec3d(1, 2, 3));
    EXPECT_EQ(ops[0].GetAttr().GetNumTimeSamples(), 0u);

    expectTinyUsdzReadsTheSame(file("deformer.usda"), "/guides");
}

// A guide input that holds no curve gives a guide of no vertices: a curve the renderer would draw has a
// vertex at least, so it is left out of the BasisCurves prim with a warning naming the node and the guide,
// and the counts, the guides per curve and the points stay consistent with the guides that remain.
TEST_F(BraidUsdTest, TheDeformerWriterLeavesAGuideOfNoVerticesOutAndNamesIt) {
    ASSERT_TRUE(mel("createNode transform -n guides; createNode ymBraidDeformer -n guidesShape -p guides"));
    ASSERT_NO_FATAL_FAILURE(makeGuides("guidesShape", {4, 6}));
    ASSERT_TRUE(plugOf("guidesShape", "inFlyAwayTipGuides")
                    .elementByLogicalIndex(2)
                    .setMObject(MFnNurbsCurveData().create()));
    mayasim::clearMessages();
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + file("deformer.usda") + "\" -frameRange 1 1"));
    EXPECT_EQ(joined(mayasim::MessageKind::Error), "");
    EXPECT_NE(
        joined(mayasim::MessageKind::Warning).find("guidesShape): [DeformerWriter] guide 2 has no vertices"),
        std::string::npos)
        << joined(mayasim::MessageKind::Warning);
    const UsdStageRefPtr stage = UsdStage::Open(file("deformer.usda"));
    const UsdPrim prim = stage->GetPrimAtPath(SdfPath("/guides"));
    ASSERT_TRUE(prim) << readText(file("deformer.usda"));
    EXPECT_EQ(valueOf<VtArray<int>>(prim, "curveVertexCounts"), VtArray<int>({4, 6}));
    EXPECT_EQ(valueOf<VtArray<int>>(prim, "DeformerBindings:NumGuidesPerCurve"), VtArray<int>(1, 2));
    EXPECT_EQ(valueOf<VtArray<GfVec3f>>(prim, "points", UsdTimeCode(1)).size(), 10u);
}

// The braid debris node: its settings once as default values, the axis pair from the enum's two
// high bits and the flip clamped, "|" turned into "/" in the curves path, the prototype file as
// metadata and the fixed payload that selects the braid debris format.
TEST_F(BraidUsdTest, TheDebrisWriterMapsItsSettingsAndNamesItsPrototypes) {
    ASSERT_TRUE(mel("createNode transform -n debris; createNode ymBraidDebris -n debrisShape -p debris;"
                    "setAttr debrisShape.inDebrisDensity 2.5; setAttr debrisShape.inDebrisScaleMax 3;"
                    "setAttr debrisShape.inDebrisRandomSeed 17;"
                    "setAttr debrisShape.inDebrisCurvesPath -type \"string\" \"|braid|c0|c0Shape\";"
                    "setAttr debrisShape.inDebrisPrototypeFilePath -type \"string\" \"/site/debris/leaves.bake\""));
    const struct {
        short vectors, flip;
        const char *vectorsToken, *flipToken;
    } cases[] = {{8, 2, "Y/Z", "FlipFront"}, {12, 5, "Y/X", "FlipUpAndFront"}, {7, -1, "X/Z", "None"},
                 {25, 1, "Z/Y", "FlipUp"},   {-4, 0, "X/Y", "None"}};
    int n = 0;
    for (const auto& c : cases) {
        ASSERT_TRUE(plugOf("debrisShape", "inDebrisFrontUpVectors").setValue(c.vectors));
        ASSERT_TRUE(plugOf("debrisShape", "inDebrisFrontUpFlip").setValue(c.flip));
        const std::string out = file("debris" + std::to_string(++n) + ".usda");
        mayasim::clearMessages();
        ASSERT_TRUE(mel("mayaUSDExport -file \"" + out + "\" -frameRange 1 2"));
        EXPECT_EQ(joined(mayasim::MessageKind::Error), "");
        const UsdStageRefPtr stage = UsdStage::Open(out, UsdStage::LoadNone);
        const UsdPrim prim = stage->GetPrimAtPath(SdfPath("/debris"));
        ASSERT_TRUE(prim) << readText(out);
        EXPECT_EQ(valueOf<TfToken>(prim, "DebrisFrontUpVectors"), TfToken(c.vectorsToken)) << c.vectors;
        EXPECT_EQ(valueOf<TfToken>(prim, "DebrisFrontUpFlip"), TfToken(c.flipToken)) << c.flip;
        if (n > 1) continue;
        EXPECT_EQ(prim.GetTypeName(), TfToken("OrvoTrelixDebris"));
        EXPECT_EQ(valueOf<double>(prim, "DebrisDensity"), 2.5);
        EXPECT_EQ(valueOf<double>(prim, "DebrisScaleMax"), 3.0);
        EXPECT_EQ(valueOf<double>(prim, "DebrisScaleMin"), 1.0);
        EXPECT_EQ(valueOf<int>(prim, "DebrisRandomSeed"), 17);
        EXPECT_EQ(valueOf<std::string>(prim, "BraidCurvesPath"), "/braid/c0/c0Shape");
        for (const UsdAttribute& a : prim.GetAuthoredAttributes()) EXPECT_EQ(a.GetNumTimeSamples(), 0u) << a.GetName();
        SdfAssetPath prototypes;
        ASSERT_TRUE(prim.GetMetadata(TfToken("prototypesFilePath"), &prototypes));
        EXPECT_EQ(prototypes.GetAssetPath(), "/site/debris/leaves.bake");
        EXPECT_NE(readText(out).find("prepend payload = @/tmp/default.braidDebris@"), std::string::npos) << readText(out);
        expectTinyUsdzReadsTheSame(out, "/debris");
    }
}

// A debris node whose string inputs were never set reads them as their empty defaults: the export
// says nothing and writes empty paths.
TEST_F(BraidUsdTest, AFreshDebrisNodeExportsItsEmptyPathsWithoutAMessage) {
    ASSERT_TRUE(mel("createNode transform -n debris; createNode ymBraidDebris -n debrisShape -p debris"));
    MString text("unset");
    ASSERT_TRUE(plugOf("debrisShape", "inDebrisCurvesPath").getValue(text));
    EXPECT_EQ(std::string(text.asChar()), "");
    mayasim::clearMessages();
    const std::string out = file("fresh.usda");
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + out + "\""));
    EXPECT_EQ(joined(mayasim::MessageKind::Error), "");
    EXPECT_EQ(joined(mayasim::MessageKind::Warning), "");
    const UsdStageRefPtr stage = UsdStage::Open(out, UsdStage::LoadNone);
    const UsdPrim prim = stage->GetPrimAtPath(SdfPath("/debris"));
    ASSERT_TRUE(prim) << readText(out);
    EXPECT_EQ(valueOf<std::string>(prim, "BraidCurvesPath"), "");
    SdfAssetPath prototypes("unset");
    ASSERT_TRUE(prim.GetMetadata(TfToken("prototypesFilePath"), &prototypes));
    EXPECT_EQ(prototypes.GetAssetPath(), "");
}

// The wind-motion node: every setting by the sample rule at every write. Its motion time follows
// Maya's time, so it gains samples (its default replaced at frame 1, then pinned at the frame before
// each change); the settings that stay keep only their default. The braid curve it drives carries
// its curve velocities (one per CV), narrowed to floats, at each frame.
TEST_F(BraidUsdTest, TheWindWriterSamplesWhatChangesAndKeepsTheRest) {
    ASSERT_NO_FATAL_FAILURE(makeBraids({"c0"}));
    ASSERT_TRUE(mel("createNode transform -n wind; createNode ymBraidWindMotion -n windShape -p wind;"
                    "ymMavoConnectBraidWindMotionNode windShape c0Shape;"
                    "setAttr windShape.inWindSpeedMax 12; setAttr windShape.inWindRandomSeed 3;"
                    "setAttr windShape.inWindDirectionY 0.5"))
        << joined(mayasim::MessageKind::Error);
    ASSERT_TRUE(plugOf("windShape", "inMayaTime").isConnected());
    mayasim::clearMessages();
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + file("wind.usda") + "\" -frameRange 1 3 -chaser trelix"));
    EXPECT_EQ(joined(mayasim::MessageKind::Error), "");
    const UsdStageRefPtr stage = UsdStage::Open(file("wind.usda"));
    const UsdPrim prim = stage->GetPrimAtPath(SdfPath("/wind"));
    ASSERT_TRUE(prim) << readText(file("wind.usda"));
    EXPECT_EQ(prim.GetTypeName(), TfToken("OrvoTrelixWindMotion"));
    EXPECT_EQ(valueOf<double>(prim, "WindSpeedMax"), 12.0);
    EXPECT_EQ(valueOf<int>(prim, "WindRandomSeed"), 3);
    EXPECT_EQ(valueOf<GfVec3d>(prim, "WindDirection"), GfVec3d(1, 0.5, 0));
    for (const char* constant : {"WindSpeedMax", "WindRandomSeed", "WindDirection", "FiberStiffness", "WindMotionEnvelope"})
        EXPECT_EQ(prim.GetAttribute(TfToken(constant)).GetNumTimeSamples(), 0u) << constant;
    const UsdAttribute motion = prim.GetAttribute(TfToken("WindMotionTime"));
    std::vector<double> times;
    ASSERT_TRUE(motion.GetTimeSamples(&times));
    EXPECT_EQ(times, (std::vector<double>{1, 2, 3}));
    EXPECT_FALSE(stage->GetRootLayer()->HasField(motion.GetPath(), TfToken("default")));
    for (double t : times)
        EXPECT_NEAR(valueOf<double>(prim, "WindMotionTime", UsdTimeCode(t)), MTime(t, MTime::uiUnit()).as(MTime::kSeconds),
                    1e-12)
            << t;
    const UsdPrim curve = stage->GetPrimAtPath(SdfPath("/c0"));
    ASSERT_TRUE(curve);
    for (double t : {1.0, 2.0, 3.0}) {
        MAnimControl::setCurrentTime(MTime(t, MTime::uiUnit()));
        const std::vector<GfVec3d> maya = vectorsOf("c0Shape", "CurveVelocities");
        const VtArray<GfVec3f> usd = valueOf<VtArray<GfVec3f>>(curve, "velocities", UsdTimeCode(t));
        ASSERT_EQ(usd.size(), maya.size()) << t;
        EXPECT_FALSE(usd.empty()) << t;
        for (std::size_t i = 0; i < usd.size(); ++i) EXPECT_EQ(usd[i], GfVec3f(maya[i])) << t << " " << i;
    }
    expectTinyUsdzReadsTheSame(file("wind.usda"), "/wind");
    expectTinyUsdzReadsTheSame(file("wind.usda"), "/c0");
}

// The braid runtime finds what the chaser related a braid to: the deformer's guides with their
// samples, the debris prim with its prototypes (through the payload the debris writer adds) and the
// wind-motion prim with its samples.
TEST_F(BraidUsdTest, TheBraidRuntimeFindsTheExportedDeformerDebrisAndWind) {
    ASSERT_NO_FATAL_FAILURE(makeBraids({"c0"}));
    ASSERT_TRUE(mel("createNode transform -n guides; createNode ymBraidDeformer -n guidesShape -p guides;"
                    "createNode transform -n debris; createNode ymBraidDebris -n debrisShape -p debris;"
                    "ymMavoConnectBraidDebrisToCurve debrisShape c0Shape;"
                    "createNode transform -n wind; createNode ymBraidWindMotion -n windShape -p wind;"
                    "ymMavoConnectBraidWindMotionNode windShape c0Shape"))
        << joined(mayasim::MessageKind::Error);
    ASSERT_NO_FATAL_FAILURE(makeGuides("guidesShape", {4}));
    ASSERT_TRUE(mel("ymMavoConnectBraidDeformer guidesShape c0Shape")) << joined(mayasim::MessageKind::Error);
    const GuideStep step("guide0Shape", 1, 3.0);
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + file("related.usda") + "\" -frameRange 1 3 -chaser trelix"));
    // Loaded with its payloads: the debris prim's prototypes come from the braid debris format.
    const UsdStageRefPtr stage = UsdStage::Open(file("related.usda"));
    const jentra::trelix::usd::BraidCurves curves = jentra::trelix::usd::BraidCurves::Get(stage, SdfPath("/c0"));
    ASSERT_TRUE(curves) << readText(file("related.usda"));

    const orvo::trelix::usd::BraidDeformerQuery deformer(curves);
    EXPECT_EQ(deformer.getDeformerPrim().GetPath(), SdfPath("/guides"));
    EXPECT_TRUE(deformer.deformerIsTimeVarying());
    std::vector<double> times;
    ASSERT_TRUE(deformer.getDeformerTimeSamples(times, GfInterval(0, 10)));
    EXPECT_EQ(times, (std::vector<double>{2, 3}));

    const orvo::trelix::usd::BraidDebrisQuery debris(curves);
    ASSERT_EQ(debris.getNumDebrisNodes(), 1u);
    EXPECT_EQ(debris.getAllDebrisPrims()[0].GetPath(), SdfPath("/debris"));
    EXPECT_GE(debris.getNumPrototypes(), 1u) << "the default prototype of a debris node without a prototype file";

    const orvo::trelix::usd::BraidWindMotionQuery wind(curves);
    EXPECT_TRUE(wind.windMotionIsTimeVarying());
    times.clear();
    ASSERT_TRUE(wind.getWindMotionTimeSamples(times, GfInterval(0, 10)));
    EXPECT_EQ(times, (std::vector<double>{1, 2, 3}));
}

// A debris node connected to the curve but not exported (the export takes only the selection) is
// left out of the curve's debris targets, while the exported one is listed; with no exported debris
// node the curve gets no debris targets at all.
TEST_F(BraidUsdTest, ADebrisNodeThatIsNotExportedIsLeftOutOfTheRelations) {
    ASSERT_NO_FATAL_FAILURE(makeBraids({"c0"}));
    ASSERT_TRUE(mel("createNode transform -n kept; createNode ymBraidDebris -n keptShape -p kept;"
                    "createNode transform -n left; createNode ymBraidDebris -n leftShape -p left;"
                    "ymMavoConnectBraidDebrisToCurve keptShape c0Shape;"
                    "ymMavoConnectBraidDebrisToCurve leftShape c0Shape;"
                    "setAttr keptShape.inDebrisCurvesPath -type \"string\" \"|c0|c0Shape\""))
        << joined(mayasim::MessageKind::Error);
    ASSERT_TRUE(mel("select -r c0 kept"));
    mayasim::clearMessages();
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + file("some.usda") + "\" -selection -chaser trelix"));
    EXPECT_EQ(joined(mayasim::MessageKind::Error), "");
    UsdStageRefPtr stage = UsdStage::Open(file("some.usda"), UsdStage::LoadNone);
    ASSERT_TRUE(stage);
    const UsdPrim c0 = stage->GetPrimAtPath(SdfPath("/c0"));
    ASSERT_TRUE(c0) << readText(file("some.usda"));
    EXPECT_EQ(c0.GetTypeName(), TfToken("OrvoTrelixCurves"));
    EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/kept")));
    EXPECT_FALSE(stage->GetPrimAtPath(SdfPath("/left"))) << readText(file("some.usda"));
    SdfPathVector debris;
    ASSERT_TRUE(c0.GetRelationship(TfToken("Debris:Nodes")).GetTargets(&debris));
    EXPECT_EQ(debris, SdfPathVector{SdfPath("/kept")});
    expectTinyUsdzReadsTheSame(file("some.usda"), "/c0");

    ASSERT_TRUE(mel("select -r c0"));
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + file("none.usda") + "\" -selection -chaser trelix"));
    stage = UsdStage::Open(file("none.usda"), UsdStage::LoadNone);
    ASSERT_TRUE(stage);
    ASSERT_TRUE(stage->GetPrimAtPath(SdfPath("/c0"))) << readText(file("none.usda"));
    EXPECT_FALSE(stage->GetPrimAtPath(SdfPath("/kept")));
    EXPECT_FALSE(stage->GetPrimAtPath(SdfPath("/c0")).GetRelationship(TfToken("Debris:Nodes")).HasAuthoredTargets());
}

// A node that reaches a braid writer with another type id gets no prim of the writer's type, and
// each writer says so.
class ProbeNode : public MPxLocatorNode {
public:
    static void* creator() { return new ProbeNode; }
    static MStatus initialize() { return MStatus::kSuccess; }
};

TEST_F(BraidUsdTest, BraidWritersRefuseNodesOfAnotherType) {
    ASSERT_TRUE(mayasim::registerNode("trelixUsdProbeA", MTypeId(0x7F0B2), ProbeNode::creator, ProbeNode::initialize,
                                      MPxNode::kLocatorNode));
    ASSERT_TRUE(mayasim::registerNode("trelixUsdProbeB", MTypeId(0x7F0B3), ProbeNode::creator, ProbeNode::initialize,
                                      MPxNode::kLocatorNode));
    ASSERT_TRUE(mayasim::registerNode("trelixUsdProbeC", MTypeId(0x7F0B4), ProbeNode::creator, ProbeNode::initialize,
                                      MPxNode::kLocatorNode));
    UsdMayaPrimWriterRegistry::Register("trelixUsdProbeA", [](const MFnDependencyNode& node, const SdfPath& path,
                                                              UsdMayaWriteJobContext& context) {
        return std::make_shared<TrelixUsd::DeformerWriter>(node, path, context);
    });
    UsdMayaPrimWriterRegistry::Register("trelixUsdProbeB", [](const MFnDependencyNode& node, const SdfPath& path,
                                                              UsdMayaWriteJobContext& context) {
        return std::make_shared<TrelixUsd::DebrisWriter>(node, path, context);
    });
    UsdMayaPrimWriterRegistry::Register("trelixUsdProbeC", [](const MFnDependencyNode& node, const SdfPath& path,
                                                              UsdMayaWriteJobContext& context) {
        return std::make_shared<TrelixUsd::WindMotionWriter>(node, path, context);
    });
    ASSERT_TRUE(mel("createNode transform -n a; createNode trelixUsdProbeA -n aShape -p a;"
                    "createNode transform -n b; createNode trelixUsdProbeB -n bShape -p b;"
                    "createNode transform -n c; createNode trelixUsdProbeC -n cShape -p c"));
    mayasim::clearMessages();
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + file("probe.usda") + "\" -frameRange 1 2"));
    EXPECT_EQ(joined(mayasim::MessageKind::Error), "ymTrelixUsd (aShape): [DeformerWriter] invalid node type.\n"
                                                   "ymTrelixUsd (bShape): [DebrisWriter] invalid node type.\n"
                                                   "ymTrelixUsd (cShape): [WindMotionWriter] invalid node type.\n");
    const UsdStageRefPtr stage = UsdStage::Open(file("probe.usda"));
    for (const char* p : {"/a", "/b", "/c"}) {
        const UsdPrim prim = stage->GetPrimAtPath(SdfPath(p));
        EXPECT_FALSE(prim && (prim.GetTypeName() == TfToken("BasisCurves") ||
                              prim.GetTypeName() == TfToken("OrvoTrelixDebris") ||
                              prim.GetTypeName() == TfToken("OrvoTrelixWindMotion")))
            << p;
        EXPECT_FALSE(prim && prim.HasAuthoredMetadata(TfToken("prototypesFilePath"))) << p;
    }
}

// Nodes of the braid deformer's and the wind-motion node's type ids, from a plug-in of their own
// while ymMavo is not loaded, that lack a plug the writers read: the deformer has no "DeformerParams"
// set, the wind node no "inWindDirectionY". The writers that ymMavoUsd registered for those type
// names meet them as they would any node of the type.
class PartialDeformerNode : public MPxLocatorNode {
public:
    static void* creator() { return new PartialDeformerNode; }
    static MStatus initialize() {
        MFnNumericAttribute fn;
        for (const char* name : {"inDeformerEnvelope", "inDeformerProfileBias"})
            if (!addAttribute(fn.create(name, "", MFnNumericData::kDouble, 1.0))) return MStatus::kFailure;
        return MStatus::kSuccess;
    }
};

// The fifteen wind settings (rows 1 to 15 of the writer's table) and two of the three directions.
const char* const kWindSettings[] = {"WindMotionTime",        "WindMotionEnvelope",      "WindRandomSeed",
                                     "WindBearingRange",      "WindPitchRange",          "WindSpeedMin",
                                     "WindSpeedMax",          "WindSpeedDistrBalance",   "WindSpeedDistrBias",
                                     "WindChangeRate",        "WindTurbulenceRatio",     "FiberStiffness",
                                     "FiberSwayingAmplitude", "WindRelativeMotionScale", "WindSelfCollisionAvoidance"};

class PartialWindNode : public MPxLocatorNode {
public:
    static void* creator() { return new PartialWindNode; }
    static MStatus initialize() {
        MFnNumericAttribute fn;
        double value = 0.5;
        for (const char* name : kWindSettings) {
            const bool seed = std::string(name) == "WindRandomSeed";
            const MObject a = seed ? fn.create(name, "", MFnNumericData::kInt, 7)
                                   : fn.create(name, "", MFnNumericData::kDouble, value += 0.25);
            if (!addAttribute(a)) return MStatus::kFailure;
        }
        for (const char* name : {"inWindDirectionX", "inWindDirectionZ"})
            if (!addAttribute(fn.create(name, "", MFnNumericData::kDouble, 1.0))) return MStatus::kFailure;
        return MStatus::kSuccess;
    }
};

TEST_F(BraidUsdTest, WritersOfNodesWithoutTheirOutputSetsOrADirectionSayWhatIsMissingAndWriteTheRest) {
    ASSERT_TRUE(mel("unloadPlugin ymMavo"));
    // The stand-in types go again when the test ends, so no later session meets them.
    struct Deregister {
        mayasim::Session& session;
        ~Deregister() {
            session.resetScene();
            mayasim::deregisterNode(MTypeId(0x12CFDF));
            mayasim::deregisterNode(MTypeId(0x12D005));
        }
    } deregister{session};
    ASSERT_TRUE(mayasim::registerNode("ymBraidDeformer", MTypeId(0x12CFDF), PartialDeformerNode::creator,
                                      PartialDeformerNode::initialize, MPxNode::kLocatorNode));
    ASSERT_TRUE(mayasim::registerNode("ymBraidWindMotion", MTypeId(0x12D005), PartialWindNode::creator,
                                      PartialWindNode::initialize, MPxNode::kLocatorNode));
    ASSERT_TRUE(mel("createNode transform -n deformer; createNode ymBraidDeformer -n deformerShape -p deformer;"
                    "createNode transform -n wind; createNode ymBraidWindMotion -n windShape -p wind"));
    mayasim::clearMessages();
    const std::string out = file("partial.usda");
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + out + "\" -frameRange 1 2"));
    // Default time and two frames: three writes each.
    std::string wind;
    for (int k = 0; k < 3; ++k) wind += "ymTrelixUsd (windShape): Could not get plug 'inWindDirection' from Maya node.\n";
    const std::string errors = joined(mayasim::MessageKind::Error);
    std::string deformerLines, windLines;
    std::istringstream lines(errors);
    for (std::string line; std::getline(lines, line);)
        (line.find("(deformerShape)") != std::string::npos ? deformerLines : windLines) += line + "\n";
    EXPECT_EQ(windLines, wind);
    // The bind-pose report comes once, at the first write, before that write's current-pose report.
    const std::string bind = "ymTrelixUsd (deformerShape): [DeformerWriter] could not get bind pose.\n";
    const std::string current = "ymTrelixUsd (deformerShape): [DeformerWriter] could not get current pose.\n";
    std::size_t binds = 0, currents = 0;
    for (std::size_t at = 0; (at = deformerLines.find(bind, at)) != std::string::npos; at += bind.size()) ++binds;
    for (std::size_t at = 0; (at = deformerLines.find(current, at)) != std::string::npos; at += current.size()) ++currents;
    EXPECT_EQ(binds, 1u) << deformerLines;
    EXPECT_EQ(currents, 3u) << deformerLines;
    EXPECT_EQ(deformerLines.size(), bind.size() + 3 * current.size()) << deformerLines;

    const UsdStageRefPtr stage = UsdStage::Open(out, UsdStage::LoadNone);
    ASSERT_TRUE(stage);
    const UsdPrim windPrim = stage->GetPrimAtPath(SdfPath("/wind"));
    ASSERT_TRUE(windPrim) << readText(out);
    EXPECT_FALSE(windPrim.GetAttribute(TfToken("WindDirection")).HasAuthoredValue());
    double motion = 0.0;
    for (const char* name : kWindSettings) {
        const UsdAttribute a = windPrim.GetAttribute(TfToken(name));
        EXPECT_TRUE(a && a.HasAuthoredValue()) << name;
    }
    EXPECT_EQ(valueOf<int>(windPrim, "WindRandomSeed"), 7);
    ASSERT_TRUE(windPrim.GetAttribute(TfToken("WindMotionTime")).Get(&motion));
    EXPECT_EQ(motion, 0.75);
    // Of the deformer's properties only the transform operation is there.
    const UsdPrim deformerPrim = stage->GetPrimAtPath(SdfPath("/deformer"));
    ASSERT_TRUE(deformerPrim) << readText(out);
    std::vector<std::string> authored;
    for (const UsdAttribute& a : deformerPrim.GetAuthoredAttributes()) authored.push_back(a.GetName().GetString());
    std::vector<std::string> ops;
    for (const std::string& n : authored)
        if (n.rfind("xformOp", 0) != 0) ops.push_back(n);
    EXPECT_TRUE(ops.empty()) << readText(out);
    EXPECT_NE(std::find(authored.begin(), authored.end(), "xformOpOrder"), authored.end()) << readText(out);
}

// The fibers of each braid as the Maya braid core node writes them to an Alembic archive
// (ymMavoBraidFibersExport): one list of points per fiber, braid after braid, taken into the scene's
// space by the archive's transform (the node keeps its braids about their centre).
std::vector<std::vector<std::vector<GfVec3f>>> coreNodeFibers(const std::string& archivePath, std::size_t braids) {
    namespace AG = Alembic::AbcGeom;
    std::vector<std::vector<std::vector<GfVec3f>>> out(braids);
    Alembic::Abc::IArchive archive(Alembic::AbcCoreOgawa::ReadArchive(), archivePath,
                                   Alembic::Abc::ErrorHandler::kQuietNoopPolicy);
    EXPECT_TRUE(archive.valid()) << archivePath;
    if (!archive.valid()) return out;
    const Alembic::Abc::IObject transform = archive.getTop().getChild("transform");
    EXPECT_TRUE(AG::IXform::matches(transform.getHeader()));
    if (!AG::IXform::matches(transform.getHeader())) return out;
    const Imath::M44d frame = AG::IXform(transform, Alembic::Abc::kWrapExisting).getSchema().getValue().getMatrix();
    for (std::size_t b = 0; b < braids; ++b) {
        const std::string name = braids == 1 ? "braidShape" : "braid" + std::to_string(b) + "Shape";
        const Alembic::Abc::IObject group = transform.getChild(name);
        EXPECT_TRUE(group.valid()) << name;
        if (!group.valid()) continue;
        for (std::size_t c = 0; c < group.getNumChildren(); ++c) {
            const Alembic::Abc::IObject child = group.getChild("curve" + std::to_string(c) + "Shape");
            EXPECT_TRUE(AG::ICurves::matches(child.getHeader())) << name << " " << c;
            if (!AG::ICurves::matches(child.getHeader())) continue;
            AG::ICurves curves(child, Alembic::Abc::kWrapExisting);
            const AG::ICurvesSchema::Sample sample = curves.getSchema().getValue();
            std::vector<GfVec3f> fiber;
            const Alembic::Abc::P3fArraySamplePtr p = sample.getPositions();
            for (std::size_t i = 0; i < p->size(); ++i) {
                const Imath::V3d world = Imath::V3d((*p)[i].x, (*p)[i].y, (*p)[i].z) * frame;
                fiber.emplace_back(float(world.x), float(world.y), float(world.z));
            }
            out[b].push_back(std::move(fiber));
        }
    }
    return out;
}

// The fibers the braid runtime's procedural makes of one exported braid-curves prim at `time`.
std::vector<std::vector<GfVec3f>> procedureFibers(const UsdPrim& prim, UsdTimeCode time) {
    std::vector<std::vector<GfVec3f>> out;
    orvo::trelix::usd::BraidProcedural procedural(jentra::trelix::usd::BraidCurves(prim), 2, 0);
    EXPECT_TRUE(procedural.update(time)) << prim.GetPath();
    EXPECT_TRUE(procedural.updateOutputFibersAndDebris(false)) << prim.GetPath();
    std::size_t at = 0;
    for (const int count : procedural.vertexCounts) {
        EXPECT_LE(at + std::size_t(count), procedural.points.size());
        if (at + std::size_t(count) > procedural.points.size()) break;
        out.emplace_back(procedural.points.cbegin() + std::ptrdiff_t(at), procedural.points.cbegin() + std::ptrdiff_t(at + count));
        at += std::size_t(count);
    }
    return out;
}

// Two braids exported with "trelix" and evaluated by the braid runtime give the fibers that the
// Maya braid core node generates for the same curves and settings: the same fibers, vertex for
// vertex, within float rounding of the curve points the file holds (1e-4 of the braids' size).
// TinyUSDZ reads the file's braid prims as USD does.
TEST_F(BraidUsdTest, TheExportedBraidsEvaluateToTheCoreNodesFibers) {
    const std::vector<std::string> names = {"c0", "c1"};
    ASSERT_NO_FATAL_FAILURE(makeBraids(names));
    ASSERT_TRUE(mel("setAttr c0Shape.NumFibers 24; setAttr c1Shape.NumFibers 16; setAttr c1Shape.RandomSeed 7;"
                    "setAttr c0Shape.RenderMode 2; setAttr c1Shape.RenderMode 2"));
    const std::string archive = file("fibers.abc");
    ASSERT_TRUE(mel("ymMavoBraidFibersExport -file \"" + archive + "\" braidShape")) << joined(mayasim::MessageKind::Error);
    const auto maya = coreNodeFibers(archive, names.size());
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + file("braids.usda") + "\" -chaser trelix"));
    UsdStageRefPtr stage = UsdStage::Open(file("braids.usda"));
    ASSERT_TRUE(stage);
    // The braids span about 10.5 units along x.
    const double tolerance = 1e-4 * 10.5;
    for (std::size_t b = 0; b < names.size(); ++b) {
        SCOPED_TRACE(names[b]);
        const UsdPrim prim = stage->GetPrimAtPath(SdfPath("/" + names[b]));
        ASSERT_TRUE(prim);
        ASSERT_EQ(prim.GetTypeName(), TfToken("OrvoTrelixCurves"));
        const auto usd = procedureFibers(prim, UsdTimeCode::Default());
        ASSERT_GT(maya[b].size(), 10u);
        ASSERT_EQ(usd.size(), maya[b].size());
        double worst = 0.0;
        for (std::size_t f = 0; f < usd.size(); ++f) {
            ASSERT_EQ(usd[f].size(), maya[b][f].size()) << "fiber " << f;
            for (std::size_t v = 0; v < usd[f].size(); ++v)
                worst = std::max(worst, double((usd[f][v] - maya[b][f][v]).GetLength()));
        }
        EXPECT_LE(worst, tolerance);
    }
    ASSERT_NO_FATAL_FAILURE(expectTinyUsdzReadsTheSame(file("braids.usda"), "/c0"));
}

// Settings keyed to step while the export runs: a seed that turns from 3 to 4 at the first exported
// time overwrites the default value and gets no sample; a speed of 10 at the default time and the
// first exported time that turns 12 at the second loses its default value and gets the samples 10
// and 12, and none after, where it holds.
TEST_F(BraidUsdTest, WindSettingsThatStepDuringTheExportSampleFromTheirChange) {
    ASSERT_NO_FATAL_FAILURE(makeBraids({"c0"}));
    ASSERT_TRUE(mel("createNode transform -n wind; createNode ymBraidWindMotion -n windShape -p wind;"
                    "ymMavoConnectBraidWindMotionNode windShape c0Shape"))
        << joined(mayasim::MessageKind::Error);
    ASSERT_NO_FATAL_FAILURE(keyStepped("windShape", "inWindRandomSeed", {{0.0, 3.0}, {1.0, 4.0}}));
    ASSERT_NO_FATAL_FAILURE(keyStepped("windShape", "inWindSpeedMax", {{0.0, 10.0}, {2.0, 12.0}}));
    MAnimControl::setCurrentTime(MTime(0.0, MTime::uiUnit()));
    ASSERT_EQ(plugOf("windShape", "inWindRandomSeed").asInt(), 3);
    mayasim::clearMessages();
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + file("steps.usda") + "\" -frameRange 1 3 -chaser trelix"));
    EXPECT_EQ(joined(mayasim::MessageKind::Error), "");
    const UsdStageRefPtr stage = UsdStage::Open(file("steps.usda"));
    ASSERT_TRUE(stage);
    const UsdPrim prim = stage->GetPrimAtPath(SdfPath("/wind"));
    ASSERT_TRUE(prim);
    const SdfLayerHandle layer = stage->GetRootLayer();
    const UsdAttribute seedAttr = prim.GetAttribute(TfToken("WindRandomSeed"));
    EXPECT_EQ(seedAttr.GetNumTimeSamples(), 0u);
    EXPECT_EQ(layer->GetField(seedAttr.GetPath(), TfToken("default")), VtValue(4));
    const UsdAttribute speedAttr = prim.GetAttribute(TfToken("WindSpeedMax"));
    EXPECT_FALSE(layer->HasField(speedAttr.GetPath(), TfToken("default")));
    std::vector<double> times;
    ASSERT_TRUE(speedAttr.GetTimeSamples(&times));
    EXPECT_EQ(times, (std::vector<double>{1, 2}));
    EXPECT_EQ(valueOf<double>(prim, "WindSpeedMax", UsdTimeCode(1.0)), 10.0);
    EXPECT_EQ(valueOf<double>(prim, "WindSpeedMax", UsdTimeCode(2.0)), 12.0);
    EXPECT_EQ(valueOf<double>(prim, "WindSpeedMax", UsdTimeCode(3.0)), 12.0);
    expectTinyUsdzReadsTheSame(file("steps.usda"), "/wind");
}

// Export, import in an empty scene, export again: the two usda texts are the same, reference
// arrays included. The import leaves the render mode out, so a braid drawn as fibers comes back drawn
// as strands, the one line that then differs.
TEST_F(BraidUsdTest, AReExportOfAnImportedBraidGivesTheSameText) {
    ASSERT_NO_FATAL_FAILURE(makeBraids({"c0", "c1"}));
    ASSERT_TRUE(mel("setAttr c0Shape.NumFibers 40; setAttr c1Shape.RandomSeed 11; setAttr c1Shape.RenderMode 2"));
    ASSERT_NO_FATAL_FAILURE(setDoubles("c0Shape", "RefCurveCVs", {1, 2, 3, 1, 4, 5, 6, 1, 7, 8, 9, 1}));
    ASSERT_NO_FATAL_FAILURE(setDoubles("c0Shape", "RefCurveKnots", {0, 0, 0, 1, 1}));
    ASSERT_NO_FATAL_FAILURE(setVectors("c0Shape", "RefNormalValues", {GfVec3d(0, 1, 0), GfVec3d(0, 0, 1)}));
    ASSERT_NO_FATAL_FAILURE(setDoubles("c0Shape", "RefNormalParams", {0.0, 1.0}));
    ASSERT_NO_FATAL_FAILURE(setDoubles("c0Shape", "RefRadiusValues", {0.25, 0.5, 0.75}));
    ASSERT_NO_FATAL_FAILURE(setDoubles("c0Shape", "RefRadiusParams", {0.0, 0.5, 1.0}));
    ASSERT_NO_FATAL_FAILURE(setVectors("c0Shape", "NormalValues", {GfVec3d(0, 1, 0), GfVec3d(1, 0, 0)}));
    ASSERT_NO_FATAL_FAILURE(setDoubles("c0Shape", "NormalParams", {0.0, 1.0}));
    ASSERT_NO_FATAL_FAILURE(setDoubles("c0Shape", "RadiusValues", {0.1, 0.2}));
    ASSERT_NO_FATAL_FAILURE(setDoubles("c0Shape", "RadiusParams", {0.0, 1.0}));
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + file("first.usda") + "\" -chaser trelix"));
    session.resetScene();
    mayasim::clearMessages();
    ASSERT_TRUE(mel("mayaUSDImport -file \"" + file("first.usda") + "\"")) << joined(mayasim::MessageKind::Error);
    EXPECT_EQ(joined(mayasim::MessageKind::Error), "");
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + file("second.usda") + "\" -chaser trelix"));
    const std::string first = readText(file("first.usda")), second = readText(file("second.usda"));
    ASSERT_NE(first.find("Ref:CurveCVs = [(1, 2, 3), (4, 5, 6), (7, 8, 9)]"), std::string::npos) << first;
    const std::string fibers = "uniform token RenderMode = \"RenderModeFibers\"";
    const std::string strands = "uniform token RenderMode = \"RenderModeStrands\"";
    const std::size_t c1 = first.find("\"c1\"");
    ASSERT_NE(c1, std::string::npos);
    const std::size_t mode = first.find(fibers, c1);
    ASSERT_NE(mode, std::string::npos) << first;
    EXPECT_EQ(second, first.substr(0, mode) + strands + first.substr(mode + fibers.size()));
    expectTinyUsdzReadsTheSame(file("second.usda"), "/c0");
}

}  // namespace
