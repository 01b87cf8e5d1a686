#pragma once
// What every prim writer of the plug-in shares: reports against the Maya node being exported, plug
// reads, the USD paths of connected nodes, and the one rule by which values that may animate are
// written (PushAttributeSample).
#include <maya/MApiNamespace.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>
#include <maya/MString.h>

#include <mayaUsd/fileio/writeJobContext.h>

#include <pxr/base/gf/vec3f.h>
#include <pxr/base/vt/array.h>
#include <pxr/pxr.h>
#include <pxr/usd/sdf/path.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usd/timeCode.h>

#include <string>

class YMavoFur;

namespace MavoUsd {

// "ymMavoUsd (<node>): <message>" through Maya's error or warning display; the node is named by its
// partial DAG path when it is a DAG node.
void ReportError(const MFnDependencyNode& node, const std::string& message);
void ReportWarning(const MFnDependencyNode& node, const std::string& message);
// The same report from braid code: "ymTrelixUsd (<node>): <message>" through Maya's error display.
void ReportBraidError(const MFnDependencyNode& node, const std::string& message);
void ReportBraidWarning(const MFnDependencyNode& node, const std::string& message);

// The named plug's value; false (and the destination unchanged) when there is no such plug or the
// read fails.
template <typename T>
bool GetPlugValue(T& value, const MFnDependencyNode& node, const char* plugName);

// The groom behind a fur node's "furPtr", followed only under the conditions of furFromFurNode.
YMavoFur* GetFurPtr(const MFnDependencyNode& node);

// Takes the writer's prim at `path` out of the export when `why` says the node's data cannot be
// read (as furFromFurNode and guardedPlugAddress say it): a prim of defaults would pass for the
// node. Reports `why` with the path left out; false, doing nothing, when `why` is empty. A shape
// written at its transform's prim takes out only what its writer wrote there (the type, the
// applied schemas and every property but the transform's ops): the transform's prim and the
// prims of its other children stay.
bool LeaveOutUnreadablePrim(const MFnDependencyNode& node, const PXR_NS::UsdStageRefPtr& stage,
                            const PXR_NS::SdfPath& path, const MString& why);

// The USD path of the DAG node feeding a destination plug; empty when nothing feeds it or the
// source is not a DAG node (that one warns).
PXR_NS::SdfPath GetUsdPathFromInputPlug(const MPlug& plug, PXR_NS::UsdMayaWriteJobContext& context);

// The USD paths of the DAG nodes feeding the elements of an array plug, in physical order; the
// empty paths are left out.
PXR_NS::SdfPathVector GetUsdPathsFromSrcArrayConnection(const MFnDependencyNode& node, const char* plugName,
                                                         PXR_NS::UsdMayaWriteJobContext& context);

// Drops the paths at which the stage holds no valid prim, keeping the others' order.
void RemoveInvalidSdfPaths(PXR_NS::SdfPathVector& paths, const PXR_NS::UsdStageRefPtr& stage);

// The extent of points: componentwise minimum and maximum, starting from the largest finite
// float and its negative (so no points give the inverted extent).
PXR_NS::VtArray<PXR_NS::GfVec3f> PointsExtent(const PXR_NS::VtArray<PXR_NS::GfVec3f>& points);

// Writes value at time, authoring nothing while it equals the value in force: the first write sets
// the default; a change at the first frame after it replaces the default; a later change removes
// the default, pins the value that held until then as a sample at the previous time, and writes
// the new one as a sample. previous is the time of the writer's previous write (the default time
// when there was none or when it was the default write).
template <typename T>
bool PushAttributeSample(PXR_NS::UsdAttribute attribute, const T& value, const PXR_NS::UsdTimeCode& time,
                         const PXR_NS::UsdTimeCode& previous);

}  // namespace MavoUsd
