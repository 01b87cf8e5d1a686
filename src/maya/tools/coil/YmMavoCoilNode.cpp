// The coil node's attributes, its per-curve cache and staged evaluation, its output curves, the export of
// the coils' physical quantities and its drawing.
#include "YmMavoCoilNode.h"

#include <GL/gl.h>
#include <maya/MArrayDataHandle.h>
#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MDoubleArray.h>
#include <maya/MDrawContext.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNumericData.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnNurbsCurveData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "YCoilCurve.h"
#include "YMavoMsg.h"
#include "YmMavoCoilProps.h"
#include "YmMavoCurveGL.h"

namespace {

const char* const kThisFile = "src/maya/tools/coil/YmMavoCoilNode";
constexpr double kTwoPi = 6.283185307179586;

// The bits form a chain of stages. An input bit means data has to be read again from the data
// block, reading turns it into NeedsSolve, and solving turns that into NeedsUpload, which drawing
// clears. CoilPropsAttr::checkDirtyPlug hands back a kind that is ORed in unconverted, so its
// values have to agree with the first three bits here.
enum DirtyBits : unsigned {
    CurveChanged = 0x1,
    PropertiesChanged = 0x2,
    SamplesChanged = 0x4,
    InputBits = 0x7,
    NeedsSolve = 0x8,
    NeedsUpload = 0x10,
};

// A function-local static is built on first use, so nothing depends on the order in which static
// objects of different files are constructed. initialize() fills this object before any node uses
// it.
CoilPropsAttr& coilProps() {
    static CoilPropsAttr attrs;
    return attrs;
}

}  // namespace

const MString YmMavoCoilNode::typeName("ymMavoCoilNode");
// Viewport 2.0 finds the draw override through this string, so the node type and the override have
// to be registered with the same one.
const MString YmMavoCoilNode::drawClassification("drawdb/geometry/ymFurCoilNode");

// These stay null objects until initialize() has run for the node type; after that every node
// shares them.
MObject YmMavoCoilNode::oa_outCurves, YmMavoCoilNode::ia_update, YmMavoCoilNode::ia_relaxCenterLine,
    YmMavoCoilNode::ia_displayCoilCurves, YmMavoCoilNode::ia_displayCenterLines,
    YmMavoCoilNode::ia_maxNumIterations;

// Everything cached for one input curve: the solved coil with the inputs it was solved from, the
// two drawable polylines and the curve's own dirty bits. Its place in Internals::curves is the
// logical index of the input, which is also the index of the output element.
struct SingleCoilCurve {
    YCoilCurve coil;
    YmMavoCurveGL centerlineGL;
    YmMavoCurveGL coilGL;
    // 7 is InputBits: a new record has read nothing yet, so the first evaluation fetches its
    // curve, properties and samples.
    unsigned dirtyFlags = 7;
    unsigned solves = 0;
};

struct YmMavoCoilNode::Internals {
    // The records are held by pointer, so growing the vector does not move them and a pointer from
    // cachedCoil() survives it. A null slot is an index with no usable input.
    std::vector<std::unique_ptr<SingleCoilCurve>> curves;
    // This is a summary of the records' bits: each stage returns at once when its bit is missing
    // here. A bit set on a record therefore has to be set here too, or the stage never visits that
    // record.
    unsigned dirtyFlags = 7;
    int maxNumIterations = 50;
    bool relaxCenterLine = false;
    bool displayCoilCurves = true;
    bool displayCenterLines = true;
    // Set by compute() when it has evaluated the update plug; checkAndUpdateCoilCurves() clears it
    // first and then looks whether it came back.
    bool evaluated = false;
    unsigned totalSolves = 0;

    // The cache keeps one slot per logical index up to the highest; an index from a scene far beyond any
    // real count of curves would make billions of slots, so such an input is left out.
    static constexpr std::size_t kMaxInputs = 1u << 16;

    // Returns null for an index of 65536 or more, and callers have to check for that. Otherwise
    // the vector grows as far as needed: index 5 on an empty cache makes six slots, of which only
    // slot 5 gets a record.
    SingleCoilCurve* findOrCreateCoilCurve(std::size_t index) {
        if (index >= kMaxInputs) return nullptr;
        if (curves.size() <= index) curves.resize(index + 1);
        if (!curves[index]) {
            curves[index] = std::make_unique<SingleCoilCurve>();
            // The new record carries all input bits, so the summary has to carry them as well,
            // whatever bit the caller adds afterwards.
            dirtyFlags |= InputBits;
        }
        return curves[index].get();
    }

    // Marks one record, making it if needed, and the summary with the same bits. It reads no plug
    // and solves nothing, which lets setDependentsDirty() call it while Maya is still spreading
    // dirtiness.
    SingleCoilCurve* dirtySingleCurve(std::size_t index, unsigned bits) {
        SingleCoilCurve* c = findOrCreateCoilCurve(index);
        if (!c) return nullptr;
        c->dirtyFlags |= bits;
        dirtyFlags |= bits;
        return c;
    }

    void dirtyAllCurves(unsigned bits) {
        for (auto& c : curves)
            if (c) c->dirtyFlags |= bits;
        dirtyFlags |= bits;
    }

    // Empties the slot but keeps it, because removing it would shift the later records away from
    // their logical indices. The GL side is cleared while the record still exists. An index
    // without a record is ignored.
    void free(std::size_t index) {
        if (index < curves.size() && curves[index]) {
            clearGL(*curves[index]);
            curves[index].reset();
        }
    }

    static void clearGL(SingleCoilCurve& c) {
        c.centerlineGL.clearGL();
        c.coilGL.clearGL();
    }

    void clearGL() {
        for (auto& c : curves)
            if (c) clearGL(*c);
    }

    // The evaluation stages, in the order they have to run: read inputs, solve, then write outputs
    // or upload polylines. Each one works from the bits the stage before it left behind.
    void updateInputCurves(MDataBlock& block);
    void updateSampledCoilCurves();
    void updateOutputCurve(MDataBlock& block, const MPlug& plug, unsigned index);
    void updateGL();
    void drawGL(const MMatrix& view, const MMatrix& projection, size_t width, size_t height);
    MStatus dumpCoilAttrToOutputCurves(MObject node, MDGModifier* modifier) const;
};

YmMavoCoilNode::YmMavoCoilNode() : m(std::make_unique<Internals>()) {}
// Internals is an incomplete type in the header, so the destructor has to be defined here, where
// unique_ptr can see how to delete it.
YmMavoCoilNode::~YmMavoCoilNode() {
    m->clearGL();
}

void* YmMavoCoilNode::creator() {
    return new YmMavoCoilNode;
}
// Maya stores this id in binary scene files to find the node type again, so changing it would
// leave saved nodes unrecognised.
MTypeId YmMavoCoilNode::getTypeId() {
    return MTypeId(0x12CF, 0x8A);
}
const CoilPropsAttr& YmMavoCoilNode::GetCoilPropsAttr() {
    return coilProps();
}

// The type id is compared first, so the user node is fetched only from a node of this type. An
// object that is not a dependency node already fails when the function set is attached.
YmMavoCoilNode* YmMavoCoilNode::coilNode(const MObject& obj) {
    MStatus status;
    MFnDependencyNode fn(obj, &status);
    if (!status || fn.typeId() != getTypeId()) return nullptr;
    return dynamic_cast<YmMavoCoilNode*>(fn.userNode());
}

// Looks only at the cache and does not evaluate the node, so the coil may be older than its
// inputs. The pointer belongs to the node and dies when the slot is freed, which an evaluation can
// do.
const YCoilCurve* YmMavoCoilNode::cachedCoil(unsigned index) const {
    return index < m->curves.size() && m->curves[index] ? &m->curves[index]->coil : nullptr;
}
unsigned YmMavoCoilNode::cacheSlots() const {
    return unsigned(m->curves.size());
}
// Counted in the record, so it starts again from 0 when an input is removed and later reconnected
// at the same index; totalSolves() goes on counting across that.
unsigned YmMavoCoilNode::solveCount(unsigned index) const {
    return index < m->curves.size() && m->curves[index] ? m->curves[index]->solves : 0;
}
unsigned YmMavoCoilNode::totalSolves() const {
    return m->totalSolves;
}

// An attribute has to be added before attributeAffects() may name it, so the dependencies come
// last. Any failure returns at once with its status.
MStatus YmMavoCoilNode::initialize() {
    MStatus status;
    {
        MFnTypedAttribute t;
        oa_outCurves = t.create("outCurves", "", MFnData::kNurbsCurve, MObject::kNullObj, &status);
        if (!status) return status;
        t.setArray(true);
        // The outputs are computed, so they are neither saved with the scene nor open to being set
        // by hand.
        t.setStorable(false);
        t.setWritable(false);
        t.setHidden(false);
        // With kDelete, Maya removes an element of the array when its connection is broken, so no
        // empty elements pile up.
        t.setDisconnectBehavior(MFnAttribute::kDelete);
        if (!(status = addAttribute(oa_outCurves))) return status;
    }
    // Makes and adds one numeric attribute. The default is passed as a double for every type, so
    // 1.0 stands for true and 50.0 for the integer 50.
    auto flag = [&](MObject& attr, const char* name, MFnNumericData::Type type, double value, bool storable,
                    bool hidden) {
        MFnNumericAttribute n;
        attr = n.create(name, "", type, value, &status);
        if (!status) return status;
        n.setStorable(storable);
        n.setWritable(true);
        n.setHidden(hidden);
        return addAttribute(attr);
    };
    // update carries no data of its own; it is the plug that drawing and the export read to make
    // the node evaluate. It is therefore hidden and not stored.
    if (!(status = flag(ia_update, "update", MFnNumericData::kBoolean, 0.0, false, true))) return status;
    if (!(status = flag(ia_relaxCenterLine, "relaxCenterLine", MFnNumericData::kBoolean, 0.0, true, false)))
        return status;
    if (!(status =
              flag(ia_displayCoilCurves, "displayCoilCurves", MFnNumericData::kBoolean, 1.0, true, false)))
        return status;
    if (!(status =
              flag(ia_displayCenterLines, "displayCenterLines", MFnNumericData::kBoolean, 1.0, true, false)))
        return status;
    if (!(status = flag(ia_maxNumIterations, "maxNumIterations", MFnNumericData::kInt, 50.0, true, false)))
        return status;
    if (!(status = coilProps().initialize())) return status;
    // A display flag changes no curve, but compute() has to run to copy it into the cache, so it
    // dirties update.
    if (!(status = attributeAffects(ia_displayCoilCurves, ia_update))) return status;
    if (!(status = attributeAffects(ia_displayCenterLines, ia_update))) return status;
    return attributeAffects(ia_update, oa_outCurves);
}

// Turns a changed plug into dirty bits and names the plugs to recompute. It must not read values:
// Maya calls it during dirty propagation, when pulling a plug would start an evaluation in the
// middle of it.
MStatus YmMavoCoilNode::setDependentsDirty(const MPlug& plug, MPlugArray& affected) {
    const MObject self = thisMObject();
    const MObject attr = plug.attribute();
    if (attr == ia_maxNumIterations || attr == ia_relaxCenterLine) {
        // NeedsSolve without an input bit keeps the curves, properties and samples already read; a
        // change of relaxCenterLine costs a solve per curve but no reading.
        m->dirtyAllCurves(NeedsSolve);
        affected.append(MPlug(self, ia_update));
        return MStatus::kSuccess;
    }
    unsigned index = 0, kind = 0;
    // On a match, index and kind are filled in: the logical index of the input and the bit for
    // what changed there.
    if (coilProps().checkDirtyPlug(index, kind, plug)) {
        m->dirtySingleCurve(index, kind);
        const MPlug out(self, oa_outCurves);
        // Only the matching element is named beside the array itself. A change at input 3 dirties
        // outCurves, outCurves[3] and update, so nodes fed by outCurves[2] need no new value
        // through their element.
        affected.append(out);
        affected.append(out.elementByLogicalIndex(index));
        affected.append(MPlug(self, ia_update));
        return MStatus::kSuccess;
    }
    // A whole input array dirty (an element removed with its connection): the next evaluation visits
    // the inputs and frees the slots whose elements went; no curve is solved again for it.
    const CoilPropsAttr& props = coilProps();
    if (!plug.isElement() && !plug.isChild() &&
        (attr == props.inCurve() || attr == props.properties() || attr == props.scalingSamples())) {
        // Only the summary gets the bit. That is enough for updateInputCurves() to walk the slots,
        // while records whose own bits are clear are passed over.
        m->dirtyFlags |= attr == props.inCurve()      ? CurveChanged
                         : attr == props.properties() ? PropertiesChanged
                                                      : SamplesChanged;
        affected.append(MPlug(self, oa_outCurves));
        affected.append(MPlug(self, ia_update));
        return MStatus::kSuccess;
    }
    return MPxLocatorNode::setDependentsDirty(plug, affected);
}

void YmMavoCoilNode::Internals::updateInputCurves(MDataBlock& block) {
    if (!(dirtyFlags & InputBits)) return;
    const CoilPropsAttr& props = coilProps();
    MArrayDataHandle inputs = props.getInputCurveHandle(block);
    const unsigned count = inputs.elementCount();
    // Logical indices of the elements, ascending.
    std::vector<unsigned> present;
    present.reserve(count);
    for (unsigned p = 0; p < count; ++p) {
        // The physical position p differs from the logical index once the array is sparse:
        // elements 0 and 4 sit at positions 0 and 1. The cache goes by the logical index.
        const int index = props.getCurvePlugIdx(block, p);
        if (index >= 0) present.push_back(unsigned(index));
    }
    std::sort(present.begin(), present.end());
    if (!present.empty() && present.back() >= kMaxInputs) {
        yMavoMsg << yMavoWarn << "YmMavoCoilNode::compute() - Inputs at indices from " << kMaxInputs
                 << " on are left out" << std::endl;
        while (!present.empty() && present.back() >= kMaxInputs) present.pop_back();
    }
    std::size_t next = 0;
    // Covers both the slots already cached and the inputs present, so that removed inputs are
    // found as well as new ones. The list has been trimmed to below kMaxInputs, so the + 1 cannot
    // overflow.
    const std::size_t slots = std::max<std::size_t>(curves.size(), present.empty() ? 0 : present.back() + 1);
    // Walks the slots and the sorted indices side by side. With four slots and inputs at 0 and 2,
    // slots 0 and 2 are looked at while 1 and 3 are freed. The inner while also steps over a
    // repeated index.
    for (std::size_t i = 0; i < slots; ++i) {
        while (next < present.size() && present[next] < i) ++next;
        if (next == present.size() || present[next] != i) {
            free(i);
            continue;
        }
        SingleCoilCurve* c = findOrCreateCoilCurve(i);
        const unsigned bits = c->dirtyFlags;
        if (!(bits & InputBits)) continue;
        // Without a readable curve there is nothing to wind a coil around, so the record goes. If
        // the input is still present at the next input change, a new record with all input bits is
        // made and read afresh.
        if ((bits & CurveChanged) && !props.getCoilCurveData(c->coil.curve, block, unsigned(i))) {
            free(i);
            continue;
        }
        if ((bits & PropertiesChanged) && !props.getCoilProperties(c->coil.properties, block, unsigned(i))) {
            free(i);
            continue;
        }
        if ((bits & SamplesChanged) &&
            !props.getCoilScalingSamples(c->coil.scalingSamples, block, unsigned(i))) {
            // Scale samples are optional: when they cannot be read the coil is kept and solved
            // without them. Clearing both lists keeps samples from an earlier read out of the
            // solve, and makes the export write single values instead of arrays.
            c->coil.scalingSamples.scales.clear();
            c->coil.scalingSamples.params.clear();
        }
        // The input bits are swapped for NeedsSolve, while a NeedsUpload still waiting from an
        // earlier solve is kept.
        c->dirtyFlags = (bits & ~unsigned(InputBits)) | NeedsSolve;
        dirtyFlags |= NeedsSolve;
    }
    // Cleared only after the whole walk. If reading a curve throws, the summary keeps its bits and
    // the next evaluation takes up the records that are still dirty.
    dirtyFlags &= ~unsigned(InputBits);
}

// Solves the records marked NeedsSolve and leaves the others as they are, so moving one curve
// among a hundred costs one solve.
void YmMavoCoilNode::Internals::updateSampledCoilCurves() {
    if (!(dirtyFlags & NeedsSolve)) return;
    for (std::size_t i = 0; i < curves.size(); ++i) {
        SingleCoilCurve* c = curves[i].get();
        if (!c || !(c->dirtyFlags & NeedsSolve)) continue;
        // One line per solve at debug level: what a change costs can be read from the messages.
        yMavoMsg << yMavoDebug << "YmMavoCoilNode::compute() - Solving the coil of input " << i << std::endl;
        std::string why;
        // A refused coil is reported and then treated like a solved one: it is counted, marked for
        // upload and not tried again until an input or a solver setting changes. The other curves
        // go on.
        if (!yCoilSolveCurve(c->coil, relaxCenterLine, why))
            yMavoMsg << yMavoWarn << "YmMavoCoilNode::compute() - The coil of input " << i
                     << " gets no curve: " << why << std::endl;
        ++c->solves;
        ++totalSolves;
        c->dirtyFlags = (c->dirtyFlags & ~unsigned(NeedsSolve)) | NeedsUpload;
        dirtyFlags |= NeedsUpload;
    }
    dirtyFlags &= ~unsigned(NeedsSolve);
}

// Writes one cached coil into one element of outCurves. The plug and the index have to belong
// together, since the plug says where to write and the index which record to take.
void YmMavoCoilNode::Internals::updateOutputCurve(MDataBlock& block, const MPlug& plug, unsigned index) {
    if (index >= curves.size() || !curves[index]) return;
    MStatus status;
    MDataHandle out = block.outputValue(plug, &status);
    if (!status) return;
    const std::vector<Yvec3<double>>& v = curves[index]->coil.coilVertices;
    MFnNurbsCurveData dataFn;
    MObject data = dataFn.create(&status);
    if (!status) return;
    // Fewer than four vertices (or a refused coil) make no degree-3 curve: the element gets the data
    // without one.
    if (v.size() >= 4) {
        std::vector<double> knots;
        // For a degree-3 curve Maya expects the number of control vertices plus 2 knots, so four
        // vertices go with six knots.
        yCoilOutputKnots(knots, v.size());
        MPointArray cvs;
        cvs.setLength(unsigned(v.size()));
        for (std::size_t i = 0; i < v.size(); ++i) cvs.set(MPoint(v[i].x, v[i].y, v[i].z, 1.0), unsigned(i));
        MDoubleArray knotArray(knots.data(), unsigned(knots.size()));
        MFnNurbsCurve curveFn;
        // Passing data as the parent makes Maya build the curve inside that data object instead of
        // as a node in the scene.
        curveFn.create(cvs, knotArray, 3, MFnNurbsCurve::kOpen, false, false, data, &status);
    }
    out.set(data);
}

// Serves update, a single output element and the whole output array with the same read and solve
// stages, then writes only what was asked for. Whichever plug is pulled first pays for the solve;
// the ones after it find the bits cleared.
MStatus YmMavoCoilNode::compute(const MPlug& plug, MDataBlock& block) {
    const bool isUpdate = plug == ia_update;
    const bool isOutput = plug.isElement() && plug.array() == oa_outCurves;
    // The output array pulled whole (a getAttr of it, a count of its elements, a connection of the whole
    // array) writes every element as its own pull does: left to the host, it would be marked clean with
    // nothing written, and each element read after it would hold no curve or an earlier state's.
    const bool isWholeOutput = !plug.isElement() && plug == oa_outCurves;
    if (!isUpdate && !isOutput && !isWholeOutput) return MPxLocatorNode::compute(plug, block);
    // Nothing thrown below (a failed allocation, mostly) may reach the host's evaluation.
    try {
        // The settings are copied before the stages run because solving reads relaxCenterLine from
        // the cache, and drawing later reads the display flags there without touching the data
        // block.
        m->maxNumIterations = block.inputValue(ia_maxNumIterations).asInt();
        m->relaxCenterLine = block.inputValue(ia_relaxCenterLine).asBool();
        m->displayCoilCurves = block.inputValue(ia_displayCoilCurves).asBool();
        m->displayCenterLines = block.inputValue(ia_displayCenterLines).asBool();
        if (m->dirtyFlags & InputBits) m->updateInputCurves(block);
        m->updateSampledCoilCurves();
        if (isOutput) {
            m->updateOutputCurve(block, plug, plug.logicalIndex());
        } else if (isWholeOutput) {
            for (std::size_t i = 0; i < m->curves.size(); ++i)
                if (m->curves[i])
                    m->updateOutputCurve(block, plug.elementByLogicalIndex(unsigned(i)), unsigned(i));
        } else {
            // The value itself means nothing; setting it gives the plug a computed result. The
            // flag beside it tells checkAndUpdateCoilCurves() that an evaluation really took place
            // and got through the solve without throwing.
            block.outputValue(ia_update).set(false);
            m->evaluated = true;
        }
    } catch (const std::exception& e) {
        yMavoMsg << yMavoError << "YmMavoCoilNode::compute() - " << e.what() << std::endl;
        return MStatus::kFailure;
    } catch (...) {
        yMavoMsg << yMavoError << "YmMavoCoilNode::compute() - The coils could not be evaluated" << std::endl;
        return MStatus::kFailure;
    }
    block.setClean(plug);
    return MStatus::kSuccess;
}

// ---------------------------------------------------------------------------------------------------
// Drawing

void YmMavoCoilNode::Internals::updateGL() {
    // Uploads happen here and not in compute(), which may run when nothing is being drawn. Several
    // solves between two frames therefore end in one upload per curve, of the latest state.
    if (!(dirtyFlags & NeedsUpload)) return;
    for (auto& c : curves) {
        if (!c || !(c->dirtyFlags & NeedsUpload)) continue;
        c->centerlineGL.updateGL(c->coil.centerline.data(), c->coil.centerline.size());
        c->coilGL.updateGL(c->coil.coilVertices.data(), c->coil.coilVertices.size());
        c->dirtyFlags &= ~unsigned(NeedsUpload);
    }
    dirtyFlags &= ~unsigned(NeedsUpload);
}

void YmMavoCoilNode::checkAndUpdateCoilCurves() {
    // Cleared before the read, so that a true value afterwards can only come from this read. Maya
    // calls compute() only while update is dirty.
    m->evaluated = false;
    MPlug(thisMObject(), ia_update).asBool();
    // Still false when update was clean or the evaluation failed; the polylines uploaded earlier
    // then stay in use.
    if (!m->evaluated) return;
    m->evaluated = false;
    m->updateGL();
}

void YmMavoCoilNode::Internals::drawGL(const MMatrix& view, const MMatrix& projection, size_t width,
                                       size_t height) {
    // Maya multiplies row vectors from the left, so view comes before projection. No object matrix
    // enters: the vertices count as world positions, and moving the locator's transform alone does
    // not shift what is drawn.
    const MMatrix vp = view * projection;
    float M[16];
    // Element [r][c] goes to M[4 * r + c], so the last row lands in M[12] to M[15]. For row
    // vectors this is the same memory layout as OpenGL's column-major matrix for column vectors.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) M[4 * r + c] = float(vp[r][c]);
    if (displayCenterLines) {
        static const float blue[3] = {0.0f, 0.5f, 1.0f};
        YmMavoCurveGL::BindCurvesShader(M, width, height, blue);
        for (auto& c : curves)
            if (c) c->centerlineGL.drawGL();
        YmMavoCurveGL::UnbindCurvesShader();
    }
    if (displayCoilCurves) {
        YmMavoCurveGL::BindCurvesShader(M, width, height, nullptr);
        for (auto& c : curves)
            if (c) c->coilGL.drawGL();
        YmMavoCurveGL::UnbindCurvesShader();
    }
}

void YmMavoCoilNode::drawGL(const MMatrix& view, const MMatrix& projection, size_t width, size_t height) {
    m->drawGL(view, projection, width, height);
}

// The drawing path of the legacy viewport; Viewport 2.0 goes through ymCoilNodeDrawOverride. Both
// update the cache first and end in the same Internals::drawGL().
void YmMavoCoilNode::draw(M3dView& view, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus) {
    // The node is not picked by its drawing.
    GLint mode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    if (mode == GL_SELECT) return;
    checkAndUpdateCoilCurves();
    MMatrix projection;
    view.projectionMatrix(projection);
    MDagPath camera;
    view.getCamera(camera);
    // The camera's inclusive matrix takes camera space to world space; its inverse is the view
    // matrix.
    const MMatrix viewMatrix = camera.inclusiveMatrix().inverse();
    const int width = view.portWidth(), height = view.portHeight();
    view.beginGL();
    // A negative size turned straight into size_t would wrap to a huge number, so it is raised to
    // 0 first.
    m->drawGL(viewMatrix, projection, size_t(std::max(width, 0)), size_t(std::max(height, 0)));
    view.endGL();
}

// The false means the override is not always dirty: Maya calls prepareForDraw() when the object
// has changed, not on every refresh.
ymCoilNodeDrawOverride::ymCoilNodeDrawOverride(const MObject& obj)
    : MPxDrawOverride(obj, &ymCoilNodeDrawOverride::draw, false) {}

MHWRender::MPxDrawOverride* ymCoilNodeDrawOverride::creator(const MObject& obj) {
    return new ymCoilNodeDrawOverride(obj);
}

// The one place of this path where the node may be evaluated: Maya allows no dependency graph
// access in the draw callback. All evaluation therefore happens here, and draw() uses the cache
// only.
MUserData* ymCoilNodeDrawOverride::prepareForDraw(const MDagPath& objPath, const MDagPath&,
                                                  const MHWRender::MFrameContext&, MUserData* oldData) {
    MStatus status;
    const MFnDagNode fn(objPath, &status);
    auto* node = status ? dynamic_cast<YmMavoCoilNode*>(fn.userNode()) : nullptr;
    if (node == nullptr) return nullptr;
    // The record of the last frame is reused; the renderer owns whatever this returns.
    auto* data = dynamic_cast<CoilDrawUserData*>(oldData);
    // Reached when there is no earlier record to reuse, since dynamic_cast of a null pointer gives
    // null.
    if (data == nullptr) data = new CoilDrawUserData;
    data->node = node;
    node->checkAndUpdateCoilCurves();
    return data;
}

void ymCoilNodeDrawOverride::draw(const MHWRender::MDrawContext& context, const MUserData* userData) {
    const auto* data = dynamic_cast<const CoilDrawUserData*>(userData);
    // There is no data when prepareForDraw() found no coil node at the path; nothing is drawn
    // then.
    if (data == nullptr || data->node == nullptr) return;
    const MMatrix view = context.getMatrix(MHWRender::MFrameContext::kViewMtx);
    const MMatrix projection = context.getMatrix(MHWRender::MFrameContext::kProjectionMtx);
    int x = 0, y = 0, width = 0, height = 0;
    context.getViewportDimensions(x, y, width, height);
    data->node->drawGL(view, projection, size_t(std::max(width, 0)), size_t(std::max(height, 0)));
}

// ---------------------------------------------------------------------------------------------------
// Export of the coils' physical quantities onto the nodes the outputs feed

namespace {

// Runs the queued step at once, so that each step sees the one before and one undo takes all back.
MStatus runStep(MDGModifier* modifier) {
    return modifier ? modifier->doIt() : MStatus(MStatus::kSuccess);
}

// Exactly one double passes. A float fails on its unit type, a double3 on being k3Double, and a
// non-numeric attribute already when the function set is attached.
bool isDoubleAttr(const MObject& attr) {
    MStatus status;
    MFnNumericAttribute n(attr, &status);
    return status && n.unitType() == MFnNumericData::kDouble;
}

bool isDoubleArrayAttr(const MObject& attr) {
    MStatus status;
    MFnTypedAttribute t(attr, &status);
    return status && t.attrType() == MFnData::kDoubleArray;
}

// The plug `name` of the node, of the kind wanted: one of another kind goes, a missing one is made.
MStatus attributePlug(MPlug& plug, const MObject& target, const char* name, bool array,
                      MDGModifier* modifier) {
    MStatus status;
    MFnDependencyNode fn(target, &status);
    if (!status) return status;
    MPlug found = fn.findPlug(name, true, &status);
    if (status) {
        // The kind can change between two exports: naturalCurvature is a single double for a
        // uniform coil and a double array once scale samples exist. A plug of the right kind is
        // reused, which keeps its connections.
        if (array ? isDoubleArrayAttr(found.attribute()) : isDoubleAttr(found.attribute())) {
            plug = found;
            return MStatus::kSuccess;
        }
        // The removal has to be carried out, not merely queued, before the new attribute is added,
        // because the name is taken until then.
        status = modifier ? modifier->removeAttribute(target, found.attribute())
                          : fn.removeAttribute(found.attribute());
        if (status) status = runStep(modifier);
        if (!status) return status;
    }
    MObject attr;
    if (array) {
        MFnTypedAttribute t;
        attr = t.create(name, "", MFnData::kDoubleArray, MObject::kNullObj, &status);
        if (!status) return status;
        t.setStorable(true);
        t.setWritable(true);
        t.setKeyable(true);
    } else {
        MFnNumericAttribute n;
        attr = n.create(name, "", MFnNumericData::kDouble, 0.0, &status);
        if (!status) return status;
        n.setStorable(true);
        n.setWritable(true);
        n.setKeyable(true);
    }
    status = modifier ? modifier->addAttribute(target, attr) : fn.addAttribute(attr);
    if (status) status = runStep(modifier);
    if (!status) return status;
    // The plug can be looked up only now, after runStep() has really added the attribute to the
    // node.
    plug = fn.findPlug(name, true, &status);
    return status;
}

MStatus writeDouble(const MObject& target, const char* name, double value, MDGModifier* modifier) {
    MPlug plug;
    MStatus status = attributePlug(plug, target, name, false, modifier);
    if (!status) return status;
    if (!modifier) return plug.setDouble(value);
    // With a modifier the value is queued and then applied at once by doIt(), so undoing the
    // modifier also restores the value. Without one it is set directly.
    status = modifier->newPlugValueDouble(plug, value);
    return status ? modifier->doIt() : status;
}

MStatus writeDoubleArray(const MObject& target, const char* name, const std::vector<double>& values,
                         MDGModifier* modifier) {
    MPlug plug;
    MStatus status = attributePlug(plug, target, name, true, modifier);
    if (!status) return status;
    MFnDoubleArrayData fn;
    const MObject data = fn.create(MDoubleArray(values.data(), unsigned(values.size())), &status);
    if (!status) return status;
    if (!modifier) return plug.setMObject(data);
    status = modifier->newPlugValue(plug, data);
    return status ? modifier->doIt() : status;
}

MString number(double v) {
    MString s;
    s.set(v);
    return s;
}

}  // namespace

/// Re-creates the double3 attribute `name` of `target` by MEL and sets it to `value`.
MStatus UpdateVectorAttribute(MObject target, const char* name, const Yvec3<double>& value,
                              MDGModifier* modifier) {
    MStatus status;
    MFnDagNode dag(target, &status);
    if (!status) return status;
    // The full path stays unambiguous when two nodes in different groups share a short name, which
    // the select and setAttr commands need.
    const MString path = dag.fullPathName();
    const MString n(name);
    const MString select0 = "select " + path + ";";
    // deleteAttr and addAttr name no node here and so work on the selection, which is why the
    // target is selected first. Deleting an existing attribute frees the name for addAttr.
    const MString select =
        select0 + (MFnDependencyNode(target).hasAttribute(name) ? "deleteAttr -at " + n : MString()) + ";";
    // A double3 is complete only once its three children exist. For rootFrame_t this adds the
    // parent and then rootFrame_tX, rootFrame_tY and rootFrame_tZ under it.
    MString add0 = "addAttr -ln " + n + " -at double3;";
    for (const char* letter : {"X", "Y", "Z"})
        add0 += "addAttr -ln " + n + letter + " -at double -parent " + n + ";";
    const MString add = add0;
    const MString set = "setAttr \"" + path + "." + n + "\" -type double3 " + number(value.x) + " " +
                        number(value.y) + " " + number(value.z);
    if (modifier) {
        // The order matters: setAttr needs the attribute made by addAttr, which in turn needs the
        // selection. All three are queued and then run together by the one doIt().
        for (const MString* command : {&select, &add, &set})
            if (!(status = modifier->commandToExecute(*command))) return status;
        return modifier->doIt();
    }
    for (const MString* command : {&select, &add, &set})
        if (!(status = MGlobal::executeCommand(*command, false, false))) return status;
    return MStatus::kSuccess;
}

MStatus YmMavoCoilNode::Internals::dumpCoilAttrToOutputCurves(MObject node, MDGModifier* modifier) const {
    // Reading update evaluates the node, so every cached coil is current.
    MPlug(node, ia_update).asBool();
    const MPlug outputs(node, oa_outCurves);
    // The first failing step is reported and ends the export: a modifier whose step failed is left as
    // it is, for the caller's undo to take back what it did.
    auto failed = [&](const MStatus& status, const char* what, const MObject& target) {
        if (status) return false;
        MStatus(status).pAPIerror(kThisFile, __LINE__);
        yMavoMsg << yMavoError << "YmMavoCoilNode::dumpAllCoilAttributes() - Writing " << what << " on "
                 << MFnDependencyNode(target).name().asChar() << " failed" << std::endl;
        return true;
    };
    // The elements are walked by physical position, but the cache is addressed by logical index:
    // the first element may well be outCurves[5].
    for (unsigned e = 0; e < outputs.numElements(); ++e) {
        const MPlug element = outputs.elementByPhysicalIndex(e);
        MPlugArray fed;
        if (!element.destinations(fed) || fed.length() == 0) continue;
        const unsigned index = element.logicalIndex();
        if (index >= curves.size() || !curves[index]) continue;
        const YCoilCurve& c = curves[index]->coil;
        const YDiscreteCoils::CoilProperties& q = c.properties;
        // p is the rise per radian of turn, the pitch divided by 2 pi. For a helix, curvature is r
        // / (r² + p²) and twist p / (r² + p²). A radius of 1 with a pitch of 2 pi gives p = 1 and
        // 0.5 for both; a pitch of 0 is a circle, with curvature 1 and twist 0.
        const double r = q.NaturalRadius, p = q.NaturalPitch / kTwoPi;
        // A helix of no size has no natural curvature or twist (rather than 0/0 on the curves).
        auto curvature = [](double R, double P) {
            const double D = R * R + P * P;
            return D > 0 ? R / D : 0.0;
        };
        auto twist = [](double R, double P) {
            const double D = R * R + P * P;
            return D > 0 ? P / D : 0.0;
        };
        const YDiscreteCoils::PropScaleSamples& user = c.scalingSamples;
        // A sample needs both a scale and a parameter, so the shorter list decides. Without a
        // complete sample the coil is uniform and one number for each quantity describes it.
        const bool perVertex = std::min(user.scales.size(), user.params.size()) > 0;
        std::vector<double> curvatures, twists;
        if (perVertex && !c.sampleScales.empty()) {
            const long N = long(c.centerline.size()) - 1;
            // Neighbours beyond either end are replaced by the end sample. The highest index read
            // is N, so sampleScales needs an entry for every centre line point.
            auto at = [&](long k) { return c.sampleScales[std::size_t(std::clamp(k, 0L, std::max(N, 0L)))]; };
            // Each s is a position counted in centre line samples: 2.5 lies halfway between
            // samples 2 and 3. One curvature and one twist are written for each entry, in the same
            // order.
            for (double s : c.vertexSampleParams) {
                const long i = long(std::floor(s));
                const double f = s - double(i);
                const long L = std::max(0L, i - 1);
                const double t1 = (s - double(L)) / double((i + 1) - L);
                // The step shrinks near the end of the centre line. At s = N it is 0, and the test
                // below then gives t2 = 0 instead of dividing 0 by 0.
                const long d2 = std::min(N, i + 2) - i;
                const double t2 = d2 != 0 ? (s - double(i)) / double(d2) : 0.0;
                // This is de Boor's scheme for a quadratic B-spline: two linear steps, then one
                // between their results. With s = 2.5 and N = 10, t1 = 0.75, t2 = 0.25 and f =
                // 0.5, so the weights are 0.125, 0.75 and 0.125. Scales of 1, 1 and 2 give 1.125.
                auto blend = [&](double a0, double a1, double a2) {
                    const double low = a0 + (a1 - a0) * t1, high = a1 + (a2 - a1) * t2;
                    return low + (high - low) * f;
                };
                const double A = blend(at(i).radiusScale, at(i + 1).radiusScale, at(i + 2).radiusScale);
                const double B = blend(at(i).pitchScale, at(i + 1).pitchScale, at(i + 2).pitchScale);
                // The scales act on radius and pitch, and the curvature follows from the scaled
                // helix. With r = p = 1, doubling both gives 2 / 8 = 0.25 where the unscaled coil
                // has 0.5.
                curvatures.push_back(curvature(A * r, B * p));
                twists.push_back(twist(A * r, B * p));
            }
        }
        for (unsigned d = 0; d < fed.length(); ++d) {
            const MObject target = fed[d].node();
            using Step = std::pair<const char*, std::function<MStatus()>>;
            // The steps are only described here and run in the loop below, so that none runs after
            // a failed one. The lambdas hold references to locals of this pass, which is fine
            // because they are called before it ends.
            const Step steps[] = {
                {"rootFrame_t",
                 [&] { return UpdateVectorAttribute(target, "rootFrame_t", c.rootFrame[0], modifier); }},
                {"rootFrame_m1",
                 [&] { return UpdateVectorAttribute(target, "rootFrame_m1", c.rootFrame[1], modifier); }},
                {"rootFrame_m2",
                 [&] { return UpdateVectorAttribute(target, "rootFrame_m2", c.rootFrame[2], modifier); }},
                {"linearDensity",
                 [&] { return writeDouble(target, "linearDensity", 100.0 * q.LinearMassDensity, modifier); }},
                {"bendingStiffness",
                 [&] {
                     return writeDouble(target, "bendingStiffness", 1e-5 * q.BendingStiffness, modifier);
                 }},
                {"twistingStiffness",
                 [&] {
                     return writeDouble(target, "twistingStiffness", 1e-5 * q.TwistingStiffness, modifier);
                 }},
                {"materialAngle",
                 [&] { return writeDoubleArray(target, "materialAngle", c.materialAngles, modifier); }},
                {"naturalCurvature",
                 [&] {
                     // The choice between array and single value also fixes the attribute's kind,
                     // so attributePlug() replaces what an earlier export left if the coil has
                     // gained or lost its samples since.
                     return perVertex ? writeDoubleArray(target, "naturalCurvature", curvatures, modifier)
                                      : writeDouble(target, "naturalCurvature", curvature(r, p), modifier);
                 }},
                {"naturalTwisting",
                 [&] {
                     return perVertex ? writeDoubleArray(target, "naturalTwisting", twists, modifier)
                                      : writeDouble(target, "naturalTwisting", twist(r, p), modifier);
                 }},
            };
            // A failure ends the whole export, not just this target: values already written stay,
            // and the remaining elements are not visited.
            for (const Step& step : steps)
                if (failed(step.second(), step.first, target)) return MStatus::kFailure;
        }
    }
    return MStatus::kSuccess;
}

MStatus YmMavoCoilNode::dumpAllCoilAttributes(MDGModifier* modifier) {
    return m->dumpCoilAttrToOutputCurves(thisMObject(), modifier);
}
