/*
 * Implements a Maya node that solves a tangent field on a proxy mesh, then uses it to groom a
 * connected fur and pose wisp guide curves. A table of attributes drives initialize, and its dirty
 * links decide which branch of compute runs. A solve goes from proxy mesh to linear system to
 * curve constraints to tangents, and the flags for proxy, system and solved field record how far
 * it got. The furChanged branch needs a ready system, a solved field and an unchanged fur density
 * before it reshapes strands. Drawing first pulls the outputs, so it shows the state compute has
 * just left.
 */
#include "YmMavoFieldNode.h"

#include "YGLMavoStrandPasses.h"
#include "YMavoFieldProxy.h"
#include "YMavoFieldShaping.h"
#include "YMavoFur.h"
#include "YMavoMesh.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YmMavoFieldCurveNode.h"
#include "YmMavoFieldDraw.h"
#include "YmMavoFurNode.h"

#include <maya/MArrayDataHandle.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnMesh.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <ytext/Ymel.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

namespace {

// Passed to pAPIerror together with the line, so that an entry in the error output can be traced
// to its call.
constexpr const char* kSource = "src/maya/tools/field/YmMavoFieldNode";

// Prints a failed status and does nothing on success. It leaves control flow alone, so a caller
// that must stop on failure has to test the status itself.
void report(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kSource, line);
}

// Selects the function set that creates the attribute in initialize. Compound is special: it
// adopts the two rows just before it, so such a row has to stay directly behind its children.
enum class Kind { Bool, Int, Double, Enum, Colour, Mesh, VectorArray, DoubleArray, IntArray, Compound };

// What initialisation sets explicitly; everything else keeps the host's default.
enum Flag : unsigned {
    // Connectable has two bits because a missing bit means "leave the default": switching it off
    // has to be asked for just as switching it on does.
    kConn = 1u << 0, kNotConn = 1u << 1, kRead = 1u << 2, kWrite = 1u << 3, kHidden = 1u << 4,
    kArray = 1u << 5, kStorable = 1u << 6, kDelete = 1u << 7, kRanged = 1u << 8
};

// Describes one attribute. The names in the last field must match long names in the table, since
// initialize looks them up there and skips a name it does not find.
struct Row {
    // Address of the static member that receives the created attribute. Taking the address is
    // enough here, so the table can stand before the definitions of those members.
    MObject* object;
    const char* longName;
    const char* shortName;
    Kind kind;
    // Default for numeric and enum rows; the colour, typed and compound rows ignore it.
    double value;
    // Read for rows with kRanged. Rows without it carry 0 and 0, which are placeholders and not
    // limits.
    double minimum, maximum;
    unsigned flags;
    // Long names of the outputs the attribute marks dirty, separated by spaces.
    const char* affects;
};

using N = YmMavoFieldNode;
constexpr unsigned kCRW = kConn | kRead | kWrite;
constexpr unsigned kRW = kRead | kWrite;
// The outputs that depend on the shape of the field itself, shared by the rows for the proxy mesh,
// the tangent angle and the boundary strength.
constexpr const char* kFieldOutputs = "fieldOutput furChanged fieldChanged";

// One row per attribute in creation order; a compound takes the rows just before it as children.
const Row kRows[] = {
    {&N::ia_origInputMesh, "originalMesh", "oim", Kind::Mesh, 0, 0, 0, kCRW | kHidden, "vertexTangentArray"},
    {&N::ca_vertexNormalVector, "vertexNormalArray", "vna", Kind::VectorArray, 0, 0, 0, kCRW | kHidden, ""},
    {&N::ca_vertexTangentVector, "vertexTangentArray", "vta", Kind::VectorArray, 0, 0, 0, kCRW | kHidden, ""},
    {&N::ia_justSolved, "justSolved", "jsd", Kind::Bool, 0, 0, 0, kNotConn | kRW | kHidden, "furChanged"},
    {&N::ia_regenerate, "regenerateCurves", "rcs", Kind::Bool, 0, 0, 0, kNotConn | kRW | kHidden, "curveChanged"},
    {&N::ia_inputMesh, "fieldInputMesh", "fim", Kind::Int, 1, 0, 0, kCRW | kHidden, kFieldOutputs},
    {&N::ia_sourceArray, "fieldSourcePoint", "fsp", Kind::Int, -1, 0, 0, kCRW | kHidden | kArray,
     "fieldOutput furChanged fieldChanged curveChanged"},
    {&N::ia_curveArray, "fieldCurveArray", "fca", Kind::Bool, 1, 0, 0, kCRW | kHidden | kArray,
     "vertexTangentArray fieldOutput furChanged fieldChanged curveChanged"},
    {&N::ia_solve, "solveField", "sfd", Kind::Bool, 1, 0, 0, kCRW, "fieldOutput furChanged fieldChanged curveChanged"},
    {&N::ia_clear, "clearField", "cfd", Kind::Bool, 1, 0, 0, kCRW, "fieldOutput furChanged fieldChanged curveChanged"},
    {&N::ia_subdivideMesh, "subdivideMesh", "sdm", Kind::Bool, 1, 0, 0, kCRW, ""},
    {&N::ia_fieldAngle, "tangentAngle", "tag", Kind::Double, 0, -180, 180, kCRW | kRanged, kFieldOutputs},
    {&N::ia_boundaryStrenth, "boundaryStrength", "bts", Kind::Double, 1, 0, 1, kCRW | kRanged, kFieldOutputs},
    {&N::ia_bendStart, "bendStart", "bst", Kind::Double, 0, 0, 1, kRW | kRanged, "fieldOutput furChanged"},
    {&N::ia_bendEnd, "bendEnd", "bed", Kind::Double, 1, 0, 1, kRW | kRanged, "fieldOutput furChanged"},
    {&N::ia_bendAngle, "bendAngle", "bag", Kind::Double, 20, -360, 360, kRW | kRanged, "fieldOutput furChanged"},
    {&N::ia_follicleAngle, "follicleAngle", "fag", Kind::Bool, 0, 0, 0, kRW, "furChanged"},
    {&N::ia_follicleAngleMin, "follicleAngleMin", "fai", Kind::Double, 0, -180, 180, kRanged, "furChanged curveChanged"},
    {&N::ia_follicleAngleMax, "follicleAngleMax", "faa", Kind::Double, 0, -180, 180, kRanged, "furChanged"},
    {&N::ia_randomFollicleAngle, "randomFollicleAngle", "rfa", Kind::Bool, 0, 0, 0, kRW, "furChanged"},
    {&N::ia_randomFollicleAngleRange, "randomRange", "rfr", Kind::Double, 0, 0, 1, kRW | kRanged, "furChanged"},
    {&N::ia_strandLength, "strandLength", "sl", Kind::Double, 1, 0.1, 50, kRW | kRanged,
     "fieldOutput furChanged curveChanged"},
    {&N::ia_followTangent, "followTangent", "ft", Kind::Bool, 0, 0, 0, kRW, "fieldOutput furChanged"},
    {&N::ia_display, "displayTangent", "dt", Kind::Bool, 0, 0, 0, kRW, ""},
    {&N::ia_displayTrace, "displayTrace", "dtr", Kind::Bool, 0, 0, 0, kRW, ""},
    {&N::oa_output, "fieldOutput", "fot", Kind::Bool, 1, 0, 0, kCRW | kHidden, "furChanged"},
    {&N::ia_wavyControl, "wavyControl", "wct", Kind::Bool, 0, 0, 0, kRW, "furChanged"},
    {&N::ia_waveStart, "waveStart", "wst", Kind::Double, 0, 0, 100, kRW | kRanged, "furChanged"},
    {&N::ia_alongNormal, "alongNormal", "aln", Kind::Bool, 0, 0, 0, kRW, "furChanged"},
    {&N::ia_randomizeWaveLength, "randomizeWaveLength", "rwl", Kind::Bool, 0, 0, 0, kRW, "furChanged"},
    {&N::ia_randomizeAmplitude, "randomizeAmplitude", "rat", Kind::Bool, 0, 0, 0, kRW, "furChanged"},
    {&N::ia_waveLengthMin, "waveLengthMin", "wli", Kind::Double, 0, 0, 100, kRW | kRanged, "furChanged"},
    {&N::ia_waveLengthMax, "waveLengthMax", "wla", Kind::Double, 0, 0, 100, kRW | kRanged, "furChanged"},
    {&N::ia_amplitudeMin, "amplitudeMin", "api", Kind::Double, 0, 0, 100, kRW | kRanged, "furChanged"},
    {&N::ia_amplitudeMax, "amplitudeMax", "apa", Kind::Double, 0, 0, 100, kRW | kRanged, "furChanged"},
    {&N::ia_randomizeOffset, "randomizeOffset", "rof", Kind::Bool, 0, 0, 0, kRW, "furChanged"},
    {&N::ia_waveOffsetMin, "offsetMin", "osi", Kind::Double, 0, -1, 1, kRW | kRanged, "furChanged"},
    {&N::ia_waveOffsetMax, "offsetMax", "osa", Kind::Double, 0, -1, 1, kRW | kRanged, "furChanged"},
    {&N::ia_mirror, "mirror", "mir", Kind::Bool, 0, 0, 0, kRW, "furChanged"},
    {&N::ia_helixRotate, "rotateHelix", "rhx", Kind::Bool, 0, 0, 0, kRW, "furChanged"},
    {&N::ia_randomizeRotate, "randomize", "rnd", Kind::Bool, 0, 0, 0, kRW, "furChanged"},
    {&N::ia_helixRotateAngleMin, "helixAngleMin", "hai", Kind::Double, 0, 0, 360, kRanged, "furChanged"},
    {&N::ia_helixRotateAngleMax, "helixAngleMax", "haa", Kind::Double, 0, 0, 360, kRanged, "furChanged"},
    {&N::ia_fieldWaveMode, "fieldWaveMode", "fwm", Kind::Enum, 0, 0, 0, kRW, "furChanged"},
    {&N::ia_faceArea, "faceArea", "fa", Kind::Double, 100, 0.01, 100, kRW | kRanged, ""},
    {&N::ia_paintedFollicleAngle, "paintedFollicleAngle", "pfa", Kind::DoubleArray, 0, 0, 0, kRW, "furChanged"},
    {&N::ia_paintedWaveLength, "paintedWaveLength", "pwl", Kind::DoubleArray, 0, 0, 0, kRW, "furChanged"},
    {&N::ia_paintedAmplitude, "paintedAmplitude", "pad", Kind::DoubleArray, 0, 0, 0, kRW, "furChanged"},
    {&N::ia_paintedHelixDirection, "paintedHelix", "phx", Kind::DoubleArray, 0, 0, 0, kRW, "furChanged"},
    {&N::ia_paintedNormalRotation, "paintedNormalRotation", "pnr", Kind::DoubleArray, 0, 0, 0, kRW, "furChanged"},
    {&N::ia_paintedNormalFlowRotation, "paintedNormalFlowRotation", "pnf", Kind::DoubleArray, 0, 0, 0, kRW,
     "furChanged"},
    {&N::ia_paintedSelfRotation, "paintedSelfRotation", "psr", Kind::DoubleArray, 0, 0, 0, kRW, "furChanged"},
    {&N::ia_paintedWaveLengthRangeMap, "paintedWaveLengthRangeMap", "pwr", Kind::DoubleArray, 0, 0, 0, kRW,
     "furChanged"},
    {&N::ia_paintedStrandLengthMap, "paintedStrandLengthMap", "psl", Kind::DoubleArray, 0, 0, 0, kRW, "furChanged"},
    {&N::ia_useStrandLengthMap, "useStrandLengthMap", "usl", Kind::Bool, 0, 0, 0, kRW, "furChanged"},
    {&N::ia_strandIndex, "strandIndex", "sti", Kind::IntArray, 0, 0, 0, kRW | kHidden | kStorable, ""},
    {&N::ia_strandTangent, "strandTangent", "stg", Kind::VectorArray, 0, 0, 0, kRW | kHidden | kStorable, ""},
    {&N::ia_strandIndexTangentMap, "strandIndexTangentMap", "itm", Kind::Compound, 0, 0, 0, kRW | kStorable,
     "furChanged"},
    {&N::ia_normalRotate, "normalRotate", "nrt", Kind::Bool, 0, 0, 0, kRW, "furChanged"},
    {&N::ia_randomizeNormalRotate, "randomizeNormalRotate", "rnr", Kind::Bool, 0, 0, 0, kRW, "furChanged"},
    {&N::ia_normalRotateMin, "normalRotateMin", "nri", Kind::Double, 0, -180, 180, kRanged, "furChanged"},
    {&N::ia_normalRotateMax, "normalRotateMax", "nra", Kind::Double, 0, -180, 180, kRanged, "furChanged"},
    {&N::ia_selfRotation, "selfRotation", "srn", Kind::Bool, 0, 0, 0, kCRW | kHidden, "furChanged"},
    {&N::ia_randomizeSelfRotation, "randomizeSelfRotation", "rsr", Kind::Bool, 0, 0, 0, kCRW | kHidden, "furChanged"},
    {&N::ia_selfRotationMin, "selfRotationMin", "sri", Kind::Double, 0, -180, 180, kRanged, "furChanged"},
    {&N::ia_selfRotationMax, "selfRotationMax", "sra", Kind::Double, 0, -180, 180, kRanged, "furChanged"},
    {&N::ia_useFollicleAngleMap, "useFollicleMap", "ufm", Kind::Bool, 0, 0, 0, kCRW | kHidden, "furChanged"},
    {&N::ia_useWaveLengthMinMap, "useWaveLengthMap", "uwm", Kind::Bool, 0, 0, 0, kCRW | kHidden, "furChanged"},
    {&N::ia_useAmplitudeMap, "useAmplitudeMap", "uam", Kind::Bool, 0, 0, 0, kCRW | kHidden, "furChanged"},
    {&N::ia_useHelixDirectionMap, "useHelixMap", "uhm", Kind::Bool, 0, 0, 0, kCRW | kHidden, "furChanged"},
    {&N::ia_useNormalRotationMap, "useNormalRotationMap", "urm", Kind::Bool, 0, 0, 0, kCRW | kHidden, "furChanged"},
    {&N::ia_useSelfRotationMap, "useSelfRotationMap", "usm", Kind::Bool, 0, 0, 0, kCRW | kHidden, "furChanged"},
    {&N::ia_useNormalFlowRotationMap, "useNormalFlowMap", "unf", Kind::Bool, 0, 0, 0, kCRW | kHidden, "furChanged"},
    {&N::ia_normalFlowRotation, "normalFlowRotation", "nfr", Kind::Bool, 0, 0, 0, kCRW | kHidden, "furChanged"},
    {&N::ia_randomNormalFlowRotation, "randomizeNormalFlowRotation", "rnf", Kind::Bool, 0, 0, 0, kCRW | kHidden,
     "furChanged"},
    {&N::ia_normalFlowRotationMin, "normalFlowRotationMin", "fri", Kind::Double, 0, -180, 180, kRanged, "furChanged"},
    {&N::ia_normalFlowRotationMax, "normalFlowRotationMax", "fra", Kind::Double, 0, -180, 180, kRanged, "furChanged"},
    {&N::ia_set, "set", "set", Kind::Bool, 0, 0, 0, kCRW | kHidden, ""},
    {&N::ia_color, "color", "cr", Kind::Colour, 0, 0, 0, kCRW | kHidden, ""},
    {&N::ia_curveSet, "curveSet", "cst", Kind::Compound, 0, 0, 0, kCRW | kHidden | kArray, ""},
    {&N::ca_fieldChanged, "fieldChanged", "ffc", Kind::Bool, 1, 0, 0, kCRW | kHidden, "curveChanged"},
    {&N::oa_wispChanged, "wispChanged", "wsc", Kind::Bool, 1, 0, 0, kCRW | kHidden, "curveChanged"},
    {&N::ca_curveChanged, "curveChanged", "ccd", Kind::Bool, 1, 0, 0, kCRW | kHidden, ""},
    {&N::ca_furChanged, "furChanged", "fcd", Kind::Bool, 1, 0, 0, kCRW | kHidden, ""},
    {&N::ia_wispPositions, "wispDensities", "wds", Kind::VectorArray, 0, 0, 0, kRW, "wispChanged curveChanged"},
    {&N::oa_wispCurves, "wispCurves", "wpc", Kind::Int, 1, 0, 0, kCRW | kArray | kDelete, ""},
};

// Applies the bits of a row through the base function set, so one routine serves every kind. A bit
// that is not set makes no call at all, which keeps the host's default.
void configure(MFnAttribute& fn, unsigned flags) {
    if (flags & kConn) fn.setConnectable(true);
    if (flags & kNotConn) fn.setConnectable(false);
    if (flags & kRead) fn.setReadable(true);
    if (flags & kWrite) fn.setWritable(true);
    if (flags & kHidden) fn.setHidden(true);
    if (flags & kArray) fn.setArray(true);
    if (flags & kStorable) fn.setStorable(true);
    // With this behaviour Maya removes the array element when its connection is broken, so
    // wispCurves does not collect unconnected elements.
    if (flags & kDelete) fn.setDisconnectBehavior(MFnAttribute::kDelete);
}

// Seconds since start, for the solve's timing lines.
double since(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Compares type ids, so that findFurByConnection asks YmMavoFurNode for its node only when the
// plug belongs to one.
bool isFurNodePlug(const MPlug& plug) {
    return MFnDependencyNode(plug.node()).typeId() == YmMavoFurNode::id;
}

// Multiplies the row vector (v, w) by a 4x4 matrix stored row by row, with the translation in
// m[12] to m[14]. Use w = 1 for a point and w = 0 for a direction. With an identity matrix moved
// by 5 in x, (1, 0, 0) becomes (6, 0, 0) as a point and stays (1, 0, 0) as a direction.
Yvec3<double> timesRow(const Yvec3<double>& v, const double* m, double w) {
    return Yvec3<double>(v.x * m[0] + v.y * m[4] + v.z * m[8] + w * m[12], v.x * m[1] + v.y * m[5] + v.z * m[9] + w * m[13],
                         v.x * m[2] + v.y * m[6] + v.z * m[10] + w * m[14]);
}

// The inverse of the 3x3 part of a row-vector transform, as rows of 4 (translation zero).
bool inverse3(const double* m, double* out) {
    // The indices skip 3 and 7 because the input has rows of four and the fourth column takes no
    // part.
    const double a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    // A NaN passes the comparison with zero, so the finite test is needed as well. On false, out
    // has not been written and must not be used.
    if (!(det != 0.0) || !std::isfinite(det)) return false;
    // The adjugate divided by the determinant, row by row. For a scale of (2, 4, 5) the
    // determinant is 40 and the first entry is 4 * 5 / 40 = 0.5, the inverse of 2.
    const double r[9] = {(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det,
                         (f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det,
                         (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det};
    // Clearing all sixteen values first leaves the translation and the fourth column at zero; the
    // loop below then fills the 3x3 part and the last entry becomes 1.
    for (int k = 0; k < 16; ++k) out[k] = 0.0;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) out[4 * row + col] = r[3 * row + col];
    out[15] = 1.0;
    return true;
}

// Maps a painted map to its attribute by using the enum value as an index. The entries must
// therefore stand in the order of the enumerators, and a new enumerator needs an entry here, or
// its slot holds a null pointer that the callers dereference.
const MObject* paintedAttribute(YMavoFieldGroom::PaintedMap which) {
    static const MObject* const attributes[YMavoFieldGroom::PaintedMapCount] = {
        &N::ia_paintedFollicleAngle,   &N::ia_paintedWaveLength,          &N::ia_paintedAmplitude,
        &N::ia_paintedHelixDirection,  &N::ia_paintedNormalRotation,      &N::ia_paintedNormalFlowRotation,
        &N::ia_paintedSelfRotation,    &N::ia_paintedWaveLengthRangeMap,  &N::ia_paintedStrandLengthMap};
    return attributes[which];
}

// Takes the first vertex of each strand as its root and moves it to world space. Disabled strands
// are included, so index k in the result is strand k of the fur.
std::vector<Yvec3<float>> worldRoots(const YMavoFur& fur) {
    const double* m = fur.surfaceMatrix().m;
    std::vector<Yvec3<float>> out(fur.numStrands());
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = Yvec3<float>(timesRow(Yvec3<double>(fur.strand(k)->vertices()[0]), m, 1.0));
    return out;
}

}  // namespace

const MString YmMavoFieldNode::typeName("ymMavoFieldNode");
// Scene files store this id to find the node type again, so changing it would cut existing scenes
// off from the node.
const MTypeId YmMavoFieldNode::id(0x1157, 7);
// Viewport 2.0 looks up a draw override by this classification, so the string used to register the
// override has to match it.
const MString YmMavoFieldNode::drawClassification("drawdb/geometry/ymFurFieldNode");

// Null until initialize stores the created attributes in them. Maya attributes belong to the node
// type, which is why one set of statics serves all nodes.
MObject N::ia_origInputMesh, N::ca_vertexNormalVector, N::ca_vertexTangentVector, N::ia_justSolved, N::ia_regenerate,
    N::ia_inputMesh, N::ia_sourceArray, N::ia_curveArray, N::ia_solve, N::ia_clear, N::ia_subdivideMesh,
    N::ia_fieldAngle, N::ia_boundaryStrenth, N::ia_bendStart, N::ia_bendEnd, N::ia_bendAngle, N::ia_follicleAngle,
    N::ia_follicleAngleMin, N::ia_follicleAngleMax, N::ia_randomFollicleAngle, N::ia_randomFollicleAngleRange,
    N::ia_strandLength, N::ia_followTangent, N::ia_display, N::ia_displayTrace, N::oa_output, N::ia_wavyControl,
    N::ia_waveStart, N::ia_alongNormal, N::ia_randomizeWaveLength, N::ia_randomizeAmplitude, N::ia_waveLengthMin,
    N::ia_waveLengthMax, N::ia_amplitudeMin, N::ia_amplitudeMax, N::ia_randomizeOffset, N::ia_waveOffsetMin,
    N::ia_waveOffsetMax, N::ia_mirror, N::ia_helixRotate, N::ia_randomizeRotate, N::ia_helixRotateAngleMin,
    N::ia_helixRotateAngleMax, N::ia_fieldWaveMode, N::ia_faceArea, N::ia_paintedFollicleAngle,
    N::ia_paintedWaveLength, N::ia_paintedAmplitude, N::ia_paintedHelixDirection, N::ia_paintedNormalRotation,
    N::ia_paintedNormalFlowRotation, N::ia_paintedSelfRotation, N::ia_paintedWaveLengthRangeMap,
    N::ia_paintedStrandLengthMap, N::ia_useStrandLengthMap, N::ia_strandIndex, N::ia_strandTangent,
    N::ia_strandIndexTangentMap, N::ia_normalRotate, N::ia_randomizeNormalRotate, N::ia_normalRotateMin,
    N::ia_normalRotateMax, N::ia_selfRotation, N::ia_randomizeSelfRotation, N::ia_selfRotationMin,
    N::ia_selfRotationMax, N::ia_useFollicleAngleMap, N::ia_useWaveLengthMinMap, N::ia_useAmplitudeMap,
    N::ia_useHelixDirectionMap, N::ia_useNormalRotationMap, N::ia_useSelfRotationMap, N::ia_useNormalFlowRotationMap,
    N::ia_normalFlowRotation, N::ia_randomNormalFlowRotation, N::ia_normalFlowRotationMin,
    N::ia_normalFlowRotationMax, N::ia_set, N::ia_color, N::ia_curveSet, N::ca_fieldChanged, N::oa_wispChanged,
    N::ca_curveChanged, N::ca_furChanged, N::ia_wispPositions, N::oa_wispCurves;

// The list number alone does not identify the list, because GL numbers are local to a context and
// can be reused. Context and label are therefore both compared before deleting, in that order, as
// the label query refers to the current context.
YmMavoFieldNode::~YmMavoFieldNode() {
    // Without GL, or with another GL context current, the list is not ours to delete: it goes with its
    // context.
    if (m_traceList != 0 && yMavoGLCurrentContext() == m_traceListContext &&
        yMavoGLLabelled(GL_DISPLAY_LIST, m_traceList, m_traceListLabel))
        glDeleteLists(m_traceList, 1);
}

// Maya takes ownership of the returned node.
void* YmMavoFieldNode::creator() {
    return new YmMavoFieldNode;
}

// Works in two passes: the first creates, configures and adds the attributes, the second declares
// which input dirties which output. A failed step is reported and the loop goes on with the next
// one.
MStatus YmMavoFieldNode::initialize() {
    MStatus last;
    std::map<std::string, MObject*> byName;
    for (std::size_t r = 0; r < std::size(kRows); ++r) {
        const Row& row = kRows[r];
        MStatus status;
        MObject made;
        MFnNumericAttribute numeric;
        MFnTypedAttribute typed;
        MFnEnumAttribute enumerated;
        MFnCompoundAttribute compound;
        switch (row.kind) {
        case Kind::Bool:
        case Kind::Int:
        case Kind::Double:
            // The default is handed over as a double for all three types, so a Bool row uses 1 for
            // true and 0 for false.
            made = numeric.create(row.longName, row.shortName,
                                  row.kind == Kind::Bool  ? MFnNumericData::kBoolean
                                  : row.kind == Kind::Int ? MFnNumericData::kInt
                                                          : MFnNumericData::kDouble,
                                  row.value, &status);
            // Applying the limits without the flag would pin an ordinary row to the range 0 to 0.
            if (status && (row.flags & kRanged)) {
                numeric.setMin(row.minimum);
                numeric.setMax(row.maximum);
            }
            break;
        case Kind::Colour:
            made = numeric.createColor(row.longName, row.shortName, &status);
            break;
        case Kind::Enum:
            // An enum default is a short, and 0 selects the first field, "wave".
            made = enumerated.create(row.longName, row.shortName, short(row.value), &status);
            if (status) {
                // These values reach the groomer unchanged through fieldWaveMode in copySettings,
                // so renumbering them changes what saved scenes and the groomer take them for.
                enumerated.addField("wave", 0);
                enumerated.addField("helix", 1);
            }
            break;
        case Kind::Mesh:
        case Kind::VectorArray:
        case Kind::DoubleArray:
        case Kind::IntArray: {
            const MFnData::Type type = row.kind == Kind::Mesh          ? MFnData::kMesh
                                       : row.kind == Kind::VectorArray ? MFnData::kVectorArray
                                       : row.kind == Kind::DoubleArray ? MFnData::kDoubleArray
                                                                       : MFnData::kIntArray;
            // No default data object is given, so an attribute that was never set can yield a null
            // object. Code that reads these arrays tests for that before attaching a function set.
            made = typed.create(row.longName, row.shortName, type, MObject::kNullObj, &status);
            break;
        }
        case Kind::Compound:
            made = compound.create(row.longName, row.shortName, &status);
            // The two rows before a compound are its children.
            if (status && r >= 2) {
                // The children already exist because the table is walked in order. For
                // strandIndexTangentMap they are strandIndex and strandTangent, for curveSet they
                // are set and color; putting a row between them would change which attributes get
                // adopted.
                report(compound.addChild(*kRows[r - 2].object), __LINE__);
                report(compound.addChild(*kRows[r - 1].object), __LINE__);
            }
            break;
        }
        report(status, __LINE__);
        // Leaves the static member null, which the second pass tests before it declares a
        // dependency from it.
        if (!status) continue;
        // The base function set attaches to an attribute of any kind, so the specific one used to
        // create it does not matter from here on.
        MFnAttribute fn(made, &status);
        if (status) configure(fn, row.flags);
        *row.object = made;
        // Keyed by the long name, the same spelling the dependency strings use.
        byName[row.longName] = row.object;
        // Compound children enter the node with their parent.
        const bool child = r + 1 < std::size(kRows) && kRows[r + 1].kind == Kind::Compound;
        // Looks up to two rows ahead for a compound. For "set" the next row is "color" and the one
        // after is the compound "curveSet", so it is skipped here; for "color" the compound is the
        // very next row. Adding a child by itself as well would add it twice.
        const bool secondChild = r + 2 < std::size(kRows) && kRows[r + 2].kind == Kind::Compound;
        if (child || secondChild) continue;
        last = addAttribute(made);
        report(last, __LINE__);
    }
    // Needs its own pass because a dependency can point forward in the table: originalMesh affects
    // vertexTangentArray, which is created two rows later, and attributeAffects needs both
    // attributes on the node.
    for (const Row& row : kRows) {
        std::string names = row.affects;
        std::size_t at = 0;
        // Splits the string at single spaces. For "fieldOutput furChanged" the first name is taken
        // from 0 to 11, the next starts at 12 and ends at the size, 22, and at becomes 23, which
        // ends the loop. An empty string does not enter it.
        while (at < names.size()) {
            std::size_t end = names.find(' ', at);
            if (end == std::string::npos) end = names.size();
            const auto found = byName.find(names.substr(at, end - at));
            if (found != byName.end() && !row.object->isNull()) report(attributeAffects(*row.object, *found->second), __LINE__);
            at = end + 1;
        }
    }
    return last;
}

// This return value tells Maya that the node has no handling of its own and that the default
// should run.
MStatus YmMavoFieldNode::connectionMade(const MPlug&, const MPlug&, bool) {
    return MStatus::kUnknownParameter;
}

// Leaves the decision to Maya's default rule for saving a plug; the bool argument is not set.
MStatus YmMavoFieldNode::shouldSave(const MPlug&, bool&) {
    return MStatus::kUnknownParameter;
}

// Whether the node drives something through furChanged. The solve and the compute branches for
// fieldOutput and furChanged choose their path by it, while findFurByConnection tells whether the
// other end really is a fur node.
bool YmMavoFieldNode::furChangedConnected() const {
    return MPlug(thisMObject(), ca_furChanged).isConnected();
}

// Looks at the first destination of furChanged and returns null if there is none, if it is another
// type of node, or if that node gives no fur. The methods here ask again each time instead of
// storing the pointer, so a changed connection is picked up; every caller has to handle null.
YMavoFur* YmMavoFieldNode::findFurByConnection() {
    MPlugArray destinations;
    MPlug(thisMObject(), ca_furChanged).destinations(destinations);
    if (destinations.length() == 0 || !isFurNodePlug(destinations[0])) return nullptr;
    YmMavoFurNode* node = YmMavoFurNode::furNode(destinations[0].node());
    return node ? node->fur(false) : nullptr;
}

// Forwards texts gathered elsewhere, such as those from the groomer, under this node's name.
void YmMavoFieldNode::warnAll(const std::vector<std::string>& warnings) const {
    for (const std::string& text : warnings) yMavoMsg << yMavoWarn << "YmMavoFieldNode - " << text << std::endl;
}

// Turns a Maya mesh into the triangle mesh of the solver. It accepts a shape in the scene or a
// bare mesh data object; on failure why holds the reason for the caller's message.
bool YmMavoFieldNode::convertFromMayaMesh(YMavoMesh::Mesh& mesh, const MObject& meshObject, std::string& why) {
    MStatus status;
    MDagPath path;
    // A data object from a plug has no DAG path and so no transform to apply. Its points are read
    // in object space below, while those of a shape are read in world space.
    const bool hasPath = meshObject.hasFn(MFn::kDagNode) && MDagPath::getAPathTo(meshObject, path);
    MFnMesh fn;
    status = hasPath ? fn.setObject(path) : fn.setObject(meshObject);
    if (!status) {
        // The target is emptied as well, so that triangles of an earlier mesh do not pass for the
        // result of this call.
        why = "the object is not a mesh";
        mesh.setNumVertices(0);
        mesh.setNumTriangles(0);
        return false;
    }
    MIntArray counts, vertices;
    // Gives the number of triangles for each polygon and a flat list of vertex ids, three per
    // triangle. A single quad gives the count 2 and six ids.
    report(fn.getTriangles(counts, vertices), __LINE__);
    MPointArray points;
    report(fn.getPoints(points, hasPath ? MSpace::kWorld : MSpace::kObject), __LINE__);
    // Three floats per point, with point i starting at 3 * i. The solver's mesh is filled in
    // single precision, hence the narrowing from Maya's doubles.
    std::vector<float> xyz(3 * std::size_t(points.length()));
    for (unsigned i = 0; i < points.length(); ++i) {
        xyz[3 * i] = float(points[i].x);
        xyz[3 * i + 1] = float(points[i].y);
        xyz[3 * i + 2] = float(points[i].z);
    }
    // Plain vectors let fillMesh work on pointers and sizes, without Maya types.
    std::vector<int> c(counts.length()), v(vertices.length());
    for (unsigned i = 0; i < counts.length(); ++i) c[i] = counts[i];
    for (unsigned i = 0; i < vertices.length(); ++i) v[i] = vertices[i];
    return YMavoFieldProxy::fillMesh(mesh, xyz.data(), points.length(), c.data(), c.size(), v.data(), v.size(), why);
}

// Follows fieldInputMesh to the mesh shape that feeds it and remembers the path. The value of the
// attribute plays no part; the connection itself names the mesh.
MStatus YmMavoFieldNode::getConnectedMesh() {
    const MPlug source = MPlug(thisMObject(), ia_inputMesh).source();
    if (source.isNull()) return MStatus::kFailure;
    const MObject node = source.node();
    if (!node.hasFn(MFn::kMesh)) return MStatus::kFailure;
    MStatus status = MDagPath::getAPathTo(node, m_connectedMeshPath);
    report(status, __LINE__);
    if (!status) return status;
    // The proxy shows as a template in the viewport.
    MPlug templ = MFnDependencyNode(node).findPlug("template", true, &status);
    // The plug is written only while it is off, which avoids a needless change to the mesh node on
    // repeated calls.
    if (status && !templ.asBool()) report(templ.setValue(true), __LINE__);
    return MStatus::kSuccess;
}

// Converts the connected mesh unless the proxy is already current. The compute branch for
// fieldOutput clears m_proxyMeshReady when the input mesh is dirty, and the next solve then
// converts again. Without a connected mesh this still returns success, so the caller checks
// hasMesh afterwards.
MStatus YmMavoFieldNode::generateProxyMesh() {
    if (!m_connectedMeshPath.isValid()) report(getConnectedMesh(), __LINE__);
    if (!m_proxyMeshReady && m_connectedMeshPath.isValid()) {
        std::string why;
        if (!convertFromMayaMesh(m_tangentField.editMesh(), m_connectedMeshPath.node(), why)) {
            yMavoMsg << yMavoWarn << "YmMavoFieldNode - could not convert from maya mesh: " << why << std::endl;
            return MStatus::kFailure;
        }
        // Follows each refill of the mesh, before the system is set up on it, so that the field's
        // own data match the new vertices and triangles.
        m_tangentField.updateMeshData();
        m_proxyMeshReady = true;
    }
    return MStatus::kSuccess;
}

// Fills the same proxy from the originalMesh input, whose object compute has to store in
// m_sourceMesh first. It converts on every call, and by setting the ready flag it keeps
// generateProxyMesh from replacing the result until fieldInputMesh becomes dirty.
MStatus YmMavoFieldNode::generateProxyFromOriginalMesh() {
    if (m_sourceMesh.isNull()) {
        yMavoMsg << yMavoWarn << "YmMavoFieldNode: origMeshObject is not set. " << std::endl;
        return MStatus::kFailure;
    }
    std::string why;
    if (!convertFromMayaMesh(m_tangentField.editMesh(), m_sourceMesh, why)) {
        yMavoMsg << yMavoWarn << "YmMavoFieldNode: could not convert from maya mesh. " << std::endl;
        return MStatus::kFailure;
    }
    m_tangentField.updateMeshData();
    m_proxyMeshReady = true;
    return MStatus::kSuccess;
}

// Runs the full solve: proxy, system, constraints, tangents. The order is fixed, since the system
// is built on the proxy and the constraints are placed in a field that already has its mesh.
MStatus YmMavoFieldNode::solveTangentVectorFields() {
    if (!furChangedConnected()) return generateFieldWithoutFur();
    auto start = std::chrono::steady_clock::now();
    report(generateProxyMesh(), __LINE__);
    yMavoMsg << yMavoDebug << "YmMavoFieldNode - generateProxyMesh took " << since(start) << std::endl;
    YMavoFur* fur = findFurByConnection();
    // This is where a missing proxy is caught, because generateProxyMesh can succeed without
    // producing one.
    if (!m_tangentField.hasMesh() || !fur) return MStatus::kFailure;
    m_groomer.recordSolvedLengths(*fur);
    start = std::chrono::steady_clock::now();
    // The result is kept and not tested here; updateConstraintsAndSolveTangents refuses to solve
    // while it is false, and the grooming steps check it too.
    m_systemReady = m_tangentField.initSystem(false);
    yMavoMsg << yMavoDebug << "YmMavoFieldNode - setup system took " << since(start) << std::endl;
    return updateConstraintsAndSolveTangents();
}

MStatus YmMavoFieldNode::generateFieldWithoutFur() {
    if (!m_tangentField.hasMesh()) return MStatus::kFailure;
    const auto start = std::chrono::steady_clock::now();
    m_systemReady = m_tangentField.initSystem(false);
    yMavoMsg << yMavoDebug << "YmMavoFieldNode - setup system took " << since(start) << std::endl;
    const MStatus status = updateConstraintsAndSolveTangents();
    // The guide curves take their tangents from the field, so they are looked up after a
    // successful solve.
    if (status) report(updateGuideCurves(), __LINE__);
    return status;
}

// Collects a record for each curve driven by wispCurves: its root, and the normal and tangent of
// the proxy nearest to it. It does nothing while records exist, so a set made by buildGuideCurves
// is kept.
MStatus YmMavoFieldNode::updateGuideCurves() {
    MStatus last;
    if (!m_tangentField.hasMesh() || !m_wispGuideCurves.empty()) return last;
    const MPlug array(thisMObject(), oa_wispCurves);
    for (unsigned e = 0; e < array.numElements(); ++e) {
        // An element counts through the first node it drives; an element that drives nothing is
        // skipped.
        MPlugArray driven;
        array.elementByPhysicalIndex(e).destinations(driven, &last);
        report(last, __LINE__);
        if (driven.length() == 0) continue;
        const MObject shape = driven[0].node();
        MFnNurbsCurve fn(shape, &last);
        report(last, __LINE__);
        if (!last) continue;
        // A curve's parameter range need not begin at 0, so the parameter at length zero is asked
        // for instead of assumed.
        const double start = fn.findParamFromLength(0.0, &last);
        report(last, __LINE__);
        MPoint root;
        last = fn.getPointAtParam(start, root, MSpace::kObject);
        report(last, __LINE__);
        if (!last) continue;
        // Divides by the weight, so that x, y and z can be used alone when the record is made.
        root.cartesianize();
        // The proxy stands in world space: the curve's root is looked up there, and the normal and tangent
        // found are brought back into the curve's own space, where its control points are re-laid.
        MMatrix toWorld;
        MDagPath path;
        if (MDagPath::getAPathTo(shape, path)) toWorld = path.inclusiveMatrix();
        MPoint world = root * toWorld;
        world.cartesianize();
        Yvec3<float> nearest, normal(0.0f, 0.0f, 0.0f), tangent(0.0f, 0.0f, 0.0f);
        m_tangentField.findClosestPointOnMesh(nearest, &normal, &tangent, nullptr,
                                              Yvec3<float>(float(world.x), float(world.y), float(world.z)));
        // Multiplying an MVector by a matrix leaves the translation out, as a direction needs.
        // Scale does act: under a transform that doubles sizes, a normal of length 1 becomes 0.5.
        // Laying a curve of length 10 along it then covers 5 units in curve space, which is 10 in
        // the world.
        const MMatrix toCurve = toWorld.inverse();
        m_wispGuideCurves.emplace_back(MVector(root.x, root.y, root.z), MVector(normal.x, normal.y, normal.z) * toCurve,
                                       MVector(tangent.x, tangent.y, tangent.z) * toCurve, shape);
    }
    return last;
}

namespace {

// Re-lays the curve's control points straight from the first along direction, step apart.
void layStraight(const MObject& curve, const MVector& direction, double length) {
    MStatus status;
    MFnNurbsCurve fn(curve, &status);
    report(status, __LINE__);
    if (!status) return;
    MPointArray cvs;
    status = fn.getCVs(cvs, MSpace::kObject);
    report(status, __LINE__);
    const unsigned k = cvs.length();
    // Two control points are the minimum, because the step divides by k - 1.
    if (!status || k < 2) return;
    // Four control points and a length of 6 give a step of 2, so they land at 0, 2, 4 and 6 along
    // the direction. The direction is used as given: if it is not of unit length, the curve's
    // length scales with it.
    const double step = length / double(k - 1);
    MPoint first = cvs[0];
    // Gives the first point a weight of 1, which the points computed from it share. The root
    // itself stays where it was.
    first.cartesianize();
    cvs[0] = first;
    for (unsigned i = 1; i < k; ++i) cvs[i] = first + direction * (double(i) * step);
    report(fn.setCVs(cvs, MSpace::kObject), __LINE__);
    // Tells Maya that the control points changed, so that the curve's shape is refreshed.
    report(fn.updateCurve(), __LINE__);
}

}  // namespace

// Lays each curve along its stored mesh normal, which discards a tilt set before. To have both,
// set the length first and the angle second, as compute does.
void YmMavoFieldNode::setWispCurveLength(double length) {
    for (const YmMavoFieldWispGuildCurve& wisp : m_wispGuideCurves)
        if (!wisp.curve.isNull()) layStraight(wisp.curve, wisp.meshNormal, length);
}

// Tilts each curve in the plane of its mesh normal and field tangent. The turn starts from the
// stored normal and not from the curve's present direction, so repeated calls with the same angle
// give the same result instead of adding up.
void YmMavoFieldNode::setWispCurveFollicalAngle(double angleDegrees) {
    const double angle = angleDegrees * 3.141592653589793 / 180.0;
    for (const YmMavoFieldWispGuildCurve& wisp : m_wispGuideCurves) {
        if (wisp.curve.isNull()) continue;
        // The axis is the cross product of normal and tangent, so it stands perpendicular to both
        // and keeps the turned direction in their plane. Normalising the result makes the length
        // passed to layStraight the true one in curve space.
        const MVector n = wisp.meshNormal;
        const Yvec3<double> turned = YMavoFieldShaping::normalised(YMavoFieldShaping::rotated(
            Yvec3<double>(n.x, n.y, n.z), y_cross(Yvec3<double>(n.x, n.y, n.z),
                                                  Yvec3<double>(wisp.fieldTangent.x, wisp.fieldTangent.y,
                                                                wisp.fieldTangent.z)),
            angle));
        MStatus status;
        const MFnNurbsCurve fn(wisp.curve, &status);
        report(status, __LINE__);
        if (!status) continue;
        // Measured on the curve as it stands, so tilting keeps the length that setWispCurveLength
        // or an edit gave it.
        const double length = fn.length(0.001, &status);
        report(status, __LINE__);
        if (status) layStraight(wisp.curve, MVector(turned.x, turned.y, turned.z), length);
    }
}

// Replaces all records with those from the caller's parallel arrays and returns how many were
// made. Five positions with three curves give 3 records; the surplus is ignored.
unsigned YmMavoFieldNode::buildGuideCurves(const MVectorArray& positions, const MVectorArray& normals,
                                           const MVectorArray& tangents, const MObjectArray& curves) {
    m_wispGuideCurves.clear();
    // Only as many records as every array can give.
    const unsigned n = std::min({positions.length(), normals.length(), tangents.length(), curves.length()});
    for (unsigned i = 0; i < n; ++i) m_wispGuideCurves.emplace_back(positions[i], normals[i], tangents[i], curves[i]);
    return n;
}

// Reports the wisp positions with the normal and tangent of the nearest point on the proxy.
// Positions are assigned but normals and tangents are appended, so pass these two in empty to keep
// index i the same in all three. Without a proxy mesh nothing is changed.
void YmMavoFieldNode::getWispPositionsAndNormals(MVectorArray& positions, MVectorArray& normals,
                                                 MVectorArray& tangents) const {
    if (!m_tangentField.hasMesh()) return;
    positions = m_wispPositions;
    for (unsigned i = 0; i < m_wispPositions.length(); ++i) {
        const MVector& p = m_wispPositions[i];
        Yvec3<float> nearest, normal(0.0f, 0.0f, 0.0f), tangent(0.0f, 0.0f, 0.0f);
        m_tangentField.findClosestPointOnMesh(nearest, &normal, &tangent, nullptr,
                                              Yvec3<float>(float(p.x), float(p.y), float(p.z)));
        normals.append(MVector(normal.x, normal.y, normal.z));
        tangents.append(MVector(tangent.x, tangent.y, tangent.z));
    }
}

// Makes a triangulated copy of the connected mesh and hands back its transform and the path to its
// shape. The copy is a real object in the scene that nothing here deletes after success, so
// removing it is up to the caller.
MStatus YmMavoFieldNode::buildTempTriangulizedMesh(MObject& transform, MDagPath& path) {
    if (!m_connectedMeshPath.isValid() || MFnDependencyNode(m_connectedMeshPath.node()).typeName() != "mesh")
        return MStatus::kFailure;
    MDagPath meshTransform(m_connectedMeshPath);
    // Steps from the shape up to its transform, which is what gets duplicated.
    meshTransform.pop();
    MStringArray made;
    // The name is quoted for MEL before it goes into the command. The two false arguments switch
    // off echoing and undo, so the temporary copy does not show up in the undo queue.
    MStatus last = MGlobal::executeCommand(
        MString(("duplicate " + yMavoMelQuoted(meshTransform.fullPathName().asChar())).c_str()), made, false, false);
    report(last, __LINE__);
    if (!last || made.length() == 0) return last;
    const MString name(yMavoMelQuoted(made[0].asChar()).c_str());
    last = MGlobal::executeCommand("polyTriangulate -ch 1 " + name, false, false);
    report(last, __LINE__);
    // MEL returns the copy by name; a selection list turns that name into a DAG path.
    MSelectionList byName;
    last = byName.add(made[0]);
    report(last, __LINE__);
    MDagPath duplicate;
    if (last) last = byName.getDagPath(0, duplicate);
    report(last, __LINE__);
    if (!last) return last;
    // Taken before extendToShape, which moves only path on to the shape.
    transform = duplicate.node();
    path = duplicate;
    last = path.extendToShape();
    report(last, __LINE__);
    // Drops the construction history left by polyTriangulate and keeps its result, so the copy is
    // plain triangles with no extra node behind it.
    last = MGlobal::executeCommand("delete -ch " + name, false, false);
    report(last, __LINE__);
    return last;
}

// Stores the strand map in two hidden plugs as parallel arrays, where entry i of both describes
// one strand. Without a connected fur it leaves the plugs as they are and reports success.
MStatus YmMavoFieldNode::writeStrandTangentMap() {
    if (!findFurByConnection()) return MStatus::kSuccess;
    MIntArray indices;
    MVectorArray tangents;
    for (const auto& entry : m_strandTangentMap) {
        indices.append(int(entry.first));
        tangents.append(MVector(entry.second.x, entry.second.y, entry.second.z));
    }
    // Each array becomes its data object and the value of its plug.
    auto store = [this](const MObject& attribute, const auto& fn, int line) {
        MStatus status;
        const MObject data = fn(status);
        MPlug plug(thisMObject(), attribute);
        // The plug is set only if the data object could be created, so a failure does not
        // overwrite the stored value.
        if (status) status = plug.setValue(data);
        report(status, line);
        return status;
    };
    const MStatus status = store(ia_strandIndex, [&](MStatus& s) { return MFnIntArrayData().create(indices, &s); }, __LINE__);
    if (!status) return status;
    return store(ia_strandTangent, [&](MStatus& s) { return MFnVectorArrayData().create(tangents, &s); }, __LINE__);
}

// Reads back what writeStrandTangentMap stored. The map is emptied first, so each early return
// leaves it empty, and groomByTangentField then fills it from the solved field.
MStatus YmMavoFieldNode::readStrandTangentMap() {
    m_strandTangentMap.clear();
    MStatus status;
    MObject indexData, tangentData;
    status = MPlug(thisMObject(), ia_strandIndex).getValue(indexData);
    if (!status) return status;
    status = MPlug(thisMObject(), ia_strandTangent).getValue(tangentData);
    if (!status) return status;
    // Plugs without stored data are an ordinary case, as in a new node, and not an error.
    if (indexData.isNull() || tangentData.isNull()) return MStatus::kSuccess;
    MFnIntArrayData ints(indexData, &status);
    if (!status) return status;
    MFnVectorArrayData vectors(tangentData, &status);
    if (!status) return status;
    const MIntArray indices = ints.array();
    const MVectorArray tangents = vectors.array();
    // The strand count of the fur is needed to check the indices, so without a fur nothing is
    // loaded.
    const YMavoFur* fur = findFurByConnection();
    if (!fur) return MStatus::kSuccess;
    // The two arrays are read together only as far as both go.
    const unsigned n = std::min(indices.length(), tangents.length());
    for (unsigned i = 0; i < n; ++i) {
        // Drops entries for strands the fur does not have. The negative test comes first because
        // the cast would turn -1 into a huge index.
        if (indices[i] < 0 || std::size_t(indices[i]) >= fur->numStrands()) continue;
        m_strandTangentMap.emplace(std::size_t(indices[i]), Yvec3<double>(tangents[i].x, tangents[i].y, tangents[i].z));
    }
    return MStatus::kSuccess;
}

// Replaces the constraints with the current guide curves and solves the prepared system. The
// solved flag goes down first, so an early return here also stops grooming and publishing from
// using an older result.
MStatus YmMavoFieldNode::updateConstraintsAndSolveTangents() {
    m_fieldSolved = false;
    if (!m_tangentField.hasMesh()) return MStatus::kFailure;
    auto start = std::chrono::steady_clock::now();
    // Constraints add up in the field, so the old ones go before the curves are read again;
    // otherwise a moved curve would pull in both its old and new place.
    m_tangentField.clearConstraints();
    unsigned curves = 0;
    const MPlug array(thisMObject(), ia_curveArray);
    // Walks the elements that exist, by physical position; logical indices may have gaps once
    // curves have been removed.
    for (unsigned e = 0; e < array.numElements(); ++e) {
        MPlugArray sources;
        array.elementByPhysicalIndex(e).connectedTo(sources, true, false);
        for (unsigned s = 0; s < sources.length(); ++s) {
            // The cast gives null for a node of another type and for Maya's own nodes, which have
            // no user node; such sources are skipped.
            auto* curveNode = dynamic_cast<YmMavoFieldCurveNode*>(MFnDependencyNode(sources[s].node()).userNode());
            if (!curveNode) continue;
            std::vector<Yvec3<float>> points;
            // A curve that cannot be read adds no constraint.
            if (!curveNode->sampleCurve(points, 100)) continue;
            m_tangentField.addGuideLineConstraint(points.data(), points.size());
            ++curves;
        }
    }
    yMavoMsg << yMavoDebug << "YmMavoFieldNode - set curve boundary took " << since(start) << " ( " << curves
             << " curves )" << std::endl;
    YMavoFur* fur = findFurByConnection();
    if (!fur) {
        yMavoMsg << yMavoWarn << "YmMavoFieldNode - Cannot solve field system with no fur connected" << std::endl;
        return MStatus::kFailure;
    }
    if (!m_systemReady) {
        yMavoMsg << yMavoWarn << "YmMavoFieldNode - Field system is not ready for solving" << std::endl;
        return MStatus::kFailure;
    }
    start = std::chrono::steady_clock::now();
    // The first argument says whether a guide curve constrains this solve.
    m_fieldSolved = m_tangentField.computeTangentField(curves != 0, false);
    // Remembers the fur density this solve belongs to. The furChanged branch compares it exactly,
    // which works because both sides come from the same accessor and the same conversion.
    m_solvedFurDensity = double(fur->density());
    yMavoMsg << yMavoDebug << "YmMavoFieldNode - solving tangents took " << since(start) << std::endl;
    return m_fieldSolved ? MStatus::kSuccess : MStatus::kFailure;
}

// Publishes tangent and normal of each proxy vertex. Both outputs are written together, since
// compute has no branch of its own for the normals.
MStatus YmMavoFieldNode::updateVertexTangentArray(MDataBlock& data) {
    if (!m_tangentField.hasMesh()) return MStatus::kFailure;
    // The mesh is only read here, in spite of the name of the accessor.
    const YMavoMesh::Mesh& mesh = const_cast<YMavoTVF::TVF&>(m_tangentField).editMesh();
    const std::size_t n = mesh.numVertices();
    const Yvec3<float>* tangents = m_tangentField.getTangents();
    // Sized by the vertex count and filled with zeros, so that a field without tangents still
    // gives an array that matches the normals entry by entry.
    MVectorArray t(unsigned(n), MVector(0.0, 0.0, 0.0)), normals(unsigned(n), MVector(0.0, 0.0, 0.0));
    for (std::size_t v = 0; v < n; ++v) {
        if (tangents) t.set(MVector(tangents[v].x, tangents[v].y, tangents[v].z), unsigned(v));
        const float* nv = mesh.normal(v);
        normals.set(MVector(nv[0], nv[1], nv[2]), unsigned(v));
    }
    // Each array becomes vector-array data on its output.
    auto publish = [&data](const MObject& attribute, const MVectorArray& values, int line) {
        MStatus status;
        const MObject made = MFnVectorArrayData().create(values, &status);
        MDataHandle out = data.outputValue(attribute, &status);
        if (status) {
            out.set(made);
            out.setClean();
        }
        report(status, line);
    };
    publish(ca_vertexTangentVector, t, __LINE__);
    publish(ca_vertexNormalVector, normals, __LINE__);
    return MStatus::kSuccess;
}

// Gives each enabled strand the field tangent at the proxy point nearest to its root, expressed in
// the fur's own space. Disabled strands are left out, so the size of the map can be compared with
// the number of enabled strands.
void YmMavoFieldNode::getStrandVectorMapFromSolvedProxyMesh(YMavoFieldGroom::Directions& map,
                                                             const YMavoFur& fur) const {
    map.clear();
    const double* m = fur.surfaceMatrix().m;
    double inv[16];
    // A surface matrix that cannot be inverted leaves the map empty, because a world tangent could
    // not be brought back.
    if (!inverse3(m, inv)) return;
    for (std::size_t k = 0; k < fur.numStrands(); ++k) {
        const YMavoStrand* strand = fur.strand(k);
        if (!strand->isEnabled()) continue;
        // The proxy stands in world space, so the root is moved there with w = 1.
        const Yvec3<float> world(timesRow(Yvec3<double>(strand->vertices()[0]), m, 1.0));
        Yvec3<float> nearest, tangent(0.0f, 0.0f, 0.0f);
        m_tangentField.findClosestPointOnMesh(nearest, nullptr, &tangent, nullptr, world);
        // The way back uses w = 0, as a tangent has no position. Its length follows the scale:
        // with a fur matrix that doubles sizes, a unit tangent becomes 0.5 long.
        map[k] = timesRow(Yvec3<double>(tangent), inv, 0.0);
    }
}

// Copies the inputs into the groomer's settings. Reading them through the data block evaluates
// what feeds them, so the groomer works on current values and needs no access to Maya.
void YmMavoFieldNode::copySettings(MDataBlock& data) {
    YMavoFieldGroom::Settings& s = m_groomer.settings;
    auto b = [&](const MObject& a) { return data.inputValue(a).asBool(); };
    auto d = [&](const MObject& a) { return data.inputValue(a).asDouble(); };
    s.bendAngle = d(ia_bendAngle);
    s.bendStart = d(ia_bendStart);
    s.bendEnd = d(ia_bendEnd);
    s.follicleAngle = b(ia_follicleAngle);
    s.alongNormal = b(ia_alongNormal);
    s.waveLengthMin = d(ia_waveLengthMin);
    s.waveLengthMax = d(ia_waveLengthMax);
    s.amplitudeMin = d(ia_amplitudeMin);
    s.amplitudeMax = d(ia_amplitudeMax);
    s.offsetMin = d(ia_waveOffsetMin);
    s.offsetMax = d(ia_waveOffsetMax);
    // 0 for wave and 1 for helix, as defined for the enum in initialize.
    s.fieldWaveMode = data.inputValue(ia_fieldWaveMode).asShort();
    s.mirror = b(ia_mirror);
    s.rotateHelix = b(ia_helixRotate);
    s.randomize = b(ia_randomizeRotate);
    s.helixAngleMin = d(ia_helixRotateAngleMin);
    s.helixAngleMax = d(ia_helixRotateAngleMax);
    s.normalRotate = b(ia_normalRotate);
    s.randomizeNormalRotate = b(ia_randomizeNormalRotate);
    s.normalRotateMin = d(ia_normalRotateMin);
    s.normalRotateMax = d(ia_normalRotateMax);
    s.follicleAngleMin = d(ia_follicleAngleMin);
    s.follicleAngleMax = d(ia_follicleAngleMax);
    s.selfRotation = b(ia_selfRotation);
    s.randomizeSelfRotation = b(ia_randomizeSelfRotation);
    s.selfRotationMin = d(ia_selfRotationMin);
    s.selfRotationMax = d(ia_selfRotationMax);
    s.normalFlowRotation = b(ia_normalFlowRotation);
    s.randomizeNormalFlowRotation = b(ia_randomNormalFlowRotation);
    s.normalFlowRotationMin = d(ia_normalFlowRotationMin);
    s.normalFlowRotationMax = d(ia_normalFlowRotationMax);
    s.waveStart = d(ia_waveStart);
    s.strandLength = d(ia_strandLength);
    // Plugs the pass reads.
    s.randomFollicleAngle = b(ia_randomFollicleAngle);
    s.randomRange = d(ia_randomFollicleAngleRange);
    s.wavyControl = b(ia_wavyControl);
    s.randomizeWaveLength = b(ia_randomizeWaveLength);
    s.randomizeAmplitude = b(ia_randomizeAmplitude);
    s.randomizeOffset = b(ia_randomizeOffset);
    s.useFollicleMap = b(ia_useFollicleAngleMap);
    s.useWaveLengthMap = b(ia_useWaveLengthMinMap);
    s.useAmplitudeMap = b(ia_useAmplitudeMap);
    s.useHelixMap = b(ia_useHelixDirectionMap);
    s.useNormalRotationMap = b(ia_useNormalRotationMap);
    s.useSelfRotationMap = b(ia_useSelfRotationMap);
    s.useNormalFlowMap = b(ia_useNormalFlowRotationMap);
    s.useStrandLengthMap = b(ia_useStrandLengthMap);
}

// Brings the painted maps into the groomer in two steps: first the link from strand roots to mesh
// vertices, if it no longer fits the fur, then the values of the maps that changed.
void YmMavoFieldNode::updateArtisanMaps(MDataBlock& data, YMavoFur& fur) {
    using namespace YMavoFieldGroom;
    // The first connected map in this order supplies the mesh for the root map, so the order
    // matters when maps are connected to different meshes.
    static const PaintedMap kLookupOrder[] = {PaintedFollicleAngle, PaintedWaveLength, PaintedAmplitude,
                                              PaintedHelix, PaintedSelfRotation, PaintedNormalRotation,
                                              PaintedNormalFlowRotation, PaintedWaveLengthRange, PaintedStrandLength};
    for (PaintedMap which : kLookupOrder) {
        const MPlug source = MPlug(thisMObject(), *paintedAttribute(which)).source();
        if (source.isNull()) continue;
        // The link is rebuilt when its size differs from the strand count, for instance after
        // going from 1000 strands to 1200. A change that keeps the count does not trigger it.
        if (m_groomer.rootVertexMap().size() != fur.numStrands() && source.node().hasFn(MFn::kMesh)) {
            MDagPath path;
            MStatus status = MDagPath::getAPathTo(source.node(), path);
            MFnMesh mesh(path, &status);
            report(status, __LINE__);
            MPointArray points;
            // World space, to match the roots from worldRoots.
            if (status) report(mesh.getPoints(points, MSpace::kWorld), __LINE__);
            std::vector<Yvec3<float>> vertices;
            for (unsigned i = 0; i < points.length(); ++i)
                vertices.emplace_back(float(points[i].x), float(points[i].y), float(points[i].z));
            if (!vertices.empty()) m_groomer.buildRootVertexMap(worldRoots(fur), vertices);
        }
        // One source is enough: the same root map serves all painted maps.
        break;
    }
    for (int w = 0; w < PaintedMapCount; ++w) {
        const PaintedMap which = PaintedMap(w);
        const MObject& attribute = *paintedAttribute(which);
        // Has to be asked before inputValue, which brings the attribute up to date and so makes it
        // clean. Unchanged maps keep the copy the groomer already has.
        if (data.isClean(attribute)) continue;
        MStatus status;
        const MObject values = data.inputValue(attribute, &status).data();
        // Stays empty if the data is null or unreadable, and is handed over all the same, so that
        // values of an earlier map do not linger.
        std::vector<double> copy;
        if (status && !values.isNull()) {
            MFnDoubleArrayData fn(values, &status);
            if (status) {
                const MDoubleArray array = fn.array();
                copy.assign(array.length(), 0.0);
                for (unsigned i = 0; i < array.length(); ++i) copy[i] = array[i];
            }
        }
        m_groomer.setPaintedMap(which, std::move(copy));
    }
}

// Shapes the strands after the solved field. Without a mesh, a ready system and a solved field it
// returns success and leaves the strands alone.
MStatus YmMavoFieldNode::groomByTangentField(MDataBlock& data, YMavoFur& fur) {
    if (!m_tangentField.hasMesh() || !m_systemReady || !m_fieldSolved) return MStatus::kSuccess;
    const bool followTangent = data.inputValue(ia_followTangent).asBool();
    // The map is kept while its size matches the number of enabled strands, which lets directions
    // loaded by readStrandTangentMap survive. If 900 entries meet 1000 enabled strands, or
    // followTangent is on, it is taken from the field again.
    if (m_strandTangentMap.empty() || m_strandTangentMap.size() != fur.numEnabledStrands() || followTangent)
        getStrandVectorMapFromSolvedProxyMesh(m_strandTangentMap, fur);
    if (followTangent) {
        // Tracing along the field leaves the strands as they are.
        fur.startUpdatingStrands();
        fur.stopUpdatingStrands(YMavoFur::PositionsChanged);
        return MStatus::kSuccess;
    }
    std::vector<std::string> warnings;
    m_groomer.groom(fur, m_strandTangentMap, &warnings);
    warnAll(warnings);
    return MStatus::kSuccess;
}

// The strands are restored before the field and the strand map are dropped. Without a connected
// fur only the last two happen.
MStatus YmMavoFieldNode::clearFields() {
    if (!m_tangentField.hasMesh()) return MStatus::kSuccess;
    if (YMavoFur* fur = findFurByConnection()) m_groomer.restoreStrands(*fur);
    m_tangentField.clearField();
    m_strandTangentMap.clear();
    return MStatus::kSuccess;
}

// Each branch serves one output and returns; a plug without a branch gets kUnknownParameter, which
// tells Maya that the node does not compute it. Most outputs are flags whose value does not
// matter: being asked for them is what makes the work happen.
MStatus YmMavoFieldNode::compute(const MPlug& plug, MDataBlock& data) {
    MStatus status;
    // Reads each element of an array input so that the nodes connected to it are evaluated, and
    // returns the element count. The values are thrown away; what counts is that the curve nodes
    // are current before they are sampled.
    auto pull = [&](const MObject& attribute) {
        MArrayDataHandle elements = data.inputArrayValue(attribute, &status);
        report(status, __LINE__);
        for (unsigned i = 0; status && i < elements.elementCount(); ++i) {
            if (!elements.jumpToArrayElement(i)) continue;
            elements.inputValue().asBool();
        }
        return elements.elementCount();
    };
    // Marks the output clean and returns the shared status, so a failed read earlier in the branch
    // still reaches Maya.
    auto done = [&](const MObject& attribute) {
        data.setClean(attribute);
        return status;
    };

    if (plug == ca_vertexTangentVector) {
        // The proxy is made again when the input mesh is dirty, or when the field has no mesh yet
        // although the input is clean.
        if (!data.isClean(ia_origInputMesh) || !m_tangentField.hasMesh()) {
            // Kept in a member because generateProxyFromOriginalMesh converts it now and
            // readTraceArrays takes its points later.
            m_sourceMesh = data.inputValue(ia_origInputMesh, &status).asMeshTransformed();
            report(status, __LINE__);
            report(generateProxyFromOriginalMesh(), __LINE__);
            data.setClean(ia_origInputMesh);
        }
        // A field with no elements in the curve array is not solved here.
        if (pull(ia_curveArray) > 0) {
            report(generateFieldWithoutFur(), __LINE__);
            // Only a solved field is published.
            if (m_fieldSolved) report(updateVertexTangentArray(data), __LINE__);
        }
        return done(ca_vertexTangentVector);
    }
    if (plug == oa_output) {
        if (!furChangedConnected()) return done(oa_output);
        // Reading the input makes it clean. The path is looked up again and the proxy is marked
        // stale, but conversion waits for the next solve, so changing the mesh alone stays cheap.
        if (!data.isClean(ia_inputMesh)) {
            data.inputValue(ia_inputMesh, &status);
            report(getConnectedMesh(), __LINE__);
            m_proxyMeshReady = false;
        }
        if (!m_connectedMeshPath.isValid()) {
            yMavoMsg << yMavoError << "YmMavoFieldNode - Field Error: no connected mesh found " << std::endl;
            return MStatus::kFailure;
        }
        pull(ia_curveArray);
        pull(ia_sourceArray);
        return done(oa_output);
    }
    if (plug == ca_fieldChanged) {
        pull(ia_curveArray);
        pull(ia_sourceArray);
        return done(ca_fieldChanged);
    }
    // Copies the wisp positions for drawing and for getWispPositionsAndNormals. Null data keeps
    // the positions from before.
    if (plug == oa_wispChanged) {
        const MObject positions = data.inputValue(ia_wispPositions, &status).data();
        if (status && !positions.isNull()) {
            MFnVectorArrayData fn(positions, &status);
            if (status) m_wispPositions = fn.array();
        }
        return done(oa_wispChanged);
    }
    if (plug == ca_curveChanged) {
        const double follicleAngleMin = data.inputValue(ia_follicleAngleMin, &status).asDouble();
        const double strandLength = data.inputValue(ia_strandLength, &status).asDouble();
        // The guide curves are shaped here only while nothing is connected to fieldChanged. The
        // length goes first because it lays each curve along its normal, and the angle then tilts
        // it and keeps that length.
        if (!MPlug(thisMObject(), ca_fieldChanged).isConnected()) {
            setWispCurveLength(strandLength);
            setWispCurveFollicalAngle(follicleAngleMin);
        }
        return done(ca_curveChanged);
    }
    if (plug == ca_furChanged) {
        if (!furChangedConnected()) return done(ca_furChanged);
        // The value is not used; reading it brings the input up to date, so that setting it again
        // after another solve dirties furChanged once more.
        data.inputValue(ia_justSolved, &status);
        YMavoFur* fur = findFurByConnection();
        if (!fur) return MStatus::kFailure;
        if (!m_tangentField.hasMesh() || !m_systemReady || !m_fieldSolved) return MStatus::kFailure;
        // A different density means different strands from those the solve was made for. With 100
        // at the solve and 200 now, the user is asked to solve again and the strands are left as
        // they are.
        if (double(fur->density()) != m_solvedFurDensity) {
            yMavoMsg << yMavoWarn << "YmMavoFieldNode -  Fur Density is: " << fur->density()
                     << " while field node thought it is : " << m_solvedFurDensity << ", please press the Solve button! "
                     << std::endl;
            return MStatus::kFailure;
        }
        pull(ia_curveArray);
        // Settings and maps go in before the strand steps below, which take them from the groomer.
        copySettings(data);
        updateArtisanMaps(data, *fur);
        // Comes before the length and the groom, so that each pass starts from the restored
        // strands and does not bend the result of the last pass further.
        m_groomer.restoreStrands(*fur);
        m_groomer.updateStrandLength(*fur);
        groomByTangentField(data, *fur);
        return done(ca_furChanged);
    }
    return MStatus::kUnknownParameter;
}

// ---------------------------------------------------------------------------------------------------
// Drawing

void YmMavoFieldNode::pullDrawnOutputs() {
    const MObject node = thisMObject();
    MStatus status;
    MPlug(node, ca_vertexTangentVector).asMObject(&status);
    for (const MObject* flag : {&oa_output, &ca_furChanged, &ca_fieldChanged, &oa_wispChanged, &ca_curveChanged})
        MPlug(node, *flag).asBool(&status);
}

bool YmMavoFieldNode::wispDensitiesConnected() const {
    return MPlug(thisMObject(), ia_wispPositions).isConnected();
}

// Draws one green line per proxy vertex in immediate mode. The colour and line state it changes
// are put back by the caller's attribute push and pop.
void YmMavoFieldNode::renderTangents() const {
    if (!m_tangentField.hasMesh()) return;
    const YMavoMesh::Mesh& mesh = const_cast<YMavoTVF::TVF&>(m_tangentField).editMesh();
    const Yvec3<float>* tangents = m_tangentField.getTangents();
    // Leaving before glBegin keeps begin and end paired.
    if (tangents == nullptr) return;
    glColor3f(0.0f, 1.0f, 0.0f);
    glBegin(GL_LINES);
    for (std::size_t v = 0; v < mesh.numVertices(); ++v) {
        const float* p = mesh.position(v);
        const Yvec3<float>& t = tangents[v];
        glVertex3f(p[0], p[1], p[2]);
        // Half the tangent: for (1, 0, 0) the line is 0.5 long.
        glVertex3f(p[0] + 0.5f * t.x, p[1] + 0.5f * t.y, p[2] + 0.5f * t.z);
    }
    glEnd();
}

// Fills the three arrays for the trace and returns true only if all could be read. It goes on
// after a failure, so each array holds either what was read or nothing.
bool YmMavoFieldNode::readTraceArrays(MVectorArray& tangents, MVectorArray& normals, MPointArray& points) const {
    bool all = true;
    auto readVectors = [&](const MObject& attribute, MVectorArray& into, int line) {
        into.clear();
        MStatus status;
        const MObject data = MPlug(thisMObject(), attribute).asMObject(&status);
        // A plug can be read without error and still hold no data, so a null object is turned into
        // a failure here.
        if (status && data.isNull()) status = MStatus::kFailure;
        MFnVectorArrayData fn;
        if (status) status = fn.setObject(data);
        if (status) status = fn.copyTo(into);
        report(status, line);
        all = all && status;
    };
    readVectors(ca_vertexTangentVector, tangents, __LINE__);
    readVectors(ca_vertexNormalVector, normals, __LINE__);
    points.clear();
    MStatus status;
    MFnMesh mesh(m_sourceMesh, &status);
    // Object space of the stored source mesh, with points in vertex order, so that they line up
    // with the tangents and normals.
    if (status) status = mesh.getPoints(points, MSpace::kObject);
    report(status, __LINE__);
    return all && status;
}

// Draws directly from the current plugs, without a display list. The result of the read can be
// ignored because drawTrace stops at the shortest array, and a failed read leaves an empty one.
void YmMavoFieldNode::displayTriangleFlow() {
    MVectorArray tangents, normals;
    MPointArray points;
    readTraceArrays(tangents, normals, points);
    YMavoFieldDraw::drawTrace(points, tangents, normals);
}

// Draws the trace from a compiled list and compiles it again only when the data's serial or the GL
// context has changed, or when the list is gone. It needs a current GL context and returns without
// drawing if there is none.
void YmMavoFieldNode::callTraceList(const FieldDrawUserData& data) {
    const void* context = yMavoGLCurrentContext();
    if (context == nullptr) return;
    // The same three tests as in the destructor: a list exists, it belongs to this context, and
    // its number still carries our label.
    const bool ours = m_traceList != 0 && context == m_traceListContext &&
                      yMavoGLLabelled(GL_DISPLAY_LIST, m_traceList, m_traceListLabel);
    if (!ours || m_traceListSerial != data.serial) {
        // A list of another context stays with that context; one of this context is compiled anew.
        if (ours) glDeleteLists(m_traceList, 1);
        m_traceList = glGenLists(1);
        m_traceListContext = context;
        m_traceListSerial = data.serial;
        // Zero means that GL gave no list. The next call sees the zero, treats the list as not
        // ours and tries again, although context and serial are already stored.
        if (m_traceList == 0) return;
        m_traceListLabel = yMavoGLNewLabel("field trace");
        glNewList(m_traceList, GL_COMPILE);
        // Works from the copies in the user data, so no plug is evaluated while the list is being
        // compiled.
        data.displayTriangleFlow();
        glEndList();
        // The label is what the test above looks for in the next frame; without it the list would
        // be compiled again on each draw. The length is passed along, so the text needs no
        // terminator.
        glObjectLabel(GL_DISPLAY_LIST, m_traceList, GLsizei(m_traceListLabel.size()), m_traceListLabel.data());
    }
    // GL_COMPILE only records, so this call is needed in the frame that compiled the list as well.
    glCallList(m_traceList);
}

// Draws the overlays in the legacy viewport, directly and on every redraw. All GL calls have to
// stay between beginGL and endGL, and the attribute push needs its pop on every path, so an early
// return must not be added between them.
void YmMavoFieldNode::draw(M3dView& view, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus) {
    view.beginGL();
    glPushAttrib(YMavoFieldDraw::attributeMask());
    glMatrixMode(GL_MODELVIEW);
    // Runs before the switches and the solved flag are read, because computing the outputs can
    // change the flag, the proxy and the wisp positions.
    pullDrawnOutputs();
    if (MPlug(thisMObject(), ia_display).asBool() && m_fieldSolved) renderTangents();
    if (MPlug(thisMObject(), ia_displayTrace).asBool()) displayTriangleFlow();
    // Positions from an earlier connection stay in the member, so the connection is what decides
    // whether they are shown.
    if (wispDensitiesConnected()) {
        glColor3f(0.0f, 1.0f, 1.0f);
        YMavoFieldDraw::drawPoints(m_wispPositions, 6.0f);
    }
    glPopAttrib();
    view.endGL();
}
