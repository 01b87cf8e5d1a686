/*
 * Supplies the steps that prim writers share when they turn a Maya node into a USD prim. Messages
 * go through one formatter to Maya's error or warning display, and a text that explains unreadable
 * node data also makes LeaveOutUnreadablePrim strip or remove the prim. Connected nodes are
 * resolved to USD paths through the write job context. Values go out through PushAttributeSample,
 * which keeps no state: it compares with what the attribute already holds, so the caller must pass
 * times in ascending order and remember the previous one.
 */
#include "MavoPrimWriterSupport.h"

#include <maya/MFnDagNode.h>
#include <maya/MGlobal.h>
#include <maya/MPlugArray.h>

#include <pxr/base/gf/vec2f.h>
#include <pxr/base/gf/vec3d.h>
#include <pxr/base/tf/stringUtils.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usdGeom/tokens.h>

#include "MavoUsdFurAccess.h"

#include <algorithm>
#include <limits>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

namespace MavoUsd {

namespace {

MString reportText(const MFnDependencyNode& node, const std::string& message, const char* prefix = "ymMavoUsd (") {
    MStatus status;
    // The DAG function set does not attach to a node outside the DAG; the failed status then
    // selects the plain node name.
    MFnDagNode dag(node.object(), &status);
    const MString name = status ? dag.partialPathName() : node.name();
    return MString(prefix) + name + "): " + message.c_str();
}

}  // namespace

void ReportError(const MFnDependencyNode& node, const std::string& message) {
    MGlobal::displayError(reportText(node, message));
}

void ReportWarning(const MFnDependencyNode& node, const std::string& message) {
    MGlobal::displayWarning(reportText(node, message));
}

void ReportBraidError(const MFnDependencyNode& node, const std::string& message) {
    MGlobal::displayError(reportText(node, message, "ymTrelixUsd ("));
}

void ReportBraidWarning(const MFnDependencyNode& node, const std::string& message) {
    MGlobal::displayWarning(reportText(node, message, "ymTrelixUsd ("));
}

template <typename T>
bool GetPlugValue(T& value, const MFnDependencyNode& node, const char* plugName) {
    MStatus status;
    const MPlug plug = node.findPlug(plugName, true, &status);
    if (!status) return false;
    T read;
    // Reading into a local keeps a failed read from touching the caller's value.
    if (!plug.getValue(read)) return false;
    value = read;
    return true;
}

// The template body lives in this source file, so a further value type links only once it is
// instantiated here.
template bool GetPlugValue<float>(float&, const MFnDependencyNode&, const char*);
template bool GetPlugValue<MObject>(MObject&, const MFnDependencyNode&, const char*);

YMavoFur* GetFurPtr(const MFnDependencyNode& node) {
    MString why;
    YMavoFur* fur = furFromFurNode(node.object(), &why);
    // The pointer is returned unchanged whether or not a message was reported.
    if (why.length() > 0) ReportError(node, why.asChar());
    return fur;
}

namespace {

// True when the node is a shape that maya-usd writes at its transform's prim, `path`: the only
// shape under that transform, and not at a prim of its own name (as with the merge turned off).
bool mergedWithItsTransform(const MFnDependencyNode& node, const SdfPath& path) {
    std::string own = node.name().asChar();
    // The namespace is cut off before the comparison: "ns:furShape" gives "furShape". A name
    // without a colon stays whole, because npos + 1 wraps to 0.
    own = TfMakeValidIdentifier(own.substr(own.find_last_of(':') + 1));
    if (path.GetName() == own) return false;
    const MObject object = node.object();
    if (!object.hasFn(MFn::kShape)) return false;
    MStatus status;
    MFnDagNode dag(object, &status);
    if (!status || dag.parentCount() == 0) return false;
    const MObject parent = dag.parent(0);
    if (!parent.hasFn(MFn::kTransform)) return false;
    MFnDagNode transform(parent);
    unsigned int shapes = 0;
    for (unsigned int i = 0; i < transform.childCount(); ++i)
        if (transform.child(i).hasFn(MFn::kShape)) ++shapes;
    return shapes == 1;
}

bool isTransformProperty(const TfToken& name) {
    // "xformOpOrder" has no colon after "xformOp", so the prefix test alone would miss it and the
    // transform would lose its op order.
    return name == UsdGeomTokens->xformOpOrder || TfStringStartsWith(name.GetString(), "xformOp:");
}

}  // namespace

bool LeaveOutUnreadablePrim(const MFnDependencyNode& node, const UsdStageRefPtr& stage, const SdfPath& path,
                            const MString& why) {
    if (why.length() == 0) return false;
    ReportError(node, std::string(why.asChar()) + "; " + path.GetString() + " is left out of the export.");
    UsdPrim prim = stage ? stage->GetPrimAtPath(path) : UsdPrim();
    // With no stage or no prim there is nothing to take out, but the answer is still true so that
    // the caller stops writing.
    if (!prim) return true;
    if (!mergedWithItsTransform(node, path)) {
        stage->RemovePrim(path);
        return true;
    }
    // The prim is the transform's too, and holds the prims of the transform's other children: only
    // what this writer wrote goes, leaving the transform's prim as its own writer made it.
    prim.SetTypeName(TfToken("Xform"));
    prim.ClearMetadata(TfToken("apiSchemas"));
    // The names are gathered first and the properties removed afterwards, so nothing is removed
    // while the prim's properties are being listed.
    std::vector<TfToken> written;
    for (const UsdAttribute& attribute : prim.GetAuthoredAttributes()) written.push_back(attribute.GetName());
    for (const UsdRelationship& relationship : prim.GetAuthoredRelationships())
        written.push_back(relationship.GetName());
    for (const TfToken& name : written)
        if (!isTransformProperty(name)) prim.RemoveProperty(name);
    return true;
}

SdfPath GetUsdPathFromInputPlug(const MPlug& plug, UsdMayaWriteJobContext& context) {
    MPlugArray sources;
    // The flags ask for connections in which this plug is the destination. A Maya plug has at most
    // one source, so the first entry is enough.
    plug.connectedTo(sources, true, false);
    if (sources.length() == 0) return SdfPath();
    const MObject source = sources[0].node();
    MStatus status;
    MFnDagNode dag(source, &status);
    if (!status) {
        ReportWarning(MFnDependencyNode(plug.node()),
                      std::string("Connection on input plug '") + plug.name().asChar() + "' does not come from a DAG node.");
        return SdfPath();
    }
    MDagPath path;
    // For an instanced node this yields its first DAG path.
    dag.getPath(path);
    return context.ConvertDagToUsdPath(path);
}

SdfPathVector GetUsdPathsFromSrcArrayConnection(const MFnDependencyNode& node, const char* plugName,
                                                UsdMayaWriteJobContext& context) {
    SdfPathVector out;
    MStatus status;
    const MPlug plug = node.findPlug(plugName, false, &status);
    if (!status) {
        ReportWarning(node, std::string("Could not find input plug '") + plugName + "'.");
        return out;
    }
    if (!plug.isArray()) {
        ReportWarning(node, std::string("Input plug '") + plugName + "' is not an array plug - skipping.");
        return out;
    }
    // Physical indices run over the existing elements without gaps: logical elements 0 and 5 are
    // visited as 0 and 1.
    for (unsigned int i = 0; i < plug.numElements(); ++i) {
        const SdfPath path = GetUsdPathFromInputPlug(plug.elementByPhysicalIndex(i), context);
        if (!path.IsEmpty()) out.push_back(path);
    }
    return out;
}

void RemoveInvalidSdfPaths(SdfPathVector& paths, const UsdStageRefPtr& stage) {
    // Without a stage no path is kept, and the list comes back empty.
    SdfPathVector kept;
    for (const SdfPath& p : paths)
        if (stage && stage->GetPrimAtPath(p)) kept.push_back(p);
    paths.swap(kept);
}

VtArray<GfVec3f> PointsExtent(const VtArray<GfVec3f>& points) {
    GfVec3f lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (const GfVec3f& p : points)
        for (int k = 0; k < 3; ++k) {
            // The running bound is the first argument, so a NaN coordinate fails the comparison
            // and leaves the bound as it was.
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    VtArray<GfVec3f> extent(2);
    extent[0] = lo;
    extent[1] = hi;
    return extent;
}

template <typename T>
bool PushAttributeSample(UsdAttribute attribute, const T& value, const UsdTimeCode& time, const UsdTimeCode& previous) {
    VtValue held;
    // HasAuthoredValue keeps a schema fallback from passing for a value already written. Example:
    // 1 is written at the default time and at frames 1 and 2, then 3 at frame 3. The first write
    // sets the default and the next two author nothing. At frame 3 the default goes, 1 is pinned
    // at frame 2 and 3 is set at frame 3.
    if (attribute.HasAuthoredValue() && attribute.Get(&held, time)) {
        if (held.IsHolding<T>() && held.UncheckedGet<T>() == value) return true;
        if (previous.IsDefault()) return attribute.Set(value, UsdTimeCode::Default());
        attribute.ClearDefault();
        // Without this pin, readers that interpolate would ramp from an older sample over frames
        // where the value stood still.
        attribute.Set(held, previous);
    }
    return attribute.Set(value, time);
}

template bool PushAttributeSample<int>(UsdAttribute, const int&, const UsdTimeCode&, const UsdTimeCode&);
template bool PushAttributeSample<GfVec3d>(UsdAttribute, const GfVec3d&, const UsdTimeCode&, const UsdTimeCode&);
template bool PushAttributeSample<VtArray<double>>(UsdAttribute, const VtArray<double>&, const UsdTimeCode&,
                                                   const UsdTimeCode&);
template bool PushAttributeSample<VtArray<GfVec3d>>(UsdAttribute, const VtArray<GfVec3d>&, const UsdTimeCode&,
                                                    const UsdTimeCode&);
template bool PushAttributeSample<float>(UsdAttribute, const float&, const UsdTimeCode&, const UsdTimeCode&);
template bool PushAttributeSample<double>(UsdAttribute, const double&, const UsdTimeCode&, const UsdTimeCode&);
template bool PushAttributeSample<GfVec2f>(UsdAttribute, const GfVec2f&, const UsdTimeCode&, const UsdTimeCode&);
template bool PushAttributeSample<GfVec3f>(UsdAttribute, const GfVec3f&, const UsdTimeCode&, const UsdTimeCode&);
template bool PushAttributeSample<VtArray<GfVec3f>>(UsdAttribute, const VtArray<GfVec3f>&, const UsdTimeCode&,
                                                    const UsdTimeCode&);

}  // namespace MavoUsd
