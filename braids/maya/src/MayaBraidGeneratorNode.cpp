// The braid generator node: its fiber settings and the braid link.
#include "MayaBraidGeneratorNode.h"

#include <iostream>

#include <maya/MDagPath.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MPlug.h>

#include "../inc/DynamicAttrUtils.h"
#include "MayaBraidNodeAttrs.h"
#include "core/FiberBundle.h"
#include "core/FibersGenerator.h"

// Copies the fiber settings of a Maya node into its braid-library object and publishes that object
// through s_braidAttrs. initialize() creates the setting attributes from one table and makes each
// of them dirty isClean. compute() first offers the plug to s_braidAttrs; if that does not handle
// it and it is isClean, the settings are read into m_internals. Evaluating isClean is therefore
// what brings the object up to date, and the value it returns is always false. The Setting enum,
// the table and FiberDouble() depend on the same order and have to change together.
MayaBraidNodeAttrs MayaBraidGeneratorNode::s_braidAttrs;

namespace {

MObject s_isClean;
// A change here dirties isClean just as a changed setting does, so the settings are copied again
// on the next read.
MObject s_gpiIsConnected;

// Row positions in kSettings. kFirstFiberDouble is 6, the row of FlyAwayLoopProbability; a row
// inserted before it needs an enumerator at the same place.
enum Setting { kUseFibers, kNumSamples, kNumHairs, kHairWidth, kFlyAwayEnabled, kNumFibers, kFirstFiberDouble };

// Defaults and limits are doubles for every type, so a boolean's 0 means false.
struct SettingRow {
    const char* name;
    AttributeDataType type;
    double defaultValue, min, max;
};

// Creation order; the fiber doubles follow NumFibers in the fiber record's order.
const SettingRow kSettings[] = {
    {"useFibers", kAttrBoolean, 0, -DBL_MAX, DBL_MAX},
    {"numSamples", kAttrInt, 100, 50, DBL_MAX},
    {"numHairs", kAttrInt, 100, 20, DBL_MAX},
    {"hairWidth", kAttrDouble, 0.01, 0, DBL_MAX},
    {"flyAwayEnabled", kAttrBoolean, 0, -DBL_MAX, DBL_MAX},
    {"NumFibers", kAttrDouble, 500, 1, 2147483647},
    {"FlyAwayLoopProbability", kAttrDouble, 0.6, 0, 1},
    {"FlyAwayLoopVariance", kAttrDouble, 0.1, 0, 1},
    {"FlyAwayTipProbability", kAttrDouble, 0.1, 0, 1},
    {"FlyAwayTipVariance", kAttrDouble, 0.3, 0, DBL_MAX},
    {"FlyAwayTipLength", kAttrDouble, 0, 0, DBL_MAX},
    {"FlyAwayTipClustering", kAttrDouble, 0.1, 0, 1},
    {"FlyAwayTipClusterSkipRatio", kAttrDouble, 0.5, 0, 1},
    {"FlyAwayTipNumClusters", kAttrDouble, 4, 1, DBL_MAX},
    {"FiberTwisting", kAttrDouble, 0, -DBL_MAX, DBL_MAX},
    {"FiberWidth", kAttrDouble, 0.01, 0, DBL_MAX},
    {"FiberTipScale", kAttrDouble, 1, 0, 1},
    {"FiberTipScaleOffset", kAttrDouble, 0, 0, DBL_MAX},
    {"FiberTipRetraction", kAttrDouble, 0, 0, DBL_MAX},
    {"FiberTipRetractionRange", kAttrDouble, 0, 0, DBL_MAX},
    {"FiberTipCapExtent", kAttrDouble, 0, 0, DBL_MAX},
    {"FiberTipCapShape", kAttrDouble, 1, 0.01, DBL_MAX},
};
// Derived from the table, now 22 rows, so the attribute array and the loops follow when a row is
// added.
constexpr int kSettingCount = int(sizeof kSettings / sizeof kSettings[0]);
MObject s_settings[kSettingCount];

/// The fiber record's doubles from FlyAwayLoopProbability on, in the table's order.
double* FiberDouble(orvo::trelix::FiberProperties& p, int k) {
    // The index counts from the first fiber double: FiberTwisting is table row 14, arrives as 14 -
    // 6 = 8 and selects entry 8. It must stay within 0 to 15, as nothing checks it. The pointer
    // refers into the caller's record and is good only as long as that record lives.
    double* const fields[] = {&p.FlyAwayLoopProbability, &p.FlyAwayLoopVariance, &p.FlyAwayTipProbability,
                              &p.FlyAwayTipVariance,     &p.FlyAwayTipLength,    &p.FlyAwayTipClustering,
                              &p.FlyAwayTipClusterSkipRatio, &p.FlyAwayTipNumClusters, &p.FiberTwisting,
                              &p.FiberWidth,             &p.FiberTipScale,       &p.FiberTipScaleOffset,
                              &p.FiberTipRetraction,     &p.FiberTipRetractionRange, &p.FiberTipCapExtent,
                              &p.FiberTipCapShape};
    return fields[k];
}

MStatus CreateHiddenBoolean(MObject& attribute, const char* name, const char* shortName) {
    MStatus status;
    MFnNumericAttribute fn;
    attribute = fn.create(name, shortName, MFnNumericData::kBoolean, 0.0, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnNumericAttribute::create");
        return status;
    }
    // Neither flag is written to the scene file.
    fn.setStorable(false);
    fn.setWritable(true);
    fn.setHidden(true);
    if (!(status = MPxNode::addAttribute(attribute))) TRELIX_REPORT(status, "MPxNode::addAttribute");
    return status;
}

}  // namespace

// Registration comes in the body, after both members are built, so the registry is not given a
// half-made object.
MayaBraidGeneratorNode::Internals::Internals()
    : generator(std::make_unique<orvo::trelix::FibersGenerator>()),
      bundle(std::make_unique<orvo::trelix::FiberBundle>()) {
    RegisterLiveBraidNode(this);
}

// The body runs before the members are destroyed, so the object leaves the registry while it is
// still whole. The destructor also has to be defined here, where the types the header only
// forward-declares are complete.
MayaBraidGeneratorNode::Internals::~Internals() {
    DeregisterLiveBraidNode(this);
}

MayaBraidGeneratorNode::MayaBraidGeneratorNode() : m_internals(std::make_unique<Internals>()) {}

MayaBraidGeneratorNode::~MayaBraidGeneratorNode() = default;

void* MayaBraidGeneratorNode::creator() {
    return new MayaBraidGeneratorNode;
}

MTypeId MayaBraidGeneratorNode::getTypeId() {
    // Binary scene files identify the node type by this id, so changing it would keep saved scenes
    // from finding the type.
    return MTypeId(0x11B2, 0xFF);
}

MStatus MayaBraidGeneratorNode::initialize() {
    MStatus status = s_braidAttrs.initialize(false, true);
    if (!status) return status;
    if (!(status = CreateHiddenBoolean(s_isClean, "isClean", "cln"))) return status;
    if (!(status = CreateHiddenBoolean(s_gpiIsConnected, "gpiIsConnected", "gic"))) return status;
    // Both attributes of a dependency must already be added to the node type, so the links come
    // after the flags are created.
    if (!(status = s_braidAttrs.setAffects(s_isClean))) return status;
    if (!(status = attributeAffects(s_gpiIsConnected, s_isClean))) {
        TRELIX_REPORT(status, "MPxNode::attributeAffects");
        return status;
    }
    for (int k = 0; k < kSettingCount; ++k) {
        const SettingRow& row = kSettings[k];
        status = AddNumericAttribute(s_settings[k], &s_braidAttrs, row.name, row.type, kAttrStorable | kAttrWritable,
                                     row.defaultValue, row.min, row.max);
        if (!status) return status;
        // Without this link an edited setting would leave isClean clean, and m_internals would
        // keep the old value.
        if (!(status = attributeAffects(s_settings[k], s_isClean))) {
            TRELIX_REPORT(status, "MPxNode::attributeAffects");
            return status;
        }
    }
    return MS::kSuccess;
}

MStatus MayaBraidGeneratorNode::compute(const MPlug& plug, MDataBlock& data) {
    bool handled = false;
    MStatus status = s_braidAttrs.compute(handled, data, plug, m_internals.get());
    if (!status) {
        TRELIX_REPORT(status, "MayaBraidNodeAttrs::compute");
        return status;
    }
    // A plug handled by s_braidAttrs returns before the settings are read, so a consumer that
    // needs them current must also evaluate isClean.
    if (handled) return MS::kSuccess;
    if (plug != s_isClean) {
        std::cerr << "[ymTressik] ERROR: MayaBraidGeneratorNode::compute() - unrecognised plug:"
                  << plug.name().asChar() << std::endl;
        return MS::kUnknownParameter;
    }
    Internals& in = *m_internals;
    // The lambda reports through the captured status, which has to be checked after each call
    // before the handle is used.
    auto read = [&](int k) -> MDataHandle {
        MDataHandle h = data.inputValue(s_settings[k], &status);
        if (!status) TRELIX_REPORT(status, "MDataBlock::inputValue");
        return h;
    };
    // Values are applied as they are read. If a later read fails, the earlier ones stay changed
    // and the plug is not marked clean.
    MDataHandle h = read(kNumSamples);
    if (!status) return status;
    in.setNumSamples(unsigned(h.asInt()));
    h = read(kNumHairs);
    if (!status) return status;
    in.setNumHairs(unsigned(h.asInt()));
    h = read(kUseFibers);
    if (!status) return status;
    in.useFibers = h.asBool();
    h = read(kHairWidth);
    if (!status) return status;
    in.setFiberWidth(float(h.asDouble()));
    h = read(kFlyAwayEnabled);
    if (!status) return status;
    in.flyAwaysEnabled = h.asBool();
    h = read(kNumFibers);
    if (!status) return status;
    // The attribute is a double but the record holds an integer, so the fraction is cut off: 500.9
    // gives 500. The row's maximum, 2147483647, is the largest value the target type can hold.
    in.fiberProperties.NumFibers = static_cast<std::int32_t>(h.asDouble());
    // Handles the remaining 16 rows, which must all be doubles because each is read with
    // asDouble().
    for (int k = kFirstFiberDouble; k < kSettingCount; ++k) {
        h = read(k);
        if (!status) return status;
        *FiberDouble(in.fiberProperties, k - kFirstFiberDouble) = h.asDouble();
    }
    MDataHandle out = data.outputValue(s_isClean, &status);
    if (!status) {
        TRELIX_REPORT(status, "MDataBlock::outputValue");
        return status;
    }
    out.set(false);
    // Once the plug is clean, Maya does not repeat the copy until an input dirties it again.
    data.setClean(plug);
    return MS::kSuccess;
}

void MayaBraidGeneratorNode::draw(M3dView&, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus) {}

void MayaBraidGeneratorNode::printState() {
    MFnDagNode fn(thisMObject());
    const bool nullParent = fn.parentCount() == 0;
    std::cout << "   has null parent: " << (nullParent ? 1 : 0) << std::endl;
    // Without a parent there is no useful DAG path to query, so the report ends here.
    if (nullParent) return;
    MDagPath path;
    // One path is taken, so an instanced node is reported for that instance only.
    fn.getPath(path);
    std::cout << "   is visible:      " << (path.isVisible() ? 1 : 0) << std::endl;
    std::cout << "   is templated:    " << (path.isTemplated() ? 1 : 0) << std::endl;
}
