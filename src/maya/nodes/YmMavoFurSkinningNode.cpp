/*
 * Turns posed curves, surface meshes or cage meshes into a skinning controller and publishes it,
 * with its settings, through an address output. That output runs a fixed sequence: read the
 * settings and pick the controller, restore stored bindings, feed the current pose, hand out a
 * record. The order matters because an unbound controller takes its counts and topology from the
 * inputs, while a bound one only accepts inputs that match. The archive outputs bypass the
 * controller and flatten the inputs into plain arrays. Bindings travel to and from the scene as
 * integer words through an internal attribute.
 */
#include "YmMavoFurSkinningNode.h"

#include "YMavoSkinning.h"
#include "YMavoSkinningCageCtrl.h"
#include "YMavoSkinningCurvesCtrl.h"
#include "YMavoSkinningSurfaceCtrl.h"
#include "YmMavoNodeAttributes.h"
#include "YmMavoRampUtils.h"

#include <maya/MArrayDataHandle.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MDoubleArray.h>
#include <maya/MFloatArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnFloatArrayData.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnMatrixAttribute.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MRampAttribute.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using YMavoSkinning::CageController;
using YMavoSkinning::ControllerInterface;
using YMavoSkinning::CurvesController;
using YMavoSkinning::SurfaceController;

namespace {

const char* const kThisFile = "src/maya/nodes/YmMavoFurSkinningNode";

// Only reports: the caller carries on, so code that depends on the result must test the status
// itself.
void report(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kThisFile, line);
}

MString decimal(std::size_t value) { return MString(std::to_string(value).c_str()); }

void showError(const MString& text) { MGlobal::displayError("YmMavoFurSkinningNode: " + text); }

// The node's attributes, file-level as the node's users reach them by name only.
MObject ia_serializedBindings, ia_currentPoseNurbs, ia_currentPoseMeshes, ia_skinningMode, ia_clumpRegionName,
    ia_degree, ia_envelope, ia_deformationProfile, ia_clingPower, ia_wetnessBias, ia_guidesRerootRatio;
MObject oa_skinningNode, oa_arch_controlCVs, oa_arch_worldXform, oa_controlCVsDouble, oa_arch_deformationProfile;

// These numbers are the values of the `skinningMode` enum attribute, so scenes store them and they
// must not be renumbered. The range check in `updateInputAttributes` also relies on `kCurves`
// being the lowest and `kCages` the highest.
enum Mode { kCurves = 0, kSurfaces = 1, kCages = 2 };

using Affine = YMavoAffineMatrix<double>;

// The twelve numbers are the nine of the linear part followed by the three of the translation. All
// zeros serve as the mark for a frame not set yet.
Affine zeroAffine() {
    Affine m;
    for (int k = 0; k < 12; ++k) m.data()[k] = 0.0;
    return m;
}

// An exact comparison is enough, because the mark it looks for is made of assigned zeros, not
// computed ones.
bool linearPartIsZero(const Affine& m) {
    for (int k = 0; k < 9; ++k)
        if (m.data()[k] != 0.0) return false;
    return true;
}

// A Maya matrix as a point transform p·A + t in Maya's row-vector convention: the upper 3×3 block and
// row 3, the translation divided by the homogeneous element.
Affine affineOf(const MMatrix& m) {
    // Row r and column c go to element 3r + c, so row 1, column 2 lands in element 5; the
    // translation fills elements 9 to 11.
    Affine a;
    double* v = a.data();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) v[3 * r + c] = m(r, c);
    for (int c = 0; c < 3; ++c) v[9 + c] = m(3, c) / m(3, 3);
    return a;
}

// Used for the meshes, whose points are floats. The narrowing comes after the matrices are
// composed in double, so large world offsets have already cancelled.
YMavoAffineMatrix<float> toFloat(const Affine& m) {
    YMavoAffineMatrix<float> f;
    for (int k = 0; k < 12; ++k) f.data()[k] = static_cast<float>(m.data()[k]);
    return f;
}

// The reference frame every primitive's points are expressed in: the frame of the first primitive read,
// moved to its first point. It becomes the controller's controls-to-world transformation.
struct ReferenceFrame {
    // Both members are set together by the first call of `relative` and stay fixed for the life of
    // the object. A pose update creates a new one, so the reference follows the first primitive
    // from pose to pose.
    Affine frame = zeroAffine();
    Affine inverse = zeroAffine();

    // The transformation from a primitive's object space to the reference frame, taking the reference
    // from this primitive when none is set yet.
    Affine relative(const MMatrix& geometryMatrix, const Yvec3<double>& firstPoint) {
        // For the primitive that sets the reference, the linear parts cancel and only the offset
        // from its first point remains: with a first point (1, 2, 3), the point (4, 2, 3) becomes
        // (3, 0, 0). Later primitives keep their placement relative to it.
        const Affine a = affineOf(geometryMatrix);
        if (linearPartIsZero(frame)) {
            frame = a;
            frame.translation = YMavoSkinning::ApplyAffine(a, firstPoint);
            inverse = YMavoSkinning::InverseAffine(frame);
        }
        return YMavoSkinning::ComposeAffine(a, inverse);
    }
};

}  // namespace

// The node's working state. The records it hands out point into this object, at `params` and at
// the controller, so it must stay at one address as long as the node lives.
struct YmMavoFurSkinningNode::Internals {
    explicit Internals(const YmMavoFurSkinningNode* owner) : node(owner) {
        // The same degree as the attribute's default, in force until the attribute has been read.
        params.degree = 2;
        params.node = const_cast<YmMavoFurSkinningNode*>(owner);
    }

    // Null until the `skinningNode` output is first evaluated, and replaced only there, when the
    // mode asks for another kind.
    std::unique_ptr<ControllerInterface> controller;
    CtrlParams params;
    const YmMavoFurSkinningNode* const node;
    // A ring of records: `ctrlDataCount` counts the records ever made, and its remainder picks the
    // slot.
    CtrlData ctrlData[kNumCtrlDataSlots];
    std::uint64_t ctrlDataCount = 0;
    // Words set from the scene that wait for a controller to restore them into; null when nothing
    // waits.
    std::unique_ptr<MIntArray> cachedBindings;

    MStatus updateInputAttributes(MDataBlock& block, bool makeController);
    bool tryRestoreCachedBindings();
    MStatus updateInputCurves(MDataBlock& block);
    MStatus updateInputMeshes(MDataBlock& block, Mode mode);
    // The flag selects a float or a double array for `output`; the points are gathered in double
    // either way.
    template <bool SinglePrecision>
    MStatus compute_archControlCVs(MDataBlock& block, const MObject& output);
    MStatus compute_archDeformationProfile(MDataBlock& block);
    CtrlData* makeNewCtrlData();
    bool serializeBindingsToArray(MIntArray& array) const;
};

// ---- Settings and controller ----

namespace {

// Stores what the attribute holds only when it could be read.
template <class Value, class Read>
void readInto(MDataBlock& block, const MObject& attribute, Read read, Value& into, int line) {
    // A failed read leaves `into` as it was, so a setting keeps its last good value or its initial
    // one.
    MStatus status;
    MDataHandle handle = block.inputValue(attribute, &status);
    if (status) into = static_cast<Value>(read(handle));
    else report(status, line);
}

}  // namespace

// Every output calls this first, so `params` is fresh whichever one is asked for. The values are
// stored before the mode is checked: after a failure `params` holds the invalid mode, which makes
// the curve and mesh updates return without doing anything.
MStatus YmMavoFurSkinningNode::Internals::updateInputAttributes(MDataBlock& block, bool makeController) {
    const auto asShort = [](MDataHandle& h) { return h.asShort(); };
    const auto asInt = [](MDataHandle& h) { return h.asInt(); };
    const auto asFloat = [](MDataHandle& h) { return h.asFloat(); };
    readInto(block, ia_skinningMode, asShort, params.skinningMode, __LINE__);
    readInto(block, ia_clumpRegionName, [](MDataHandle& h) { return h.asString(); }, params.clumpRegionName, __LINE__);
    readInto(block, ia_degree, asInt, params.degree, __LINE__);
    readInto(block, ia_envelope, asFloat, params.envelope, __LINE__);
    readInto(block, ia_clingPower, asFloat, params.clingPower, __LINE__);
    readInto(block, ia_wetnessBias, asFloat, params.wetnessBias, __LINE__);
    readInto(block, ia_guidesRerootRatio, asFloat, params.guidesRerootRatio, __LINE__);
    YmMavoRampUtils::GetCurveRampSamples(params.deformationProfile, block, ia_deformationProfile);

    // The choice of controller further down depends on this check, because its last branch makes a
    // cage controller for any mode that is neither curves nor surfaces.
    if (params.skinningMode < kCurves || params.skinningMode > kCages) {
        showError("invalid skinning mode: " + MString(std::to_string(params.skinningMode).c_str()));
        return MStatus::kFailure;
    }
    // Only the evaluation that publishes records replaces the controller: it refreshes every record with
    // the new one, so that no record ever points to a controller that is gone.
    if (!makeController) return MStatus::kSuccess;
    ControllerInterface* current = controller.get();
    // With no controller yet, every cast gives null and one is made. A controller of the right
    // kind is kept, and its bindings with it.
    const bool fits = (params.skinningMode == kCurves && dynamic_cast<CurvesController*>(current)) ||
                      (params.skinningMode == kSurfaces && dynamic_cast<SurfaceController*>(current)) ||
                      (params.skinningMode == kCages && dynamic_cast<CageController*>(current));
    if (fits) return MStatus::kSuccess;
    std::unique_ptr<ControllerInterface> made;
    if (params.skinningMode == kCurves) made = std::make_unique<CurvesController>();
    else if (params.skinningMode == kSurfaces) made = std::make_unique<SurfaceController>();
    else made = std::make_unique<CageController>();
    // Records already handed out are redirected before the move below destroys the old controller;
    // the other way round they would briefly point to freed memory. Slots without a controller are
    // left alone.
    for (CtrlData& slot : ctrlData)
        if (slot.controller) slot.controller = made.get();
    controller = std::move(made);
    return MStatus::kSuccess;
}

// Returns true also when there is nothing to restore. Without a controller the words are kept for
// a later evaluation; if the controller is already bound they are dropped, since its live bindings
// take precedence.
bool YmMavoFurSkinningNode::Internals::tryRestoreCachedBindings() {
    if (!cachedBindings || !controller) return true;
    bool restored = true;
    if (!controller->isBound()) {
        const MIntArray& cached = *cachedBindings;
        std::vector<std::uint32_t> words(cached.length());
        // The conversion keeps the bit pattern, so -1 becomes 0xFFFFFFFF;
        // `serializeBindingsToArray` makes the opposite conversion when the scene is saved.
        for (unsigned int k = 0; k < cached.length(); ++k) words[k] = static_cast<std::uint32_t>(cached[k]);
        const std::uint32_t* cursor = words.empty() ? nullptr : words.data();
        // Curve bindings are rebuilt with the degree they were made with: the fur node binds with the
        // node's `degree`, so a reopened scene must restore with it too, or its strands skin differently.
        if (auto* curves = dynamic_cast<CurvesController*>(controller.get()))
            curves->setDegreeForBindings(static_cast<unsigned int>(params.degree));
        // The stored words come from the scene: the controller reads no further than their count.
        restored = cursor && controller->deserializeBindings(cursor, words.size());
        if (!restored)
            showError("the stored bindings of " + MFnDependencyNode(node->thisMObject()).name() +
                      " cannot be restored; the controller stays unbound until it is bound again.");
    }
    // The words are given up after one attempt, successful or not, so a failure is reported once
    // and not at each evaluation.
    cachedBindings.reset();
    return restored;
}

// The oldest slot is reused once the ring has gone round, so a receiver should read the record
// again after an evaluation rather than collect old ones. The slots share one controller and one
// `params`: an older record shows the present settings, not those of its own evaluation.
YmMavoFurSkinningNode::CtrlData* YmMavoFurSkinningNode::Internals::makeNewCtrlData() {
    CtrlData& slot = ctrlData[ctrlDataCount % kNumCtrlDataSlots];
    ++ctrlDataCount;
    slot.controller = controller.get();
    slot.settings = &params;
    return &slot;
}

// Returns false and leaves `array` untouched when nothing is bound, which lets `getInternalValue`
// fall back on the words still waiting.
bool YmMavoFurSkinningNode::Internals::serializeBindingsToArray(MIntArray& array) const {
    if (!controller || !controller->isBound()) return false;
    const std::size_t size = controller->serializedBindingsBufferSize();
    std::vector<std::uint32_t> words(size);
    std::uint32_t* cursor = words.data();
    if (size != 0) controller->serializeBindings(cursor);
    // `serializeBindings` advances the cursor, and the distance it moved is the number of words
    // written. That number, not the buffer size, sets the length of the array.
    const std::size_t written = size == 0 ? 0 : static_cast<std::size_t>(cursor - words.data());
    array.setLength(static_cast<unsigned int>(written));
    for (std::size_t k = 0; k < written && k < size; ++k)
        array[static_cast<unsigned int>(k)] = static_cast<int>(words[k]);
    return true;
}

// ---- Current pose of the primitives ----

namespace {

// The number of primitives the element array spans: one past its last logical index.
std::size_t spannedCount(MArrayDataHandle& elements, unsigned int count) {
    // Maya arrays are sparse: elements at logical indices 0, 2 and 5 are three in count but span
    // 6. An empty array has to leave first, as `count - 1` would wrap around. Reading only the
    // last element relies on ascending logical order.
    if (count == 0) return 0;
    elements.jumpToArrayElement(count - 1);
    const std::size_t n = std::size_t(elements.elementIndex()) + 1;
    elements.jumpToArrayElement(0);
    return n;
}

}  // namespace

// Does nothing and succeeds in any other mode, so `compute` can call the curve and mesh updates
// one after another without choosing between them.
MStatus YmMavoFurSkinningNode::Internals::updateInputCurves(MDataBlock& block) {
    auto* curves = dynamic_cast<CurvesController*>(controller.get());
    if (params.skinningMode != kCurves || !curves) return MStatus::kSuccess;
    MStatus status;
    MArrayDataHandle elements = block.inputArrayValue(ia_currentPoseNurbs, &status);
    if (!status) {
        showError("Failed to read input curves.");
        return status;
    }
    const unsigned int m = elements.elementCount();
    MMatrix geometryMatrix;
    // Reads the element the array handle stands on, and also leaves that element's transformation
    // in `geometryMatrix`. The curve itself stays in object space, so a caller needs both.
    auto readCurve = [&](MObject& curve) {
        MStatus read;
        const MDataHandle element = elements.inputValue(&read);
        curve = read ? element.asNurbsCurve() : MObject::kNullObj;
        if (read) geometryMatrix = element.geometryTransformMatrix();
        if (!read || curve.isNull()) {
            showError("Failed to read input curve at index " + decimal(elements.elementIndex()));
            return false;
        }
        return true;
    };

    // Until the controller is bound, the number of curves and their CV counts are taken anew at
    // each evaluation, so the inputs may still change. Once bound, they are fixed and only checked
    // against.
    if (!curves->isBound()) {
        const std::size_t n = spannedCount(elements, m);
        std::vector<std::size_t> counts(n, 0);
        for (unsigned int k = 0; k < m; ++k) {
            elements.jumpToArrayElement(k);
            MObject curve;
            if (!readCurve(curve)) return MStatus::kFailure;
            // Stored under the logical index; gaps in the array keep a count of 0.
            counts[elements.elementIndex()] = static_cast<std::size_t>(MFnNurbsCurve(curve).numCVs());
        }
        elements.jumpToArrayElement(0);
        curves->initializeNumCurves(counts.data(), n);
    }

    const std::size_t c = curves->getNumGuidePrims();
    ReferenceFrame reference;
    std::vector<double> coordinates;
    for (unsigned int k = 0; k < m; ++k) {
        elements.jumpToArrayElement(k);
        const std::size_t i = elements.elementIndex();
        // Indices ascend, so the first one beyond the controller's curves ends the loop and later
        // curves are ignored.
        if (i >= c) break;
        MObject curve;
        if (!readCurve(curve)) return MStatus::kFailure;
        MPointArray cvs;
        if (!MFnNurbsCurve(curve).getCVs(cvs, MSpace::kObject)) {
            showError("Failed to read CVs from input curve at index " + decimal(i));
            return MStatus::kFailure;
        }
        // `updateCurve` receives a pointer and a stride but no count, so this comparison is what
        // keeps it from reading past the end of `coordinates`.
        const std::size_t expected = curves->getCurveNumCVs(i);
        if (expected != cvs.length()) {
            showError("input curve at index " + decimal(i) + " was expected to have " + decimal(expected) +
                      " CVs, but has " + decimal(cvs.length()) + " CVs instead.");
            return MStatus::kFailure;
        }
        // A curve without CVs has no first point and cannot serve as the reference.
        if (cvs.length() == 0) continue;
        const MPoint& p0 = cvs[0];
        // The anchor must be a plain point, so the homogeneous coordinate is divided out: a CV (2,
        // 4, 6, 2) anchors at (1, 2, 3).
        const Affine relative = reference.relative(geometryMatrix, Yvec3<double>(p0.x / p0.w, p0.y / p0.w, p0.z / p0.w));
        coordinates.resize(4 * std::size_t(cvs.length()));
        // The CVs themselves are passed on undivided with their fourth coordinate, which is why
        // the stride is 4.
        for (unsigned int j = 0; j < cvs.length(); ++j) {
            const MPoint& q = cvs[j];
            double* out = &coordinates[4 * std::size_t(j)];
            out[0] = q.x;
            out[1] = q.y;
            out[2] = q.z;
            out[3] = q.w;
        }
        curves->updateCurve(i, coordinates.data(), 4, &relative);
    }
    // Comes after the loop because the frame is known only once a curve with CVs has been read.
    curves->setControlsToWorld(reference.frame);
    return MStatus::kSuccess;
}

// One routine for both mesh modes: past the first test exactly one of `surfaces` and `cages` is
// set, and each later choice between them depends on that.
MStatus YmMavoFurSkinningNode::Internals::updateInputMeshes(MDataBlock& block, Mode mode) {
    auto* surfaces = mode == kSurfaces ? dynamic_cast<SurfaceController*>(controller.get()) : nullptr;
    auto* cages = mode == kCages ? dynamic_cast<CageController*>(controller.get()) : nullptr;
    if (params.skinningMode != mode || (!surfaces && !cages)) return MStatus::kSuccess;
    const MString what = cages ? "input mesh cage" : "input mesh";
    MStatus status;
    MArrayDataHandle elements = block.inputArrayValue(ia_currentPoseMeshes, &status);
    if (!status) {
        showError("Failed to read input meshes.");
        return status;
    }
    const unsigned int m = elements.elementCount();
    MMatrix geometryMatrix;
    auto readMesh = [&](MObject& mesh) {
        MStatus read;
        const MDataHandle element = elements.inputValue(&read);
        mesh = read ? element.asMesh() : MObject::kNullObj;
        if (read) geometryMatrix = element.geometryTransformMatrix();
        if (!read || mesh.isNull()) {
            showError("Failed to read " + what + " at index " + decimal(elements.elementIndex()));
            return false;
        }
        return true;
    };
    // Maya delivers signed integers and the controllers take unsigned words; the conversion needs
    // a copy.
    auto toWords = [](const MIntArray& values) {
        std::vector<std::uint32_t> words(values.length());
        for (unsigned int k = 0; k < values.length(); ++k) words[k] = static_cast<std::uint32_t>(values[k]);
        return words;
    };

    const bool bound = surfaces ? surfaces->isBound() : cages->isBound();
    // As with curves, count and topology are taken from the inputs only while unbound. The number
    // of primitives must be set first, since each topology is then stored under its index.
    if (!bound) {
        const std::size_t n = spannedCount(elements, m);
        if (surfaces) surfaces->initializeNumSurfaces(n);
        else cages->initializeNumCages(n);
        for (unsigned int k = 0; k < m; ++k) {
            elements.jumpToArrayElement(k);
            MObject mesh;
            if (!readMesh(mesh)) return MStatus::kFailure;
            const std::size_t i = elements.elementIndex();
            const MFnMesh fn(mesh);
            MIntArray counts, indices;
            if (surfaces) {
                report(fn.getVertices(counts, indices), __LINE__);
                // Surfaces keep their polygons: the number of vertices of each face, then the
                // vertex indices of the faces in one run.
                const std::vector<std::uint32_t> sizes = toWords(counts), faceVertices = toWords(indices);
                if (!surfaces->resetSurfaceTopo(i, sizes.data(), faceVertices.data(), sizes.size())) {
                    showError("the topology of " + what + " at index " + decimal(i) +
                              " is refused by the surface controller.");
                    return MStatus::kFailure;
                }
            } else {
                report(fn.getTriangles(counts, indices), __LINE__);
                const std::vector<std::uint32_t> triangles = toWords(indices);
                // Cages are triangulated, with three indices per triangle: a cube of six quads
                // gives 36 indices and so 12 triangles. The per-polygon counts are not needed.
                cages->resetCageTopo(i, triangles.data(), triangles.size() / 3);
            }
        }
        elements.jumpToArrayElement(0);
    }

    const std::size_t c = surfaces ? surfaces->getNumSurfaces() : cages->getNumCages();
    ReferenceFrame reference;
    for (unsigned int k = 0; k < m; ++k) {
        elements.jumpToArrayElement(k);
        const std::size_t i = elements.elementIndex();
        if (i >= c) break;
        MObject mesh;
        if (!readMesh(mesh)) return MStatus::kFailure;
        const MFnMesh fn(mesh);
        const std::size_t actual = static_cast<std::size_t>(fn.numVertices());
        const std::size_t expected = surfaces ? surfaces->getSurfaceNumVertices(i) : cages->getCageNumVertices(i);
        // The vertex update is given no count, only a pointer and a stride of 3, so a mesh of
        // another size must be stopped here.
        if (expected != actual) {
            showError(what + " at index " + decimal(i) + " was expected to have " + decimal(expected) +
                      " vertices, but has " + decimal(actual) + " vertices instead.");
            return MStatus::kFailure;
        }
        MStatus read;
        // The pointer leads into the mesh's own storage, in object space, and is only borrowed.
        // Nothing is copied, so the placement has to come from `relative`.
        const float* points = fn.getRawPoints(&read);
        if (!read || (actual != 0 && !points)) {
            showError("Failed to read vertices from " + what + " at index " + decimal(i));
            return MStatus::kFailure;
        }
        // A mesh without vertices has no point to anchor the reference on: it waits for the next mesh.
        if (actual == 0) continue;
        const YMavoAffineMatrix<float> relative = toFloat(reference.relative(geometryMatrix, Yvec3<double>(points[0], points[1], points[2])));
        if (surfaces) surfaces->updateSurfaceVertices(i, points, 3, &relative);
        else cages->updateCageVertices(i, points, 3, &relative);
    }
    // The points were handed over relative to the reference; this frame takes the controls back to
    // world space and has to belong to the same pose.
    controller->setControlsToWorld(reference.frame);
    return MStatus::kSuccess;
}

// ---- Plain-data outputs for the render archive ----

template <bool SinglePrecision>
MStatus YmMavoFurSkinningNode::Internals::compute_archControlCVs(MDataBlock& block, const MObject& output) {
    // Gathers the points of the current mode's primitives into one run, three numbers per point,
    // with no separators between primitives. They are stored relative to the first point, whose
    // position goes to `oa_arch_worldXform`. An invalid mode gives an empty array and the
    // identity.
    std::vector<double> values;
    MMatrix anchor;  // the identity until the first point is met
    bool anchored = false;
    auto add = [&](double x, double y, double z, double h) {
        // The anchor is rounded to float first and the offsets are measured from the rounded
        // value, so nothing is lost between them. A first x of 1000.1 gives an anchor of
        // 1000.0999756 and an offset of about 0.0000244, which add up to 1000.1 again.
        if (!anchored) {
            anchor(3, 0) = static_cast<float>(x / h);
            anchor(3, 1) = static_cast<float>(y / h);
            anchor(3, 2) = static_cast<float>(z / h);
            anchored = true;
        }
        // q times the inverse of a pure translation, then divided by the homogeneous coordinate.
        values.push_back((x - h * anchor(3, 0)) / h);
        values.push_back((y - h * anchor(3, 1)) / h);
        values.push_back((z - h * anchor(3, 2)) / h);
    };
    const bool curves = params.skinningMode == kCurves;
    if (curves || params.skinningMode == kSurfaces || params.skinningMode == kCages) {
        MStatus status;
        MArrayDataHandle elements = block.inputArrayValue(curves ? ia_currentPoseNurbs : ia_currentPoseMeshes, &status);
        report(status, __LINE__);
        // A failed read counts as no elements, so the outputs below are still written, with an
        // empty array.
        const unsigned int m = status ? elements.elementCount() : 0u;
        for (unsigned int k = 0; k < m; ++k) {
            report(elements.jumpToArrayElement(k), __LINE__);
            const MDataHandle element = elements.inputValue(&status);
            report(status, __LINE__);
            if (!status) continue;
            MPointArray points;
            if (curves) {
                // The transformed variant already includes the world placement, so object space of
                // this data means world space here.
                const MObject curve = element.asNurbsCurveTransformed();
                if (!curve.isNull()) report(MFnNurbsCurve(curve).getCVs(points, MSpace::kObject), __LINE__);
            } else {
                const MObject mesh = element.asMeshTransformed();
                if (!mesh.isNull()) report(MFnMesh(mesh).getPoints(points, MSpace::kObject), __LINE__);
            }
            for (unsigned int j = 0; j < points.length(); ++j) add(points[j].x, points[j].y, points[j].z, points[j].w);
        }
    }

    MStatus status;
    MDataHandle out = block.outputValue(output, &status);
    report(status, __LINE__);
    if (status) {
        MObject data;
        // Narrowing happens only now, after the anchor has been subtracted: small offsets survive
        // in float even when the groom stands far from the origin.
        if (SinglePrecision) {
            MFloatArray array(static_cast<unsigned int>(values.size()));
            for (std::size_t k = 0; k < values.size(); ++k) array[static_cast<unsigned int>(k)] = static_cast<float>(values[k]);
            data = MFnFloatArrayData().create(array, &status);
        } else {
            MDoubleArray array(static_cast<unsigned int>(values.size()));
            for (std::size_t k = 0; k < values.size(); ++k) array[static_cast<unsigned int>(k)] = values[k];
            data = MFnDoubleArrayData().create(array, &status);
        }
        report(status, __LINE__);
        report(out.set(data), __LINE__);
        out.setClean();
    }
    // Written whichever of the two array outputs was asked for, because the offsets mean nothing
    // without the anchor they were measured from.
    MDataHandle xform = block.outputValue(oa_arch_worldXform, &status);
    report(status, __LINE__);
    if (status) {
        xform.setMMatrix(anchor);
        xform.setClean();
    }
    return MStatus::kSuccess;
}

// Flattens the ramp to three floats per key in the order value, position, interpolation. A second
// key with value 1 at position 0.1 fills elements 3 and 4 with 1 and 0.1, and element 5 with its
// interpolation number.
MStatus YmMavoFurSkinningNode::Internals::compute_archDeformationProfile(MDataBlock& block) {
    const auto& profile = params.deformationProfile;
    MFloatArray array(static_cast<unsigned int>(3 * profile.size()));
    for (std::size_t k = 0; k < profile.size(); ++k) {
        const unsigned int at = static_cast<unsigned int>(3 * k);
        array[at] = profile[k].value;
        array[at + 1] = profile[k].position;
        array[at + 2] = static_cast<float>(profile[k].interpolation);
    }
    MStatus status;
    MDataHandle out = block.outputValue(oa_arch_deformationProfile, &status);
    report(status, __LINE__);
    if (status) {
        const MObject data = MFnFloatArrayData().create(array, &status);
        report(status, __LINE__);
        report(out.set(data), __LINE__);
        out.setClean();
    }
    return MStatus::kSuccess;
}

// ---- The node ----

const MString& YmMavoFurSkinningNode::typeName = YmMavoFurSkinningNodeType::typeName;
const MTypeId& YmMavoFurSkinningNode::id = YmMavoFurSkinningNodeType::id;

YmMavoFurSkinningNode::YmMavoFurSkinningNode() : mInternals(std::make_unique<Internals>(this)) {}

// Defined here, where `Internals` is complete, as the `unique_ptr` needs the full type to delete
// it.
YmMavoFurSkinningNode::~YmMavoFurSkinningNode() = default;

void* YmMavoFurSkinningNode::creator() { return new YmMavoFurSkinningNode; }

// Gives null for an invalid object and for a node of another type, so callers can pass any node
// and test the result.
YmMavoFurSkinningNode* YmMavoFurSkinningNode::furSkinningNode(const MObject& obj) {
    MStatus status;
    const MFnDependencyNode fn(obj, &status);
    if (!status || fn.typeId() != id) return nullptr;
    return dynamic_cast<YmMavoFurSkinningNode*>(fn.userNode());
}

// Borrowed from the node: null before the first evaluation of `skinningNode`, and no longer valid
// after a mode change has replaced the controller.
ControllerInterface* YmMavoFurSkinningNode::controller() const { return mInternals->controller.get(); }

const YmMavoFurSkinningNode::CtrlParams& YmMavoFurSkinningNode::params() const { return mInternals->params; }

// Runs in three steps that must keep their order: create the attributes, add them to the node
// type, then declare the dependencies, which Maya accepts only between added attributes.
MStatus YmMavoFurSkinningNode::initialize() {
    MStatus status;
    MFnTypedAttribute typed;
    MFnNumericAttribute numeric;

    ia_serializedBindings = typed.create("serializedBindings", "serializedBindings", MFnData::kIntArray,
                                         MObject::kNullObj, &status);
    report(status, __LINE__);
    report(typed.setConnectable(false), __LINE__);
    report(typed.setHidden(true), __LINE__);
    // Internal sends reads and writes of the value through `getInternalValue` and
    // `setInternalValue`; storable puts it in the scene file. Together they make the bindings
    // persist.
    report(typed.setInternal(true), __LINE__);
    report(typed.setStorable(true), __LINE__);

    for (auto [attribute, name, type] : {std::tuple{&ia_currentPoseNurbs, "currentPoseNurbs", MFnData::kNurbsCurve},
                                         std::tuple{&ia_currentPoseMeshes, "currentPoseMeshes", MFnData::kMesh}}) {
        *attribute = typed.create(name, name, type, MObject::kNullObj, &status);
        report(status, __LINE__);
        report(typed.setArray(true), __LINE__);
        // Disconnecting a primitive deletes its element and leaves a gap in the logical indices,
        // which is why the update methods work with `elementIndex` and not with a running number.
        report(typed.setDisconnectBehavior(MFnAttribute::kDelete), __LINE__);
        report(typed.setHidden(true), __LINE__);
    }

    MFnEnumAttribute enumeration;
    ia_skinningMode = enumeration.create("skinningMode", "skinningMode", 0, &status);
    report(status, __LINE__);
    report(enumeration.addField("curves", kCurves), __LINE__);
    report(enumeration.addField("surfaces", kSurfaces), __LINE__);
    report(enumeration.addField("cages", kCages), __LINE__);

    ia_clumpRegionName = typed.create("clumpRegionName", "clumpRegionName", MFnData::kString, MObject::kNullObj, &status);
    report(status, __LINE__);

    ia_degree = numeric.create("degree", "degree", MFnNumericData::kInt, 2.0, &status);
    report(status, __LINE__);
    report(numeric.setMin(0), __LINE__);
    report(numeric.setMax(4), __LINE__);

    ia_envelope = numeric.create("envelope", "envelope", MFnNumericData::kFloat, 1.0, &status);
    report(status, __LINE__);
    // The hard limits allow values from -2 to 2, while the slider offers 0 to 1.
    report(numeric.setMin(-2.0), __LINE__);
    report(numeric.setMax(2.0), __LINE__);
    report(numeric.setSoftMin(0.0), __LINE__);
    report(numeric.setSoftMax(1.0), __LINE__);

    ia_deformationProfile = MRampAttribute::createCurveRamp("deformationProfile", "deformationProfile", &status);
    report(status, __LINE__);

    struct Limited {
        MObject* attribute;
        const char* name;
        double minimum, maximum;
    };
    // The three share a default of 0, which lies within each of these ranges.
    for (const Limited& l : {Limited{&ia_clingPower, "clingPower", 0.0, 8.0},
                             Limited{&ia_wetnessBias, "wetnessBias", -1.0, 1.0},
                             Limited{&ia_guidesRerootRatio, "guidesRerootRatio", 0.0, 1.0}}) {
        *l.attribute = numeric.create(l.name, l.name, MFnNumericData::kFloat, 0.0, &status);
        report(status, __LINE__);
        report(numeric.setMin(l.minimum), __LINE__);
        report(numeric.setMax(l.maximum), __LINE__);
    }

    // Carries the address of a `CtrlData` record. An address means nothing in another session, so
    // it is not storable.
    oa_skinningNode = numeric.createAddr("skinningNode", "skinningNode", nullptr, &status);
    report(status, __LINE__);
    report(numeric.setReadable(true), __LINE__);
    report(numeric.setWritable(false), __LINE__);
    report(numeric.setHidden(true), __LINE__);
    report(numeric.setStorable(false), __LINE__);

    // Takes the line as an argument so that an error names the call and not this helper.
    auto output = [&](MObject& attribute, const char* name, MFnData::Type type, bool hidden, int line) {
        attribute = typed.create(name, name, type, MObject::kNullObj, &status);
        report(status, line);
        report(typed.setReadable(true), line);
        report(typed.setWritable(false), line);
        if (hidden) report(typed.setHidden(true), line);
        report(typed.setStorable(false), line);
    };
    output(oa_arch_controlCVs, "arch_controlCVs", MFnData::kFloatArray, false, __LINE__);
    MFnMatrixAttribute matrix;
    oa_arch_worldXform = matrix.create("arch_worldXform", "", MFnMatrixAttribute::kDouble, &status);
    report(status, __LINE__);
    report(matrix.setReadable(true), __LINE__);
    report(matrix.setWritable(false), __LINE__);
    report(matrix.setStorable(false), __LINE__);
    output(oa_controlCVsDouble, "controlCVsDouble", MFnData::kDoubleArray, true, __LINE__);
    output(oa_arch_deformationProfile, "arch_deformationProfile", MFnData::kFloatArray, false, __LINE__);

    // Both lists drive the adding below, and `inputs` also the dependencies of `skinningNode`; an
    // attribute left out of its list would never be added to the node.
    const MObject* inputs[] = {&ia_serializedBindings, &ia_currentPoseNurbs, &ia_currentPoseMeshes, &ia_skinningMode,
                               &ia_clumpRegionName,    &ia_degree,           &ia_envelope,          &ia_deformationProfile,
                               &ia_clingPower,         &ia_wetnessBias,      &ia_guidesRerootRatio};
    const MObject* outputs[] = {&oa_skinningNode, &oa_arch_controlCVs, &oa_arch_worldXform, &oa_controlCVsDouble,
                                &oa_arch_deformationProfile};
    for (const MObject* a : inputs) report(addAttribute(*a), __LINE__);
    for (const MObject* a : outputs) report(addAttribute(*a), __LINE__);

    // Any input can change the published record, so each one dirties `skinningNode`. The archive
    // outputs depend on less: the control points on geometry and mode, the profile on its ramp
    // alone.
    for (const MObject* a : inputs) report(attributeAffects(*a, oa_skinningNode), __LINE__);
    for (const MObject* a : {&ia_currentPoseNurbs, &ia_currentPoseMeshes, &ia_skinningMode})
        for (const MObject* o : {&oa_arch_controlCVs, &oa_arch_worldXform, &oa_controlCVsDouble})
            report(attributeAffects(*a, *o), __LINE__);
    report(attributeAffects(ia_deformationProfile, oa_arch_deformationProfile), __LINE__);
    return MStatus::kSuccess;
}

// Ramp entries are set through the node's `MObject`, which does not exist yet while the
// constructor runs.
void YmMavoFurSkinningNode::postConstructor() {
    YmMavoNodeAttributes::addRampEntries(thisMObject(), ia_deformationProfile, {{0.0f, 0.0f}, {0.1f, 1.0f}, {1.0f, 1.0f}}, kThisFile, __LINE__);
}

MStatus YmMavoFurSkinningNode::compute(const MPlug& plug, MDataBlock& block) {
    Internals& in = *mInternals;
    // Keeps an allocation failure from passing as an exception into Maya, which calls this method.
    try {
        if (plug == oa_skinningNode) {
            // The five steps report their own failures; the fur node always finds a record.
            in.updateInputAttributes(block, true);
            // Has to come after the controller exists and before the pose is read: restored
            // bindings make it bound, and the updates below then keep its topology instead of
            // taking it from the inputs.
            in.tryRestoreCachedBindings();
            in.updateInputCurves(block);
            in.updateInputMeshes(block, kSurfaces);
            in.updateInputMeshes(block, kCages);
            MStatus status;
            MDataHandle out = block.outputValue(oa_skinningNode, &status);
            report(status, __LINE__);
            if (status) {
                // The address is that of a slot inside the node, so it must not be freed by the
                // receiver or used after the node is gone.
                out.setAddr(in.makeNewCtrlData());
                out.setClean();
            }
            block.setClean(plug);
            return MStatus::kSuccess;
        }
        // The points and their anchor come from one pass, so a request for either computes both
        // and they always match.
        if (plug == oa_arch_controlCVs || plug == oa_arch_worldXform) {
            in.updateInputAttributes(block, false);
            return in.compute_archControlCVs<true>(block, oa_arch_controlCVs);
        }
        if (plug == oa_controlCVsDouble) {
            in.updateInputAttributes(block, false);
            return in.compute_archControlCVs<false>(block, oa_controlCVsDouble);
        }
        if (plug == oa_arch_deformationProfile) {
            in.updateInputAttributes(block, false);
            return in.compute_archDeformationProfile(block);
        }
    } catch (const std::bad_alloc&) {
        // Counts and indices from the scene can ask for more than there is.
        showError("not enough memory for the inputs of " + MFnDependencyNode(thisMObject()).name() + ".");
        return MStatus::kFailure;
    }
    return MPxLocatorNode::compute(plug, block);
}

// Hands out the live bindings when the controller is bound, otherwise the words still waiting. A
// scene that is opened and saved without evaluating this node thus keeps its bindings. With
// neither, an empty array is returned.
bool YmMavoFurSkinningNode::getInternalValue(const MPlug& plug, MDataHandle& handle) {
    if (plug != ia_serializedBindings) return MPxLocatorNode::getInternalValue(plug, handle);
    MIntArray words;
    if (!mInternals->serializeBindingsToArray(words) && mInternals->cachedBindings) words = *mInternals->cachedBindings;
    MStatus status;
    const MObject data = MFnIntArrayData().create(words, &status);
    report(status, __LINE__);
    report(handle.set(data), __LINE__);
    return true;
}

// Only stores a copy of the words: while a scene loads, the controller may not exist and `degree`
// may not be set yet, so restoring waits for the next evaluation of `skinningNode`. An empty
// array, or data of another type, clears what was waiting.
bool YmMavoFurSkinningNode::setInternalValue(const MPlug& plug, const MDataHandle& handle) {
    if (plug != ia_serializedBindings) return MPxLocatorNode::setInternalValue(plug, handle);
    MStatus status;
    MFnIntArrayData fn(const_cast<MDataHandle&>(handle).data(), &status);
    const MIntArray words = status ? fn.array() : MIntArray();
    if (words.length() > 0) mInternals->cachedBindings = std::make_unique<MIntArray>(words);
    else mInternals->cachedBindings.reset();
    return true;
}
