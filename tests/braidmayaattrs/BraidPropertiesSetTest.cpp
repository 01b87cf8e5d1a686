// The attribute set a braid node class carries for its input curves: its declaration, its
// dirty-plug classes, free indices and the reading of one input into the braid records.
#include <gtest/gtest.h>
#include <maya/MDGModifier.h>
#include <maya/MDataBlock.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTransform.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>
#include <maya/MVectorArray.h>
#include <mayasim/Session.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BraidAttrsTestUtil.h"
#include "MayaBraidUtils.h"

namespace {

using orvo::trelix::CurveData;
using orvo::trelix::InputBraidData;

// A node class carrying the set, whose compute of `out` runs the test's hook on its data block.
class BraidInputsNode : public MPxNode {
public:
    static void* creator() { return new BraidInputsNode; }
    static MStatus initialize() {
        MStatus status = set->initialize();
        if (!status) return status;
        MFnNumericAttribute n;
        out = n.create("out", "o", MFnNumericData::kInt, 0);
        n.setWritable(false);
        n.setStorable(false);
        addAttribute(out);
        other = n.create("other", "ot", MFnNumericData::kDouble, 0.0);
        n.setArray(true);
        addAttribute(other);
        tick = n.create("tick", "tk", MFnNumericData::kInt, 0);
        addAttribute(tick);
        attributeAffects(tick, out);
        attributeAffects(set->getInputCurvesAttr(), out);
        attributeAffects(set->getBraidPropertiesAttr(), out);
        for (unsigned layer = 0; layer < 4; ++layer) attributeAffects(set->getBraidLayoutAttr(layer), out);
        attributeAffects(set->getBraidRenderModeAttr(), out);
        return MS::kSuccess;
    }
    MStatus compute(const MPlug& plug, MDataBlock& block) override {
        if (plug != out) return MS::kUnknownParameter;
        if (hook) hook(block);
        block.outputValue(out).set(++runs);
        block.setClean(plug);
        return MS::kSuccess;
    }

    static std::unique_ptr<MayaBraidPropertiesAttr> set;
    static std::function<void(MDataBlock&)> hook;
    static MObject out, other, tick;
    static int runs;
};

std::unique_ptr<MayaBraidPropertiesAttr> BraidInputsNode::set;
std::function<void(MDataBlock&)> BraidInputsNode::hook;
MObject BraidInputsNode::out, BraidInputsNode::other, BraidInputsNode::tick;
int BraidInputsNode::runs = 0;

class BraidPropertiesSet : public braidattrstest::BraidCurveTest {
protected:
    void SetUp() override {
        BraidInputsNode::set = std::make_unique<MayaBraidPropertiesAttr>();
        ASSERT_TRUE(mayasim::registerNode("simBraidInputs", MTypeId(0x7F2F1), BraidInputsNode::creator,
                                          BraidInputsNode::initialize));
        node = mayasim::createNode("simBraidInputs");
        ASSERT_FALSE(node.isNull());
    }
    void TearDown() override { BraidInputsNode::hook = nullptr; }

    MayaBraidPropertiesAttr& set() { return *BraidInputsNode::set; }
    MPlug nodePlug(const char* name) { return MFnDependencyNode(node).findPlug(name, true); }
    // Runs the hook once on the node's data block: a new tick makes `out` dirty.
    void pull(const std::function<void(MDataBlock&)>& hook) {
        MPlug(node, BraidInputsNode::tick).setInt(++ticks);
        bool ran = false;
        BraidInputsNode::hook = [&](MDataBlock& block) {
            ran = true;
            hook(block);
        };
        MPlug(node, BraidInputsNode::out).asInt();
        BraidInputsNode::hook = nullptr;
        ASSERT_TRUE(ran) << "the node did not compute";
    }
    void connect(const MPlug& from, const MPlug& to) {
        MDGModifier mod;
        ASSERT_TRUE(mod.connect(from, to));
        ASSERT_TRUE(mod.doIt());
    }
    MPlug worldSpace(const MObject& curve) {
        return MFnDependencyNode(curve).findPlug("worldSpace", true).elementByLogicalIndex(0);
    }

    MObject node;
    int ticks = 0;
};

TEST_F(BraidPropertiesSet, DeclaresTheInputArraysInOrderWithTheirFlags) {
    MFnDependencyNode fn(node);
    // Our top-level attributes, in declaration order.
    std::vector<std::string> names;
    bool ours = false;
    for (unsigned k = 0; k < fn.attributeCount(); ++k) {
        MFnAttribute a(fn.attribute(k));
        const std::string name = a.name().asChar();
        ours = ours || name == "BraidLayoutParams0";
        if (ours && a.parent().isNull()) names.push_back(name);
    }
    const std::vector<std::string> expected = {
        "BraidLayoutParams0", "BraidLayoutParams1", "BraidLayoutParams2", "BraidLayoutParams3",
        "BraidProperties",   "RenderMode",         "inCurve",            "inNormalValues",
        "inNormalParams",    "inRadiusValues",     "inRadiusParams",     "out",                "other",              "tick"};
    EXPECT_EQ(names, expected);

    for (const char* name : {"BraidLayoutParams0", "BraidLayoutParams3", "BraidProperties", "RenderMode",
                             "inCurve", "inNormalValues", "inNormalParams", "inRadiusValues", "inRadiusParams"}) {
        SCOPED_TRACE(name);
        MFnAttribute a(fn.attribute(name));
        EXPECT_TRUE(a.isArray());
        EXPECT_TRUE(a.isHidden());
        EXPECT_FALSE(a.isStorable());
        EXPECT_TRUE(a.isWritable());
        EXPECT_EQ(a.disconnectBehavior(), MFnAttribute::kDelete);
        EXPECT_EQ(std::string(a.shortName().asChar()), "");
    }
    const struct {
        const char* name;
        MFnData::Type type;
    } typed[] = {{"inCurve", MFnData::kNurbsCurve},
                 {"inNormalValues", MFnData::kVectorArray},
                 {"inNormalParams", MFnData::kDoubleArray},
                 {"inRadiusValues", MFnData::kDoubleArray},
                 {"inRadiusParams", MFnData::kDoubleArray}};
    for (const auto& t : typed) EXPECT_EQ(MFnTypedAttribute(fn.attribute(t.name)).attrType(), t.type) << t.name;

    // The node form's children: not stored, not keyable, limits as on curves.
    MFnCompoundAttribute properties(set().getBraidPropertiesAttr());
    ASSERT_EQ(properties.numChildren(), 33u);
    for (unsigned k = 1; k < 33; ++k) {
        MFnNumericAttribute child(properties.child(k));
        EXPECT_FALSE(child.isStorable()) << child.name().asChar();
        EXPECT_FALSE(child.isKeyable()) << child.name().asChar();
        EXPECT_TRUE(child.isWritable()) << child.name().asChar();
    }
    MFnNumericAttribute offset(properties.child(8));
    EXPECT_EQ(std::string(offset.name().asChar()), "FlyAwayLoopOffset");
    double v = 0;
    ASSERT_TRUE(offset.hasMin());
    offset.getMin(v);
    EXPECT_EQ(v, 1.0);
    EXPECT_FALSE(offset.hasMax());
    MFnCompoundAttribute layer2(set().getBraidLayoutAttr(2));
    EXPECT_EQ(std::string(layer2.name().asChar()), "BraidLayoutParams2");
    EXPECT_EQ(std::string(MFnAttribute(layer2.child(4)).name().asChar()), "BraidRadius2");
    short def = 0;
    MFnEnumAttribute(set().getBraidRenderModeAttr()).getDefault(def);
    EXPECT_EQ(def, 1);
    EXPECT_TRUE(set().setAffects(set().getInputCurvesAttr()));
}

TEST_F(BraidPropertiesSet, DirtyPlugsAreClassifiedWithTheirInputIndex) {
    MFnDependencyNode fn(node);
    MPlug properties = nodePlug("BraidProperties").elementByLogicalIndex(3);
    MPlug tapering = properties.child(5);
    ASSERT_EQ(std::string(MFnAttribute(tapering.attribute()).name().asChar()), "Tapering");
    unsigned index = 7;
    EXPECT_EQ(set().checkDirtyPlug(index, tapering), MayaBraidPropertiesAttr::kPropertiesOrLayout);
    EXPECT_EQ(index, 3u);
    EXPECT_EQ(set().checkDirtyPlug(index, nodePlug("inCurve").elementByLogicalIndex(5)),
              MayaBraidPropertiesAttr::kCurveOrSamples);
    EXPECT_EQ(index, 5u);
    EXPECT_EQ(set().checkDirtyPlug(index, nodePlug("inRadiusParams").elementByLogicalIndex(0)),
              MayaBraidPropertiesAttr::kCurveOrSamples);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(set().checkDirtyPlug(index, nodePlug("RenderMode")), MayaBraidPropertiesAttr::kRenderMode);
    EXPECT_EQ(index, 0xFFFFFFFFu);
    MPlug layer1 = nodePlug("BraidLayoutParams1").elementByLogicalIndex(8);
    EXPECT_EQ(set().checkDirtyPlug(index, layer1), MayaBraidPropertiesAttr::kPropertiesOrLayout);
    EXPECT_EQ(index, 8u);
    EXPECT_EQ(set().checkDirtyPlug(index, layer1.child(0)), MayaBraidPropertiesAttr::kPropertiesOrLayout);
    EXPECT_EQ(index, 8u);
    // An element of an array that is not the set's gives class 0 with that element's index.
    EXPECT_EQ(set().checkDirtyPlug(index, nodePlug("other").elementByLogicalIndex(2)),
              MayaBraidPropertiesAttr::kNotInput);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(set().checkDirtyPlug(index, MPlug(node, BraidInputsNode::out)), MayaBraidPropertiesAttr::kNotInput);
    EXPECT_EQ(index, 0xFFFFFFFFu);
}

TEST_F(BraidPropertiesSet, TheNextFreeIndexSkipsConnectedElementsAndNeverReturnsTheStart) {
    MPlug inCurve = nodePlug("inCurve");
    connect(worldSpace(makeCurve()), inCurve.elementByLogicalIndex(5));
    connect(worldSpace(makeCurve()), inCurve.elementByLogicalIndex(6));
    EXPECT_EQ(set().getNextFreePlugIdx(node, 4), 7u);
    connect(worldSpace(makeCurve()), inCurve.elementByLogicalIndex(4));
    EXPECT_EQ(set().getNextFreePlugIdx(node, 4), 7u) << "whatever the state of the start";
    EXPECT_EQ(set().getNextFreePlugIdx(node, 3), 7u);
    EXPECT_EQ(set().getNextFreePlugIdx(node, 7), 8u);
    EXPECT_EQ(set().getNextFreePlugIdx(node, 4294967295u), 0u) << "the addition wraps";
}

TEST_F(BraidPropertiesSet, PresentInputsAreVisitedByPhysicalPosition) {
    pull([&](MDataBlock& block) { EXPECT_EQ(set().getBraidPlugIdx(block, 0), -1); });
    MPlug inCurve = nodePlug("inCurve");
    connect(worldSpace(makeCurve()), inCurve.elementByLogicalIndex(9));
    connect(worldSpace(makeCurve()), inCurve.elementByLogicalIndex(2));
    pull([&](MDataBlock& block) {
        EXPECT_EQ(set().getBraidPlugIdx(block, 0), 2);
        EXPECT_EQ(set().getBraidPlugIdx(block, 1), 9);
        EXPECT_EQ(set().getBraidPlugIdx(block, 2), -1);
    });
}

// A value inside the row's limits that differs from every other row's.
double Distinct(unsigned k, bool isInt, double min, double max) {
    const double lo = min == braidattrstest::kNone ? -3.0 : min;
    if (isInt) return lo + 1 + k;
    if (max != braidattrstest::kNone) return lo + (max - lo) * (k + 1) / 64.0;
    return lo + 0.5 + k;
}

TEST_F(BraidPropertiesSet, AnInputsPropertiesAndLayoutReachTheRecordsInFieldOrder) {
    MObject curve = makeCurve();
    MPlug properties, layout, mode;
    ASSERT_TRUE(GetCurveBraidPropertiesPlug(properties, curve, nullptr));
    ASSERT_TRUE(GetCurveBraidNodeParametersPlug(layout, curve, 0, nullptr));
    ASSERT_TRUE(GetCurveBraidRenderModePlug(mode, curve, nullptr));

    // Documented record order: curve (6), hull (2), fiber (17), tuft (6), scalp (1); limits as the
    // vocabulary gives them (rows 2 to 33), so the written values stay inside them.
    struct Row {
        bool isInt;
        double min, max;
    };
    const double N = braidattrstest::kNone;
    const Row rows[32] = {{false, 0, N},   {true, 100, 2147483647}, {true, 4, 256}, {true, 0, 2147483647},
                          {false, 0.01, 1}, {false, 0, 1},        {false, 0, 20},  {false, 1, N},
                          {true, 1, 2147483647}, {false, 0, 1},   {false, 0, 1},   {false, 0, 1},
                          {false, 0, N},   {false, 0, N},         {false, 0, 1},   {false, 0, 1},
                          {false, 1, N},   {false, N, N},         {false, 0, N},   {false, 0, 1},
                          {false, 0, N},   {false, 0, N},         {false, 0, N},   {false, 0, N},
                          {false, 0.01, N}, {false, 0, N},        {false, 0, N},   {false, 0, N},
                          {false, 0, N},   {false, 0, N},         {false, 0, N},   {false, 0, N}};
    std::vector<double> written;
    for (unsigned k = 0; k < 32; ++k) {
        const double v = Distinct(k, rows[k].isInt, rows[k].min, rows[k].max);
        MPlug child = properties.child(k + 1);
        ASSERT_TRUE(rows[k].isInt ? child.setInt(static_cast<int>(v)) : child.setDouble(v));
        written.push_back(v);
    }
    const Row layoutRows[10] = {{true, 3, 10}, {false, 0.1, 10}, {false, 0, 1}, {false, 0, 5}, {false, 0, N},
                                {false, N, N}, {false, 0, N},    {false, 0.01, 1}, {false, 0, 1}, {false, 0, 1}};
    std::vector<double> layoutWritten;
    for (unsigned k = 0; k < 10; ++k) {
        const double v = Distinct(k, layoutRows[k].isInt, layoutRows[k].min, layoutRows[k].max);
        MPlug child = layout.child(k);
        ASSERT_TRUE(layoutRows[k].isInt ? child.setInt(static_cast<int>(v)) : child.setDouble(v));
        layoutWritten.push_back(v);
    }
    ASSERT_TRUE(mode.setShort(2));

    connect(properties, nodePlug("BraidProperties").elementByLogicalIndex(3));
    connect(layout, nodePlug("BraidLayoutParams0").elementByLogicalIndex(3));
    connect(mode, nodePlug("RenderMode").elementByLogicalIndex(3));

    InputBraidData data;
    bool read = false;
    pull([&](MDataBlock& block) {
        read = set().getInputBraidProperties(data, block, 3);
        InputBraidData other;
        EXPECT_FALSE(set().getInputBraidProperties(other, block, 2)) << "no input 2";
        EXPECT_EQ(other.renderMode, 1) << "untouched";
    });
    ASSERT_TRUE(read);
    const auto& c = data.curveProperties;
    const auto& h = data.hullProperties;
    const auto& f = data.fiberProperties;
    const auto& t = data.tuftProperties;
    const std::vector<double> got = {
        c.SamplingRate, double(c.MaxNumSamples), double(c.NumRadialDiv), double(c.RandomSeed), c.Tapering,
        c.FreqScaling, h.StrandsSmoothness, h.FlyAwayLoopOffset, double(f.NumFibers), f.FlyAwayLoopProbability,
        f.FlyAwayLoopVariance, f.FlyAwayTipProbability, f.FlyAwayTipVariance, f.FlyAwayTipLength,
        f.FlyAwayTipClustering, f.FlyAwayTipClusterSkipRatio, f.FlyAwayTipNumClusters, f.FiberTwisting,
        f.FiberWidth, f.FiberTipScale, f.FiberTipScaleOffset, f.FiberTipRetraction, f.FiberTipRetractionRange,
        f.FiberTipCapExtent, f.FiberTipCapShape, t.TuftTieStart, t.TuftTieLen, t.TuftTieRadius,
        t.TuftTransitionLen, t.TuftRadius, t.TuftThickness, data.scalpProperties.ScalpConnectionLength};
    EXPECT_EQ(got, written);
    const auto& l = data.layoutParameters;
    const std::vector<double> gotLayout = {double(l.NumStrands), l.KnotSize, l.KnotOffset, l.KnotHeterogeneity,
                                           l.BraidRadius, l.BraidThickness, l.StrandsRadius, l.StrandsThickness,
                                           l.StrandsHeterogeneityFreq, l.StrandsHeterogeneityRange};
    EXPECT_EQ(gotLayout, layoutWritten);
    EXPECT_EQ(data.renderMode, 2);

    // Layers other than 0 are declared but not read by the input read.
    pull([&](MDataBlock& block) {
        orvo::trelix::StandardBraidLayoutParameters p;
        EXPECT_FALSE(set().getBraidLayoutParams(p, block, 1, 3));
        int m = -1;
        EXPECT_TRUE(set().getBraidRenderMode(m, block, 3));
        EXPECT_EQ(m, 2);
    });
}

TEST_F(BraidPropertiesSet, AMissingLayoutStillStoresTheRenderMode) {
    MObject curve = makeCurve();
    MPlug properties, mode;
    ASSERT_TRUE(GetCurveBraidPropertiesPlug(properties, curve, nullptr));
    ASSERT_TRUE(GetCurveBraidRenderModePlug(mode, curve, nullptr));
    ASSERT_TRUE(mode.setShort(0));
    connect(properties, nodePlug("BraidProperties").elementByLogicalIndex(1));
    connect(mode, nodePlug("RenderMode").elementByLogicalIndex(1));
    InputBraidData data;
    data.layoutParameters.NumStrands = 7;
    pull([&](MDataBlock& block) { EXPECT_FALSE(set().getInputBraidProperties(data, block, 1)); });
    EXPECT_EQ(data.renderMode, 0);
    EXPECT_EQ(data.layoutParameters.NumStrands, 7) << "no layout read";

    // Properties without a render mode: false, render mode unchanged.
    MObject second = makeCurve();
    ASSERT_TRUE(GetCurveBraidPropertiesPlug(properties, second, nullptr));
    connect(properties, nodePlug("BraidProperties").elementByLogicalIndex(4));
    data.renderMode = 5;
    pull([&](MDataBlock& block) { EXPECT_FALSE(set().getInputBraidProperties(data, block, 4)); });
    EXPECT_EQ(data.renderMode, 5);
}

TEST_F(BraidPropertiesSet, CurveDataCarriesObjectSpacePointsSamplesAndTheWorldMatrix) {
    MObject curve = makeCurve(7, 0.5);
    MObject transform = MFnDagNode(curve).parent(0);
    MFnTransform(transform).setTranslation(MVector(10, -4, 2), MSpace::kTransform);
    connect(worldSpace(curve), nodePlug("inCurve").elementByLogicalIndex(6));
    MVectorArray normals;
    normals.append(MVector(0, 1, 0));
    normals.append(MVector(0, 0, 1));
    ASSERT_TRUE(nodePlug("inNormalValues").elementByLogicalIndex(6).setValue(MFnVectorArrayData().create(normals)));
    auto doubles = [](std::initializer_list<double> v) {
        MDoubleArray a;
        for (double d : v) a.append(d);
        return MFnDoubleArrayData().create(a);
    };
    ASSERT_TRUE(nodePlug("inNormalParams").elementByLogicalIndex(6).setValue(doubles({0.0, 2.5})));
    ASSERT_TRUE(nodePlug("inRadiusValues").elementByLogicalIndex(6).setValue(doubles({1.0, 0.5, 0.25})));

    CurveData data;
    data.radiusParams = {42.0};
    double matrix[4][4] = {};
    pull([&](MDataBlock& block) {
        // No radius parameters yet: false, with the other arrays already replaced.
        EXPECT_FALSE(set().getBraidCurveData(data, nullptr, block, 6));
    });
    ASSERT_EQ(data.numCVs(), 7u);
    for (unsigned k = 0; k < 7; ++k) {
        EXPECT_EQ(data.cvs[4 * k + 0], double(k));
        EXPECT_EQ(data.cvs[4 * k + 1], 0.3 * (k % 2) + 0.5) << "object space";
        EXPECT_EQ(data.cvs[4 * k + 2], 0.1 * k);
        EXPECT_EQ(data.cvs[4 * k + 3], 1.0);
    }
    EXPECT_EQ(data.knots, (std::vector<double>{0, 0, 0, 1, 2, 3, 4, 4, 4}));
    EXPECT_EQ(data.normalValues, (std::vector<double>{0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(data.normalParams, (std::vector<double>{0.0, 2.5}));
    EXPECT_EQ(data.radiusValues, (std::vector<double>{1.0, 0.5, 0.25}));
    EXPECT_EQ(data.radiusParams, (std::vector<double>{42.0})) << "not reached";

    ASSERT_TRUE(nodePlug("inRadiusParams").elementByLogicalIndex(6).setValue(doubles({0.0, 1.0, 4.0})));
    pull([&](MDataBlock& block) { EXPECT_TRUE(set().getBraidCurveData(data, matrix, block, 6)); });
    EXPECT_EQ(data.radiusParams, (std::vector<double>{0.0, 1.0, 4.0}));
    EXPECT_EQ(matrix[3][0], 10.0);
    EXPECT_EQ(matrix[3][1], -4.0);
    EXPECT_EQ(matrix[3][2], 2.0);
    EXPECT_EQ(matrix[0][0], 1.0);
    EXPECT_EQ(matrix[3][3], 1.0);
    pull([&](MDataBlock& block) { EXPECT_FALSE(set().getBraidCurveData(data, matrix, block, 5)); });
}

}  // namespace

namespace {

TEST_F(BraidPropertiesSet, AConnectedCurveFeedsItsInputAndLeavesWithoutTrace) {
    MObject curve = makeCurve(5);
    MDGModifier mod;
    ASSERT_TRUE(set().connectCurve(curve, node, 2, mod));
    // The curve got what it lacked at once, outside the modifier.
    MFnDependencyNode fn(curve);
    for (const char* name : {"NormalValues", "NormalParams", "RadiusValues", "RadiusParams", "BraidLayoutParams0",
                             "BraidProperties", "RenderMode"})
        EXPECT_TRUE(fn.hasAttribute(name)) << name;
    ASSERT_TRUE(mod.doIt());
    MPlug values, params;
    ASSERT_TRUE(GetSampledRadiusPlugs(values, params, curve, nullptr));
    MDoubleArray radii;
    radii.append(0.75);
    ASSERT_TRUE(values.setValue(MFnDoubleArrayData().create(radii)));
    ASSERT_TRUE(params.setValue(MFnDoubleArrayData().create(radii)));
    MVectorArray normals;
    normals.append(MVector(0, 0, 1));
    MPlug nv, np;
    ASSERT_TRUE(GetSampledNormalPlugs(nv, np, curve, nullptr));
    ASSERT_TRUE(nv.setValue(MFnVectorArrayData().create(normals)));
    ASSERT_TRUE(np.setValue(MFnDoubleArrayData().create(radii)));
    fn.findPlug("NumFibers", true).setInt(77);
    fn.findPlug("NumStrands0", true).setInt(5);

    for (const char* name : {"inCurve", "inNormalValues", "inNormalParams", "inRadiusValues", "inRadiusParams",
                             "BraidLayoutParams0", "BraidProperties", "RenderMode"})
        EXPECT_TRUE(nodePlug(name).elementByLogicalIndex(2).isDestination()) << name;
    InputBraidData data;
    pull([&](MDataBlock& block) {
        EXPECT_EQ(set().getBraidPlugIdx(block, 0), 2);
        EXPECT_TRUE(set().getInputBraidProperties(data, block, 2));
        EXPECT_TRUE(set().getBraidCurveData(data.curve, data.worldMatrix, block, 2));
    });
    EXPECT_EQ(data.fiberProperties.NumFibers, 77);
    EXPECT_EQ(data.layoutParameters.NumStrands, 5);
    EXPECT_EQ(data.curve.numCVs(), 5u);
    EXPECT_EQ(data.curve.radiusValues, (std::vector<double>{0.75}));
    EXPECT_EQ(data.curve.normalValues, (std::vector<double>{0, 0, 1}));

    // Its own record, read from the curve without a node, is the same.
    CurveData own;
    ASSERT_TRUE(GetCurveAttributes(own, curve));
    EXPECT_EQ(own.cvs, data.curve.cvs);
    EXPECT_EQ(own.knots, data.curve.knots);
    EXPECT_EQ(own.radiusParams, data.curve.radiusParams);

    EXPECT_EQ(set().writeScalpMeshPathToCurves("|head|headShape", node), 1u);
    EXPECT_EQ(std::string(fn.findPlug("ScalpMeshPath", true).asString().asChar()), "|head|headShape");

    // A curve whose world-space output feeds anything is refused, unreported.
    MDGModifier again;
    mayasim::clearMessages();
    EXPECT_FALSE(set().connectCurve(curve, node, 3, again));
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::StatusError).empty());

    MDGModifier off;
    ASSERT_TRUE(set().disconnectCurve(curve, node, 2, off));
    ASSERT_TRUE(off.doIt());
    for (const char* name : {"inCurve", "inNormalValues", "inNormalParams", "inRadiusValues", "inRadiusParams",
                             "BraidLayoutParams0", "BraidProperties", "RenderMode"})
        EXPECT_EQ(nodePlug(name).numElements(), 0u) << name << ": the element goes with its connection";
    pull([&](MDataBlock& block) { EXPECT_EQ(set().getBraidPlugIdx(block, 0), -1); });
}

}  // namespace
