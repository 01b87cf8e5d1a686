#include "MavoDebrisPrimWriter.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MTypeId.h>

#include <pxr/base/gf/vec2f.h>
#include <pxr/usd/sdf/assetPath.h>
#include <pxr/usd/sdf/layerOffset.h>
#include <pxr/usd/usd/payloads.h>


#include "MavoPrimWriterSupport.h"
#include "YMavoDebris.h"
#include "YMavoHelpers.h"
#include "schema/debrisNode.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace MavoUsd {

namespace {

const char* const kWriter = "[MavoDebrisPrimWriter] ";

std::string strippedPath(const MFnDependencyNode& node, const char* plugName) {
    MStatus status;
    const MPlug plug = node.findPlug(plugName, true, &status);
    const std::string text = status ? plug.asString().asChar() : std::string();
    return YMavoHelpers::stripFilePathAllocationPrefix(text);
}

double plugDouble(const MFnDependencyNode& node, const char* plugName) {
    return node.findPlug(plugName, true).asDouble();
}

GfVec2f range2(const MFnDependencyNode& node, const char* a, const char* b) {
    return GfVec2f(float(plugDouble(node, a)), float(plugDouble(node, b)));
}

GfVec3f range3(const MFnDependencyNode& node, const char* x, const char* y, const char* z) {
    return GfVec3f(float(plugDouble(node, x)), float(plugDouble(node, y)), float(plugDouble(node, z)));
}

}  // namespace

VtArray<GfVec3f> ParseScaleProfile(const std::string& text) {
    // The groom's debris reads the ramp text into the same (value, position, interpolation) points.
    const std::vector<Yvec3<float>> points = YMavoDebris::scaleWeightPoints(text);
    VtArray<GfVec3f> out(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) out[i] = GfVec3f(points[i][0], points[i][1], points[i][2]);
    return out;
}

MavoDebrisPrimWriter::MavoDebrisPrimWriter(const MFnDependencyNode& depNodeFn, const SdfPath& usdPath,
                                           UsdMayaWriteJobContext& jobCtx)
    : UsdMayaPrimWriter(depNodeFn, usdPath, jobCtx) {
    if (depNodeFn.typeId() != MTypeId(0x1157, 0x11)) {
        ReportError(depNodeFn, std::string(kWriter) + "invalid node type.");
        return;
    }
    jentra::MavoUsdDebrisNode debris = jentra::MavoUsdDebrisNode::Define(GetUsdStage(), GetUsdPath());
    if (!debris) {
        ReportError(depNodeFn, std::string(kWriter) + "could not create MavoDebrisNode schema.");
        return;
    }
    _usdPrim = debris.GetPrim();
    const std::string bake = strippedPath(depNodeFn, "bakeFilePath");
    _usdPrim.SetMetadata(TfToken("mavoDebrisBakeFilePath"), SdfAssetPath(bake));
    if (bake.empty())
        _usdPrim.SetMetadata(TfToken("mavoDebrisOBJsFolderPath"), SdfAssetPath(strippedPath(depNodeFn, "objDirectoryPath")));
    _usdPrim.GetPayloads().AddPayload("/tmp/default.mavoDebris", SdfLayerOffset(), UsdListPositionBackOfPrependList);
}

MavoDebrisPrimWriter::~MavoDebrisPrimWriter() = default;

void MavoDebrisPrimWriter::Write(const UsdTimeCode& time) {
    UsdMayaPrimWriter::Write(time);
    jentra::MavoUsdDebrisNode debris(GetUsdPrim());
    if (!GetUsdPrim() || !debris) return;
    const MFnDependencyNode node(GetMayaObject());
    MStatus status;
    const MPlug update = node.findPlug("update", true, &status);
    if (status) update.asBool();
    if (time.IsDefault()) writeStaticDebrisNodeData(debris, node);
    writeDynamicDebrisNodeData(debris, node, time);
    previousTime = time;
}

void MavoDebrisPrimWriter::writeStaticDebrisNodeData(jentra::MavoUsdDebrisNode& prim, const MFnDependencyNode& node) {
    const int seed = node.findPlug("seed", true).asInt();
    if (!prim.CreateSeedAttr(VtValue(), false).Set(seed, UsdTimeCode::Default()))
        ReportError(node, std::string(kWriter) + "could not write seed.");
    VtArray<int> ids;
    MStatus status;
    const MObject data = node.findPlug("addTweaks", true).asMObject(&status);
    MFnIntArrayData array;
    if (status && !data.isNull() && array.setObject(data)) {
        const MIntArray values = array.array();
        ids.resize(values.length());
        for (unsigned int i = 0; i < values.length(); ++i) ids[i] = values[i];
    }
    if (!prim.CreateStrandIDsAttr(VtValue(), false).Set(ids, UsdTimeCode::Default()))
        ReportError(node, std::string(kWriter) + "could not write strandIDs.");
}

void MavoDebrisPrimWriter::writeDynamicDebrisNodeData(jentra::MavoUsdDebrisNode& prim, const MFnDependencyNode& node,
                                                      const UsdTimeCode& time) {
    const auto push = [&](const UsdAttribute& attr, const auto& value, const char* label) {
        if (!PushAttributeSample(attr, value, time, previousTime))
            ReportError(node, std::string(kWriter) + "could not write " + label + ".");
    };
    push(prim.CreatePositionRangeAttr(VtValue(), false), range2(node, "yPositionLow", "yPositionHigh"),
         "positionRange");
    push(prim.CreateRotationRangeMinAttr(VtValue(), false),
         range3(node, "xRotationLow", "yRotationLow", "zRotationLow"), "rotationRangeMin");
    push(prim.CreateRotationRangeMaxAttr(VtValue(), false),
         range3(node, "xRotationHigh", "yRotationHigh", "zRotationHigh"), "rotationRangeMax");
    push(prim.CreateUniformScaleRangeAttr(VtValue(), false), range2(node, "scaleLow", "scaleHigh"),
         "uniformScaleRange");
    push(prim.CreateScaleRangeMinAttr(VtValue(), false), range3(node, "xScaleLow", "yScaleLow", "zScaleLow"),
         "scaleRangeMin");
    push(prim.CreateScaleRangeMaxAttr(VtValue(), false), range3(node, "xScaleHigh", "yScaleHigh", "zScaleHigh"),
         "scaleRangeMax");
    const std::string profile = node.findPlug("arch_scaleWeights", true).asString().asChar();
    push(prim.CreateScaleProfileAttr(VtValue(), false), ParseScaleProfile(profile), "scaleProfile");
}

}  // namespace MavoUsd
