#pragma once

// Scene look-ups shared by the plug-in's nodes, commands and callbacks.

#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>
#include <maya/MDoubleArray.h>
#include <maya/MFn.h>
#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTime.h>
#include <maya/MTypeId.h>
#include <maya/MVector.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

class YMavoStrand;

namespace YmMavoHelpers {

/// The kind of mesh component a selection string names.
enum ComponentType {
    kComponentNone = 0,
    kComponentVertex = 1,
    kComponentFace = 2,
    kComponentEdge = 3,
    kComponentVertexFace = 4,
    kComponentUV = 5,
};

// Name searches: the first node whose short name (and type) match; `node` is cleared first. Finding
// nothing is a warning and failure; a failing scene iterator is reported and its status returned.
MStatus findDGNodeByName(const MString& name, MObject* node);
MStatus findDGNodeByNameAndType(const MString& name, const MString& typeName, MObject* node);
MStatus findDagNodeByName(const MString& name, MObject* node);
MStatus findDagNodeByNameAndType(const MString& name, const MString& typeName, MObject* node);

/// The path of the node feeding the fur node's "inputMesh" plug.
MStatus findMeshNodeFromFurNode(MObject& furNode, MDagPath& meshPath);

/// The most indices one selection range may name (2^26, more components than a shape selection holds).
constexpr std::int64_t kMaxSelectionRange = std::int64_t(1) << 26;

/// Splits a selection string such as pCube1.vtx[4:9] into the node name, the component kind and the
/// indices of its range; false for an empty string, and false with no indices for a range of more
/// than kMaxSelectionRange. `type` and `indices` may be null.
bool parseSelectionString(const MString& selection, MString& nodeName, ComponentType* type, MIntArray* indices);

/// The first element of the array attribute with no connection, trying one past the current count.
MStatus findValidPlugElement(const MObject& node, const MObject& attribute, MPlug& element);

/// Number lists as ":3:17:5:" text, each number cut to 32 bits; reading takes signed 32-bit pieces.
MStatus packNumbersIntoString(std::vector<unsigned long>& numbers, MString& text);
MStatus unpackNumbersFromString(std::vector<unsigned long>& numbers, MString& text);

/// Integers joined by `separator`, and read back split at the separator's first character.
MString intArrayToString(MIntArray& values, const MString& separator);
void stringToIntArray(MString& text, const MString& separator, MIntArray& values);

/// Why a number typed for a command flag is none the flag can take: "" when it is finite and from
/// `least` to `most`; otherwise "<flag> <value>: the value must be a finite number of at least <least>."
/// (or "from <least> to <most>." when `most` is finite), the text a command's error ends with.
std::string flagNumberRefusal(const char* flag, double value, double least,
                              double most = std::numeric_limits<double>::infinity());

/// Why a manipulator context's typed `-widgetScale` is none its handles can take, as flagNumberRefusal
/// says it: the scale is the factor from a radius to its handle's world length, so it must be a length
/// of 0 or more (at 0 a drag changes nothing) that the float it is stored in holds finite.
std::string widgetScaleRefusal(double value);

/// Hue in degrees, saturation and value to red, green and blue. Hues outside [0, 360) other than
/// negative ones (which count as red's sector) give the grey of the value less the chroma.
void hsvToRgb(float* hsv, float* rgb);

/// The dependency node of type `id` named `name`, or the null object. A search that finds nothing
/// leaves success in `status`; a failing scene iterator is reported and leaves its status there.
MObject findDGNodeByNameAndTypeId(const MString& name, const MTypeId& id, MStatus& status);

/// A 32-bit stamp of a mesh's vertex, edge and polygon counts and its world-space points (CRC-32C of
/// the counts as little-endian 32-bit integers and each point as four little-endian doubles x, y, z,
/// w); 0 for the null object. Equal meshes give equal stamps, so a changed stamp means a changed mesh.
std::uint32_t meshStamp(MObject mesh);

// Selection. The active selection's DAG paths in list order; the selected nodes of one type name, each
// path taken down to its shape where it has one (failure when none is found).
MStatus getSelectedDagPaths(MDagPathArray& paths);
MStatus findSelectedDagNodesByTypeName(MString typeName, std::vector<MDagPath>& paths);

// Append to `paths` the selected shapes of a function-set type (or type name); items that are not a
// shape or a transform over one shape are searched below, breadth first, when `searchBelow` is set.
// True when `paths` holds anything afterwards.
bool filterSelectionByType(const MSelectionList& selection, MFn::Type type, bool searchBelow, MDagPathArray& paths);
bool filterSelectionByTypeName(const MSelectionList& selection, MString typeName, bool searchBelow,
                               MDagPathArray& paths);

/// The paths of the shapes directly below `path`, or `path` alone when it has none.
void extendPathToShapes(MDagPathArray& paths, const MDagPath& path);

/// The indices of the components of kind `type` in active-selection item `item`, and its node name.
MStatus getSelectedComponents(ComponentType type, MString& nodeName, MIntArray& indices, int item);

/// The nearest world-space hit of the ray on the mesh with the smooth normal there; a miss is failure
/// with the point (0, 0, 0, 1) and a zero normal.
MStatus findPointOnMesh(MFnMesh& mesh, const MPoint& source, const MVector& direction, MPoint& hitPoint,
                        MVector& normal);

// Curves from strands. Made curves are open, non-rational and 3-D with uniform clamped knots.

/// Knots 0 (degree times), 1, 2, ..., spans (degree times) for `pointCount` CVs; empty when the count
/// is too small for the degree.
MDoubleArray uniformClampedKnots(int pointCount, int degree);

/// Appends `count` points evenly spaced in parameter along the strand's smooth curve, in fur space.
void getSamplePointsOnStrand(const YMavoStrand& strand, int count, MPointArray& points);

/// A world-space curve of `degree` through the strand's vertices (or `sampleCount` samples when at
/// least 2), its transform renamed `name` when given, its shape carrying a "lockLength" attribute.
MStatus createNurbsCurveFromStrand(const YMavoStrand& strand, const MString& name, MObject& transform,
                                   MObject& shape, int degree, int sampleCount);

/// Sets the curve's CVs, in object space, to the strand's vertices as they are.
MStatus reshapeNurbsCurveFromStrand(const YMavoStrand& strand, MObject& curve, int degree);

/// Lengthens or shortens the curve at its end by `distance`, in place. Trimming by more than the
/// curve's length is refused and leaves the curve unchanged.
MStatus extendNurbsCurve(MDagPath& curve, double distance);
MStatus trimNurbsCurve(MDagPath& curve, double distance);

/// The usable curves, in input order: at least 0.1 long, more than 3 CVs, and no root within 0.01 of
/// an earlier accepted one. Each rejected curve is named in a warning.
MStatus checkNurbsCurves(MDagPathArray& curves, MDagPathArray& accepted);

/// Puts the scale and rotate pivots of a curve's transform on the curve's start point.
MStatus setCurvePivot(MObject& transform);

/// Bakes the translation and scale of the curve's transform into its CVs, keeping the rotation
/// about the rotate pivot, then re-pivots.
MStatus freezeCurveTransformation(MDagPath& curve);

// Host time and groom file paths.

/// Which host time: the current one, or the start or end of the playback range. Held in an int so that
/// any value can be passed: other values read no host time.
enum AnimationTimeType : int {
    kAnimationTimeCurrent = 0,
    kAnimationTimeMin = 1,
    kAnimationTimeMax = 2,
};
/// Whether frame text always carries the fraction of a frame, or only when there is one.
enum AnimationTimeFractionType : int {
    kAnimationTimeFractionIfAny = 0,
    kAnimationTimeFractionAlways = 1,
};
/// Whether the time goes through the render pipeline's time warp.
enum AnimationTimeWarpType : int {
    kAnimationTimeWarpNone = 0,
    kAnimationTimeWarpTarvo = 1,
};

/// The host time as a number in its unit (0 for an unknown type), optionally warped.
float animationTimeValue(AnimationTimeType type, AnimationTimeWarpType warp, MTime::Unit* unit);
/// The same time as frame text: 0012, 0012_5000, -0003.
MString animationTimeString(AnimationTimeType type, AnimationTimeFractionType fraction, AnimationTimeWarpType warp);
/// The frame through the render pipeline's time warp; unchanged when the pipeline, its node or its
/// warp is absent or off, or when the warp fails (which is reported).
float tarvoTimeWarp(float frame);

/// The text with every character other than an ASCII letter, digit or '_' replaced by '_'.
MString safeFilePathString(MString text);

/// The default groom file path of a fur node, after the scene file, the node's transform and a hash of
/// its path, in the folder the option variables choose (created here). Empty, with an error message,
/// when the scene file gives no name or the folder cannot be made: nothing is ever thrown.
MString makeGroomFilePath(const MPxNode* node, const MString& suffix);

// Attribute copies.

/// Re-creates the source's attributes (or only its dynamic ones) on the destination with the same
/// names, flags, value and connections. An attribute that cannot be copied is warned about and makes
/// the result a failure; the copy goes on with the next one.
MStatus copyAttributes(MObject source, MObject destination, bool dynamicOnly);

/// Moves the old plug's outgoing connections and its four plug flags to the new plug, which also gets
/// the old plug's source; array plugs element by element. Compound plugs, plugs of different
/// array-ness and arrays of different sizes are refused unchanged.
MStatus transferPlugState(MPlug oldPlug, MPlug newPlug);

// Render visibility.

/// Whether the path's own node is to be rendered: not an intermediate object and, with
/// `checkTemplate`, not templated (directly or through a display override of type template). `spare`
/// takes no part.
bool shouldRibGen(const MDagPath& path, bool checkTemplate, bool spare);
/// The same test for the node and every node above it up to the top-level one.
bool shouldRibGenPath(const MDagPath& path, bool checkTemplate, bool spare);
/// Whether the node counts as renderable geometry (surfaces and meshes, curves marked renderable, locators
/// carrying RIB text, particles whose transform is rendered), and is not hidden from every ray for good.
bool isGeometry(const MDagPath& path);
/// Whether the node's "ribShaderLgt" attribute exists and is connected.
bool isLight(const MDagPath& path);

}  // namespace YmMavoHelpers
