// The braid node's attributes, its evaluation into Ybraid and its output plugs.
#include "YmMavoBraidNode.h"

#include <maya/MDagPath.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MDoubleArray.h>
#include <maya/MDrawContext.h>
#include <maya/MFloatArray.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnMesh.h>
#include <maya/MFnMeshData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnNurbsCurveData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MRampAttribute.h>
#include <orvo/YMemoryHeadroom.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <new>
#include <string>
#include <utility>

#include "YGLMavoMatrixScope.h"
#include "YMavoMsg.h"
#include "Ybraid.h"
#include "YbraidHull.h"
#include "YnunbsMaya.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
const char* const kThisFile = "src/maya/tools/braid/YmMavoBraidNode";

}  // namespace

// The name and the number together identify the node type to Maya. Scene files refer to a node by
// them, so changing either one cuts saved scenes off from this code. braidNode() also compares
// against the number.
const MString YmMavoBraidNode::typeName("ymMavoBraidNode");
const MTypeId YmMavoBraidNode::id(0x115706);

// These handles are null until initialize() fills them. From then on the reads, the plug
// comparisons in compute() and the dependency edges go by handle and not by attribute name.
MObject YmMavoBraidNode::ia_Curve, YmMavoBraidNode::ia_CableLength, YmMavoBraidNode::ia_BraidPortion,
    YmMavoBraidNode::ia_CableWidth, YmMavoBraidNode::ia_StrandSize, YmMavoBraidNode::ia_StrandAngle,
    YmMavoBraidNode::ia_StrandFlip, YmMavoBraidNode::ia_StrandFlatten, YmMavoBraidNode::ia_TailScale,
    YmMavoBraidNode::ia_FreqScale, YmMavoBraidNode::ia_ShowStrand, YmMavoBraidNode::ia_ShowHull,
    YmMavoBraidNode::ia_InternalFace, YmMavoBraidNode::ia_HullTaper, YmMavoBraidNode::ia_HullSqueeze,
    YmMavoBraidNode::ia_Segments, YmMavoBraidNode::ia_HullWidth, YmMavoBraidNode::ia_HullHeight,
    YmMavoBraidNode::ia_DisplayFrame, YmMavoBraidNode::ia_AxisScale, YmMavoBraidNode::ia_DisplayProxy,
    YmMavoBraidNode::ia_ProxyColor, YmMavoBraidNode::oa_Path1, YmMavoBraidNode::oa_Path2, YmMavoBraidNode::oa_Path3,
    YmMavoBraidNode::oa_Profile1, YmMavoBraidNode::oa_Profile2, YmMavoBraidNode::oa_Profile3,
    YmMavoBraidNode::oa_Strand1, YmMavoBraidNode::oa_Strand2, YmMavoBraidNode::oa_Strand3, YmMavoBraidNode::oa_Hull,
    YmMavoBraidNode::ca_Braid, YmMavoBraidNode::ca_BoundingBox, YmMavoBraidNode::ia_Lock, YmMavoBraidNode::ia_Stretch,
    YmMavoBraidNode::ia_renderBraids, YmMavoBraidNode::ia_RenderMode, YmMavoBraidNode::ia_braidId,
    YmMavoBraidNode::ia_surfaceU, YmMavoBraidNode::ia_surfaceV, YmMavoBraidNode::ia_UpVector,
    YmMavoBraidNode::ia_Twist, YmMavoBraidNode::ia_Squeeze, YmMavoBraidNode::oa_LockedStretchRevs;

// The state that one evaluation leaves for the next. getAttributes() fills the settings, compute()
// for ca_Braid turns them into `braid` and `refused`, and the output branches, the bounding box
// and the drawing code read the result from here. It must therefore be brought up to date, by
// pulling a compute flag, before it is read.
struct YmMavoBraidNode::Internals {
    // Most of the attributes behind these are doubles and are narrowed to float here, so a large
    // finite double can arrive as infinity; `unusable` records that. The angle is in degrees, and
    // flatness is one minus the strandFlatten attribute, so 1 means not flattened.
    float curveLength = 0, braidPortion = 1, braidSize = 1, strandSize = 1, strandAngle = 30, flatness = 1;
    bool flip = false;
    float tailScale = 1, frequencyBlend = 0;
    float up[3] = {0, 1, 0};
    // revolutionsLocked says that stretchRevs already holds the count of turns to keep. Switching
    // stretch off clears both.
    bool renderBraids = true, showStrands = false, stretch = false, revolutionsLocked = false;
    // Filled in two places: the half sizes by getAttributes(), the remaining options by the
    // oa_Hull branch of compute().
    YbraidHullOptions hull;
    int renderMode = 0, objectId = 2001;
    float surfaceU = 0, surfaceV = 0;
    int squeezeEntries = 0;
    YsplineAttr::Keys squeeze;
    Ybraid braid;
    float stretchRevs = 0;
    // Null means there was no usable input curve at the last read. The output branches test this
    // before touching the braid, which may still hold samples of an earlier curve.
    MObject curve;
    MBoundingBox box;
    // Set by the last evaluation that had a curve, and left as it was when a later one finds none.
    bool refused = false;
    std::string unusable;  // the first value read that no float holds, named; empty when all are finite
    // Counts evaluations that found a curve, refused ones included.
    unsigned evaluations = 0;
};

YmMavoBraidNode::YmMavoBraidNode() : m(std::make_unique<Internals>()) {}
// Defined here because the unique_ptr needs the complete Internals type to delete it, and that
// type is complete in this source file.
YmMavoBraidNode::~YmMavoBraidNode() = default;

void* YmMavoBraidNode::creator() { return new YmMavoBraidNode; }

// Answers the braid node behind a dependency node, or null for a node of another type. The type id
// is compared before the user pointer is fetched and cast.
YmMavoBraidNode* YmMavoBraidNode::braidNode(const MObject& obj) {
    MStatus status;
    MFnDependencyNode fn(obj, &status);
    if (!status || fn.typeId() != id) return nullptr;
    return dynamic_cast<YmMavoBraidNode*>(fn.userNode());
}

// Hands out the braid as last evaluated, without evaluating anything. A caller that needs current
// geometry calls triggerCompute() first and checks refused() afterwards.
const Ybraid& YmMavoBraidNode::braid() const { return m->braid; }
bool YmMavoBraidNode::refused() const { return m->refused; }
unsigned YmMavoBraidNode::braidEvaluations() const { return m->evaluations; }

namespace {

// Creates a numeric attribute. `limits` is read by position as hard minimum, hard maximum and soft
// maximum; it may stop early, and a NaN skips its slot. For instance {0.1, kNone, 50.0} sets a
// minimum of 0.1 and a slider end of 50 but no hard maximum, so 80 can still be typed.
MObject numeric(const char* longName, const char* shortName, MFnNumericData::Type type, double value,
                std::initializer_list<double> limits = {}, bool keyable = false) {
    MFnNumericAttribute n;
    MObject a = n.create(longName, shortName, type, value);
    // For an empty list this pointer must not be read. The size test in front of each && keeps
    // that so.
    const double* l = limits.begin();
    if (limits.size() >= 1 && !std::isnan(l[0])) n.setMin(l[0]);
    if (limits.size() >= 2 && !std::isnan(l[1])) n.setMax(l[1]);
    if (limits.size() >= 3 && !std::isnan(l[2])) n.setSoftMax(l[2]);
    n.setKeyable(keyable);
    return a;
}

// The "no limit here" mark for numeric(). NaN equals nothing, itself included, so it has to be
// found with isnan and not with ==.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// An output holds computed geometry, so it is not saved with the scene, and being unwritable it
// cannot be the destination of a connection.
MObject typedOutput(const char* longName, const char* shortName, MFnData::Type type) {
    MFnTypedAttribute t;
    MObject a = t.create(longName, shortName, type);
    t.setStorable(false);
    t.setWritable(false);
    return a;
}

// Makes a boolean whose value carries no information. Reading its plug makes Maya run compute() if
// the flag is dirty and costs next to nothing if it is clean, which is how the rest of the node
// asks for a fresh braid or box.
MObject computeFlag(const char* longName, const char* shortName) {
    MFnNumericAttribute n;
    MObject a = n.create(longName, shortName, MFnNumericData::kBoolean, false);
    n.setConnectable(false);
    n.setStorable(false);
    n.setHidden(true);
    return a;
}

}  // namespace

// Runs in three stages that cannot be swapped: create the attributes, add them to the node type,
// then declare which input dirties which output. attributeAffects() needs both of its attributes
// to be on the node already.
MStatus YmMavoBraidNode::initialize() {
    MFnTypedAttribute t;
    ia_Curve = t.create("inCurve", "inc", MFnData::kNurbsCurve);
    t.setHidden(true);
    t.setStorable(true);
    {
        MFnNumericAttribute n;
        ia_CableLength = n.create("braidLength", "blen", MFnNumericData::kDouble, 0.0);
        n.setHidden(true);
    }
    ia_BraidPortion = numeric("braidPortion", "bpor", MFnNumericData::kDouble, 1.0);
    ia_CableWidth = numeric("braidSize", "bw", MFnNumericData::kDouble, 1.0, {0.1, kNone, 50.0}, true);
    ia_StrandSize = numeric("strandSize", "ss", MFnNumericData::kDouble, 1.0, {0.1, kNone, 2.0}, true);
    ia_StrandAngle = numeric("strandAngle", "sa", MFnNumericData::kDouble, 30.0, {0.1, kNone, 85.0}, true);
    ia_StrandFlip = numeric("flipStrandDirection", "fsd", MFnNumericData::kBoolean, 0.0);
    ia_StrandFlatten = numeric("strandFlatten", "sfl", MFnNumericData::kDouble, 0.0, {0.0, 1.0});
    ia_TailScale = numeric("tailScale", "tail", MFnNumericData::kDouble, 1.0, {0.1, kNone, 1.0}, true);
    ia_FreqScale = numeric("increaseFrequency", "incfq", MFnNumericData::kFloat, 0.0, {0.0, 1.0});
    ia_ShowStrand = numeric("showStrands", "sst", MFnNumericData::kBoolean, 0.0);
    ia_ShowHull = numeric("showHull", "hull", MFnNumericData::kBoolean, 0.0);
    ia_InternalFace = numeric("hullInternalFaces", "hif", MFnNumericData::kBoolean, 0.0);
    ia_HullTaper = numeric("hullTaper", "tap", MFnNumericData::kBoolean, 0.0);
    ia_HullSqueeze = numeric("hullSqueeze", "hsqz", MFnNumericData::kBoolean, 0.0);
    // 50 is just where the slider ends. Larger counts can be typed, which is why buildHull()
    // weighs the memory before it builds.
    ia_Segments = numeric("hullSegments", "seg", MFnNumericData::kInt, 8.0, {2.0, kNone, 50.0});
    ia_HullWidth = numeric("hullWidth", "hwdt", MFnNumericData::kDouble, 1.0, {0.0, kNone, 2.0}, true);
    ia_HullHeight = numeric("hullHeight", "hhgt", MFnNumericData::kDouble, 1.0, {0.0, kNone, 2.0}, true);
    ia_DisplayFrame = numeric("displayReferenceFrames", "drf", MFnNumericData::kBoolean, 0.0);
    ia_AxisScale = numeric("frameAxisScale", "fas", MFnNumericData::kDouble, 1.0, {0.0, kNone, 10.0});
    ia_DisplayProxy = numeric("displayProxy", "dpx", MFnNumericData::kBoolean, 0.0);
    {
        MFnNumericAttribute n;
        // A colour attribute is a compound of three float children; proxyColour() reads them by
        // index in red, green, blue order.
        ia_ProxyColor = n.createColor("proxyColor", "pxc");
        n.setDefault(0.0f, 0.0f, 1.0f);
        n.setKeyable(true);
        n.setStorable(true);
    }
    oa_Path1 = typedOutput("outPath1", "op1", MFnData::kNurbsCurve);
    oa_Path2 = typedOutput("outPath2", "op2", MFnData::kNurbsCurve);
    oa_Path3 = typedOutput("outPath3", "op3", MFnData::kNurbsCurve);
    oa_Profile1 = typedOutput("outProfile1", "opf1", MFnData::kNurbsCurve);
    oa_Profile2 = typedOutput("outProfile2", "opf2", MFnData::kNurbsCurve);
    oa_Profile3 = typedOutput("outProfile3", "opf3", MFnData::kNurbsCurve);
    oa_Strand1 = typedOutput("outStrand1", "ost1", MFnData::kNurbsSurface);
    oa_Strand2 = typedOutput("outStrand2", "ost2", MFnData::kNurbsSurface);
    oa_Strand3 = typedOutput("outStrand3", "ost3", MFnData::kNurbsSurface);
    oa_Hull = typedOutput("outHull", "ouh", MFnData::kMesh);
    ca_Braid = computeFlag("computeBraid", "cmbr");
    ca_BoundingBox = computeFlag("computeBB", "cmbb");
    ia_Lock = numeric("lockLength", "llng", MFnNumericData::kBoolean, 0.0);
    ia_Stretch = numeric("stretch", "stre", MFnNumericData::kBoolean, 0.0);
    ia_renderBraids = numeric("renderBraids", "rdb", MFnNumericData::kBoolean, 1.0);
    {
        MFnEnumAttribute e;
        ia_RenderMode = e.create("renderMode", "rmd", 0);
        e.addField("Curves", 0);
        e.addField("Surfaces", 1);
        e.setKeyable(true);
    }
    ia_braidId = numeric("rmanI__objId", "oid", MFnNumericData::kInt, 2001.0, {}, true);
    ia_surfaceU = numeric("rmanFsurfaceU", "rsu", MFnNumericData::kDouble, 0.0, {}, true);
    ia_surfaceV = numeric("rmanFsurfaceV", "rsv", MFnNumericData::kDouble, 0.0, {}, true);
    {
        MFnNumericAttribute n;
        ia_UpVector = n.createPoint("upVector", "upvec");
        n.setDefault(0.0f, 1.0f, 0.0f);
        n.setKeyable(true);
        n.setStorable(true);
    }
    {
        // Its value is never read; a data type of this plug-in's own keeps the attribute's names
        // and flags without claiming another plug-in's data id.
        MFnTypedAttribute tw;
        ia_Twist = tw.create("inTwist", "itd", MFnData::kDoubleArray);
        tw.setStorable(false);
        tw.setConnectable(true);
        tw.setHidden(false);
    }
    ia_Squeeze = MRampAttribute::createCurveRamp("squeeze", "sqz");
    {
        MFnNumericAttribute n;
        // Written by the first evaluation with stretch on and read back as an input by later ones.
        // No dependency edge names it, so that write during an evaluation does not dirty the braid
        // again.
        oa_LockedStretchRevs = n.create("stretchRevs", "srev", MFnNumericData::kDouble, 0.0);
        n.setKeyable(true);
    }

    // A new attribute has to be listed here as well as created above, or the dependency
    // declarations below would name something the node does not have. The first failure ends the
    // setup and is returned.
    for (MObject* a :
         {&ia_Curve, &ia_CableLength, &ia_BraidPortion, &ia_CableWidth, &ia_StrandSize, &ia_StrandAngle, &ia_StrandFlip,
          &ia_StrandFlatten, &ia_TailScale, &ia_FreqScale, &ia_ShowStrand, &ia_ShowHull, &ia_InternalFace, &ia_HullTaper,
          &ia_HullSqueeze, &ia_Segments, &ia_HullWidth, &ia_HullHeight, &ia_DisplayFrame, &ia_AxisScale,
          &ia_DisplayProxy, &ia_ProxyColor, &oa_Path1, &oa_Path2, &oa_Path3, &oa_Profile1, &oa_Profile2,
          &oa_Profile3, &oa_Strand1, &oa_Strand2, &oa_Strand3, &oa_Hull, &ca_Braid, &ca_BoundingBox, &ia_Lock,
          &ia_Stretch, &ia_renderBraids, &ia_RenderMode, &ia_braidId, &ia_surfaceU, &ia_surfaceV, &ia_UpVector,
          &ia_Twist, &ia_Squeeze, &oa_LockedStretchRevs}) {
        const MStatus s = addAttribute(*a);
        if (!s) return s;
    }

    const MObject strands[] = {oa_Strand1, oa_Strand2, oa_Strand3};
    const MObject paths[] = {oa_Path1, oa_Path2, oa_Path3};
    const MObject profiles[] = {oa_Profile1, oa_Profile2, oa_Profile3};
    // One bit for each kind of output: strand surfaces, paths, profiles and hull. ALL is 1 + 2 + 4
    // + 8 = 15.
    enum : unsigned { S = 1, P = 2, F = 4, H = 8, ALL = S | P | F | H };
    // Declares what a change of `in` dirties. With S | F | H and `braid` true, as for
    // ia_StrandSize, that is ca_Braid, three surfaces, three profiles and the hull, but no path.
    // The ca_Braid edge matters most: outputs fetch the braid by pulling that flag, and a flag
    // left clean would answer at once with the old braid.
    auto affects = [&](const MObject& in, unsigned outputs, bool braid) {
        if (braid) attributeAffects(in, ca_Braid);
        for (int k = 0; k < 3; ++k) {
            if (outputs & S) attributeAffects(in, strands[k]);
            if (outputs & P) attributeAffects(in, paths[k]);
            if (outputs & F) attributeAffects(in, profiles[k]);
        }
        if (outputs & H) attributeAffects(in, oa_Hull);
    };
    affects(ia_Curve, ALL, true);
    attributeAffects(ia_Curve, ca_BoundingBox);
    affects(ia_CableLength, S | H, true);
    for (const MObject& a : {ia_BraidPortion, ia_CableWidth, ia_StrandAngle, ia_StrandFlatten, ia_TailScale,
                             ia_Stretch, ia_Squeeze})
        affects(a, ALL, true);
    affects(ia_StrandSize, S | F | H, true);
    affects(ia_StrandFlip, S | P | F, true);
    affects(ia_FreqScale, S | P | F, true);
    // The hull branch of compute() reads these options itself, so a change rebuilds the mesh
    // without evaluating the braid again.
    for (const MObject& a : {ia_ShowHull, ia_InternalFace, ia_HullTaper, ia_HullSqueeze, ia_Segments, ia_HullWidth,
                             ia_HullHeight})
        affects(a, H, false);
    affects(ia_Lock, H, true);
    // An empty output mask: a change here makes the next pull of ca_Braid refresh the stored
    // render settings but dirties no curve, surface or mesh output.
    for (const MObject& a : {ia_renderBraids, ia_RenderMode, ia_braidId, ia_surfaceU, ia_surfaceV})
        affects(a, 0, true);
    affects(ia_UpVector, S | H, true);
    affects(ia_Twist, S | H, true);
    return MStatus::kSuccess;
}

// Prepares the squeeze ramp. This cannot be done in the constructor, where the node's own MObject
// does not exist yet and thisMObject() has nothing to give the ramp.
void YmMavoBraidNode::postConstructor() {
    // Two entries, 1 at both ends, linear: the ramp's own default entry becomes the first.
    MStatus status;
    MRampAttribute ramp(thisMObject(), ia_Squeeze, &status);
    if (status) {
        MIntArray indexes, interps;
        MFloatArray positions, values;
        ramp.getEntries(indexes, positions, values, interps, &status);
        MFloatArray addPositions, addValues;
        MIntArray addInterps;
        if (status && indexes.length() > 0) {
            // Ramp entries are addressed by logical index, which may be sparse, so the first one
            // is looked up and not assumed to be 0.
            const unsigned first = unsigned(indexes[0]);
            // From here each step runs only while the one before it succeeded, so the status
            // tested at the end of the method is that of the first failure.
            ramp.setPositionAtIndex(0.0f, first, &status);
            if (status) ramp.setValueAtIndex(1.0f, first, &status);
            if (status) ramp.setInterpolationAtIndex(MRampAttribute::kLinear, first, &status);
            // Any further entries are removed, so that together with the end key added below
            // exactly two remain.
            if (status && indexes.length() > 1) {
                MIntArray rest;
                for (unsigned i = 1; i < indexes.length(); ++i) rest.append(indexes[i]);
                ramp.deleteEntries(rest, &status);
            }
        } else if (status) {
            // An empty ramp has no entry to reuse, so the start key is queued here and goes in
            // together with the end key.
            addPositions.append(0.0f);
            addValues.append(1.0f);
            addInterps.append(MRampAttribute::kLinear);
        }
        if (status) {
            addPositions.append(1.0f);
            addValues.append(1.0f);
            addInterps.append(MRampAttribute::kLinear);
            ramp.addEntries(addPositions, addValues, addInterps, &status);
        }
    }
    if (!status) status.pAPIerror(kThisFile, 186);
}

namespace {

// Maya's ramp interpolation as the braid's spline keys know it.
YsplineAttr::interpType keyType(int mayaInterp) {
    switch (mayaInterp) {
    case MRampAttribute::kNone: return YsplineAttr::Constant;
    case MRampAttribute::kSmooth: return YsplineAttr::Smooth;
    case MRampAttribute::kSpline: return YsplineAttr::Spline;
    // Linear, and any value not listed above, ends here, so every key gets a valid type.
    default: return YsplineAttr::Linear;
    }
}

}  // namespace

namespace {

// Copies the node's squeeze ramp into the braid's key map. `count` is the number of entries the
// ramp had, including any that are kept out of the keys. Two entries at the same position leave
// one key, that of the later entry.
void evaluateSqueeze(const MObject& node, const MObject& attr, YsplineAttr::Keys& keys, int& count,
                     bool& finite) {
    // The results are reset before anything can fail, so an unreadable ramp means no keys, a count
    // of 0 and no refusal.
    keys.clear();
    count = 0;
    finite = true;
    MStatus status;
    MRampAttribute ramp(node, attr, &status);
    if (!status) return;
    MIntArray indexes, interps;
    MFloatArray positions, values;
    ramp.getEntries(indexes, positions, values, interps, &status);
    if (!status) return;
    count = int(positions.length());
    // A ramp with no entries is given two spline keys, and the same two go into `keys`, so this
    // evaluation uses what the next one will read from the node. `count` stays 0 this time.
    if (count == 0) {
        MFloatArray p, v;
        MIntArray i;
        p.append(0.0f);
        p.append(1.0f);
        v.append(0.24f);
        v.append(0.54f);
        i.append(MRampAttribute::kSpline);
        i.append(MRampAttribute::kSpline);
        ramp.addEntries(p, v, i);
        keys[0.0f] = {0.24f, YsplineAttr::Spline};
        keys[1.0f] = {0.54f, YsplineAttr::Spline};
        return;
    }
    // A key whose position or value is not finite is kept out of the keys and `finite` says so (the braid
    // is then refused, naming it): as a map key a NaN position is ordered against nothing, and as a value
    // it makes the braid's points NaN.
    for (unsigned i = 0; i < positions.length() && i < values.length() && i < interps.length(); ++i) {
        if (!std::isfinite(positions[i]) || !std::isfinite(values[i])) {
            // The flag is not set back to true by later good keys, so one bad key anywhere in the
            // ramp is enough.
            finite = false;
            continue;
        }
        keys[positions[i]] = {values[i], keyType(interps[i])};
    }
}

}  // namespace

// Reads the attributes into the braid; false when there is no input curve (nothing is read then).
static bool getAttributes(YmMavoBraidNode& node, YmMavoBraidNode::Internals& m, MDataBlock& block) {
    // The curve is taken with its transform applied, so the measured length and the braid built on
    // it include the scale and position of the curve's transform.
    MDataHandle curveHandle = block.inputValue(YmMavoBraidNode::ia_Curve);
    const MObject curve = curveHandle.asNurbsCurveTransformed();
    if (curve.isNull()) {
        // Only the curve handle is cleared on the way out. The other settings and the braid keep
        // their previous values, so callers must go by the return value or the null handle. A
        // curve that cannot be converted, below, is treated the same way.
        m.curve = MObject();
        return false;
    }
    m.curve = curve;
    Ynunbsc base;
    if (!base.frommaya(curve, nullptr)) {
        m.curve = MObject();
        return false;
    }
    m.braid.setInputCurve(base);
    m.renderBraids = block.inputValue(YmMavoBraidNode::ia_renderBraids).asBool();
    m.braidSize = float(block.inputValue(YmMavoBraidNode::ia_CableWidth).asDouble());
    m.strandSize = float(block.inputValue(YmMavoBraidNode::ia_StrandSize).asDouble());
    m.flip = block.inputValue(YmMavoBraidNode::ia_StrandFlip).asBool();
    m.braidPortion = float(block.inputValue(YmMavoBraidNode::ia_BraidPortion).asDouble());
    // The vector is copied out because it is normalised in place further down, and the value in
    // the data block has to stay as the user entered it.
    const float3& up = block.inputValue(YmMavoBraidNode::ia_UpVector).asFloat3();
    m.up[0] = up[0], m.up[1] = up[1], m.up[2] = up[2];
    // Turns "how much to flatten" into "how much thickness is left": 0 gives 1, 0.25 gives 0.75
    // and 1 gives 0.
    m.flatness = float(1.0 - block.inputValue(YmMavoBraidNode::ia_StrandFlatten).asDouble());
    m.tailScale = float(block.inputValue(YmMavoBraidNode::ia_TailScale).asDouble());
    m.frequencyBlend = block.inputValue(YmMavoBraidNode::ia_FreqScale).asFloat();
    m.showStrands = block.inputValue(YmMavoBraidNode::ia_ShowStrand).asBool();
    // Maya holds an enum attribute as a short, so it has to be read as one.
    m.renderMode = block.inputValue(YmMavoBraidNode::ia_RenderMode).asShort();
    m.objectId = block.inputValue(YmMavoBraidNode::ia_braidId).asInt();
    m.surfaceU = float(block.inputValue(YmMavoBraidNode::ia_surfaceU).asDouble());
    m.surfaceV = float(block.inputValue(YmMavoBraidNode::ia_surfaceV).asDouble());
    (void)block.inputValue(YmMavoBraidNode::ia_Lock).asBool();
    // Brings the up vector to unit length: (0, 3, 4) has l2 = 25 and becomes (0, 0.6, 0.8). A
    // vector of length 1e-10 or less is passed on as it is, since dividing by it would be
    // meaningless. A NaN component fails the comparison too and is left for the finiteness check
    // below.
    const float l2 = m.up[0] * m.up[0] + m.up[1] * m.up[1] + m.up[2] * m.up[2];
    if (l2 > 1e-20f) {
        const float l = std::sqrt(l2);
        for (float& c : m.up) c /= l;
    }
    // Measured again on each evaluation, to a tolerance of 0.001, because the stretch lock below
    // compares the present length with the locked number of turns.
    m.curveLength = float(MFnNurbsCurve(curve).length(0.001));

    // Stretch lock: the first evaluation with stretch on fixes the number of turns; later ones
    // steepen the strands as the curve lengthens.
    const float angle = float(block.inputValue(YmMavoBraidNode::ia_StrandAngle).asDouble());
    m.stretch = block.inputValue(YmMavoBraidNode::ia_Stretch).asBool();
    // With stretch off the user's angle is used directly and the lock is released, so switching
    // stretch on again counts the turns afresh.
    if (!m.stretch) {
        m.strandAngle = angle;
        m.stretchRevs = 0;
        m.revolutionsLocked = false;
    } else if (!m.revolutionsLocked) {
        m.strandAngle = angle;
        // One turn takes up tan(90 - angle) * braidSize of curve. At 30 degrees and size 1 that is
        // 1.732, so a curve 17.32 long is locked at 10 turns.
        m.stretchRevs = float(m.curveLength / (std::tan((90.0 - angle) * kPi / 180.0) * m.braidSize));
        // Kept in the node's own attribute so that later evaluations can read it back.
        block.outputValue(YmMavoBraidNode::oa_LockedStretchRevs).set(double(m.stretchRevs));
        m.revolutionsLocked = true;
    } else {
        m.stretchRevs = float(block.inputValue(YmMavoBraidNode::oa_LockedStretchRevs).asDouble());
        // The formula above solved for the angle. With 10 turns and size 1, a length of 17.32
        // gives back 30 degrees, and stretching the curve to 20 gives 90 - atan(2) = 26.57. The
        // comparison that follows is between floats: `angle` is the attribute narrowed in the same
        // way, so a value written once matches when it is read again.
        m.strandAngle = float(90.0 - std::atan(m.curveLength / (double(m.stretchRevs) * m.braidSize)) * 180.0 / kPi);
        // Written only when it changed, so that the write's own dirtying settles after one more
        // evaluation instead of asking for a new one every time.
        if (std::isfinite(m.strandAngle) && m.strandAngle != angle)
            MPlug(node.thisMObject(), YmMavoBraidNode::ia_StrandAngle).setValue(double(m.strandAngle));
    }
    bool squeezeFinite = true;
    evaluateSqueeze(node.thisMObject(), YmMavoBraidNode::ia_Squeeze, m.squeeze, m.squeezeEntries,
                    squeezeFinite);

    // The braid is given a share of the measured length: a curve 20 long with a portion of 0.5
    // passes 10.
    m.braid.setBraidParams(m.curveLength * m.braidPortion, m.braidSize, m.stretch, m.stretchRevs);
    // The strand count is fixed at 3. The output attributes, the loops in compute() and the
    // drawing code all count on three strands.
    m.braid.setStrandParams(3, m.strandSize, m.strandAngle, m.flatness, m.tailScale, m.frequencyBlend, m.flip);
    m.braid.setUpVector(m.up[0], m.up[1], m.up[2]);
    m.braid.setUpSqueeze(m.squeeze);
    // Half the strand width, also used as the scale of the profile curves. With strandSize 1,
    // angle 30 and braidSize 1 it is 0.5 * 0.866 * 0.317 = 0.137. It shrinks as the angle grows
    // towards 90 degrees. The strand angle must be settled by the stretch code before this line.
    m.hull.halfWidth = float(0.5 * m.strandSize * std::sin((90.0 - m.strandAngle) * kPi / 180.0) *
                             ((0.5 * m.braidSize) / 1.5773502691896257));
    m.hull.halfHeight = m.hull.halfWidth * m.flatness;
    // A value no float holds (NaN, or a double past the float range, which the attributes take) would give
    // every point of the braid, its paths and its hull as NaN: the braid is refused instead, naming it.
    m.unusable.clear();
    // The first entry that is not finite gives the reason, so the order decides which name the
    // user sees. The half width comes last because it is derived: finite inputs can still overflow
    // in it. A strandSize of 3e38 with a braidSize of 100 at 30 degrees comes to about 4e39,
    // beyond the float range.
    const std::pair<const char*, float> read[] = {{"braidPortion", m.braidPortion},
                                                  {"braidSize", m.braidSize},
                                                  {"strandSize", m.strandSize},
                                                  {"strandAngle", m.strandAngle},
                                                  {"strandFlatten", m.flatness},
                                                  {"tailScale", m.tailScale},
                                                  {"increaseFrequency", m.frequencyBlend},
                                                  {"upVectorX", m.up[0]},
                                                  {"upVectorY", m.up[1]},
                                                  {"upVectorZ", m.up[2]},
                                                  {"the hull's half width", m.hull.halfWidth}};
    for (const auto& [name, value] : read)
        if (!std::isfinite(value)) {
            m.unusable = std::string(name) + " is not a finite number within single precision";
            break;
        }
    // A bad squeeze key is reported only when no attribute was at fault, so a refusal carries a
    // single reason.
    if (m.unusable.empty() && !squeezeFinite)
        m.unusable = "a squeeze key's position or value is not a finite number within single precision";
    // True means that a curve was read, not that the settings are usable. The caller has to look
    // at `unusable` as well.
    return true;
}

// Reading the flag's plug lets Maya run the ca_BoundingBox branch of compute() first if the flag
// is dirty; the box itself travels through the internal state, not through the plug.
MBoundingBox YmMavoBraidNode::boundingBox() const {
    bool dummy = false;
    MPlug(thisMObject(), ca_BoundingBox).getValue(dummy);
    return m->box;
}

namespace {

// Builds one strand's centre path as a cubic curve through its samples. `k` counts from 1, and the
// strands lie one after another in strandPoints with N samples each, so with N = 100 strand 2 is
// read from 100 to 199. With fewer than two samples `data` keeps the empty container the caller
// made.
MStatus createPath(const Ybraid& braid, MObject& data, int k) {
    MPointArray points;
    const int N = braid.sampleCount;
    for (int j = 0; j < N; ++j) {
        const Yvec3<float>& p = braid.strandPoints[std::size_t((k - 1) * N + j)];
        points.append(MPoint(p.x, p.y, p.z));
    }
    if (points.length() < 2) return MStatus::kSuccess;
    MFnNurbsCurve().createWithEditPoints(points, 3, MFnNurbsCurve::kOpen, false, false, false, data);
    return MStatus::kSuccess;
}

// Builds the closed cross-section curve at the start of strand `k`, counted from 0 here. The
// strand's samples become a polyline curve, the braid supplies a tangent and normal at its start,
// and the outline is laid out in the plane across the tangent. `e` is half the width and
// `flatness` scales the thickness.
MStatus createProfile(const Ybraid& braid, MObject& data, int k, float e, float flatness) {
    const int N = braid.sampleCount;
    // Two samples are the least that give a direction, and the knot spacing below divides by N -
    // 1.
    if (N < 2) return MStatus::kSuccess;
    // The strand's degree-1 path with uniform knots, for its start frame.
    std::vector<Yvec3<double>> cvs;
    std::vector<double> knots(std::size_t(N), 0.0);
    for (int j = 0; j < N; ++j) {
        const Yvec3<float>& p = braid.strandPoints[std::size_t(k * N + j)];
        cvs.emplace_back(p.x, p.y, p.z);
        // Spreads the knots evenly from 0 to 1; five samples give 0, 0.25, 0.5, 0.75 and 1. A
        // degree-1 curve in Maya's knot convention has as many knots as points.
        knots[std::size_t(j)] = double(j) / double(N - 1);
    }
    const Ynunbsc path(cvs.data(), knots.data(), N, 1);
    Yvec3<double> T, Nv;
    braid.getT0N0(T, Nv, path);
    Yvec3<double> B = y_cross(T, Nv);
    // The added term keeps the division defined when tangent and normal are parallel and their
    // cross product is zero.
    B = B / (B.length() + Ymath<double>::Min);
    const Yvec3<double> P0 = cvs[0];
    // Four corners, (1, f), (-1, f), (-1, -f) and (1, -f), followed by the first three again. A
    // periodic cubic needs its first three control points repeated at the end to close smoothly.
    // With e = 0.2 and flatness 0.5 the first corner lies 0.2 along B and 0.1 along Nv from the
    // start point.
    const double xs[7] = {1, -1, -1, 1, 1, -1, -1};
    const double f = flatness;
    const double ys[7] = {f, f, -f, -f, f, f, -f};
    MPointArray points;
    for (int i = 0; i < 7; ++i) {
        const Yvec3<double> q = P0 + (B * xs[i] + Nv * ys[i]) * double(e);
        points.append(MPoint(q.x, q.y, q.z));
    }
    MDoubleArray profileKnots;
    // Maya wants points + degree - 1 knots, here 7 + 3 - 1 = 9, hence 0 to 8 inclusive.
    for (int i = 0; i <= 8; ++i) profileKnots.append(double(i));
    MFnNurbsCurve().create(points, profileKnots, 3, MFnNurbsCurve::kPeriodic, false, false, data);
    return MStatus::kSuccess;
}

}  // namespace

namespace {

/// The most bytes making the hull mesh of `options` holds at once: the built mesh, the node's
/// Maya arrays of it (points, coordinates, face counts for the faces and for their UVs, the face
/// list), and the host mesh made from them with its UV assignment twice over (the host copies a
/// mesh it writes to or hands on). Measured at 100,000 and 1,000,000 segments the peak is 0.8 of it.
std::uint64_t hullPeakBytes(const YbraidHullOptions& options) {
    const YbraidHullCounts c = yBraidHullCounts(options);
    // A vertex costs 40 bytes: 32 for the MPoint and 8 for its two UV floats. For 1000 vertices,
    // 900 faces and 3600 face corners the arrays take 40000 + (1800 + 3600) * 4 = 61600 bytes.
    const std::uint64_t arrays =
        c.vertices * (sizeof(MPoint) + 2 * sizeof(float)) + (2 * c.faces + c.faceVertices) * sizeof(int);
    // The host mesh also keeps a UV index for each face corner. In the same example it takes 61600
    // + 14400 = 76000 bytes and is counted twice below, so the total is 213600 on top of the built
    // mesh.
    const std::uint64_t hostMesh = arrays + c.faceVertices * sizeof(int);
    return yBraidHullMeshBytes(options) + arrays + 2 * hostMesh;
}

/// Makes the hull mesh of the braid into `data`; false with the reason in `why` when the braid
/// cannot have one, when making it would take more than this process may still take (weighed
/// before anything is allocated), or when an allocation fails all the same.
bool buildHull(const Ybraid& braid, const YbraidHullOptions& options, MObject& data, MStatus& status,
               std::string& why) {
    // Counts outside this range are not weighed here; they go on to yBraidHull(), and its refusal
    // and reason are passed back to the caller.
    if (options.segments >= 1 && options.segments <= kBraidHullMaxSegments) {
        const std::uint64_t bytes = hullPeakBytes(options);
        const std::uint64_t headroom = YMemoryHeadroom::processHeadroom();
        // A headroom of 0 is taken as "not known" and skips the test, leaving the bad_alloc
        // handler below as the remaining guard.
        if (headroom != 0 && bytes > headroom) {
            why = "hullSegments " + std::to_string(options.segments) + " would take " +
                  std::to_string(bytes) + " bytes, more than the " + std::to_string(headroom) +
                  " bytes this process may still take";
            return false;
        }
    }
    // The working mesh and the arrays live inside the try block, so they are released before the
    // handler reports, and a failed allocation ends as a warning instead of an exception passing
    // through Maya.
    try {
        YbraidHullMesh mesh;
        if (!yBraidHull(braid, options, mesh, why)) return false;
        const unsigned numVertices = unsigned(mesh.points.size()),
                       numFaces = unsigned(mesh.faceCounts.size());
        // The arrays get their full size up front and are filled by index, so they do not grow and
        // briefly hold two copies, which the estimate does not allow for.
        MPointArray points(numVertices);
        MFloatArray u(numVertices), v(numVertices);
        for (unsigned k = 0; k < numVertices; ++k) {
            const auto& p = mesh.points[k];
            points[k] = MPoint(p.x, p.y, p.z);
            u[k] = mesh.u[k];
            v[k] = mesh.v[k];
        }
        MIntArray counts(numFaces), connects(unsigned(mesh.faceConnects.size()));
        for (unsigned k = 0; k < numFaces; ++k) counts[k] = mesh.faceCounts[k];
        for (unsigned k = 0; k < connects.length(); ++k) connects[k] = mesh.faceConnects[k];
        // Gives the working mesh's memory back before Maya allocates its own. Everything needed
        // from it has been copied by now.
        mesh = YbraidHullMesh();
        MFnMesh fn;
        // With the mesh data object as parent, the mesh is created inside that data and not as a
        // node in the scene.
        fn.create(int(numVertices), int(numFaces), points, counts, connects, data, &status);
        if (status) {
            // The UV values must be in place before they are assigned, because the assignment
            // refers to them by index. There is one UV for each vertex, so the face counts and
            // vertex list serve unchanged as the UV counts and indices.
            fn.clearUVs();
            fn.setUVs(u, v);
            status = fn.assignUVs(counts, connects);
        }
    } catch (const std::bad_alloc&) {
        why = "hullSegments " + std::to_string(options.segments) + ": its memory could not be allocated";
        return false;
    }
    // A failure inside Maya's mesh calls also arrives here. It is reported through `status`, which
    // compute() returns, while false is kept for the cases that fill in `why`.
    return true;
}

}  // namespace

// The two flags do the shared work: ca_Braid reads the inputs and evaluates the braid,
// ca_BoundingBox derives the box. The ten geometry outputs first pull ca_Braid and then convert
// their own part of the result, so however many are requested, the braid is evaluated once for
// each change.
MStatus YmMavoBraidNode::compute(const MPlug& plug, MDataBlock& block) {
    Internals& s = *m;
    if (plug == ca_Braid) {
        if (getAttributes(*this, s, block)) {
            ++s.evaluations;
            // When a setting is unusable the || stops before compute(), so the braid object still
            // holds its earlier samples. That is why `refused` must be checked before they are
            // used.
            s.refused = !s.unusable.empty() || !s.braid.compute();
            if (s.refused)
                yMavoMsg << yMavoWarn << "YmMavoBraidNode::compute() - "
                         << MFnDependencyNode(thisMObject()).name().asChar() << ": no braid, "
                         << (s.unusable.empty() ? s.braid.error() : s.unusable) << std::endl;
        }
        // The flag is set and marked clean even without a curve or after a refusal. Otherwise
        // every later pull would repeat the evaluation and its warning.
        block.outputValue(ca_Braid).set(true);
        block.setClean(plug);
        bool dummy = false;
        // Comes after the samples have been made and ca_Braid is clean, because the box branch
        // works from those samples.
        MPlug(thisMObject(), ca_BoundingBox).getValue(dummy);
        return MStatus::kSuccess;
    }
    if (plug == ca_BoundingBox) {
        // Reads the inputs again but does not evaluate the braid: the box is taken from the
        // samples and the `refused` flag that the last evaluation of ca_Braid left. Without a
        // curve or samples, or after a refusal, it is an empty box.
        if (!getAttributes(*this, s, block)) {
            s.box = MBoundingBox();
        } else if (s.refused || s.braid.sampleCount == 0) {
            s.box = MBoundingBox();
        } else {
            // The boxes have to be computed before getMinMaxPos() is asked for their extent.
            s.braid.computeBoundingBoxes();
            Yvec3<double> mn, mx;
            s.braid.getMinMaxPos(mn, mx);
            s.box = MBoundingBox(MPoint(mn.x, mn.y, mn.z), MPoint(mx.x, mx.y, mx.z));
        }
        block.outputValue(ca_BoundingBox).set(true);
        block.setClean(plug);
        return MStatus::kSuccess;
    }

    const MObject paths[] = {oa_Path1, oa_Path2, oa_Path3};
    const MObject profiles[] = {oa_Profile1, oa_Profile2, oa_Profile3};
    const MObject strands[] = {oa_Strand1, oa_Strand2, oa_Strand3};
    // -1 means the plug is not of that kind. At most one of the three becomes 0, 1 or 2, and the
    // hull is recognised by all three staying negative.
    int path = -1, profile = -1, strand = -1;
    for (int k = 0; k < 3; ++k) {
        if (plug == paths[k]) path = k;
        if (plug == profiles[k]) profile = k;
        if (plug == strands[k]) strand = k;
    }
    // Tells Maya that this plug is not computed here, so that it falls back on its own handling.
    if (path < 0 && profile < 0 && strand < 0 && plug != oa_Hull) return MStatus::kUnknownParameter;

    bool dummy = false;
    // Must come before anything below reads the internal state: this pull is what fills in the
    // curve, the refusal flag, the samples and the hull's half sizes.
    MPlug(thisMObject(), ca_Braid).getValue(dummy);
    // A refused braid offers no geometry: its samples belong to earlier settings.
    const bool usable = !s.curve.isNull() && !s.refused;
    MStatus status;
    if (plug == oa_Hull) {
        s.hull.internalFaces = block.inputValue(ia_InternalFace).asBool();
        s.hull.taper = block.inputValue(ia_HullTaper).asBool();
        s.hull.squeeze = block.inputValue(ia_HullSqueeze).asBool();
        s.hull.segments = block.inputValue(ia_Segments).asInt();
        s.hull.width = float(block.inputValue(ia_HullWidth).asDouble());
        s.hull.height = float(block.inputValue(ia_HullHeight).asDouble());
        (void)block.inputValue(ia_ShowHull).asBool();
        // An empty mesh is prepared first, so that with no usable braid the output still receives
        // valid mesh data.
        MObject data = MFnMeshData().create();
        // The hull's scales multiply every point: one no float holds makes them all NaN.
        std::string why =
            !std::isfinite(s.hull.width)    ? "hullWidth is not a finite number within single precision"
            : !std::isfinite(s.hull.height) ? "hullHeight is not a finite number within single precision"
                                            : "";
        // For an unusable braid the test stops at `usable`, and no hull warning is added to the
        // one the refusal already gave. A bad width or height likewise keeps buildHull() from
        // running.
        if (usable && (!why.empty() || !buildHull(s.braid, s.hull, data, status, why))) {
            // A failed build may have left something in the first container, so a fresh empty one
            // goes out instead.
            data = MFnMeshData().create();
            yMavoMsg << yMavoWarn << "YmMavoBraidNode::compute() - " << MFnDependencyNode(thisMObject()).name().asChar()
                     << ": no hull, " << why << std::endl;
        }
        block.outputValue(oa_Hull).set(data);
    } else if (strand >= 0) {
        MDataHandle h = block.outputValue(plug);
        // The surface list is checked by size as well, since a strand without a surface must give
        // a null output and not an index past the end.
        if (usable && std::size_t(strand) < s.braid.strandSurfaces.size())
            s.braid.strandSurfaces[std::size_t(strand)].tomaya(h, true, false, nullptr);
        else
            h.set(MObject());
    } else {
        // As with the hull, an empty curve container is the answer when there is no usable braid.
        MObject data = MFnNurbsCurveData().create();
        if (usable) {
            // The two helpers count strands differently: createPath() from 1, createProfile() from
            // 0.
            if (path >= 0)
                createPath(s.braid, data, path + 1);
            else
                createProfile(s.braid, data, profile, s.hull.halfWidth, s.flatness);
        }
        block.outputValue(plug).set(data);
    }
    // Marked clean after a failure too, so the attempt is not repeated until an input changes.
    block.setClean(plug);
    return status ? MStatus::kSuccess : status;
}

// Brings the internal state up to date for the drawing code. The value read is of no interest, and
// a clean flag makes the call cheap enough for every redraw.
void YmMavoBraidNode::triggerCompute() const {
    bool dummy = false;
    MPlug(thisMObject(), ca_Braid).getValue(dummy);
}

// Draws the three strand paths as line strips from the samples of the last evaluation. It neither
// evaluates nor sets a colour, and it needs a current GL context, so callers do those things
// first.
void YmMavoBraidNode::drawProxyStrands() const {
    const Ybraid& b = m->braid;
    const int N = b.sampleCount;
    for (int k = 0; k < 3; ++k) {
        glBegin(GL_LINE_STRIP);
        // Makes sure all three strands are present before indexing: with N = 100 the last index
        // read is 299, so 300 points are required. Otherwise the strips stay empty.
        if (std::size_t(3 * N) <= b.strandPoints.size())
            for (int j = 0; j < N; ++j) {
                const Yvec3<float>& p = b.strandPoints[std::size_t(k * N + j)];
                glVertex3f(p.x, p.y, p.z);
            }
        glEnd();
    }
}

// Draws the base curve's frame at every sample, with T in red, N in green and B in blue, each line
// `scale` times its axis long.
void YmMavoBraidNode::drawReferenceFrames(float scale) const {
    const Ycurve& c = m->braid.baseCurve;
    const unsigned n = c.sampleCount();
    // Leaves before the attribute push, so push and pop stay paired.
    if (n == 0) return;
    // The loop changes the current colour; saving it keeps the last blue from tinting whatever is
    // drawn next.
    glPushAttrib(GL_CURRENT_BIT);
    glBegin(GL_LINES);
    for (unsigned i = 0; i < n; ++i) {
        Yvec3<double> P, T, N, B;
        c.getPosAndFrame(i, P, T, N, B);
        const Yvec3<double>* axes[3] = {&T, &N, &B};
        for (int a = 0; a < 3; ++a) {
            glColor3f(a == 0 ? 1.0f : 0.0f, a == 1 ? 1.0f : 0.0f, a == 2 ? 1.0f : 0.0f);
            const Yvec3<double> q = P + *axes[a] * double(scale);
            glVertex3d(P.x, P.y, P.z);
            glVertex3d(q.x, q.y, q.z);
        }
    }
    glEnd();
    glPopAttrib();
}

namespace {

// The two display switches, read through one plug pointed at each in turn.
void readDisplaySwitches(const MObject& node, bool& proxy, bool& frames) {
    MPlug p(node, YmMavoBraidNode::ia_DisplayProxy);
    p.getValue(proxy);
    p.setAttribute(YmMavoBraidNode::ia_DisplayFrame);
    p.getValue(frames);
}

MColor proxyColour(const MObject& node) {
    const MPlug p(node, YmMavoBraidNode::ia_ProxyColor);
    return MColor(p.child(0).asFloat(), p.child(1).asFloat(), p.child(2).asFloat(), 1.0f);
}

}  // namespace

// Draws in the legacy viewport. Each display pulls the braid before using it, and no path returns
// between beginGL() and endGL(), which must stay paired.
void YmMavoBraidNode::draw(M3dView& view, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus status) {
    bool proxy = false, frames = false;
    readDisplaySwitches(thisMObject(), proxy, frames);
    view.beginGL();
    if (proxy) {
        triggerCompute();
        // Selected braids keep Maya's selection colours.
        if (status != M3dView::kActive && status != M3dView::kActiveComponent && status != M3dView::kLead &&
            status != M3dView::kActiveAffected) {
            const MColor c = proxyColour(thisMObject());
            glColor4f(c.r, c.g, c.b, 1.0f);
        }
        drawProxyStrands();
    }
    if (frames) {
        triggerCompute();
        drawReferenceFrames(MPlug(thisMObject(), ia_AxisScale).asFloat());
    }
    view.endGL();
}

// The final false says the override is not always dirty: Maya calls prepareForDraw() when it sees
// the object change and otherwise redraws from the record it already has.
ymBraidNodeDrawOverride::ymBraidNodeDrawOverride(const MObject& obj)
    : MPxDrawOverride(obj, &ymBraidNodeDrawOverride::draw, false) {}

MHWRender::MPxDrawOverride* ymBraidNodeDrawOverride::creator(const MObject& obj) {
    return new ymBraidNodeDrawOverride(obj);
}

// Collects everything draw() needs. The plug reads and the braid evaluation belong here because a
// Viewport 2.0 draw callback must not pull on the dependency graph. A null return, for an object
// that is not a braid node, is something draw() accepts.
MUserData* ymBraidNodeDrawOverride::prepareForDraw(const MDagPath& objPath, const MDagPath&,
                                                   const MHWRender::MFrameContext&, MUserData* oldData) {
    MStatus status;
    const MFnDagNode fn(objPath, &status);
    auto* node = status ? dynamic_cast<YmMavoBraidNode*>(fn.userNode()) : nullptr;
    if (node == nullptr) return nullptr;
    // The record of the last frame is reused; the renderer owns whatever this returns.
    auto* data = dynamic_cast<BraidDrawUserData*>(oldData);
    // The cast gives null both when there is no old record and when it is of another type; a new
    // one is made in either case.
    if (data == nullptr) data = new BraidDrawUserData;
    // A plain pointer, not a copy of the geometry: draw() reads the strands and frames from the
    // node itself, as evaluated below.
    data->node = node;
    // A reused record still holds the last frame's values, so each field is set again before the
    // switches decide which ones to fill.
    data->colourSet = false;
    data->colour = MColor(0.0f, 0.0f, 0.0f, 1.0f);
    data->axisScale = 1.0f;
    readDisplaySwitches(node->thisMObject(), data->displayProxy, data->displayFrames);
    if (data->displayProxy) {
        node->triggerCompute();
        data->colour = proxyColour(node->thisMObject());
        data->colourSet = true;
    }
    if (data->displayFrames) {
        node->triggerCompute();
        data->axisScale = MPlug(node->thisMObject(), YmMavoBraidNode::ia_AxisScale).asFloat();
    }
    return data;
}

// Works from the prepared record alone and leaves early when neither display is on, before any GL
// state is touched.
void ymBraidNodeDrawOverride::draw(const MHWRender::MDrawContext& context, const MUserData* userData) {
    const auto* data = dynamic_cast<const BraidDrawUserData*>(userData);
    if (data == nullptr || data->node == nullptr || (!data->displayProxy && !data->displayFrames)) return;
    const MMatrix modelView = context.getMatrix(MHWRender::MFrameContext::kWorldViewMtx);
    const MMatrix projection = context.getMatrix(MHWRender::MFrameContext::kProjectionMtx);
    // The matrices are passed as pointers to their first rows, behind which the sixteen doubles
    // lie in sequence. The scope object lives to the end of the function, so both displays are
    // drawn within it.
    const YGLMavoMatrixScope matrices(projection[0], modelView[0]);
    if (data->displayProxy) {
        // The strips carry no colour of their own, so it is set first. The reference frames set
        // theirs line by line.
        if (data->colourSet) glColor3f(data->colour.r, data->colour.g, data->colour.b);
        data->node->drawProxyStrands();
    }
    if (data->displayFrames) data->node->drawReferenceFrames(data->axisScale);
}
