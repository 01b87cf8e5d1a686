#include "MayaBraidCoreNode.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <new>
#include <sstream>

#include <maya/MArrayDataBuilder.h>
#include <maya/MArrayDataHandle.h>
#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MDrawContext.h>
#include <maya/MFrameContext.h>
#include <maya/MViewport2Renderer.h>
#include <maya/MDoubleArray.h>
#include <maya/MEvaluationManager.h>
#include <maya/MEvaluationNode.h>
#include <maya/MEvaluationNodeIterator.h>
#include <maya/MFloatArray.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnMeshData.h>
#include <maya/MFnMessageAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnNurbsCurveData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MItDag.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>

#include "../inc/DynamicAttrUtils.h"
#include "DebrisPrototypeCache.h"
#include "GLDrawers.h"
#include "GLShaders.h"
#include "MayaDebrisUtils.h"
#include "MayaDeformerUtils.h"
#include "MayaMeshUtils.h"
#include "MayaWindMotionUtils.h"
#include "TrelixAlembicExport.h"
#include "TwistCurve.h"
#include "Ybake/TrelixBakeMeshes.h"
#include "core/Braid.h"
#include "core/BraidSet.h"
#include "core/CurveMath.h"
#include "core/DebrisGenerator.h"
#include "core/FiberBundle.h"
#include "core/FibersGenerator.h"
#include "core/Mesh.h"
#include "core/Scalp.h"
#include "core/Strand.h"

using orvo::trelix::BraidSet;
using orvo::trelix::SingleBraidData;
using orvo::trelix::Strand;

const MString MayaBraidCoreNode::typeName("ymBraidCore");
const MTypeId MayaBraidCoreNode::id(0x11B2FB);
const MString MayaBraidCoreNode::drawClassification("drawdb/geometry/trelix/braidnode");

namespace {

MayaBraidPropertiesAttr s_allBraidAttr;
MayaDebrisInputAttr s_allDebrisAttr;

/// What every refusal of braid `braid` starts with: the core node as the scene names it and the
/// curve whose braid attributes the user types, so the warning says where the value was typed.
std::string BraidWarningPrefix(const MObject& core, std::uint64_t braid) {
    std::string text = std::string("ymBraidCore: ") + MFnDependencyNode(core).name().asChar();
    MStatus status;
    const MPlug plug = MPlug(core, s_allBraidAttr.getBraidPropertiesAttr())
                           .elementByLogicalIndex(static_cast<unsigned>(braid), &status);
    const MPlug source = status ? plug.source(&status) : MPlug();
    if (status && !source.isNull())
        text += std::string(" (curve ") + MFnDependencyNode(source.node()).name().asChar() + ")";
    return text + ": ";
}

/// A braid whose fibers, samples or hull smoothing would take more than they may is left out, and
/// said so.
void WarnBraidRefused(const MObject& core, std::uint64_t braid, const std::string& refusal) {
    MGlobal::displayWarning((BraidWarningPrefix(core, braid) + refusal).c_str());
}

/// The plug a user types the density of debris slot `slot` of braid `braid` into: the debris
/// node's "inDebrisDensity" behind the curve's slot, or the farthest plug the connections reach.
std::string DebrisDensityPlugName(const MObject& core, unsigned slot, unsigned braid) {
    MStatus status;
    MPlug plug = MPlug(core, s_allDebrisAttr.getInDebrisParamsAttr()).elementByLogicalIndex(slot, &status);
    if (status) plug = plug.child(s_allDebrisAttr.getCurveDebrisParamsAttr(), &status);
    if (status) plug = plug.elementByLogicalIndex(braid, &status);
    if (!status) return "debris slot " + std::to_string(slot);
    for (int hop = 0; hop < 4; ++hop) {
        const MPlug source = plug.source(&status);
        if (!status || source.isNull()) break;
        plug = source;
    }
    MFnDependencyNode fn(plug.node());
    if (fn.typeName() == "ymBraidDebris") return std::string(fn.name().asChar()) + ".inDebrisDensity";
    return plug.partialName(true).asChar();
}

/// A debris slot whose instances or baked mesh would hold more than they may is left out, and
/// said so with what was typed.
std::string DebrisRefusalText(const std::string& plug, double density, unsigned braid, unsigned slot,
                              const orvo::trelix::DebrisRefusal& refused, const char* what) {
    char value[32];
    std::snprintf(value, sizeof value, "%.17g", density);
    return plug + " " + value + " asks braid " + std::to_string(braid) + ", slot " + std::to_string(slot) +
           " for " + std::to_string(refused.instances) + " " + what + " (" + std::to_string(refused.bytes) +
           " bytes), more than the " + std::to_string(refused.bound) +
           " bytes a debris slot may take now; it is left out";
}
/// The text is returned too, for the record the exports read.
std::string WarnDebrisRefused(const MObject& core, const std::string& plug, double density, unsigned braid,
                              unsigned slot, const orvo::trelix::DebrisRefusal& refused, const char* what) {
    const std::string text = DebrisRefusalText(plug, density, braid, slot, refused, what);
    MGlobal::displayWarning((BraidWarningPrefix(core, braid) + text).c_str());
    return text;
}
MayaDeformerInputAttr s_allDeformerAttr;
MayaWindMotionInputAttr s_allWindMotionAttr;

MObject s_inScalpMesh;
MObject s_inScalpMeshClipMask;
MObject s_inScalpMeshToggleDisplay;
MObject s_inLockTopology;
MObject s_inDisplayColor;
MObject s_inColorFromNormals;
MObject s_inShowFlyAways;
MObject s_inpheomelaninEumelaninMix;
MObject s_inmelaninDensity;
MObject s_incoefficientSaturation;
MObject s_intint;
MObject s_intintToAbsorption;
MObject s_inbetaR;
MObject s_inhairWidthMultiplier;
MObject s_outUpToDate;
MObject s_materialUpToDate;
MObject s_outBraidCurvesParent;
MObject s_outBraidCurvesChild;
MObject s_outBraidMeshes;
MObject s_outBraidDebrisParent;
MObject s_outBraidDebrisChild;
MObject s_outBraidFAGuidesParent;
MObject s_outBraidFAGuidesChild;
MObject s_outBoundingHulls;
MObject s_outBoundingHullsNumSegments;
MObject s_inFAGuideToFiberRatio;
MObject s_inFAGuideNumIterations;
MObject s_inFAGuideSegmentLength;
MObject s_inBHullsNumRadialDiv;
MObject s_inBHullsSegmentLength;
MObject s_inBHullsMinNumSegments;
MObject s_inBHullsMaxNumSegments;
MObject s_setRefPoseControl;
MObject s_arnoldMaterial;
MObject s_arnoldOpaque;
MObject s_arnoldSelfShadows;
MObject s_arnoldMatte;

/// Render-mode transitions (Disabled 0, Strands 1, Fibers 2), indexed by old mode * 3 + new mode.
const std::uint32_t s_renderDirtyFlags[9] = {0, 0x200, 0x400, 0x200, 0, 0x2, 0x400, 0x2, 0};

/// A bounding hull's ring count and segment count are scene values; past these the tube would
/// ask for more memory than any viewport or exporter can use.
constexpr unsigned kMaxBoundingHullRadialDiv = 64;
constexpr unsigned kMinBoundingHullRadialDiv = 4;
constexpr std::uint32_t kMaxBoundingHullSegments = 1u << 16;
/// k-means passes of the fly-away guides.
constexpr int kMaxFlyAwayGuideIterations = 10000;

/// Reports a failed call with the position of this line and returns its status.
#define CORE_CHECK(status, call)            \
    do {                                    \
        if (!(status)) {                    \
            TRELIX_REPORT((status), (call)); \
            return (status);                \
        }                                   \
    } while (0)

/// (x, y, z, 1) times a row-vector 4x4 matrix.
MPoint TimesFrame(double x, double y, double z, const double (*m)[4]) {
    return MPoint(x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0], x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1],
                  x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2]);
}

int ClampInt(int value, int lo, int hi) { return std::max(lo, std::min(value, hi)); }

/// The braid outputs a plug may be: a braid's mesh, hull or hull segment count (an element of a flat
/// array, one per braid), or one of a braid's strand curves, baked debris meshes or fly-away guides (an
/// element of the child array of a compound array's element).
enum class BraidOutput {
    None,
    StrandCurve,
    BraidMesh,
    BakedDebris,
    FlyAwayGuide,
    BoundingHull,
    HullSegments
};

BraidOutput FlatOutput(const MObject& attribute) {
    if (attribute == s_outBraidMeshes) return BraidOutput::BraidMesh;
    if (attribute == s_outBoundingHulls) return BraidOutput::BoundingHull;
    if (attribute == s_outBoundingHullsNumSegments) return BraidOutput::HullSegments;
    return BraidOutput::None;
}

BraidOutput CompoundOutput(const MObject& attribute) {
    if (attribute == s_outBraidCurvesParent) return BraidOutput::StrandCurve;
    if (attribute == s_outBraidDebrisParent) return BraidOutput::BakedDebris;
    if (attribute == s_outBraidFAGuidesParent) return BraidOutput::FlyAwayGuide;
    return BraidOutput::None;
}

/// The array attribute at the top of an output's plugs.
const MObject& OutputArray(BraidOutput kind) {
    switch (kind) {
        case BraidOutput::StrandCurve:
            return s_outBraidCurvesParent;
        case BraidOutput::BakedDebris:
            return s_outBraidDebrisParent;
        case BraidOutput::FlyAwayGuide:
            return s_outBraidFAGuidesParent;
        case BraidOutput::BoundingHull:
            return s_outBoundingHulls;
        case BraidOutput::HullSegments:
            return s_outBoundingHullsNumSegments;
        default:
            return s_outBraidMeshes;
    }
}

/// What a pulled plug stands for: one element of an output, or, pulled whole (an output array, as a
/// getAttr of it, a count of its elements or a connection of the whole array pulls it; or one braid's
/// compound element or its child array), every element beneath it. A whole pull that the node left to
/// the host would be marked clean with nothing written, and each element read after it would hold no
/// data or an earlier state's, where its own pull gives the braid's present output.
struct OutputPull {
    BraidOutput kind = BraidOutput::None;
    bool whole = false;      // every element beneath the plug
    bool allBraids = false;  // a whole output array: every braid's elements
    unsigned braid = 0, element = 0;
};

OutputPull AnalysePull(const MPlug& plug) {
    OutputPull pull;
    if (plug.isElement()) {
        const MPlug array = plug.array();
        const MObject attribute = array.attribute();
        if ((pull.kind = FlatOutput(attribute)) != BraidOutput::None) {
            pull.braid = plug.logicalIndex();
        } else if ((pull.kind = CompoundOutput(attribute)) != BraidOutput::None) {
            pull.whole = true;
            pull.braid = plug.logicalIndex();
        } else if (array.isChild() && array.parent().isElement()) {
            const MPlug parent = array.parent();
            if ((pull.kind = CompoundOutput(parent.array().attribute())) != BraidOutput::None) {
                pull.braid = parent.logicalIndex();
                pull.element = plug.logicalIndex();
            }
        }
        return pull;
    }
    const MObject attribute = plug.attribute();
    if ((pull.kind = FlatOutput(attribute)) != BraidOutput::None ||
        (pull.kind = CompoundOutput(attribute)) != BraidOutput::None) {
        pull.whole = pull.allBraids = true;
    } else if (plug.isChild() && plug.parent().isElement() &&
               (pull.kind = CompoundOutput(plug.parent().array().attribute())) != BraidOutput::None) {
        pull.whole = true;
        pull.braid = plug.parent().logicalIndex();
    }
    return pull;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// State

/// The drawing entry of one debris slot of a braid: one instance drawer per prototype mesh.
struct SingleDebrisGL {
    std::unique_ptr<orvo::trelix::gl::InstancesGL[]> instances;
    std::uint64_t numMeshes = 0;
    /// The prototype cache's id of the slot's prototype path; kNoPrototype once the slot's debris
    /// was removed.
    std::uint32_t prototypeId = MayaBraidCoreNode::kNoPrototype;
};

/// What the node keeps for drawing one braid. Members go last to first: the debris instances,
/// then the tubes, then the fibers.
struct PerBraidGLBuffers {
    orvo::trelix::gl::FibersGL fibers;
    orvo::trelix::gl::TubesGL tubes;
    std::vector<SingleDebrisGL> debris;
};

/// The meshes a debris prototype path names, loaded once per node for the baked-debris output.
struct LoadedDebrisPrototype {
    std::vector<std::unique_ptr<orvo::trelix::Mesh>> meshes;
};

struct PerBraidDeformerRefPose {
    std::vector<std::uint32_t> vertexCounts;
    std::vector<float> points;
};

class MayaBraidCoreNode::Internals {
public:
    virtual ~Internals() {
        clearGL();
        perBraidGL.clear();
        braids.reset();
    }

    std::unique_ptr<BraidSet> braids = std::make_unique<BraidSet>();
    std::vector<std::unique_ptr<PerBraidGLBuffers>> perBraidGL;
    /// GL records of removed braids and debris slots: evaluation may run without the viewport's
    /// context, so their buffers are deleted at the next GL update or clear, which have it.
    std::vector<std::unique_ptr<PerBraidGLBuffers>> retiredGL;
    std::vector<std::unique_ptr<PerBraidDeformerRefPose>> pendingRefPoses;
    std::vector<std::uint32_t> dirty;
    DebrisPrototypeCache prototypes;
    /// By prototype id, filled on the first bake that needs it.
    std::vector<std::unique_ptr<LoadedDebrisPrototype>> loadedPrototypes;
    orvo::trelix::gl::MeshGL scalpGL;
    std::uint32_t nodeDirty = 0;
    /// The debris slots the scene holds (ascending), and one past the highest.
    std::vector<unsigned> debrisSlots;
    std::uint32_t numDebris = 0;
    /// The braids' reference data were read from their curves since the last scalp update: a
    /// refusal of damaged connections is said once per read, not at every update that meets it.
    bool refDataRead = false;
    float displayColor[3] = {0.5f, 0.5f, 0.5f};
    bool colorFromNormals = false;
    bool showFlyAways = false;
    bool displayScalp = false;
    std::vector<double> boundingHullVertices;
    MPointArray boundingHullPoints;
    MIntArray boundingHullFaceCounts;
    MIntArray boundingHullFaceConnects;
    MFloatArray boundingHullU;
    MFloatArray boundingHullV;
    MIntArray boundingHullUVIds;
    std::vector<std::string>* trace = nullptr;
    /// Per braid, what its last debris bake left out (the reasons, each naming the braid), read by
    /// the exports after they pulled the bake.
    std::vector<std::vector<std::string>> debrisLeftOut;
    /// Per input element, why its last read failed (naming the braid), empty when it read or is gone:
    /// the braid's slot is cleared, and the exports say why the braid is not among theirs.
    std::vector<std::string> unreadInputs;
    /// The work the fly-away clumpings of one export share, in picoseconds of one core (null outside an
    /// export: each evaluation then takes the bound alone), and per braid why its last clumping was left
    /// out of it, read by the export after it pulled the braid's guides.
    std::uint64_t* flyAwayWork = nullptr;
    std::vector<std::string> flyAwayLeftOut;

    void note(const char* step) {
        if (trace) trace->push_back(step);
    }
    std::size_t slotCount() const { return braids->getNumBraids(); }
    SingleBraidData* slot(std::size_t i) {
        // The braid set hands its slots out as their input records; each is a SingleBraidData.
        return i < slotCount() && braids->getBraid(i) ? static_cast<SingleBraidData*>(braids->editBraidData(i))
                                                       : nullptr;
    }

    SingleBraidData* findOrCreateBraid(unsigned index);
    void clearSlot(unsigned index);
    void dirtyAllBraids(std::uint32_t bits) {
        for (std::size_t i = 0; i < dirty.size(); ++i)
            if (braids->getBraid(i)) dirty[i] |= bits;
    }
    void mark(std::uint32_t bits, unsigned braid);

    void updateScalpGeometry(MDataBlock& block);
    void updateInputBraids(MDataBlock& block);
    void updateLockTopology(MDataBlock& block, MObject node);
    void updateInputDebris(MDataBlock& block);
    /// Removes braid i's debris of slot d and its drawing entry.
    void dropDebrisSlot(unsigned i, unsigned d);
    void updateInputDeformers(MDataBlock& block);
    void updateInputWindMotion(MDataBlock& block, const MObject& self);
    void updateOutputStrands(const MObject& self);
    void updateScalpConnections(const MObject& self);
    void updateDebrisInstances(const MObject& self);
    void updateDeformerBindings();
    void updateWindMotionSetup();
    void updateDisplayColor(MDataBlock& block);
    void readBraidsRefData(MObject node);
    std::uint64_t writeBraidsRefData(MObject node);
    std::uint64_t writeBraidsScalpPath(const char* path, MObject node);
    void clearGL();
    void updateGL(const MObject& self);
    void drawGL(const MMatrix& view, const MMatrix& projection, bool wireframe);
    /// Keeps a debris slot's drawing entry until the GL context is at hand.
    void retireDebrisGL(SingleDebrisGL& entry);
    /// The meshes of prototype `id`: the file's, or the default shape when it cannot be loaded.
    const LoadedDebrisPrototype& loadPrototype(std::uint32_t id);

    void exportBoundingHullNumSegments(MDataBlock& block, unsigned braid);
    void exportBoundingHull(MDataBlock& block, unsigned braid, const MObject& core);
    void exportBraidStrandCurve(MDataBlock& block, unsigned braid, unsigned strand);
    void exportBraidMesh(MDataBlock& block, unsigned braid);
    /// Every element beneath an output pulled whole, each as its own pull writes it (below).
    void exportWhole(MDataBlock& block, const OutputPull& pull, const MObject& self);
    void exportBraidFlyAwayGuides(MDataBlock& block, unsigned braid, const MObject& core);
    void exportBraidBakedDebris(MDataBlock& block, unsigned braid, unsigned element, const MObject& self);
};

SingleBraidData* MayaBraidCoreNode::Internals::findOrCreateBraid(unsigned index) {
    if (index >= BraidSet::kMaxNumBraids) return nullptr;
    const std::size_t need = std::size_t(index) + 1;
    if (braids->getNumBraids() < need) braids->setNumBraids(need);
    if (perBraidGL.size() < need) perBraidGL.resize(need);
    if (dirty.size() < need) dirty.resize(need, 0);
    if (!perBraidGL[index]) {
        perBraidGL[index] = std::make_unique<PerBraidGLBuffers>();
        dirty[index] = kDirtyBraidInput | kDirtyDebrisInput;
        nodeDirty |= kDirtyReadRefData | kDirtyDebrisInput;
    }
    return static_cast<SingleBraidData*>(braids->editBraidData(index));
}

void MayaBraidCoreNode::Internals::clearSlot(unsigned index) {
    braids->clearBraidData(index);
    if (index < perBraidGL.size() && perBraidGL[index]) retiredGL.push_back(std::move(perBraidGL[index]));
    if (index < dirty.size()) dirty[index] = 0;
    nodeDirty |= kDirtyScalpConnections;
}

void MayaBraidCoreNode::Internals::mark(std::uint32_t bits, unsigned braid) {
    nodeDirty |= bits;
    if (braid == kAllBraids) {
        dirtyAllBraids(bits);
        return;
    }
    if (findOrCreateBraid(braid)) dirty[braid] |= bits;
}

void MayaBraidCoreNode::Internals::retireDebrisGL(SingleDebrisGL& entry) {
    if (!entry.instances) return;
    if (retiredGL.empty() || !retiredGL.back()) retiredGL.push_back(std::make_unique<PerBraidGLBuffers>());
    retiredGL.back()->debris.push_back(std::move(entry));
    entry = SingleDebrisGL();
}

void MayaBraidCoreNode::Internals::clearGL() {
    retiredGL.clear();
    for (std::size_t i = 0; i < perBraidGL.size(); ++i) {
        if (!braids->getBraid(i) || !perBraidGL[i]) continue;
        findOrCreateBraid(static_cast<unsigned>(i));
        PerBraidGLBuffers& gl = *perBraidGL[i];
        gl.tubes.clearGL();
        gl.fibers.clearGL();
        for (SingleDebrisGL& entry : gl.debris)
            for (std::uint64_t j = 0; entry.instances && j < entry.numMeshes; ++j) entry.instances[j].clearGL();
        dirty[i] |= kDirtyTubes | kDirtyFibers | kDirtyDebrisBake;
    }
    scalpGL.clearGL();
    prototypes.clearGL();
}

// ---------------------------------------------------------------------------------------------
// Input updates

void MayaBraidCoreNode::Internals::updateScalpGeometry(MDataBlock& block) {
    if (!(nodeDirty & kDirtyScalpGeometry)) return;
    note("updateScalpGeometry");
    orvo::trelix::Mesh& mesh = braids->editScalp().editScalpMesh();
    MStatus meshStatus, maskStatus;
    MDataHandle meshHandle = block.inputValue(s_inScalpMesh, &meshStatus);
    MDataHandle maskHandle = block.inputValue(s_inScalpMeshClipMask, &maskStatus);
    if (!meshStatus || !maskStatus) {
        mesh.triangleEdges.clear();
        mesh.edges.clear();
        mesh.setNumVertices(0);
        mesh.setNumTriangles(0);
    } else {
        MDoubleArray mask;
        MObject maskData = maskHandle.data();
        if (!maskData.isNull()) mask = MFnDoubleArrayData(maskData).array();
        ConvertFromMayaMesh(mesh, meshHandle.data(), mask.length() ? &mask[0] : nullptr, mask.length());
    }
    nodeDirty &= ~std::uint32_t(kDirtyScalpGeometry);
    nodeDirty |= kDirtyScalpConnections;
}

void MayaBraidCoreNode::Internals::updateInputBraids(MDataBlock& block) {
    note("updateInputBraids");
    auto elementIndex = [&](unsigned j) -> unsigned {
        const int index = s_allBraidAttr.getBraidPlugIdx(block, j);
        return index < 0 ? kAllBraids : static_cast<unsigned>(index);
    };
    unsigned j = 0;
    unsigned next = elementIndex(j++);
    if (slotCount() != 0 || next != kAllBraids) {
        for (unsigned i = 0; i < BraidSet::kMaxNumBraids; ++i) {
            if (i < next || i > next) {
                if (braids->getBraid(i)) clearSlot(i);
                // An element that is gone took its braid with it: nothing is left out.
                if (i < unreadInputs.size()) unreadInputs[i].clear();
            } else {
                SingleBraidData* braid = findOrCreateBraid(i);
                next = elementIndex(j++);
                if (!braid) break;
                const std::uint32_t word = dirty[i];
                const int oldMode = braid->renderMode;
                std::string why = "its braid properties, render mode or layout input is not connected";
                bool ok = s_allBraidAttr.getInputBraidProperties(*braid, block, i);
                if (ok && (word & kDirtyBraidInput))
                    ok = s_allBraidAttr.getBraidCurveData(braid->curve, braid->worldMatrix, block, i, &why);
                if (unreadInputs.size() <= i) unreadInputs.resize(std::size_t(i) + 1);
                unreadInputs[i].clear();
                if (!ok) {
                    clearSlot(i);
                    unreadInputs[i] = "braid " + std::to_string(i) + ": " + why + "; the braid is left out";
                } else {
                    const int newMode = braid->renderMode;
                    if (newMode != oldMode && oldMode >= 0 && oldMode < 3 && newMode >= 0 && newMode < 3)
                        dirty[i] |= s_renderDirtyFlags[oldMode * 3 + newMode];
                    if (dirty[i] & (kDirtyBraidInput | kDirtyRebuildStrands)) {
                        braid->finalStrands.clear();
                        braid->rootStrand = Strand();
                    }
                }
            }
            if (!(i + 1 < slotCount() || next != kAllBraids)) break;
        }
        if (next != kAllBraids && next >= BraidSet::kMaxNumBraids) {
            // A scene may name any element; the braids past the limit are left out, and said so.
            const std::string text = "ymBraidCore: braid curve inputs from index " + std::to_string(next) +
                                     " on are ignored; braid indices stop at " +
                                     std::to_string(BraidSet::kMaxNumBraids - 1);
            MGlobal::displayError(text.c_str());
        }
        for (std::size_t i = 0; i < slotCount(); ++i) {
            const SingleBraidData* braid = braids->getBraid(i);
            if (braid && !braid->isEmpty()) return;
        }
    }
    // Every present braid is about to be rebuilt (or there is none): the frame may move freely.
    note("centerParentFrame");
    braids->centerParentFrame();
    dirtyAllBraids(kDirtyDeformerInput);
    nodeDirty |= kDirtyDeformerInput;
}

void MayaBraidCoreNode::Internals::updateLockTopology(MDataBlock& block, MObject node) {
    const bool wasLocked = braids->lockTopology;
    braids->lockTopology = block.inputValue(s_inLockTopology).asBool();
    if (!braids->lockTopology) return;
    if (!wasLocked) nodeDirty |= kDirtyReadRefData;
    if (nodeDirty & kDirtyReadRefData) {
        nodeDirty &= ~std::uint32_t(kDirtyReadRefData);
        readBraidsRefData(node);
    }
}

void MayaBraidCoreNode::Internals::readBraidsRefData(MObject node) {
    note("readRefDataFromCurves");
    s_allBraidAttr.readRefDataFromCurves(*braids, node);
    refDataRead = true;
}

namespace {

/// The current element index of an input array walk; kAllBraids when the handle has no element,
/// the query fails or the index is past the braid limit (no braid can take it).
unsigned CurrentBraidElement(MArrayDataHandle& handle) {
    MStatus status;
    const unsigned index = handle.elementIndex(&status);
    return status && index < BraidSet::kMaxNumBraids ? index : MayaBraidCoreNode::kAllBraids;
}

unsigned NextBraidElement(MArrayDataHandle& handle) {
    return handle.next() ? CurrentBraidElement(handle) : MayaBraidCoreNode::kAllBraids;
}

}  // namespace

void MayaBraidCoreNode::Internals::updateInputDebris(MDataBlock& block) {
    if (!(nodeDirty & kDirtyDebrisInput)) return;
    nodeDirty &= ~std::uint32_t(kDirtyDebrisInput);
    // Only the slots the scene holds are read: their numbers are the scene's, and the ones between
    // them have nothing to read.
    debrisSlots = s_allDebrisAttr.getDebrisSlots(block);
    numDebris = debrisSlots.empty() ? 0 : debrisSlots.back() + 1;
    std::vector<char> present(numDebris, 0);
    const std::size_t count = slotCount();
    for (const unsigned d : debrisSlots) {
        present[d] = 1;
        MStatus status;
        MArrayDataHandle handle = s_allDebrisAttr.getInputDebrisHandle(status, block, d);
        if (!status) continue;
        unsigned idx = handle.elementCount() ? CurrentBraidElement(handle) : kAllBraids;
        for (unsigned i = 0; i < count || idx != kAllBraids; ++i) {
            // Elements come in ascending order; one behind the walk is passed over.
            while (idx != kAllBraids && idx < i) idx = NextBraidElement(handle);
            if (i == idx) {
                SingleBraidData* braid = findOrCreateBraid(i);
                if (braid && (dirty[i] & kDirtyDebrisInput)) {
                    note("readDebris");
                    if (braid->debris.size() <= d) braid->debris.resize(d + 1);
                    std::vector<SingleDebrisGL>& entries = perBraidGL[i]->debris;
                    if (entries.size() <= d) entries.resize(d + 1);
                    if (!braid->debris[d]) braid->debris[d] = std::make_unique<orvo::trelix::DebrisData>();
                    MString* path = nullptr;
                    if (s_allDebrisAttr.getInputDebrisProperties(*braid->debris[d], path, handle)) {
                        dirty[i] |= kDirtyDebrisInstances;
                        nodeDirty |= kDirtyDebrisInstances;
                        entries[d].prototypeId = prototypes.getPrototypeId(path ? path->asChar() : "");
                    }
                }
                idx = NextBraidElement(handle);
            } else {
                dropDebrisSlot(i, d);
            }
        }
    }
    for (std::size_t i = 0; i < count && i < dirty.size(); ++i)
        if (braids->getBraid(i)) dirty[i] &= ~std::uint32_t(kDirtyDebrisInput);
    // Slots the scene no longer holds (their debris nodes were removed): kept, they would still be
    // drawn and baked.
    for (std::size_t i = 0; i < slotCount(); ++i) {
        SingleBraidData* braid = slot(i);
        if (braid)
            for (std::size_t d = 0; d < braid->debris.size() && d < numDebris; ++d)
                if (!present[d]) dropDebrisSlot(unsigned(i), unsigned(d));
        if (braid && braid->debris.size() > numDebris) braid->debris.resize(numDebris);
        if (i < perBraidGL.size() && perBraidGL[i] && perBraidGL[i]->debris.size() > numDebris) {
            for (std::size_t d = numDebris; d < perBraidGL[i]->debris.size(); ++d)
                retireDebrisGL(perBraidGL[i]->debris[d]);
            perBraidGL[i]->debris.resize(numDebris);
        }
    }
}

void MayaBraidCoreNode::Internals::dropDebrisSlot(unsigned i, unsigned d) {
    SingleBraidData* braid = slot(i);
    if (!braid) return;
    if (d < braid->debris.size()) braid->debris[d].reset();
    if (i < perBraidGL.size() && perBraidGL[i] && d < perBraidGL[i]->debris.size()) {
        retireDebrisGL(perBraidGL[i]->debris[d]);
        perBraidGL[i]->debris[d] = SingleDebrisGL();
    }
}

void MayaBraidCoreNode::Internals::updateInputDeformers(MDataBlock& block) {
    if (!(nodeDirty & kDirtyDeformerInput)) return;
    nodeDirty &= ~std::uint32_t(kDirtyDeformerInput);
    const std::size_t count = slotCount();
    pendingRefPoses.resize(count);
    MStatus status;
    MArrayDataHandle handle = s_allDeformerAttr.getInputDeformerHandle(status, block);
    if (!status) return;
    unsigned idx = handle.elementCount() ? CurrentBraidElement(handle) : kAllBraids;
    for (unsigned i = 0; i < count || idx != kAllBraids; ++i) {
        while (idx != kAllBraids && idx < i) idx = NextBraidElement(handle);
        if (i == idx) {
            SingleBraidData* braid = findOrCreateBraid(i);
            if (braid && (dirty[i] & kDirtyDeformerInput)) {
                note("readDeformer");
                if (!braid->flyAwayGuides) braid->flyAwayGuides = std::make_unique<orvo::trelix::DeformerData>();
                std::vector<unsigned> counts;
                std::vector<float> refPoints;
                if (s_allDeformerAttr.getInputDeformerProperties(*braid->flyAwayGuides, counts, refPoints, handle,
                                                                 braids->parentFrame)) {
                    if (pendingRefPoses.size() <= i) pendingRefPoses.resize(i + 1);
                    std::uint32_t bits = kDirtyFibers | kDirtyDebrisBake;
                    if (!pendingRefPoses[i] && !counts.empty() && !refPoints.empty()) {
                        auto pose = std::make_unique<PerBraidDeformerRefPose>();
                        pose->vertexCounts.assign(counts.begin(), counts.end());
                        pose->points = std::move(refPoints);
                        pendingRefPoses[i] = std::move(pose);
                        bits |= kDirtyDeformerBinding;
                    }
                    dirty[i] |= bits;
                    nodeDirty |= bits;
                } else {
                    braid->flyAwayGuides.reset();
                }
            }
            idx = NextBraidElement(handle);
        } else if (SingleBraidData* braid = slot(i)) {
            braid->flyAwayGuides.reset();
        }
    }
    for (std::size_t i = 0; i < count && i < dirty.size(); ++i)
        if (braids->getBraid(i)) dirty[i] &= ~std::uint32_t(kDirtyDeformerInput);
}

void MayaBraidCoreNode::Internals::updateInputWindMotion(MDataBlock& block, const MObject& self) {
    if (!(nodeDirty & kDirtyWindInput)) return;
    nodeDirty &= ~std::uint32_t(kDirtyWindInput);
    MStatus status;
    MArrayDataHandle handle = s_allWindMotionAttr.getInputWindMotionHandle(status, block);
    const std::size_t count = slotCount();
    unsigned idx = handle.elementCount() ? CurrentBraidElement(handle) : kAllBraids;
    for (unsigned i = 0; i < count || idx != kAllBraids; ++i) {
        // Elements come in ascending order; one behind the walk is passed over.
        while (idx != kAllBraids && idx < i) idx = NextBraidElement(handle);
        // An element no wind reaches any more (its curve disconnected, or the connection undone) keeps
        // the values it last received: the braid has no wind.
        if (i == idx && !s_allWindMotionAttr.isElementFed(self, i)) {
            SingleBraidData* braid = slot(i);
            if (braid && braid->windMotion) {
                braid->windMotion.reset();
                dirty[i] |= 0xC00u;
                nodeDirty |= 0xC00u;
            }
            idx = NextBraidElement(handle);
        } else if (i == idx) {
            SingleBraidData* braid = findOrCreateBraid(i);
            if (braid && (dirty[i] & kDirtyWindInput)) {
                note("readWindMotion");
                const bool created = !braid->windMotion;
                if (created) braid->windMotion = std::make_unique<orvo::trelix::WindMotionData>();
                if (s_allWindMotionAttr.getInputWindMotionProperties(*braid->windMotion, handle)) {
                    const std::uint32_t bits = created ? 0xD00u : 0xC00u;
                    dirty[i] |= bits;
                    nodeDirty |= bits;
                } else {
                    braid->windMotion.reset();
                }
            }
            idx = NextBraidElement(handle);
        } else if (SingleBraidData* braid = slot(i)) {
            braid->windMotion.reset();
        }
    }
    for (std::size_t i = 0; i < count && i < dirty.size(); ++i)
        if (braids->getBraid(i)) dirty[i] &= ~std::uint32_t(kDirtyWindInput);
}

void MayaBraidCoreNode::Internals::updateOutputStrands(const MObject& self) {
    bool empty = false;
    for (std::size_t i = 0; i < slotCount() && !empty; ++i) {
        const SingleBraidData* braid = braids->getBraid(i);
        empty = braid && braid->isEmpty();
    }
    if (empty) note("updateAllEmptyBraidStrands");
    braids->updateAllEmptyBraidStrands(false, true);
    for (std::size_t i = 0; i < dirty.size(); ++i) {
        if (!braids->getBraid(i) || !(dirty[i] & (kDirtyBraidInput | kDirtyRebuildStrands))) continue;
        // Said once per edit: the refused braid stays empty and is tried again at every update.
        const std::string refusal = braids->strandRefusal(i);
        if (!refusal.empty()) WarnBraidRefused(self, i, refusal);
        dirty[i] &= ~std::uint32_t(kDirtyBraidInput | kDirtyRebuildStrands);
        dirty[i] |= kDirtyStrandGeometry | kDirtyDebrisInstances | kDirtyTubes | kDirtyBoundingHull;
        nodeDirty |= kDirtyScalpConnections | kDirtyDebrisInstances;
    }
}

void MayaBraidCoreNode::Internals::updateScalpConnections(const MObject& self) {
    if (!(nodeDirty & kDirtyScalpConnections)) return;
    nodeDirty &= ~std::uint32_t(kDirtyScalpConnections);
    if (!braids->getScalp().hasValidMesh()) return;
    note("updateScalpConnections");
    braids->updateScalpConnections();
    for (std::size_t i = 0; i < braids->getNumBraids(); ++i) {
        const std::string refusal = braids->scalpRefusal(i);
        if (!refusal.empty()) WarnBraidRefused(self, i, refusal);
    }
    std::string reason;
    std::uint64_t braid = 0;
    if (refDataRead && braids->damagedScalpConnections(reason, braid)) {
        const std::string text = "ymBraidCore: the stored scalp connections of braid " + std::to_string(braid) +
                                 " are refused (" + reason + "); the connections are found anew";
        MGlobal::displayWarning(text.c_str());
    }
    refDataRead = false;
    dirtyAllBraids(kDirtyStrandGeometry | kDirtyTubes);
}

void MayaBraidCoreNode::Internals::updateDebrisInstances(const MObject& self) {
    if (!(nodeDirty & kDirtyDebrisInstances)) return;
    nodeDirty &= ~std::uint32_t(kDirtyDebrisInstances);
    // A braid whose debris settings were read or whose strands were rebuilt has its instances
    // placed anew: placement depends on the hulls and the settings, and both changed.
    for (std::size_t i = 0; i < dirty.size(); ++i) {
        SingleBraidData* braid = slot(i);
        if (!braid || !(dirty[i] & kDirtyDebrisInstances)) continue;
        for (auto& debris : braid->debris)
            if (debris) debris->instances = orvo::trelix::LocalDebrisInstances();
    }
    note("updateAllEmptyBraidDebris");
    braids->updateAllEmptyBraidDebris(false);
    for (std::size_t i = 0; i < dirty.size(); ++i) {
        if (!braids->getBraid(i) || !(dirty[i] & kDirtyDebrisInstances)) continue;
        // Said once per edit, as the refused braids are.
        const auto& slots = braids->getBraid(i)->debris;
        for (std::size_t d = 0; d < slots.size(); ++d)
            if (slots[d] && slots[d]->refused.bytes != 0)
                WarnDebrisRefused(self, DebrisDensityPlugName(self, unsigned(d), unsigned(i)),
                                  slots[d]->properties.DebrisDensity, unsigned(i), unsigned(d),
                                  slots[d]->refused, "instances");
        dirty[i] = (dirty[i] & ~std::uint32_t(kDirtyDebrisInstances)) | kDirtyDebrisBake;
    }
}

void MayaBraidCoreNode::Internals::updateDeformerBindings() {
    if (!(nodeDirty & kDirtyDeformerBinding)) return;
    nodeDirty &= ~std::uint32_t(kDirtyDeformerBinding);
    pendingRefPoses.resize(slotCount());
    for (std::size_t i = 0; i < dirty.size() && i < pendingRefPoses.size(); ++i) {
        if (!braids->getBraid(i) || !(dirty[i] & kDirtyDeformerBinding)) continue;
        if (pendingRefPoses[i]) {
            note("bindFlyAwayGuides");
            braids->bindFlyAwayGuides(pendingRefPoses[i]->points, pendingRefPoses[i]->vertexCounts, i);
            pendingRefPoses[i].reset();
        }
        dirty[i] = (dirty[i] & ~std::uint32_t(kDirtyDeformerBinding)) | kDirtyFibers | kDirtyDebrisBake;
        nodeDirty |= kDirtyFibers | kDirtyDebrisBake;
    }
}

void MayaBraidCoreNode::Internals::updateWindMotionSetup() {
    if (!(nodeDirty & kDirtyWindSetup)) return;
    nodeDirty &= ~std::uint32_t(kDirtyWindSetup);
    for (std::size_t i = 0; i < dirty.size(); ++i) {
        if (!braids->getBraid(i) || !(dirty[i] & kDirtyWindSetup)) continue;
        note("setupWindMotion");
        braids->setupWindMotion(i);
        dirty[i] = (dirty[i] & ~std::uint32_t(kDirtyWindSetup)) | kDirtyFibers | kDirtyDebrisBake;
        nodeDirty |= kDirtyFibers | kDirtyDebrisBake;
    }
}

void MayaBraidCoreNode::Internals::updateDisplayColor(MDataBlock& block) {
    const float3& color = block.inputValue(s_inDisplayColor).asFloat3();
    for (int k = 0; k < 3; ++k) displayColor[k] = color[k];
    colorFromNormals = block.inputValue(s_inColorFromNormals).asBool();
    showFlyAways = block.inputValue(s_inShowFlyAways).asBool();
}

std::uint64_t MayaBraidCoreNode::Internals::writeBraidsRefData(MObject node) {
    return s_allBraidAttr.writeRefDataToCurves(*braids, node);
}

std::uint64_t MayaBraidCoreNode::Internals::writeBraidsScalpPath(const char* path, MObject node) {
    return s_allBraidAttr.writeScalpMeshPathToCurves(path, node);
}

// ---------------------------------------------------------------------------------------------
// Outputs

namespace {

/// The logical indices an output array holds before a pass builds it again: the builder starts
/// from them, so what the pass does not make again must be removed.
std::vector<unsigned> HeldElements(MArrayDataHandle& array) {
    std::vector<unsigned> held;
    for (unsigned i = 0, n = array.elementCount(); i < n; ++i)
        if (array.jumpToArrayElement(i)) held.push_back(array.elementIndex());
    return held;
}

/// Removes the elements of an earlier pass that this pass (`made`, by logical index) did not make
/// again, so that a guide now too short or a debris slot now empty leaves nothing stale behind.
void RemoveElementsNotMadeAgain(MArrayDataBuilder& builder, const std::vector<unsigned>& earlier,
                                const std::vector<bool>& made) {
    for (unsigned index : earlier)
        if (index >= made.size() || !made[index]) builder.removeElement(index);
}

/// The bounding hull's segment count: the measured curve's length in segment lengths, rounded,
/// clamped to [min(minimum, maximum), maximum].
std::uint32_t GetBoundingHullNumSegments(MDataBlock& block, const orvo::trelix::InputBraidData& data) {
    const bool locked = block.inputValue(s_inLockTopology).asBool();
    const orvo::trelix::CurveData& curve = locked && data.refCurve.isUsable() ? data.refCurve : data.curve;
    const std::uint32_t maximum =
        std::min<std::uint32_t>(std::max(block.inputValue(s_inBHullsMaxNumSegments).asInt(), 1), kMaxBoundingHullSegments);
    const std::uint32_t minimum = std::max(block.inputValue(s_inBHullsMinNumSegments).asInt(), 1);
    const double segmentLength = block.inputValue(s_inBHullsSegmentLength).asDouble();
    double length = 0.0;
    if (curve.isUsable())
        length = orvo::trelix::ComputeNURBSCurveLength(reinterpret_cast<const double(*)[4]>(curve.cvs.data()),
                                                       static_cast<unsigned>(curve.numCVs()), curve.knots.data(), 3,
                                                       1e-4);
    double x = length / segmentLength + 0.5;
    // fmin takes the maximum over a NaN (segment length 0 with a zero length) as well.
    x = std::fmin(x, double(maximum));
    if (!(x >= 0.0)) x = 0.0;
    const std::uint32_t n = static_cast<std::uint32_t>(x);
    return std::max(n, std::min(minimum, maximum));
}

/// Element `index` of the output array `attribute`; false when it cannot be reached.
bool OutputElement(MDataHandle& element, MDataBlock& block, const MObject& attribute, unsigned index) {
    MStatus status;
    MArrayDataHandle array = block.outputArrayValue(attribute, &status);
    if (!status || !array.jumpToElement(index)) return false;
    element = array.outputValue(&status);
    return status;
}

/// A cubic open NURBS curve data object of the points; the create failure is returned.
MStatus MakeCurveData(MObject& data, const MPointArray& points, const MDoubleArray& knots) {
    MFnNurbsCurveData fnData;
    data = fnData.create();
    MStatus status;
    MFnNurbsCurve fnCurve;
    fnCurve.create(points, knots, 3, MFnNurbsCurve::kOpen, false, false, data, &status);
    return status;
}

}  // namespace

void ResampleFlyAwayGuides(std::vector<float>& points, std::vector<std::uint32_t>& counts, float segmentLength) {
    std::size_t read = 0, write = 0;
    const float inverse = 1.0f / segmentLength;
    for (std::uint32_t& count : counts) {
        const std::uint32_t c = count;
        if (3 * (read + std::size_t(c)) > points.size()) {
            count = 0;
            continue;
        }
        if (c <= 4) {
            std::copy(points.begin() + 3 * read, points.begin() + 3 * (read + c), points.begin() + 3 * write);
            read += c;
            write += c;
            continue;
        }
        double length = 0.0;
        for (std::uint32_t k = 0; k + 1 < c; ++k) {
            const float* p = &points[3 * (read + k)];
            const float dx = p[3] - p[0], dy = p[4] - p[1], dz = p[5] - p[2];
            length += std::sqrt(dx * dx + dy * dy + dz * dz);
        }
        const double wanted = std::ceil(length * inverse);
        std::uint32_t n = wanted >= 4294967295.0 || !(wanted >= 0.0) ? c - 1 : static_cast<std::uint32_t>(wanted);
        n = std::min(std::max(n, 3u), c - 1);
        const float step = static_cast<float>(double(c - 1) / n);
        // The guide's points are copied out first: the write position may lie inside the guide.
        float first[3], last[3];
        std::copy_n(&points[3 * read], 3, first);
        std::copy_n(&points[3 * (read + c - 1)], 3, last);
        std::vector<float> resampled(3 * std::size_t(n + 1));
        std::copy_n(first, 3, &resampled[0]);
        std::copy_n(last, 3, &resampled[3 * n]);
        for (std::uint32_t j = 1; j < n; ++j) {
            const float m = float(j) * step;
            const std::uint32_t k = std::min(static_cast<std::uint32_t>(m), c - 2);
            const float t = m - float(k);
            for (int a = 0; a < 3; ++a) {
                const float p0 = points[3 * (read + k) + a], p1 = points[3 * (read + k + 1) + a];
                resampled[3 * j + a] = p0 + (p1 - p0) * t;
            }
        }
        std::copy(resampled.begin(), resampled.end(), points.begin() + 3 * write);
        count = n + 1;
        read += c;
        write += n + 1;
    }
    points.resize(3 * write);
}

void MayaBraidCoreNode::Internals::exportBoundingHullNumSegments(MDataBlock& block, unsigned b) {
    MDataHandle element;
    if (!OutputElement(element, block, s_outBoundingHullsNumSegments, b)) return;
    const SingleBraidData* braid = braids->getBraid(b);
    element.set(braid ? static_cast<int>(GetBoundingHullNumSegments(block, *braid)) : 0);
}

void MayaBraidCoreNode::Internals::exportBoundingHull(MDataBlock& block, unsigned b, const MObject& core) {
    const SingleBraidData* braid = braids->getBraid(b);
    if (!braid) return;
    findOrCreateBraid(b);
    if (!(dirty[b] & kDirtyBoundingHull)) return;
    dirty[b] &= ~std::uint32_t(kDirtyBoundingHull);
    note("exportBoundingHull");
    const unsigned S = GetBoundingHullNumSegments(block, *braid);
    const unsigned R = static_cast<unsigned>(ClampInt(block.inputValue(s_inBHullsNumRadialDiv).asInt(),
                                                      kMinBoundingHullRadialDiv, kMaxBoundingHullRadialDiv));
    const unsigned V = R * (S + 1);
    const unsigned F = R * S;
    if (boundingHullPoints.length() != V || boundingHullFaceCounts.length() != F) {
        boundingHullPoints.setLength(V);
        boundingHullU.setLength((R + 1) * (S + 1));
        boundingHullV.setLength((R + 1) * (S + 1));
        boundingHullFaceCounts.setLength(F);
        boundingHullFaceConnects.setLength(4 * F);
        boundingHullUVIds.setLength(4 * F);
        unsigned f = 0;
        for (unsigned s = 0; s < S; ++s) {
            for (unsigned i = 0; i < R; ++i, ++f) {
                const unsigned i1 = (i + 1) % R;
                boundingHullFaceCounts[f] = 4;
                boundingHullFaceConnects[4 * f + 0] = static_cast<int>(R * (s + 1) + i);
                boundingHullFaceConnects[4 * f + 1] = static_cast<int>(R * s + i);
                boundingHullFaceConnects[4 * f + 2] = static_cast<int>(R * s + i1);
                boundingHullFaceConnects[4 * f + 3] = static_cast<int>(R * (s + 1) + i1);
                boundingHullUVIds[4 * f + 0] = static_cast<int>((R + 1) * (s + 1) + i);
                boundingHullUVIds[4 * f + 1] = static_cast<int>((R + 1) * s + i);
                boundingHullUVIds[4 * f + 2] = static_cast<int>((R + 1) * s + i + 1);
                boundingHullUVIds[4 * f + 3] = static_cast<int>((R + 1) * (s + 1) + i + 1);
            }
        }
        const float du = 1.0f / float(R);
        const float dv = 1.0f / float(S);
        for (unsigned r = 0; r <= S; ++r) {
            for (unsigned c = 0; c <= R; ++c) {
                boundingHullU[r * (R + 1) + c] = float(c) * du;
                boundingHullV[r * (R + 1) + c] = float(r) * dv;
            }
        }
    }
    try {
        boundingHullVertices.assign(std::size_t(3) * V, 0.0);
        std::vector<const Strand*> children;
        for (const auto& strand : braid->finalStrands) children.push_back(strand.get());
        orvo::trelix::Braid::GenerateBoundingHullVertices(reinterpret_cast<double(*)[3]>(boundingHullVertices.data()),
                                                          R, S, braid->rootStrand, children.data(), children.size());
    } catch (const std::bad_alloc&) {
        // The dilation's rows (on the team's threads) or the vertices could not be allocated: the
        // element holds an empty mesh, not the hull an earlier state left, and the next pull tries
        // again.
        dirty[b] |= kDirtyBoundingHull;
        WarnBraidRefused(core, b,
                         "braid " + std::to_string(b) + ": the memory of its bounding hull (BHullNumRadialDiv " +
                             std::to_string(R) + ", " + std::to_string(S) +
                             " segments) could not be allocated; its bounding hull is left empty");
        MDataHandle element;
        if (!OutputElement(element, block, s_outBoundingHulls, b)) return;
        MFnMeshData empty;
        element.set(empty.create());
        return;
    }
    for (unsigned k = 0; k < V; ++k)
        boundingHullPoints[k] = TimesFrame(boundingHullVertices[3 * k], boundingHullVertices[3 * k + 1],
                                           boundingHullVertices[3 * k + 2], braids->parentFrame);
    MDataHandle element;
    if (!OutputElement(element, block, s_outBoundingHulls, b)) return;
    MFnMeshData fnData;
    MObject data = fnData.create();
    MStatus status;
    MFnMesh fnMesh;
    fnMesh.create(static_cast<int>(V), static_cast<int>(F), boundingHullPoints, boundingHullFaceCounts,
                  boundingHullFaceConnects, boundingHullU, boundingHullV, data, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnMesh::create");
        return;
    }
    fnMesh.assignUVs(boundingHullFaceCounts, boundingHullUVIds);
    element.set(data);
}

void MayaBraidCoreNode::Internals::exportBraidStrandCurve(MDataBlock& block, unsigned b, unsigned s) {
    const SingleBraidData* braid = braids->getBraid(b);
    const Strand* strand = braid && s < braid->finalStrands.size() ? braid->finalStrands[s].get() : nullptr;
    MStatus status;
    MArrayDataHandle parents = block.outputArrayValue(s_outBraidCurvesParent, &status);
    if (!status || !parents.jumpToElement(b)) return;
    MArrayDataHandle curves(parents.outputValue().child(s_outBraidCurvesChild), &status);
    if (!status || !curves.jumpToElement(s)) return;
    MObject data;
    if (!strand || strand->numSamples < 2) {
        // An element past the braid's strands (fewer than before, or none for a braid left out) holds an
        // empty curve, not the one an earlier state of the braid left there.
        MFnNurbsCurveData empty;
        data = empty.create();
    } else {
        note("exportBraidStrandCurve");
        std::vector<double> cvs, knots;
        orvo::trelix::FitCubicBSpline(cvs, knots, reinterpret_cast<const double(*)[3]>(strand->positions()),
                                      strand->numSamples, 8192, 0.001);
        MPointArray points;
        for (std::size_t k = 0; k + 2 < cvs.size(); k += 3)
            points.append(TimesFrame(cvs[k], cvs[k + 1], cvs[k + 2], braids->parentFrame));
        MDoubleArray mayaKnots;
        for (double knot : knots) mayaKnots.append(knot);
        status = MakeCurveData(data, points, mayaKnots);
        if (!status) {
            // A curve that cannot be made leaves the element as it was rather than an empty curve.
            TRELIX_REPORT(status, "MFnNurbsCurve::create");
            return;
        }
    }
    MDataHandle element = curves.outputValue();
    element.set(data);
    element.setClean();
}

void MayaBraidCoreNode::Internals::exportBraidMesh(MDataBlock& block, unsigned b) {
    const SingleBraidData* braid = braids->getBraid(b);
    if (!braid) return;
    std::vector<const Strand*> strands;
    for (const auto& strand : braid->finalStrands)
        if (strand) strands.push_back(strand.get());
    const std::size_t P = orvo::trelix::ComputeStrandsHullNumPoints(strands.data(), strands.size(), nullptr);
    const std::size_t U = orvo::trelix::ComputeStrandsHullNumUVs(strands.data(), strands.size(), nullptr);
    const std::size_t I =
        orvo::trelix::ComputeStrandsHullNumIndices(orvo::trelix::FaceQuads, strands.data(), strands.size(), nullptr);
    MDataHandle element;
    if (P == 0 || I < 4) {
        // A braid without hulls (none built, or refused) holds an empty mesh, not its last one.
        if (!OutputElement(element, block, s_outBraidMeshes, b)) return;
        MFnMeshData empty;
        element.set(empty.create());
        element.setClean();
        return;
    }
    if (P > std::size_t(std::numeric_limits<int>::max()) || I > std::size_t(std::numeric_limits<int>::max()))
        return;
    note("exportBraidMesh");
    std::vector<float> positions(3 * P), uvs(2 * U);
    std::vector<std::uint32_t> indices(I), uvIndices(I);
    orvo::trelix::ComputeStrandsHullMeshes(reinterpret_cast<float(*)[3]>(positions.data()), nullptr, nullptr,
                                           indices.data(), orvo::trelix::FaceQuads, strands.data(), strands.size(),
                                           nullptr, false);
    orvo::trelix::ComputeStrandsHullMeshUVs(reinterpret_cast<float(*)[2]>(uvs.data()), uvIndices.data(),
                                            orvo::trelix::FaceQuads, strands.data(), strands.size(), nullptr);
    MPointArray points(static_cast<unsigned>(P));
    for (std::size_t k = 0; k < P; ++k)
        points[k] = TimesFrame(positions[3 * k], positions[3 * k + 1], positions[3 * k + 2], braids->parentFrame);
    MFloatArray uArray(static_cast<unsigned>(U)), vArray(static_cast<unsigned>(U));
    for (std::size_t k = 0; k < U; ++k) {
        uArray[k] = uvs[2 * k];
        vArray[k] = uvs[2 * k + 1];
    }
    MIntArray faceCounts(static_cast<unsigned>(I / 4), 4), faceConnects(static_cast<unsigned>(I)),
        uvIds(static_cast<unsigned>(I));
    for (std::size_t k = 0; k < I; ++k) {
        faceConnects[k] = static_cast<int>(indices[k]);
        uvIds[k] = static_cast<int>(uvIndices[k]);
    }
    if (!OutputElement(element, block, s_outBraidMeshes, b)) return;
    MFnMeshData fnData;
    MObject data = fnData.create();
    MStatus status;
    MFnMesh fnMesh;
    fnMesh.create(static_cast<int>(P), static_cast<int>(I / 4), points, faceCounts, faceConnects, uArray, vArray, data,
                  &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnMesh::create");
        return;
    }
    fnMesh.assignUVs(faceCounts, uvIds);
    element.set(data);
    element.setClean();
}

void MayaBraidCoreNode::Internals::exportBraidFlyAwayGuides(MDataBlock& block, unsigned b,
                                                            const MObject& core) {
    if (!braids->getBraid(b)) return;
    MStatus status;
    MArrayDataHandle parents = block.outputArrayValue(s_outBraidFAGuidesParent, &status);
    if (!status || !parents.jumpToElement(b)) return;
    MArrayDataHandle guides(parents.outputValue().child(s_outBraidFAGuidesChild), &status);
    if (!status) return;
    const float ratio = static_cast<float>(block.inputValue(s_inFAGuideToFiberRatio).asDouble());
    const int iterations = ClampInt(block.inputValue(s_inFAGuideNumIterations).asInt(), 1, kMaxFlyAwayGuideIterations);
    const float segmentLength = static_cast<float>(block.inputValue(s_inFAGuideSegmentLength).asDouble());
    note("generateBraidFlyAwayGuides");
    std::vector<float> points;
    std::vector<std::uint32_t> counts;
    std::string unsettled;
    orvo::trelix::FlyAwayClumpWork work;
    work.before = flyAwayWork ? *flyAwayWork : 0;
    braids->generateBraidFlyAwayGuides(points, counts, b, ratio, static_cast<std::uint32_t>(iterations),
                                       &unsettled, &work);
    if (flyAwayWork)
        *flyAwayWork = *flyAwayWork > UINT64_MAX - work.taken ? UINT64_MAX : *flyAwayWork + work.taken;
    if (flyAwayLeftOut.size() <= b) flyAwayLeftOut.resize(std::size_t(b) + 1);
    flyAwayLeftOut[b] = work.leftOut ? "braid " + std::to_string(b) + ": " + unsettled : std::string();
    if (!unsettled.empty() && !work.leftOut)
        MGlobal::displayWarning((BraidWarningPrefix(core, b) + "FlyAwayGuideNumIterations " +
                                 std::to_string(iterations) + ": " + unsettled)
                                    .c_str());

    ResampleFlyAwayGuides(points, counts, segmentLength);

    const std::vector<unsigned> earlier = HeldElements(guides);
    MArrayDataBuilder builder = guides.builder(&status);
    if (!status) return;
    std::vector<bool> made(counts.size(), false);
    std::size_t at = 0;
    for (std::size_t g = 0; g < counts.size(); ++g) {
        const std::uint32_t c = counts[g];
        if (c >= 4) {
            MPointArray cvs;
            for (std::uint32_t k = 0; k < c; ++k) {
                const float* p = &points[3 * (at + k)];
                cvs.append(TimesFrame(p[0], p[1], p[2], braids->parentFrame));
            }
            MDoubleArray knots;
            knots.append(0.0);
            knots.append(0.0);
            knots.append(0.0);
            for (std::uint32_t j = 1; j + 3 < c; ++j) knots.append(double(j) / double(c - 3));
            knots.append(1.0);
            knots.append(1.0);
            knots.append(1.0);
            MObject data;
            if (MakeCurveData(data, cvs, knots)) {
                MDataHandle element = builder.addElement(static_cast<unsigned>(g), &status);
                if (status) {
                    element.set(data);
                    made[g] = true;
                }
            }
        }
        at += c;
    }
    RemoveElementsNotMadeAgain(builder, earlier, made);
    guides.set(builder);
    guides.setAllClean();
    parents.setClean();
}

const LoadedDebrisPrototype& MayaBraidCoreNode::Internals::loadPrototype(std::uint32_t id) {
    if (loadedPrototypes.size() <= id) loadedPrototypes.resize(std::size_t(id) + 1);
    std::unique_ptr<LoadedDebrisPrototype>& loaded = loadedPrototypes[id];
    if (loaded) return *loaded;
    loaded = std::make_unique<LoadedDebrisPrototype>();
    const char* path = prototypes.getPath(id);
    if (path && *path) {
        note("loadDebrisPrototype");
        const auto result = orvo::trelix::bake::LoadMeshes(loaded->meshes, nullptr, path, nullptr);
        if (result != orvo::trelix::bake::LoadMeshesOk || loaded->meshes.empty()) {
            loaded->meshes.clear();
            const std::string text = std::string("ymBraidCore: the debris prototypes of \"") + path +
                                     "\" cannot be loaded; the default shape stands in for them";
            MGlobal::displayWarning(text.c_str());
        }
    }
    if (loaded->meshes.empty()) {
        loaded->meshes.push_back(std::make_unique<orvo::trelix::Mesh>());
        orvo::trelix::MakeDefaultMesh(*loaded->meshes.back());
    }
    return *loaded;
}

void MayaBraidCoreNode::Internals::exportBraidBakedDebris(MDataBlock& block, unsigned b, unsigned e,
                                                          const MObject& self) {
    const SingleBraidData* braid = braids->getBraid(b);
    if (!braid || e >= braid->debris.size()) return;
    MStatus status;
    MArrayDataHandle parents = block.outputArrayValue(s_outBraidDebrisParent, &status);
    if (!status || !parents.jumpToElement(b)) return;
    MArrayDataHandle meshes(parents.outputValue().child(s_outBraidDebrisChild), &status);
    if (!status) return;

    if (debrisLeftOut.size() <= b) debrisLeftOut.resize(std::size_t(b) + 1);
    std::vector<std::string>& leftOut = debrisLeftOut[b];
    leftOut.clear();
    std::vector<std::unique_ptr<std::vector<orvo::trelix::Transform>>> lists;
    orvo::trelix::DebrisGenerator generator;
    if (braid->renderMode == 2) {
        note("bakeBraidFiberDebris");
        orvo::trelix::FiberBundle bundle;
        orvo::trelix::FibersGenerator fibers;
        std::string refusal;
        if (braids->computeBraidFibers(bundle, fibers, b, 0, &refusal)) {
            braids->bakeBraidFiberDebris(lists, generator, bundle, b);
        } else {
            WarnBraidRefused(self, b, refusal);
            leftOut.push_back(refusal + "; its fiber debris is left out");
        }
    } else {
        note("bakeBraidHullDebris");
        braids->bakeBraidHullDebris(lists, generator, b);
    }
    const std::vector<SingleDebrisGL>* entries =
        b < perBraidGL.size() && perBraidGL[b] ? &perBraidGL[b]->debris : nullptr;
    const std::size_t K = std::min(entries ? entries->size() : std::size_t(0), lists.size());
    const std::vector<unsigned> earlier = HeldElements(meshes);
    MArrayDataBuilder builder = meshes.builder(&status);
    if (!status) return;
    std::vector<bool> made(K, false);
    for (std::size_t i = 0; i < K; ++i) {
        if (!lists[i] || (*entries)[i].prototypeId == kNoPrototype) continue;
        // One mesh per debris slot: every prototype mesh placed by each instance's transform, then
        // taken into the node's space by the parent frame.
        const LoadedDebrisPrototype& prototype = loadPrototype((*entries)[i].prototypeId);
        std::uint64_t perInstance = 0, perInstanceTriangles = 0;
        for (const auto& mesh : prototype.meshes) {
            perInstance += mesh->numVertices();
            perInstanceTriangles += mesh->numTriangles();
        }
        // Densities come from the scene: a slot whose mesh would pass what a Maya mesh can count is
        // left out, and said so, rather than built until memory runs out.
        const std::uint64_t limit = std::uint64_t(std::numeric_limits<int>::max()) / 3;
        const std::uint64_t instances = lists[i]->size();
        if (instances != 0 && (perInstance > limit / instances || perInstanceTriangles > limit / instances)) {
            const std::string text = "the baked debris of braid " + std::to_string(b) + ", slot " +
                                     std::to_string(i) + " (" + std::to_string(instances) +
                                     " instances) is more than one mesh can hold; it is left out";
            MGlobal::displayError((BraidWarningPrefix(self, b) + text).c_str());
            leftOut.push_back(text);
            continue;
        }
        // What the mesh holds at once: its points here (doubles) and in the mesh (floats), each
        // triangle's count and corners here and in the mesh. Both products are below 2^31 by the
        // check above.
        const std::uint64_t meshBytes =
            instances * (perInstance * (sizeof(MPoint) + 3 * sizeof(float)) + perInstanceTriangles * 8 * sizeof(int));
        orvo::trelix::DebrisRefusal refused;
        if (!orvo::trelix::DebrisGenerator::FitsDebrisBytes(instances, meshBytes, refused)) {
            leftOut.push_back(WarnDebrisRefused(self, DebrisDensityPlugName(self, unsigned(i), b),
                                                braid->debris[i]->properties.DebrisDensity, b, unsigned(i),
                                                refused, "baked instances"));
            continue;
        }
        MPointArray points;
        MIntArray counts, connects;
        for (const orvo::trelix::Transform& t : *lists[i]) {
            bool placed = false;
            for (const auto& row : t.m)
                for (float v : row) placed |= v != 0.0f;
            // An all-zero transform is an instance that found no fiber to sit on.
            if (!placed) continue;
            for (const auto& mesh : prototype.meshes) {
                const int base = static_cast<int>(points.length());
                const std::size_t nv = mesh->numVertices();
                for (std::size_t v = 0; v < nv; ++v) {
                    const double* p = &mesh->vertices[3 * v];
                    double q[3];
                    for (int r = 0; r < 3; ++r) q[r] = t.m[r][0] * p[0] + t.m[r][1] * p[1] + t.m[r][2] * p[2] + t.m[r][3];
                    points.append(TimesFrame(q[0], q[1], q[2], braids->parentFrame));
                }
                for (std::size_t f = 0; f < mesh->numTriangles(); ++f) {
                    const std::uint32_t* tri = &mesh->triangles[3 * f];
                    if (tri[0] >= nv || tri[1] >= nv || tri[2] >= nv) continue;
                    counts.append(3);
                    for (int c = 0; c < 3; ++c) connects.append(base + static_cast<int>(tri[c]));
                }
            }
        }
        if (points.length() == 0) continue;
        MFnMeshData fnData;
        MObject data = fnData.create();
        MFnMesh fnMesh;
        fnMesh.create(static_cast<int>(points.length()), static_cast<int>(counts.length()), points, counts, connects,
                      data, &status);
        if (!status) {
            TRELIX_REPORT(status, "MFnMesh::create");
            continue;
        }
        MDataHandle element = builder.addElement(static_cast<unsigned>(i), &status);
        if (status) {
            element.set(data);
            made[i] = true;
        }
    }
    RemoveElementsNotMadeAgain(builder, earlier, made);
    meshes.set(builder);
    meshes.setAllClean();
    parents.setClean();
}

namespace {

/// Adds each of `indices` that the output array lacks (a whole pull comes before any element's), keeping
/// the elements it holds; false when the array cannot be built.
bool HoldElements(MArrayDataHandle& array, const std::vector<unsigned>& indices) {
    const std::vector<unsigned> held = HeldElements(array);
    if (std::all_of(indices.begin(), indices.end(),
                    [&](unsigned i) { return std::find(held.begin(), held.end(), i) != held.end(); }))
        return true;
    MStatus status;
    MArrayDataBuilder builder = array.builder(&status);
    if (!status) {
        TRELIX_REPORT(status, "MArrayDataHandle::builder");
        return false;
    }
    for (unsigned i : indices)
        if (std::find(held.begin(), held.end(), i) == held.end()) builder.addElement(i);
    if (!(status = array.set(builder))) {
        TRELIX_REPORT(status, "MArrayDataHandle::set");
        return false;
    }
    return true;
}

/// The union of two index lists, ascending.
std::vector<unsigned> Union(std::vector<unsigned> a, const std::vector<unsigned>& b) {
    a.insert(a.end(), b.begin(), b.end());
    std::sort(a.begin(), a.end());
    a.erase(std::unique(a.begin(), a.end()), a.end());
    return a;
}

}  // namespace

// An output pulled whole is written element by element through the same writers as a pull of each
// element: every braid's (every slot holding a braid, and every element the array still holds) for a
// whole array, one braid's for its compound element or child array; a braid's strand curves are its
// strands' and every element held past them (an empty curve, as such an element's own pull gives).
void MayaBraidCoreNode::Internals::exportWhole(MDataBlock& block, const OutputPull& pull,
                                               const MObject& self) {
    MStatus status;
    MArrayDataHandle array = block.outputArrayValue(OutputArray(pull.kind), &status);
    if (!status) {
        TRELIX_REPORT(status, "MDataBlock::outputArrayValue");
        return;
    }
    std::vector<unsigned> slots;
    if (pull.allBraids) {
        for (unsigned b = 0; b < slotCount(); ++b)
            if (braids->getBraid(b)) slots.push_back(b);
        slots = Union(slots, HeldElements(array));
    } else {
        slots.push_back(pull.braid);
    }
    if (!HoldElements(array, slots)) return;
    for (unsigned b : slots) {
        switch (pull.kind) {
            case BraidOutput::BraidMesh:
                exportBraidMesh(block, b);
                break;
            case BraidOutput::BoundingHull:
                exportBoundingHull(block, b, self);
                break;
            case BraidOutput::HullSegments:
                exportBoundingHullNumSegments(block, b);
                break;
            case BraidOutput::FlyAwayGuide:
                exportBraidFlyAwayGuides(block, b, self);
                break;
            case BraidOutput::BakedDebris:
                exportBraidBakedDebris(block, b, 0, self);
                break;
            case BraidOutput::StrandCurve: {
                MArrayDataHandle parents = block.outputArrayValue(s_outBraidCurvesParent, &status);
                if (!status || !parents.jumpToElement(b)) break;
                MArrayDataHandle curves(parents.outputValue().child(s_outBraidCurvesChild), &status);
                if (!status) break;
                const SingleBraidData* braid = braids->getBraid(b);
                std::vector<unsigned> strands(braid ? braid->finalStrands.size() : 0);
                for (unsigned s = 0; s < strands.size(); ++s) strands[s] = s;
                strands = Union(strands, HeldElements(curves));
                if (!HoldElements(curves, strands)) break;
                for (unsigned s : strands) exportBraidStrandCurve(block, b, s);
                break;
            }
            case BraidOutput::None:
                break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The node

MayaBraidCoreNode::MayaBraidCoreNode() : m_internals(std::make_unique<Internals>()) {}

MayaBraidCoreNode::~MayaBraidCoreNode() = default;

void* MayaBraidCoreNode::creator() { return new MayaBraidCoreNode; }

MTypeId MayaBraidCoreNode::getTypeId() { return id; }

MayaBraidPropertiesAttr& MayaBraidCoreNode::GetAllBraidAttributes() { return s_allBraidAttr; }
MayaWindMotionInputAttr& MayaBraidCoreNode::GetAllWindMotionAttributes() { return s_allWindMotionAttr; }
MayaDebrisInputAttr& MayaBraidCoreNode::GetAllDebrisAttributes() { return s_allDebrisAttr; }
TwistCurveNodeAttr& MayaBraidCoreNode::GetTwistCurveAttributes() {
    // The braid input curves are the twist normals' source curves.
    static TwistCurveNodeAttr s_attr(&s_allBraidAttr.getInputCurvesAttr());
    return s_attr;
}
MayaDeformerInputAttr& MayaBraidCoreNode::GetAllDeformerAttributes() { return s_allDeformerAttr; }
const DebrisPrototypeCache& MayaBraidCoreNode::getDebrisPrototypes() const { return m_internals->prototypes; }
std::uint32_t MayaBraidCoreNode::getDebrisPrototypeId(unsigned braid, unsigned slot) const {
    const auto& gl = m_internals->perBraidGL;
    if (braid >= gl.size() || !gl[braid] || slot >= gl[braid]->debris.size()) return kNoPrototype;
    return gl[braid]->debris[slot].prototypeId;
}
MObject& MayaBraidCoreNode::GetScalpMeshAttribute() { return s_inScalpMesh; }
MObject& MayaBraidCoreNode::GetScalpMeshClipMaskAttribute() { return s_inScalpMeshClipMask; }
MObject& MayaBraidCoreNode::GetArnoldMaterial() { return s_arnoldMaterial; }

const BraidSet& MayaBraidCoreNode::getAllBraids() const { return *m_internals->braids; }
std::uint32_t MayaBraidCoreNode::getNodeDirtyFlags() const { return m_internals->nodeDirty; }
std::uint32_t MayaBraidCoreNode::getBraidDirtyFlags(unsigned index) const {
    return index < m_internals->dirty.size() ? m_internals->dirty[index] : 0;
}
void MayaBraidCoreNode::setUpdateTrace(std::vector<std::string>* trace) { m_internals->trace = trace; }

bool MayaBraidCoreNode::isBounded() const { return false; }
MBoundingBox MayaBraidCoreNode::boundingBox() const { return MBoundingBox(); }
bool MayaBraidCoreNode::excludeAsLocator() const { return false; }

namespace {

/// A boolean, storable and keyable unless told otherwise.
MStatus AddBool(MObject& attr, const char* name, bool value) {
    MStatus status;
    MFnNumericAttribute fn;
    attr = fn.create(name, "", MFnNumericData::kBoolean, value ? 1.0 : 0.0, &status);
    CORE_CHECK(status, "MFnNumericAttribute::create");
    fn.setStorable(true);
    fn.setKeyable(true);
    fn.setWritable(true);
    status = MPxNode::addAttribute(attr);
    CORE_CHECK(status, "MPxNode::addAttribute");
    return status;
}

/// A number with hard limits (kTrelixNoMinimum / kTrelixNoMaximum for none), storable and keyable.
MStatus AddNumber(MObject& attr, const char* name, MFnNumericData::Type type, double value, double min, double max,
                  bool hidden, const char* category) {
    MStatus status;
    MFnNumericAttribute fn;
    attr = fn.create(name, "", type, value, &status);
    CORE_CHECK(status, "MFnNumericAttribute::create");
    fn.setStorable(true);
    fn.setKeyable(true);
    fn.setWritable(true);
    fn.setHidden(hidden);
    if (category) fn.addToCategory(category);
    status = SetNumericAttributeLimits(fn, min, max, kTrelixNoMinimum, kTrelixNoMaximum);
    if (!status) return status;
    status = MPxNode::addAttribute(attr);
    CORE_CHECK(status, "MPxNode::addAttribute");
    return status;
}

/// A typed output (or, with `array`, an array of them), not storable, not writable, deleted on
/// disconnect.
MStatus CreateTypedOutput(MObject& attr, const char* name, MFnData::Type type, bool builder) {
    MStatus status;
    MFnTypedAttribute fn;
    attr = fn.create(name, "", type, MObject::kNullObj, &status);
    CORE_CHECK(status, "MFnTypedAttribute::create");
    fn.setStorable(false);
    fn.setWritable(false);
    fn.setArray(true);
    fn.setDisconnectBehavior(MFnAttribute::kDelete);
    if (builder) fn.setUsesArrayDataBuilder(true);
    return status;
}

/// A compound array output around one child; the child comes onto the node with its parent.
MStatus AddCompoundOutput(MObject& parent, const char* name, MObject& child) {
    MStatus status;
    MFnCompoundAttribute fn;
    parent = fn.create(name, "", &status);
    CORE_CHECK(status, "MFnTypedAttribute::create");
    fn.addChild(child);
    fn.setStorable(false);
    fn.setWritable(false);
    fn.setArray(true);
    fn.setDisconnectBehavior(MFnAttribute::kDelete);
    status = MPxNode::addAttribute(parent);
    CORE_CHECK(status, "MPxNode::addAttribute");
    return status;
}

MStatus Affects(const MObject& input, const MObject& output) {
    MStatus status = MPxNode::attributeAffects(input, output);
    CORE_CHECK(status, "MPxNode::attributeAffects");
    return status;
}

/// A renderer flag: a failed creation is reported through the API-error report and declaration
/// goes on without it.
MStatus AddRendererBool(MObject& attr, const char* name, const char* shortName, bool value) {
    MStatus status;
    MFnNumericAttribute fn;
    attr = fn.create(name, shortName, MFnNumericData::kBoolean, value ? 1.0 : 0.0, &status);
    if (!status) {
        status.pAPIerror("braids/maya/src/MayaBraidCoreNode", __LINE__);
        return MS::kSuccess;
    }
    fn.setWritable(true);
    fn.setReadable(true);
    fn.setKeyable(false);
    status = MPxNode::addAttribute(attr);
    CORE_CHECK(status, "MPxNode::addAttribute");
    return status;
}

}  // namespace

MStatus MayaBraidCoreNode::initialize() {
    MStatus status;
    if (!(status = GetTwistCurveAttributes().initialize())) return status;
    {
        MFnTypedAttribute fn;
        s_inScalpMesh = fn.create("inScalpMesh", "", MFnData::kMesh, MObject::kNullObj, &status);
        CORE_CHECK(status, "MFnTypedAttribute::create");
        fn.setStorable(false);
        fn.setWritable(true);
        fn.setHidden(true);
        fn.setDisconnectBehavior(MFnAttribute::kDelete);
        CORE_CHECK((status = addAttribute(s_inScalpMesh)), "MPxNode::addAttribute");
        s_inScalpMeshClipMask = fn.create("inScalpMeshClipMask", "", MFnData::kDoubleArray, MObject::kNullObj, &status);
        CORE_CHECK(status, "MFnTypedAttribute::create");
        fn.setStorable(false);
        fn.setWritable(true);
        fn.setHidden(true);
        fn.setDisconnectBehavior(MFnAttribute::kDelete);
        CORE_CHECK((status = addAttribute(s_inScalpMeshClipMask)), "MPxNode::addAttribute");
    }
    if (!(status = AddBool(s_inScalpMeshToggleDisplay, "DisplayScalp", false))) return status;
    if (!(status = s_allBraidAttr.initialize())) return status;
    if (!(status = s_allDebrisAttr.initialize())) return status;
    if (!(status = s_allDeformerAttr.initialize())) return status;
    if (!(status = s_allWindMotionAttr.initialize())) return status;

    if (!(status = AddBool(s_inLockTopology, "LockTopology", false))) return status;
    {
        MFnNumericAttribute fn;
        s_inDisplayColor = fn.createColor("DisplayColor", "", &status);
        CORE_CHECK(status, "MFnNumericAttribute::create");
        fn.setDefault(0.5f, 0.5f, 0.5f);
        fn.setStorable(true);
        fn.setKeyable(true);
        fn.setWritable(true);
        CORE_CHECK((status = addAttribute(s_inDisplayColor)), "MPxNode::addAttribute");
    }
    if (!(status = AddBool(s_inColorFromNormals, "ColorFromNormals", false))) return status;
    if (!(status = AddBool(s_inShowFlyAways, "ShowFlyAways", false))) return status;

    const char* const material = "Fibers Material";
    if (!(status = AddNumber(s_inpheomelaninEumelaninMix, "pheomelaninEumelaninMix", MFnNumericData::kDouble, 0.0, 0.0,
                             1.0, false, material)))
        return status;
    if (!(status = AddNumber(s_inmelaninDensity, "melaninDensity", MFnNumericData::kDouble, 0.0, 0.0, 1.0, false,
                             material)))
        return status;
    if (!(status = AddNumber(s_incoefficientSaturation, "coefficientSaturation", MFnNumericData::kDouble, 1.0, 0.0, 1.0,
                             false, material)))
        return status;
    {
        MFnNumericAttribute fn;
        s_intint = fn.create("tint", "", MFnNumericData::k3Double, 0.0, &status);
        CORE_CHECK(status, "MFnNumericAttribute::create");
        fn.setDefault(1.0, 0.5, 0.2);
        fn.setMin(0.0, 0.0, 0.0);
        fn.setMax(1.0, 1.0, 1.0);
        fn.setStorable(true);
        fn.setKeyable(true);
        fn.setWritable(true);
        fn.addToCategory(material);
        CORE_CHECK((status = addAttribute(s_intint)), "MPxNode::addAttribute");
    }
    if (!(status = AddNumber(s_intintToAbsorption, "tintToAbsorption", MFnNumericData::kBoolean, 1.0, 0.0, 1.0, false,
                             material)))
        return status;
    if (!(status = AddNumber(s_inbetaR, "betaR", MFnNumericData::kDouble, 10.0, 0.05, 100.0, false, material)))
        return status;
    if (!(status = AddNumber(s_inhairWidthMultiplier, "hairWidthMultiplier", MFnNumericData::kDouble, 1.0, 0.0, 2.0,
                             false, material)))
        return status;

    {
        MFnNumericAttribute fn;
        s_outUpToDate = fn.create("outUpToDate", "", MFnNumericData::kBoolean, 0.0, &status);
        CORE_CHECK(status, "MFnNumericAttribute::create");
        fn.setStorable(false);
        fn.setWritable(true);
        fn.setHidden(true);
        CORE_CHECK((status = addAttribute(s_outUpToDate)), "MPxNode::addAttribute");
        for (const MObject* input : {&s_inScalpMesh, &s_inScalpMeshClipMask, &s_inLockTopology, &s_inDisplayColor,
                                     &s_inColorFromNormals, &s_inShowFlyAways})
            if (!(status = Affects(*input, s_outUpToDate))) return status;
        s_materialUpToDate = fn.create("materialUpToDate", "", MFnNumericData::kBoolean, 0.0, &status);
        CORE_CHECK(status, "MFnNumericAttribute::create");
        fn.setStorable(false);
        fn.setWritable(true);
        fn.setHidden(true);
        CORE_CHECK((status = addAttribute(s_materialUpToDate)), "MPxNode::addAttribute");
        for (const MObject* input : {&s_inpheomelaninEumelaninMix, &s_inmelaninDensity, &s_incoefficientSaturation,
                                     &s_intint, &s_intintToAbsorption, &s_inbetaR, &s_inhairWidthMultiplier})
            if (!(status = Affects(*input, s_materialUpToDate))) return status;
    }

    if (!(status = CreateTypedOutput(s_outBraidCurvesChild, "outBraidStrandCurves", MFnData::kNurbsCurve, false)))
        return status;
    if (!(status = AddCompoundOutput(s_outBraidCurvesParent, "outBraidCurves", s_outBraidCurvesChild))) return status;
    if (!(status = CreateTypedOutput(s_outBraidMeshes, "outBraidMeshes", MFnData::kMesh, false))) return status;
    CORE_CHECK((status = addAttribute(s_outBraidMeshes)), "MPxNode::addAttribute");
    if (!(status = CreateTypedOutput(s_outBraidDebrisChild, "outBakedDebrisMeshes", MFnData::kMesh, true)))
        return status;
    if (!(status = AddCompoundOutput(s_outBraidDebrisParent, "outBakedDebris", s_outBraidDebrisChild))) return status;

    if (!(status = AddNumber(s_inFAGuideToFiberRatio, "FlyAwayGuideToFiberRatio", MFnNumericData::kDouble, 0.2, 0.0,
                             1.0, true, nullptr)))
        return status;
    if (!(status = AddNumber(s_inFAGuideNumIterations, "FlyAwayGuideNumIterations", MFnNumericData::kInt, 20, 1,
                             kTrelixNoMaximum, true, nullptr)))
        return status;
    if (!(status = AddNumber(s_inFAGuideSegmentLength, "FlyAwayGuideSegmentLength", MFnNumericData::kDouble,
                             0.5, kFlyAwayGuideShortestSegment, kTrelixNoMaximum, true, nullptr)))
        return status;
    if (!(status = CreateTypedOutput(s_outBraidFAGuidesChild, "outBraidClumpFlyAwayGuides", MFnData::kNurbsCurve, true)))
        return status;
    if (!(status = AddCompoundOutput(s_outBraidFAGuidesParent, "outBraidFlyAwayGuides", s_outBraidFAGuidesChild)))
        return status;

    if (!(status = AddNumber(s_inBHullsNumRadialDiv, "BHullNumRadialDiv", MFnNumericData::kInt, 4, 4, 64, false,
                             nullptr)))
        return status;
    if (!(status = AddNumber(s_inBHullsSegmentLength, "BHullSegmentLength", MFnNumericData::kDouble, 1.0, 0.0,
                             kTrelixNoMaximum, false, nullptr)))
        return status;
    if (!(status = AddNumber(s_inBHullsMinNumSegments, "BHullMinNumSegments", MFnNumericData::kInt, 5, 1,
                             kTrelixNoMaximum, false, nullptr)))
        return status;
    if (!(status = AddNumber(s_inBHullsMaxNumSegments, "BHullMaxNumSegments", MFnNumericData::kInt, 100, 1,
                             kTrelixNoMaximum, false, nullptr)))
        return status;
    if (!(status = CreateTypedOutput(s_outBoundingHulls, "outBoundingHulls", MFnData::kMesh, false))) return status;
    CORE_CHECK((status = addAttribute(s_outBoundingHulls)), "MPxNode::addAttribute");
    for (const MObject* input : {&s_inScalpMesh, &s_inBHullsNumRadialDiv, &s_inBHullsSegmentLength,
                                 &s_inBHullsMinNumSegments, &s_inBHullsMaxNumSegments})
        if (!(status = Affects(*input, s_outBoundingHulls))) return status;
    {
        MFnNumericAttribute fn;
        s_outBoundingHullsNumSegments = fn.create("outBoundingHullsNumSegments", "", MFnNumericData::kInt, 0, &status);
        CORE_CHECK(status, "MFnNumericAttribute::create");
        fn.setStorable(false);
        fn.setWritable(false);
        fn.setArray(true);
        CORE_CHECK((status = addAttribute(s_outBoundingHullsNumSegments)), "MPxNode::addAttribute");
        for (const MObject* input : {&s_inBHullsNumRadialDiv, &s_inBHullsSegmentLength, &s_inBHullsMinNumSegments,
                                     &s_inBHullsMaxNumSegments})
            if (!(status = Affects(*input, s_outBoundingHullsNumSegments))) return status;
    }

    {
        MFnNumericAttribute fn;
        s_setRefPoseControl = fn.create("setRefPose", "", MFnNumericData::kBoolean, 1.0, &status);
        CORE_CHECK(status, "MFnNumericAttribute::create");
        fn.setStorable(false);
        fn.setHidden(true);
        CORE_CHECK((status = addAttribute(s_setRefPoseControl)), "MPxNode::addAttribute");
    }
    {
        MFnMessageAttribute fn;
        s_arnoldMaterial = fn.create("arnoldMaterial", "aimat", &status);
        if (!status) {
            status.pAPIerror("braids/maya/src/MayaBraidCoreNode", __LINE__);
        } else {
            fn.setWritable(true);
            fn.setReadable(true);
            fn.setConnectable(true);
            fn.setIndexMatters(false);
            CORE_CHECK((status = addAttribute(s_arnoldMaterial)), "MPxNode::addAttribute");
        }
    }
    if (!(status = AddRendererBool(s_arnoldOpaque, "aiOpaque", "aiopaque", true))) return status;
    if (!(status = AddRendererBool(s_arnoldSelfShadows, "aiSelfShadows", "aiselfshadows", true))) return status;
    if (!(status = AddRendererBool(s_arnoldMatte, "aiMatte", "aimatte", false))) return status;
    return MS::kSuccess;
}

// ---------------------------------------------------------------------------------------------
// Dirty tracking

std::uint32_t MayaBraidCoreNode::getDirtyFlagsFromPlug(unsigned& braid, const MPlug& plug) const {
    braid = kAllBraids;
    const MObject attribute = plug.attribute();
    if (attribute == s_inScalpMesh || attribute == s_inScalpMeshClipMask) return kDirtyScalpGeometry;
    if (attribute == s_inLockTopology) return kDirtyBraidInput;
    if (attribute == s_inColorFromNormals || attribute == s_inShowFlyAways) return kDirtyFibers;
    if (attribute == s_inFAGuideToFiberRatio || attribute == s_inFAGuideNumIterations ||
        attribute == s_inFAGuideSegmentLength)
        return kDirtyFlyAwayGuides;
    if (attribute == s_inBHullsNumRadialDiv || attribute == s_inBHullsSegmentLength ||
        attribute == s_inBHullsMinNumSegments || attribute == s_inBHullsMaxNumSegments)
        return kDirtyBoundingHull;
    unsigned index = kAllBraids;
    const int kind = s_allBraidAttr.checkDirtyPlug(index, plug);
    if (kind != MayaBraidPropertiesAttr::kNotInput) {
        braid = index;
        return kDirtyBraidInput;
    }
    unsigned slot = kAllBraids;
    if (s_allDebrisAttr.checkDirtyPlug(slot, index, plug)) {
        braid = index;
        return kDirtyDebrisInput;
    }
    if (s_allDeformerAttr.checkDirtyPlug(index, plug)) {
        braid = index;
        return kDirtyDeformerInput;
    }
    if (s_allWindMotionAttr.checkDirtyPlug(index, plug)) {
        braid = index;
        return kDirtyWindInput;
    }
    return 0;
}

namespace {

/// Appends element i of `array` unless the graph is being built and nothing reads the array.
bool AppendElement(MPlugArray& affected, const MPlug& array, unsigned i, bool constructing) {
    if (constructing && array.numConnectedElements() == 0) return false;
    affected.append(array.elementByLogicalIndex(i));
    return true;
}

/// Appends element i of the compound array, its child array and every element of that child.
bool AppendCompoundElement(MPlugArray& affected, const MPlug& array, MObject& childAttr, unsigned i,
                           bool constructing) {
    MPlug element = array.elementByLogicalIndex(i);
    MPlug child = element.child(childAttr);
    if (constructing && child.numConnectedElements() == 0) return false;
    affected.append(element);
    affected.append(child);
    const unsigned count = child.numElements();
    for (unsigned k = 0; k < count; ++k) affected.append(child.elementByPhysicalIndex(k));
    return true;
}

}  // namespace

MStatus MayaBraidCoreNode::setDependentsDirty(const MPlug& plug, MPlugArray& affected) {
    // The twist normals follow their source and twist curves whatever else the plug stands for.
    GetTwistCurveAttributes().setDependentsDirty(plug, affected, thisMObject());
    unsigned braid = kAllBraids;
    const std::uint32_t bits = getDirtyFlagsFromPlug(braid, plug);
    if (bits == 0) return MPxLocatorNode::setDependentsDirty(plug, affected);
    m_internals->mark(bits, braid);
    const bool constructing = MEvaluationManager::graphConstructionActive();

    const MObject self = thisMObject();
    const MPlug curves(self, s_outBraidCurvesParent), meshes(self, s_outBraidMeshes),
        guides(self, s_outBraidFAGuidesParent), hulls(self, s_outBoundingHulls), debris(self, s_outBraidDebrisParent);
    std::uint32_t outputs = bits;
    if (outputs & kDirtyBraidInput) outputs |= kDirtyBoundingHull | kDirtyDebrisInput;
    // Every braid's slot, and every slot whose outputs still hold elements (a braid just taken
    // out). An empty slot has no outputs to mark, and asking for its elements would make them in
    // every output array, however far apart a scene's braid indices lie.
    std::vector<unsigned> slots;
    if (braid == kAllBraids) {
        const std::size_t count = m_internals->slotCount();
        for (std::size_t i = 0; i < count; ++i)
            if (m_internals->braids->getBraid(i)) slots.push_back(static_cast<unsigned>(i));
        for (MPlug array : {curves, meshes, guides, hulls, debris}) {
            MIntArray held;
            array.getExistingArrayAttributeIndices(held);
            for (unsigned k = 0; k < held.length(); ++k)
                if (held[k] >= 0 && std::size_t(held[k]) < count) slots.push_back(static_cast<unsigned>(held[k]));
        }
        std::sort(slots.begin(), slots.end());
        slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    } else {
        slots.push_back(braid);
    }
    bool anyCurves = false, anyMeshes = false, anyGuides = false, anyHulls = false, anyDebris = false;
    for (unsigned i : slots) {
        if (outputs & kDirtyBraidInput) {
            anyMeshes |= AppendElement(affected, meshes, i, constructing);
            anyCurves |= AppendCompoundElement(affected, curves, s_outBraidCurvesChild, i, constructing);
            anyGuides |= AppendCompoundElement(affected, guides, s_outBraidFAGuidesChild, i, constructing);
        } else if (outputs & kDirtyFlyAwayGuides) {
            anyGuides |= AppendCompoundElement(affected, guides, s_outBraidFAGuidesChild, i, constructing);
        }
        if (outputs & kDirtyBoundingHull) anyHulls |= AppendElement(affected, hulls, i, constructing);
        if (outputs & kDirtyDebrisInput)
            anyDebris |= AppendCompoundElement(affected, debris, s_outBraidDebrisChild, i, constructing);
    }
    affected.append(MPlug(self, s_outUpToDate));
    if (anyCurves) affected.append(curves);
    if (anyMeshes) affected.append(meshes);
    if (anyGuides) affected.append(guides);
    if (anyHulls) affected.append(hulls);
    if (anyDebris) affected.append(debris);
    return MS::kSuccess;
}

MStatus MayaBraidCoreNode::preEvaluation(const MDGContext&, const MEvaluationNode& evaluationNode) {
    MStatus status;
    MEvaluationNodeIterator it = evaluationNode.iterator(&status);
    CORE_CHECK(status, "MEvaluationNodeIterator");
    for (; !it.isDone(); it.next()) {
        unsigned braid = kAllBraids;
        const MPlug plug = it.plug();
        const std::uint32_t bits = getDirtyFlagsFromPlug(braid, plug);
        if (bits) m_internals->mark(bits, braid);
    }
    return MS::kSuccess;
}

// ---------------------------------------------------------------------------------------------
// Compute

MStatus MayaBraidCoreNode::compute(const MPlug& plug, MDataBlock& block) {
    if (GetTwistCurveAttributes().compute(plug, block)) return MS::kSuccess;
    Internals& in = *m_internals;
    const OutputPull pull = AnalysePull(plug);
    const bool upToDate = plug == s_outUpToDate;
    if (upToDate || (pull.kind != BraidOutput::None && pull.kind != BraidOutput::HullSegments)) {
        in.updateScalpGeometry(block);
        in.updateInputBraids(block);
        in.updateLockTopology(block, thisMObject());
        if (pull.kind == BraidOutput::BakedDebris) {
            in.updateInputDebris(block);
            in.updateInputDeformers(block);
            in.updateInputWindMotion(block, thisMObject());
            in.updateOutputStrands(thisMObject());
            in.updateDebrisInstances(thisMObject());
            in.updateDeformerBindings();
            in.updateWindMotionSetup();
        } else if (pull.kind == BraidOutput::FlyAwayGuide) {
            in.updateInputDeformers(block);
            in.updateOutputStrands(thisMObject());
            in.updateDeformerBindings();
        } else if (pull.kind != BraidOutput::None) {
            in.updateOutputStrands(thisMObject());
        }
        if (pull.whole) {
            in.exportWhole(block, pull, thisMObject());
            block.setClean(plug);
        } else if (pull.kind == BraidOutput::BraidMesh) {
            in.exportBraidMesh(block, pull.braid);
        } else if (pull.kind == BraidOutput::StrandCurve) {
            in.exportBraidStrandCurve(block, pull.braid, pull.element);
        } else if (pull.kind == BraidOutput::BakedDebris) {
            in.exportBraidBakedDebris(block, pull.braid, pull.element, thisMObject());
        } else if (pull.kind == BraidOutput::FlyAwayGuide) {
            in.exportBraidFlyAwayGuides(block, pull.braid, thisMObject());
        } else if (pull.kind == BraidOutput::BoundingHull) {
            in.exportBoundingHull(block, pull.braid, thisMObject());
        } else {
            in.updateDisplayColor(block);
            in.updateInputDebris(block);
            in.updateInputDeformers(block);
            in.updateInputWindMotion(block, thisMObject());
            in.updateOutputStrands(thisMObject());
            MStatus status;
            MDataHandle out = block.outputValue(s_outUpToDate, &status);
            CORE_CHECK(status, "MDataBlock::outputValue");
            out.set(false);
            block.setClean(plug);
        }
        return MS::kSuccess;
    }
    if (pull.kind == BraidOutput::HullSegments) {
        // The segment counts follow the inputs as the last evaluation read them; none is read here.
        if (pull.whole) {
            in.exportWhole(block, pull, thisMObject());
            block.setClean(plug);
        } else {
            in.exportBoundingHullNumSegments(block, pull.braid);
        }
        return MS::kSuccess;
    }
    if (plug == s_materialUpToDate) {
        MStatus status;
        for (const MObject* input : {&s_inpheomelaninEumelaninMix, &s_inmelaninDensity, &s_incoefficientSaturation,
                                     &s_intint, &s_intintToAbsorption, &s_inbetaR, &s_inhairWidthMultiplier}) {
            block.inputValue(*input, &status);
            CORE_CHECK(status, "MDataBlock::outputValue");
        }
        MDataHandle out = block.outputValue(s_materialUpToDate, &status);
        CORE_CHECK(status, "MDataBlock::outputValue");
        out.set(false);
        block.setClean(plug);
        return MS::kSuccess;
    }
    return MPxLocatorNode::compute(plug, block);
}

// ---------------------------------------------------------------------------------------------
// Connections and the reference pose

MStatus MayaBraidCoreNode::ConnectCurve(MObject curve, MObject coreNode, unsigned braid, MDGModifier& modifier) {
    MStatus status = s_allBraidAttr.connectCurve(curve, coreNode, braid, modifier);
    if (!status) return status;
    if (!(status = s_allDebrisAttr.connectCurve(curve, coreNode, braid, modifier))) return status;
    if (!(status = s_allDeformerAttr.connectCurve(curve, coreNode, braid, modifier))) return status;
    return s_allWindMotionAttr.connectCurve(curve, coreNode, braid, modifier);
}

MStatus MayaBraidCoreNode::DisconnectCurve(MObject curve, MObject coreNode, unsigned braid, MDGModifier& modifier) {
    MStatus status = s_allWindMotionAttr.disconnectCurve(curve, coreNode, braid, modifier);
    if (!status) return status;
    if (!(status = s_allDeformerAttr.disconnectCurve(curve, coreNode, braid, modifier))) return status;
    if (!(status = s_allDebrisAttr.disconnectCurve(curve, coreNode, braid, modifier))) return status;
    return s_allBraidAttr.disconnectCurve(curve, coreNode, braid, modifier);
}

MStatus MayaBraidCoreNode::GetConnectedBraidCoreNode(MObject& coreNode, unsigned& braid, MObject curve) {
    MPlug world;
    MStatus status = GetCurveWorldSpacePlug(world, curve);
    if (!status) return status;
    MPlugArray destinations;
    world.connectedTo(destinations, false, true);
    // Every destination is looked at: the curve may feed other nodes before its core node.
    for (unsigned k = 0; k < destinations.length(); ++k) {
        MObject node = destinations[k].node();
        if (MFnDependencyNode(node).typeId() != id) continue;
        coreNode = node;
        braid = destinations[k].logicalIndex();
        return MS::kSuccess;
    }
    return MS::kFailure;
}

int MayaBraidCoreNode::initRefAttributesFromCurrentPose() {
    Internals& in = *m_internals;
    // The braid set holds the curves of the last evaluation, which an edit since then has made stale:
    // evaluate first, so that the pose written is the curves' present one, the same that the pose
    // command computes from each curve.
    MFnDependencyNode(thisMObject()).findPlug(s_outUpToDate, true).asBool();
    if (in.braids->lockTopology) return -1;
    in.braids->initRefAttributesFromCurrentState();
    const std::uint64_t written = in.writeBraidsRefData(thisMObject());
    MPlug scalp(thisMObject(), s_inScalpMesh);
    MPlugArray sources;
    scalp.connectedTo(sources, true, false);
    if (sources.length() != 0) {
        MDagPath path;
        if (MDagPath::getAPathTo(sources[0].node(), path)) in.writeBraidsScalpPath(path.fullPathName().asChar(), thisMObject());
    }
    return static_cast<int>(written);
}

bool MayaBraidCoreNode::refCurvesAreUpToDate() const {
    Internals& in = *m_internals;
    MObject self = thisMObject();
    // Compared as the pose command compares a curve: the present curves against the pose the curves
    // store, which may have been written since the last evaluation. A locked topology keeps the pose
    // it read when it locked.
    MFnDependencyNode(self).findPlug(s_outUpToDate, true).asBool();
    if (!in.braids->lockTopology) in.readBraidsRefData(self);
    return in.braids->refCurvesAreUpToDate();
}

bool MayaBraidCoreNode::computeFlyAwayGuidesInRefPose(MPointArray& points, const std::vector<unsigned>& counts,
                                                      unsigned long braidIndex) const {
    if (points.length() == 0) return true;
    const BraidSet& braids = *m_internals->braids;
    // The braid library works in the braids' own frame: take the parent frame off first.
    MMatrix frame;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) frame[r][c] = braids.parentFrame[r][c];
    const MMatrix inverse = frame.inverse();
    std::vector<float> local(3 * points.length());
    for (unsigned k = 0; k < points.length(); ++k) {
        const MPoint p = MPoint(points[k].x, points[k].y, points[k].z) * inverse;
        local[3 * k] = static_cast<float>(p.x);
        local[3 * k + 1] = static_cast<float>(p.y);
        local[3 * k + 2] = static_cast<float>(p.z);
    }
    const std::vector<std::uint32_t> guideCounts(counts.begin(), counts.end());
    if (!braids.computeFlyAwayGuidesInRefPose(local, guideCounts, braidIndex)) return false;
    for (unsigned k = 0; k < points.length(); ++k) points[k] = MPoint(local[3 * k], local[3 * k + 1], local[3 * k + 2]);
    return true;
}

MStatus MayaBraidCoreNode::ResetAllTwistCurveConnections() {
    MDGModifier modifier;
    unsigned broken = 0;
    MStatus status;
    for (MItDag it(MItDag::kDepthFirst, MFn::kInvalid, &status); status && !it.isDone(); it.next()) {
        MObject node = it.currentItem();
        MFnDependencyNode fn(node);
        if (fn.typeId() != id) continue;
        for (const char* name : {"inTwistCurves", "outNormalValues", "outNormalParams"}) {
            const bool input = name[0] == 'i';
            MPlug plug = fn.findPlug(name, false, &status);
            if (!status) continue;
            const unsigned connectedCount = plug.isArray() ? plug.numConnectedElements() : 0;
            unsigned here = 0;
            for (unsigned e = 0; e < connectedCount; ++e) {
                MPlug element = plug.connectionByPhysicalIndex(e);
                MPlugArray others;
                element.connectedTo(others, input, !input);
                for (unsigned o = 0; o < others.length(); ++o) {
                    status = input ? modifier.disconnect(others[o], element) : modifier.disconnect(element, others[o]);
                    if (!status) {
                        TRELIX_REPORT(status, "MDGModifier::disconnect");
                        return status;
                    }
                    ++here;
                }
            }
            if (!(status = modifier.doIt())) {
                TRELIX_REPORT(status, "MDGModifier::disconnect");
                return status;
            }
            broken += here;
        }
    }
    // Undoing makes every broken connection again, so the twist normals are pulled through fresh ones.
    if (broken != 0) modifier.undoIt();
    return MS::kSuccess;
}

void MayaBraidCoreNode::shareFlyAwayGuideWork(std::uint64_t* spent) {
    m_internals->flyAwayWork = spent;
    m_internals->flyAwayLeftOut.clear();
}

std::string MayaBraidCoreNode::flyAwayGuidesLeftOut(unsigned braid) const {
    const Internals& in = *m_internals;
    return braid < in.flyAwayLeftOut.size() ? in.flyAwayLeftOut[braid] : std::string();
}

std::vector<std::string> MayaBraidCoreNode::leftOutOfExport(unsigned braid, bool bakedDebris) const {
    std::vector<std::string> reasons;
    const Internals& in = *m_internals;
    if (braid < in.unreadInputs.size() && !in.unreadInputs[braid].empty()) reasons.push_back(in.unreadInputs[braid]);
    const SingleBraidData* b = in.braids->getBraid(braid);
    if (!b) return reasons;
    const std::string refusal = in.braids->strandRefusal(braid);
    // Strands of no sample give no hull, mesh or fiber: a curve too far out to sample.
    const bool sampled = std::any_of(b->finalStrands.begin(), b->finalStrands.end(),
                                     [](const auto& strand) { return strand && strand->numSamples != 0; });
    if (!refusal.empty()) {
        reasons.push_back(refusal);
    } else if (!sampled) {
        const std::string name = "braid " + std::to_string(braid) + ": ";
        // A braid is built from a cubic curve of at least 4 control points, its knots Maya's
        // convention (2 fewer than the control points and the degree).
        if (!b->curve.isUsable()) {
            reasons.push_back(name + "its curve has " + std::to_string(b->curve.numCVs()) +
                              " control points and " + std::to_string(b->curve.knots.size()) +
                              " knots, too few to build a braid from (at least 4, and 2 knots more than the "
                              "control points); the braid is left out");
        } else if (b->isEmpty()) {
            reasons.push_back(name + "its curve gave no strands; the braid is left out");
        } else {
            double reach = 0.0;
            for (std::size_t k = 0; k < b->curve.cvs.size(); ++k)
                if (k % 4 != 3) reach = std::max(reach, std::fabs(b->curve.cvs[k]));
            std::ostringstream text;
            text << name << "its curve gave strands of no samples (its control points reach " << reach
                 << "); the braid is left out";
            reasons.push_back(text.str());
        }
    }
    if (!bakedDebris || b->isEmpty()) return reasons;
    for (std::size_t d = 0; d < b->debris.size(); ++d) {
        const auto& slot = b->debris[d];
        if (slot && slot->refused.bytes != 0)
            reasons.push_back(DebrisRefusalText(DebrisDensityPlugName(thisMObject(), unsigned(d), braid),
                                                slot->properties.DebrisDensity, braid, unsigned(d),
                                                slot->refused, "instances"));
    }
    if (braid < in.debrisLeftOut.size())
        reasons.insert(reasons.end(), in.debrisLeftOut[braid].begin(), in.debrisLeftOut[braid].end());
    return reasons;
}

bool MayaBraidCoreNode::exportFibersAsAlembicFile(const char* path, unsigned flags,
                                                  std::vector<std::string>& refusals,
                                                  std::string& error) const {
    return orvo::trelix::alembic::ExportFibers(path, *m_internals->braids, flags, &refusals, &error);
}

// ---------------------------------------------------------------------------------------------
// Drawing

namespace {

/// Debris slot k is drawn in entry k mod 8, red in the high byte; channels scale by 1/256.
const std::uint32_t kDebrisPalette[8] = {0xE41A1C, 0x377EB8, 0x4DAF4A, 0x984EA3,
                                         0xFF7F00, 0xFFFF33, 0xA65628, 0xF781BF};
const float kWarningColor[3] = {1.0f, 0.0f, 0.0f};
const float kScalpColor[3] = {1.0f, 0.0f, 0.0f};

void PaletteColor(float color[3], std::uint32_t slot) {
    const std::uint32_t packed = kDebrisPalette[slot % 8];
    color[0] = float((packed >> 16) & 0xFF) * 0.00390625f;
    color[1] = float((packed >> 8) & 0xFF) * 0.00390625f;
    color[2] = float(packed & 0xFF) * 0.00390625f;
}

void ToFloats(float out[16], const MMatrix& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[4 * r + c] = static_cast<float>(m(r, c));
}

/// The braid's tubes and fibers show the warning colour once its root strand has as many samples
/// as the braid allows.
const float* BraidColor(const SingleBraidData& braid, const float* displayColor) {
    const std::int32_t limit = braid.curveProperties.MaxNumSamples;
    return limit >= 0 && braid.rootStrand.numSamples >= std::uint64_t(limit) ? kWarningColor : displayColor;
}

}  // namespace

void MayaBraidCoreNode::Internals::updateGL(const MObject& self) {
    using orvo::trelix::Transform;
    retiredGL.clear();
    // The viewport draws the meshes the baked outputs are made of: the prototype's file, or the
    // default shape for one that cannot be loaded.
    prototypes.updateGL([this](std::uint32_t id) {
        std::vector<const orvo::trelix::Mesh*> meshes;
        for (const auto& mesh : loadPrototype(id).meshes) meshes.push_back(mesh.get());
        return meshes;
    });
    std::vector<Strand*> strands;
    std::vector<std::uint64_t> starts;
    std::vector<std::uint32_t> counts;
    orvo::trelix::FiberBundle bundle;
    orvo::trelix::FibersGenerator fibers;
    // Normals colour the fibers when asked; the generator makes them with the densities.
    fibers.setDensitiesEnabled(colorFromNormals);
    fibers.setFlyAwayMaskEnabled(showFlyAways);
    // The viewport keeps its buffer of each braid's fibers beside the bundle it is made from: both are
    // weighed together against what the process may still take.
    fibers.setBytesBesideEachVertex(orvo::trelix::gl::FibersGL::bytesBesideEachVertex(
        colorFromNormals || showFlyAways, showFlyAways && !colorFromNormals));
    std::vector<std::unique_ptr<std::vector<Transform>>> baked;
    orvo::trelix::DebrisGenerator generator;
    bool fibersFit = true;
    std::string refusal;
    float frame[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) frame[4 * r + c] = static_cast<float>(braids->parentFrame[r][c]);

    for (std::size_t i = 0; i < slotCount(); ++i) {
        SingleBraidData* braid = slot(i);
        if (!braid) continue;
        findOrCreateBraid(static_cast<unsigned>(i));
        PerBraidGLBuffers& gl = *perBraidGL[i];
        std::uint32_t& word = dirty[i];
        bool debrisStep = (word & kDirtyDebrisBake) != 0;
        switch (braid->renderMode) {
        case 1:
            if (word & kDirtyTubes) {
                note("uploadTubes");
                braids->getBraidFinalStrands(strands, starts, i);
                counts.assign(starts.size(), 0);
                for (std::size_t k = 0; k < starts.size(); ++k)
                    counts[k] = static_cast<std::uint32_t>(std::min<std::uint64_t>(starts[k], 0xFFFFFFFFu));
                gl.fibers.clearGL();
                gl.tubes.updateGL(strands.data(), counts.data(), strands.size(), frame);
                word = (word & ~std::uint32_t(kDirtyTubes | kFibersUploaded)) | kTubesUploaded;
            }
            if (debrisStep) {
                note("bakeBraidHullDebris");
                braids->bakeBraidHullDebris(baked, generator, i);
            }
            break;
        case 2:
            if (word & (kDirtyStrandGeometry | kDirtyFibers | kDirtyDebrisBake)) {
                note("uploadFibers");
                // The braid's previous buffer goes first: the new one is weighed in its place.
                gl.fibers.clearGL();
                fibersFit = braids->computeBraidFibers(bundle, fibers, i, 0, &refusal);
                if (!fibersFit) WarnBraidRefused(self, i, refusal);
                gl.tubes.clearGL();
                gl.fibers.updateGL(bundle, frame);
                word = (word & ~std::uint32_t(kDirtyStrandGeometry | kDirtyFibers | kTubesUploaded)) |
                       kFibersUploaded;
            }
            if (debrisStep) {
                if (fibersFit) {
                    note("bakeBraidFiberDebris");
                    braids->bakeBraidFiberDebris(baked, generator, bundle, i);
                } else {
                    // No fibers to carry the debris: the braid shows none.
                    baked.clear();
                }
            }
            break;
        case 0:
            if (word & kDirtyTubes) {
                gl.tubes.clearGL();
                word &= ~std::uint32_t(kDirtyTubes | kTubesUploaded);
            }
            if (word & kDirtyFibers) {
                gl.fibers.clearGL();
                word &= ~std::uint32_t(kDirtyFibers | kFibersUploaded);
            }
            // A disabled braid bakes nothing: it must not take over the lists the braid before it
            // baked, so its instances are emptied.
            baked.clear();
            break;
        default:
            baked.clear();
            break;
        }
        if (!debrisStep) continue;
        note("uploadDebris");
        const std::size_t K = std::min(gl.debris.size(), baked.size());
        for (std::size_t k = 0; k < K; ++k) {
            SingleDebrisGL& entry = gl.debris[k];
            const std::uint32_t m = prototypes.getNumMeshes(entry.prototypeId);
            if (m == 0) {
                retireDebrisGL(entry);
                entry.numMeshes = 0;
                continue;
            }
            if (entry.numMeshes != m || !entry.instances) {
                retireDebrisGL(entry);
                entry.instances = std::make_unique<orvo::trelix::gl::InstancesGL[]>(m);
                entry.numMeshes = m;
            }
            if (baked[k]) {
                // Consecutive runs, the longer ones first: 10 over 3 meshes gives 4, 3 and 3.
                std::size_t at = 0;
                const std::size_t total = baked[k]->size();
                for (std::uint32_t j = 0; j < m; ++j) {
                    const std::size_t left = total - at, meshesLeft = m - j;
                    const std::size_t run = (left + meshesLeft - 1) / meshesLeft;
                    entry.instances[j].updateGL(baked[k]->data() + at, run, frame);
                    at += run;
                }
            } else {
                for (std::uint32_t j = 0; j < m; ++j) entry.instances[j].updateGL(nullptr, 0, nullptr);
            }
        }
        // Slots past the baked lists keep nothing to draw: what they held belongs to no bake.
        for (std::size_t k = K; k < gl.debris.size(); ++k)
            for (std::uint64_t j = 0; gl.debris[k].instances && j < gl.debris[k].numMeshes; ++j)
                gl.debris[k].instances[j].updateGL(nullptr, 0, nullptr);
        word = (word & ~std::uint32_t(kDirtyDebrisBake)) | kDebrisUploaded;
    }
    scalpGL.updateGL(braids->getScalp().getScalpMesh(), nullptr);
    retiredGL.clear();
}

void MayaBraidCoreNode::Internals::drawGL(const MMatrix& view, const MMatrix& projection, bool wireframe) {
    using orvo::trelix::gl::GLShaderProgram;
    const MMatrix modelView = MMatrix(braids->parentFrame) * view;
    float mvp[16], mvInverse[16];
    ToFloats(mvp, modelView * projection);
    ToFloats(mvInverse, modelView.inverse());
    // A core-profile context draws nothing without a vertex array object; one of our own stands in
    // when the viewport has none bound.
    GLint boundArray = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &boundArray);
    GLuint ownArray = 0;
    if (boundArray == 0) {
        glGenVertexArrays(1, &ownArray);
        glBindVertexArray(ownArray);
    }
    auto begin = [&](GLShaderProgram* program) {
        program->bind();
        program->enableVertexAttribs();
        GLShaderProgram::InitUniformMatrix(orvo::trelix::gl::kUniformModelViewProj, mvp);
        GLShaderProgram::InitUniformMatrix(orvo::trelix::gl::kUniformModelViewInv, mvInverse);
    };
    auto end = [](GLShaderProgram* program) {
        program->disableVertexAttribs();
        program->unbind();
    };
    auto braidPass = [&](GLShaderProgram* program, int mode) {
        if (!program) return;
        begin(program);
        for (std::size_t i = 0; i < slotCount() && i < perBraidGL.size(); ++i) {
            const SingleBraidData* braid = braids->getBraid(i);
            if (!braid || !perBraidGL[i] || braid->renderMode != mode) continue;
            GLShaderProgram::InitUniformVec3(orvo::trelix::gl::kUniformBaseColor, BraidColor(*braid, displayColor));
            if (mode == 1)
                perBraidGL[i]->tubes.drawGL();
            else
                perBraidGL[i]->fibers.drawGL();
        }
        end(program);
    };
    braidPass(orvo::trelix::gl::GetTubesShader(wireframe), 1);
    braidPass(orvo::trelix::gl::GetFibersShader(colorFromNormals || showFlyAways), 2);
    if (displayScalp) {
        if (GLShaderProgram* program = orvo::trelix::gl::GetPolygonsShader(false)) {
            begin(program);
            GLShaderProgram::InitUniformVec3(orvo::trelix::gl::kUniformBaseColor, kScalpColor);
            scalpGL.drawGL(0);
            end(program);
        }
    }
    if (GLShaderProgram* program = orvo::trelix::gl::GetPolygonsShader(true)) {
        begin(program);
        for (const std::uint32_t k : debrisSlots) {
            float color[3];
            PaletteColor(color, k);
            GLShaderProgram::InitUniformVec3(orvo::trelix::gl::kUniformBaseColor, color);
            for (std::size_t i = 0; i < slotCount() && i < perBraidGL.size(); ++i) {
                if (!braids->getBraid(i) || !perBraidGL[i] || perBraidGL[i]->debris.size() <= k) continue;
                const SingleDebrisGL& entry = perBraidGL[i]->debris[k];
                const orvo::trelix::gl::MeshGL* meshes = prototypes.getGLMeshes(entry.prototypeId);
                const std::uint64_t m = std::min<std::uint64_t>(entry.numMeshes, prototypes.getNumMeshes(entry.prototypeId));
                for (std::uint64_t j = 0; meshes && entry.instances && j < m; ++j) entry.instances[j].drawGL(meshes[j]);
            }
        }
        end(program);
    }
    if (ownArray) {
        glBindVertexArray(0);
        glDeleteVertexArrays(1, &ownArray);
    }
}

void MayaBraidCoreNode::checkAndUpdateBraids() {
    MObject self = thisMObject();
    MFnDependencyNode fn(self);
    fn.findPlug(s_outUpToDate, true).asBool();
    Internals& in = *m_internals;
    in.updateScalpConnections(self);
    in.updateDebrisInstances(self);
    in.updateDeformerBindings();
    in.updateWindMotionSetup();
    in.updateGL(self);
    in.displayScalp = fn.findPlug(s_inScalpMeshToggleDisplay, true).asBool();
}

void MayaBraidCoreNode::drawGL(const MMatrix& view, const MMatrix& projection, bool wireframe) {
    m_internals->drawGL(view, projection, wireframe);
}

void MayaBraidCoreNode::clearGL() { m_internals->clearGL(); }

std::vector<std::uint32_t> MayaBraidCoreNode::getGLBufferNames() const {
    std::vector<std::uint32_t> names;
    auto add = [&](std::uint32_t name) {
        if (name) names.push_back(name);
    };
    for (const auto& gl : m_internals->perBraidGL) {
        if (!gl) continue;
        add(gl->tubes.internals().vertexBuffer);
        add(gl->tubes.internals().indexBuffer);
        add(gl->fibers.internals().vertexBuffer);
        for (const SingleDebrisGL& entry : gl->debris)
            for (std::uint64_t j = 0; entry.instances && j < entry.numMeshes; ++j)
                add(entry.instances[j].internals().instanceBuffer);
    }
    return names;
}

std::uint64_t MayaBraidCoreNode::getDebrisInstanceCount(unsigned braid, unsigned slot) const {
    std::uint64_t count = 0;
    for (const std::uint64_t n : getDebrisInstanceCounts(braid, slot)) count += n;
    return count;
}

std::vector<std::uint64_t> MayaBraidCoreNode::getDebrisInstanceCounts(unsigned braid, unsigned slot) const {
    std::vector<std::uint64_t> counts;
    const auto& gl = m_internals->perBraidGL;
    if (braid >= gl.size() || !gl[braid] || slot >= gl[braid]->debris.size()) return counts;
    const SingleDebrisGL& entry = gl[braid]->debris[slot];
    for (std::uint64_t j = 0; entry.instances && j < entry.numMeshes; ++j)
        counts.push_back(entry.instances[j].internals().numInstances);
    return counts;
}

void MayaBraidCoreNode::draw(M3dView& view, const MDagPath&, M3dView::DisplayStyle style, M3dView::DisplayStatus) {
    // A selection pass picks nothing of the braids and must not update them either.
    GLint renderMode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &renderMode);
    if (renderMode == GL_SELECT) return;
    checkAndUpdateBraids();
    MMatrix projection;
    view.projectionMatrix(projection);
    MDagPath camera;
    view.getCamera(camera);
    const MMatrix viewMatrix = camera.inclusiveMatrix().inverse();
    view.beginGL();
    m_internals->drawGL(viewMatrix, projection, style == M3dView::kWireFrame);
    view.endGL();
}

BraidCoreUserData::~BraidCoreUserData() = default;

const MString MayaBraidCoreNodeDrawOverride::registrantId("ymBraidCoreDrawOverride");

namespace {

void DrawBraidCallback(const MHWRender::MDrawContext& context, const MUserData* data) {
    const auto* braidData = dynamic_cast<const BraidCoreUserData*>(data);
    if (!braidData || !braidData->internals) return;
    const MMatrix view = context.getMatrix(MHWRender::MFrameContext::kViewMtx);
    const MMatrix projection = context.getMatrix(MHWRender::MFrameContext::kProjectionMtx);
    const bool wireframe = (braidData->displayStyle & MHWRender::MFrameContext::kWireFrame) != 0;
    braidData->internals->drawGL(view, projection, wireframe);
}

}  // namespace

MayaBraidCoreNodeDrawOverride::MayaBraidCoreNodeDrawOverride(const MObject& obj)
    : MHWRender::MPxDrawOverride(obj, DrawBraidCallback, true) {}

MayaBraidCoreNodeDrawOverride::~MayaBraidCoreNodeDrawOverride() = default;

MHWRender::MPxDrawOverride* MayaBraidCoreNodeDrawOverride::Creator(const MObject& obj) {
    return new MayaBraidCoreNodeDrawOverride(obj);
}

MHWRender::DrawAPI MayaBraidCoreNodeDrawOverride::supportedDrawAPIs() const {
    return MHWRender::DrawAPI(MHWRender::kOpenGL | MHWRender::kOpenGLCoreProfile);
}

MMatrix MayaBraidCoreNodeDrawOverride::transform(const MDagPath&, const MDagPath&) const { return MMatrix(); }

MBoundingBox MayaBraidCoreNodeDrawOverride::boundingBox(const MDagPath&, const MDagPath&) const {
    return MBoundingBox();
}

bool MayaBraidCoreNodeDrawOverride::isBounded(const MDagPath&, const MDagPath&) const { return false; }

bool MayaBraidCoreNodeDrawOverride::isTransparent() const { return false; }

bool MayaBraidCoreNodeDrawOverride::traceCallSequence() const { return false; }

void MayaBraidCoreNodeDrawOverride::handleTraceMessage(const MString& message) const {
    std::fputs("MayaBraidCoreNodeDrawOverride: ", stderr);
    std::fputs(message.asChar(), stderr);
    std::fputs("\n", stderr);
    std::fflush(stderr);
}

MUserData* MayaBraidCoreNodeDrawOverride::prepareForDraw(const MDagPath& objPath, const MDagPath&,
                                                         const MHWRender::MFrameContext& frameContext,
                                                         MUserData* oldData) {
    MStatus status;
    MFnDependencyNode fn(objPath.node(), &status);
    auto* node = status ? dynamic_cast<MayaBraidCoreNode*>(fn.userNode()) : nullptr;
    if (!node) return oldData;
    node->checkAndUpdateBraids();
    // The renderer keeps the record between frames (deleteAfterUse false); it is refreshed in place.
    auto* data = dynamic_cast<BraidCoreUserData*>(oldData);
    if (!data) data = new BraidCoreUserData;
    data->internals = node->m_internals.get();
    data->displayStyle = frameContext.getDisplayStyle();
    return data;
}
