/*
 * Writes the prims of the braid deformer, debris and wind-motion nodes through one writer class
 * each. A constructor checks the node's type id, defines the prim and stores it in `_usdPrim`; if
 * it stops early, Write finds no prim and does little more than record the time. Write runs the
 * base class first, then the static data at the default time (deformer and debris) or samples at
 * every time (deformer and wind). Samples go through PushAttributeSample with `m_previousTime`,
 * which is therefore moved on only at the end of Write. Plugs that cannot be read are reported and
 * do not stop the export.
 */
#include "TrelixPrimWriters.h"

#include <maya/MDataHandle.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnFloatArrayData.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFloatArray.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

#include <pxr/base/gf/vec3d.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/vt/array.h>
#include <pxr/usd/sdf/assetPath.h>
#include <pxr/usd/sdf/layerOffset.h>
#include <pxr/usd/usd/payloads.h>
#include <pxr/usd/usdGeom/basisCurves.h>
#include <pxr/usd/usdGeom/tokens.h>
#include <pxr/usd/usdGeom/xformOp.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MavoPrimWriterSupport.h"
#include "TrelixAttrTransfer.h"
#include "schema/BraidDebris.h"
#include "schema/BraidDeformer.h"
#include "schema/BraidTokens.h"
#include "schema/BraidWindMotion.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace TrelixUsd {

using jentra::trelix::usd::BraidDebris;
using jentra::trelix::usd::BraidDeformer;
using jentra::trelix::usd::BraidWindMotion;

namespace {

// The first construction step of every braid writer: the node must be of the writer's own type.
bool hasTypeId(const MFnDependencyNode& node, const MTypeId& id, const char* writer) {
    if (node.typeId() == id) return true;
    ReportError(node, std::string(writer) + "invalid node type.");
    return false;
}

// The children of the networked compound plug `compound` named in `names`, in that order; a child
// that is not there stays a null plug. False when the compound is not there.
bool findChildren(const MFnDependencyNode& node, const char* compound, const std::vector<const char*>& names,
                  std::vector<MPlug>& found) {
    // Sized before anything can fail, so `found` has one entry per name even when the compound is
    // missing, and callers may index it by the position of the name.
    found.assign(names.size(), MPlug());
    MStatus status;
    const MPlug parent = node.findPlug(compound, true, &status);
    if (!status) return false;
    const unsigned int count = parent.numChildren();
    for (unsigned int i = 0; i < count; ++i) {
        const MPlug child = parent.child(i, &status);
        if (!status) continue;
        const MString name = MFnAttribute(child.attribute()).name();
        // The position in `names` decides the slot, not the order of the children: with
        // {"FlyAwayGuidesCVs", "FlyAwayGuidesOffset"} the offset lands in `found[1]` even if it is
        // the compound's first child.
        for (std::size_t k = 0; k < names.size(); ++k)
            if (name == names[k]) found[k] = child;
    }
    return true;
}

// Float array data taken three floats at a time; one or two trailing floats are dropped.
bool readPoints(const MPlug& plug, VtArray<GfVec3f>& points) {
    // findChildren leaves a null plug for an absent child, and this turns it into an ordinary
    // failed read.
    if (plug.isNull()) return false;
    MStatus status;
    const MObject data = plug.asMObject(&status);
    MFnFloatArrayData floats;
    if (!status || data.isNull() || !floats.setObject(data)) return false;
    const MFloatArray values = floats.array();
    // Seven floats give 7 / 3 = 2 points, and the seventh is dropped. An empty array is a
    // successful read of no points.
    points.resize(values.length() / 3);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const unsigned int at = unsigned(3 * i);
        points[i] = GfVec3f(values[at], values[at + 1], values[at + 2]);
    }
    return true;
}

// Follows the contract of readPoints: false for a null plug, missing data or data of another type,
// with `out` left as it was; an empty array succeeds.
bool readInts(const MPlug& plug, VtArray<int>& out) {
    if (plug.isNull()) return false;
    MStatus status;
    const MObject data = plug.asMObject(&status);
    MFnIntArrayData ints;
    if (!status || data.isNull() || !ints.setObject(data)) return false;
    const MIntArray values = ints.array();
    out.resize(values.length());
    for (unsigned int i = 0; i < values.length(); ++i) out[i] = values[i];
    return true;
}

// --- Braid deformer -----------------------------------------------------------------------------

const char* const kDeformer = "[DeformerWriter] ";

void reportDeformerWrite(const MFnDependencyNode& node, const char* name) {
    ReportError(node, std::string(kDeformer) + "could not write '" + name + "' attribute.");
}

void WriteStaticDeformerData(UsdGeomBasisCurves& curves, const MFnDependencyNode& node) {
    // Leaves exactly one operation, a double-precision translate, which Write later picks up as
    // the last op and fills with the guides' offset. The order is cleared first because USD
    // refuses to add an op that is already listed. Resetting the stack keeps the transforms of
    // parent prims from moving the guides.
    curves.ClearXformOpOrder();
    curves.SetResetXformStack(true);
    curves.AddTranslateOp(UsdGeomXformOp::PrecisionDouble, TfToken(), false);

    std::vector<MPlug> plugs;
    VtArray<int> counts;
    VtArray<GfVec3f> refPoints;
    // The tests run left to right, so the plugs are used only once the compound was found. A
    // failure leaves type, counts, reference points and envelope unwritten, but the translate op
    // above exists already and Write can still push the current pose.
    if (!findChildren(node, "DeformerParams", {"FlyAwayGuidesVertexCount", "FlyAwayRefGuidesCVs"}, plugs) ||
        !readInts(plugs[0], counts) || !readPoints(plugs[1], refPoints)) {
        ReportError(node, std::string(kDeformer) + "could not get bind pose.");
        return;
    }
    // A guide input holding no curve gives a guide of no vertices: it adds no points, and a curve the
    // renderer would draw has a vertex at least, so it is left out of the prim, named.
    VtArray<int> drawn;
    for (std::size_t k = 0; k < counts.size(); ++k) {
        if (counts[k] > 0) {
            drawn.push_back(counts[k]);
            continue;
        }
        ReportWarning(node, std::string(kDeformer) + "guide " + std::to_string(k) +
                                " has no vertices and is left out of the export.");
    }
    // Counts of {4, 0, 3} become {4, 3}. Their sum stays 7, so the points need no matching change,
    // and the number of guides written below is 2.
    counts = drawn;
    if (!curves.CreateTypeAttr(VtValue(), false).Set(UsdGeomTokens->linear, UsdTimeCode::Default()))
        reportDeformerWrite(node, "type");
    if (!curves.CreateCurveVertexCountsAttr(VtValue(), false).Set(counts, UsdTimeCode::Default()))
        reportDeformerWrite(node, "curveVertexCounts");
    // The braid attributes sit on the curves prim itself, through the schema the constructor
    // applied to it.
    const BraidDeformer deformer(curves.GetPrim());
    if (!deformer.CreateRefPointsAttr(VtValue(), false).Set(refPoints, UsdTimeCode::Default()))
        reportDeformerWrite(node, "RefPoints");
    // One array element holding the number of guides that remain after the empty ones were
    // dropped.
    if (!deformer.CreateNumGuidesPerCurveAttr(VtValue(), false)
             .Set(VtArray<int>(1, int(counts.size())), UsdTimeCode::Default()))
        reportDeformerWrite(node, "NumGuidesPerCurve");
    TransferMayaScalarAttrToUsd<double>(deformer, &BraidDeformer::CreateDeformerEnvelopeAttr, node, "inDeformerEnvelope");
    TransferMayaScalarAttrToUsd<double>(deformer, &BraidDeformer::CreateDeformerProfileBiasAttr, node,
                                        "inDeformerProfileBias");
}

// --- Braid debris -------------------------------------------------------------------------------

const char* const kDebris = "[DebrisWriter] ";

// Runs at the default time only. Each value is read and reported independently, so one bad plug
// costs just its own attribute.
void WriteStaticDebrisData(BraidDebris& debris, const MFnDependencyNode& node) {
    struct Row {
        const char* plug;
        UsdAttribute (BraidDebris::*create)(const VtValue&, bool) const;
    };
    const Row doubles[] = {
        {"inDebrisDensity", &BraidDebris::CreateDebrisDensityAttr},
        {"inDebrisTiltAngle", &BraidDebris::CreateDebrisTiltAngleAttr},
        {"inDebrisSpinAngle", &BraidDebris::CreateDebrisSpinAngleAttr},
        {"inDebrisMaxDepth", &BraidDebris::CreateDebrisMaxDepthAttr},
        {"inDebrisScaleMin", &BraidDebris::CreateDebrisScaleMinAttr},
        {"inDebrisScaleMax", &BraidDebris::CreateDebrisScaleMaxAttr},
        {"inDebrisScaleDistrBalance", &BraidDebris::CreateDebrisScaleDistrBalanceAttr},
        {"inDebrisScaleDistrBias", &BraidDebris::CreateDebrisScaleDistrBiasAttr},
    };
    for (const Row& row : doubles) TransferMayaScalarAttrToUsd<double>(debris, row.create, node, row.plug);

    MStatus status;
    {
        const MPlug plug = node.findPlug("inDebrisRandomSeed", true, &status);
        int seed = 0;
        if (!status || !plug.getValue(seed))
            ReportError(node, "Could not get plug 'inDebrisRandomSeed' from Maya node.");
        else if (!debris.CreateDebrisRandomSeedAttr(VtValue(), false).Set(seed, UsdTimeCode::Default()))
            ReportError(node, "Could not write 'inDebrisRandomSeed' to Usd prim.");
    }

    const auto& tokens = *jentra::trelix::usd::Tokens;
    // `tokenOf` maps the plug's number to the token to store. The attribute is an argument and so
    // is created before the plug is read: a failed read leaves it on the prim without a value from
    // here.
    const auto writeEnum = [&](const char* plugName, const char* usdName, const UsdAttribute& attribute,
                               auto tokenOf) {
        const MPlug plug = node.findPlug(plugName, true, &status);
        short value = 0;
        if (!status || !plug.getValue(value)) {
            ReportError(node, std::string(kDebris) + "could not get plug '" + plugName + "' from Maya node.");
            return;
        }
        if (!attribute.Set(tokenOf(value), UsdTimeCode::Default()))
            ReportError(node, std::string("Could not write '") + usdName + "' to Usd prim.");
    };
    // The axis-pair fields are 0, 4, ..., 20: two bits per field, clamped to the six pairs.
    writeEnum("inDebrisFrontUpVectors", "DebrisFrontUpVectors", debris.CreateDebrisFrontUpVectorsAttr(VtValue(), false),
              [&](short value) {
                  // The shift turns the field into an index: 0 gives xY, 4 >> 2 = 1 gives xZ, 12
                  // >> 2 = 3 gives yX and 20 >> 2 = 5 gives zY. A value of 24 would give 6 and is
                  // held at 5; a negative one is held at 0.
                  const TfToken pairs[] = {tokens.xY, tokens.xZ, tokens.yZ, tokens.yX, tokens.zX, tokens.zY};
                  return pairs[std::clamp(int(value) >> 2, 0, 5)];
              });
    writeEnum("inDebrisFrontUpFlip", "DebrisFrontUpFlip", debris.CreateDebrisFrontUpFlipAttr(VtValue(), false),
              [&](short value) {
                  // Bit 0 of the value flips up and bit 1 flips front, so 3 does both. Values
                  // outside the range are clamped and not masked: 5 gives 3, and -1 gives 0.
                  const TfToken flips[] = {tokens.none, tokens.flipUp, tokens.flipFront, tokens.flipUpAndFront};
                  return flips[std::clamp(int(value), 0, 3)];
              });

    const MPlug pathPlug = node.findPlug("inDebrisCurvesPath", true, &status);
    MString text;
    if (!status || !pathPlug.getValue(text)) {
        ReportError(node, std::string(kDebris) + "could not get plug 'inDebrisCurvesPath' from Maya node.");
        return;
    }
    std::string path = text.asChar();
    // Turns Maya's DAG separators into those of a USD path: "|braid|curve" becomes "/braid/curve".
    std::replace(path.begin(), path.end(), '|', '/');
    if (!debris.CreateBraidCurvesPathAttr(VtValue(), false).Set(path, UsdTimeCode::Default()))
        ReportError(node, "Could not write 'BraidCurvesPath' to Usd prim.");
}

// --- Wind motion --------------------------------------------------------------------------------

void WriteDynamicWindMotionData(BraidWindMotion& wind, const MFnDependencyNode& node, const UsdTimeCode& time,
                                const UsdTimeCode& previous) {
    // A wind value that has the same name on the Maya node and in the messages; `isInt` chooses
    // which of the two locals below is read and pushed.
    struct Row {
        const char* name;
        bool isInt;
        UsdAttribute (BraidWindMotion::*create)(const VtValue&, bool) const;
    };
    const Row rows[] = {
        {"WindMotionTime", false, &BraidWindMotion::CreateWindMotionTimeAttr},
        {"WindMotionEnvelope", false, &BraidWindMotion::CreateWindMotionEnvelopeAttr},
        {"WindRandomSeed", true, &BraidWindMotion::CreateWindRandomSeedAttr},
        {"WindBearingRange", false, &BraidWindMotion::CreateWindBearingRangeAttr},
        {"WindPitchRange", false, &BraidWindMotion::CreateWindPitchRangeAttr},
        {"WindSpeedMin", false, &BraidWindMotion::CreateWindSpeedMinAttr},
        {"WindSpeedMax", false, &BraidWindMotion::CreateWindSpeedMaxAttr},
        {"WindSpeedDistrBalance", false, &BraidWindMotion::CreateWindSpeedDistrBalanceAttr},
        {"WindSpeedDistrBias", false, &BraidWindMotion::CreateWindSpeedDistrBiasAttr},
        {"WindChangeRate", false, &BraidWindMotion::CreateWindChangeRateAttr},
        {"WindTurbulenceRatio", false, &BraidWindMotion::CreateWindTurbulenceRatioAttr},
        {"FiberStiffness", false, &BraidWindMotion::CreateFiberStiffnessAttr},
        {"FiberSwayingAmplitude", false, &BraidWindMotion::CreateFiberSwayingAmplitudeAttr},
        {"WindRelativeMotionScale", false, &BraidWindMotion::CreateWindRelativeMotionScaleAttr},
        {"WindSelfCollisionAvoidance", false, &BraidWindMotion::CreateWindSelfCollisionAvoidanceAttr},
    };
    MStatus status;
    for (const Row& row : rows) {
        const MPlug plug = node.findPlug(row.name, true, &status);
        int i = 0;
        double d = 0.0;
        // Only the local of the matching type is filled, and the push below makes the same choice.
        // An unreadable plug is skipped before its attribute is created, and the loop goes on to
        // the next row.
        if (!status || !(row.isInt ? plug.getValue(i) : plug.getValue(d))) {
            ReportError(node, std::string("Could not get plug '") + row.name + "' from Maya node.");
            continue;
        }
        const UsdAttribute attribute = (wind.*row.create)(VtValue(), false);
        const bool pushed = row.isInt ? MavoUsd::PushAttributeSample(attribute, i, time, previous)
                                      : MavoUsd::PushAttributeSample(attribute, d, time, previous);
        if (!pushed) ReportError(node, std::string("Could not write '") + row.name + "' to Usd prim.");
    }

    GfVec3d direction;
    const char* const axes[] = {"inWindDirectionX", "inWindDirectionY", "inWindDirectionZ"};
    // The direction is one attribute made of three plugs. If an axis cannot be read the function
    // returns, so a partly filled vector is never pushed.
    for (int k = 0; k < 3; ++k) {
        const MPlug plug = node.findPlug(axes[k], true, &status);
        if (!status || !plug.getValue(direction[k])) {
            ReportError(node, "Could not get plug 'inWindDirection' from Maya node.");
            return;
        }
    }
    if (!MavoUsd::PushAttributeSample(wind.CreateWindDirectionAttr(VtValue(), false), direction, time, previous))
        ReportError(node, "Could not write 'WindDirection' to Usd prim.");
}

}  // namespace

DeformerWriter::DeformerWriter(const MFnDependencyNode& depNodeFn, const SdfPath& usdPath,
                               UsdMayaWriteJobContext& jobCtx)
    : UsdMayaPrimWriter(depNodeFn, usdPath, jobCtx) {
    // The check comes before Define, so a node of another type gets no prim from this writer.
    if (!hasTypeId(depNodeFn, MTypeId(0x12CF, 0xDF), kDeformer)) return;
    const UsdGeomBasisCurves curves = UsdGeomBasisCurves::Define(GetUsdStage(), GetUsdPath());
    if (!curves) {
        ReportError(depNodeFn, std::string(kDeformer) + "could not create BasisCurves schema.");
        return;
    }
    // Write tests this member through GetUsdPrim(), so setting it is what marks the construction
    // as successful.
    _usdPrim = curves.GetPrim();
    if (!_usdPrim) {
        ReportError(depNodeFn, std::string(kDeformer) + "could not get USD primitive.");
        return;
    }
    // The prim keeps its BasisCurves type and the braid schema is applied on top of it, which is
    // what lets the guides be handled as ordinary curves.
    BraidDeformer::Apply(_usdPrim);
}

DeformerWriter::~DeformerWriter() = default;

// Writes the bind pose once, at the default time, and the current pose at each time including the
// default one. The default pass has to come first, since it creates the translate op that the
// offset is stored in.
void DeformerWriter::Write(const UsdTimeCode& usdTime) {
    UsdMayaPrimWriter::Write(usdTime);
    // A writer whose construction stopped has no prim of its own and leaves the stage alone.
    if (!GetUsdPrim()) {
        m_previousTime = usdTime;
        return;
    }
    UsdGeomBasisCurves curves(GetUsdPrim());
    const MFnDependencyNode node(GetMayaObject());
    if (usdTime.IsDefault()) WriteStaticDeformerData(curves, node);

    std::vector<MPlug> plugs;
    VtArray<GfVec3f> points;
    if (!findChildren(node, "DeformerParams", {"FlyAwayGuidesCVs", "FlyAwayGuidesOffset"}, plugs) ||
        !readPoints(plugs[0], points)) {
        ReportError(node, std::string(kDeformer) + "could not get current pose.");
    } else {
        if (!MavoUsd::PushAttributeSample(curves.CreatePointsAttr(VtValue(), false), points, usdTime, m_previousTime))
            reportDeformerWrite(node, "points");
        // Without its offset child the guides keep their points and the offset is not written.
        bool resets = false;
        // The call requires `resets`, but its result is not needed. After the default pass the
        // list holds just the translate op, so `back()` is that one; an empty list means the
        // offset has nowhere to go.
        const std::vector<UsdGeomXformOp> ops = curves.GetOrderedXformOps(&resets);
        bool pushed = false;
        if (!plugs[1].isNull() && !ops.empty()) {
            MDataHandle handle = plugs[1].asMDataHandle();
            const double3& offset = handle.asDouble3();
            // `offset` refers to data owned by the handle, so it is copied out before
            // destructHandle releases the handle that asMDataHandle handed over.
            const GfVec3d value(offset[0], offset[1], offset[2]);
            plugs[1].destructHandle(handle);
            pushed = MavoUsd::PushAttributeSample(ops.back().GetAttr(), value, usdTime, m_previousTime);
        }
        // Covers three cases: no offset child, no op to write to, and a push that failed.
        if (!pushed) reportDeformerWrite(node, "xform");
    }
    // Must follow the pushes. Set earlier, it would pass the current time as that of the previous
    // write.
    m_previousTime = usdTime;
}

DebrisWriter::DebrisWriter(const MFnDependencyNode& depNodeFn, const SdfPath& usdPath, UsdMayaWriteJobContext& jobCtx)
    : UsdMayaPrimWriter(depNodeFn, usdPath, jobCtx) {
    if (!hasTypeId(depNodeFn, MTypeId(0x12CF, 0xC3), kDebris)) return;
    const BraidDebris debris = BraidDebris::Define(GetUsdStage(), GetUsdPath());
    if (!debris) {
        ReportError(depNodeFn, std::string(kDebris) + "could not create BraidDebris schema.");
        return;
    }
    _usdPrim = debris.GetPrim();
    if (!_usdPrim) {
        ReportError(depNodeFn, std::string(kDebris) + "could not get USD primitive.");
        return;
    }
    MStatus status;
    const MPlug prototypes = depNodeFn.findPlug("inDebrisPrototypeFilePath", false, &status);
    // The string is copied while Maya's temporary is still alive. When the plug is not found the
    // metadata is still set, from an empty path.
    const std::string prototypesPath = status ? prototypes.asString().asChar() : "";
    // Set before the payload is added, because adding it recomposes the prim and the format it
    // names looks for this value.
    _usdPrim.SetMetadata(TfToken("prototypesFilePath"), SdfAssetPath(prototypesPath));
    // The payload's path only names the braid debris format, which reads the prototypes from the
    // metadata above.
    _usdPrim.GetPayloads().AddPayload("/tmp/default.braidDebris", SdfLayerOffset(), UsdListPositionBackOfPrependList);
}

DebrisWriter::~DebrisWriter() = default;

void DebrisWriter::Write(const UsdTimeCode& usdTime) {
    UsdMayaPrimWriter::Write(usdTime);
    // Debris has no sampled values here, so at later times only the base class writes.
    if (GetUsdPrim() && usdTime.IsDefault()) {
        BraidDebris debris(GetUsdPrim());
        WriteStaticDebrisData(debris, MFnDependencyNode(GetMayaObject()));
    }
    m_previousTime = usdTime;
}

WindMotionWriter::WindMotionWriter(const MFnDependencyNode& depNodeFn, const SdfPath& usdPath,
                                   UsdMayaWriteJobContext& jobCtx)
    : UsdMayaPrimWriter(depNodeFn, usdPath, jobCtx) {
    if (!hasTypeId(depNodeFn, MTypeId(0x12D0, 0x05), "[WindMotionWriter] ")) return;
    const BraidWindMotion wind = BraidWindMotion::Define(GetUsdStage(), GetUsdPath());
    if (!wind) {
        ReportError(depNodeFn, "[WindMotionWriter] could not create BraidWindMotion schema.");
        return;
    }
    _usdPrim = wind.GetPrim();
    // No return is needed, as nothing follows; the prim stays invalid and Write skips it.
    if (!_usdPrim) ReportError(depNodeFn, "[WindMotionWriter] could not get USD primitive.");
}

WindMotionWriter::~WindMotionWriter() = default;

void WindMotionWriter::Write(const UsdTimeCode& usdTime) {
    UsdMayaPrimWriter::Write(usdTime);
    // Unlike the other two writers this one has no static part: the default pass and each frame
    // push the same set of values.
    if (GetUsdPrim()) {
        BraidWindMotion wind(GetUsdPrim());
        WriteDynamicWindMotionData(wind, MFnDependencyNode(GetMayaObject()), usdTime, m_previousTime);
    }
    m_previousTime = usdTime;
}

}  // namespace TrelixUsd
