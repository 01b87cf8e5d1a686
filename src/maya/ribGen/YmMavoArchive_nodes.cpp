// Gathering the clumps of a fur node and the nodes attached to it into the render archive: debris
// nodes, guide-curve deformers of both kinds, fur skinning nodes and intersector meshes, with what
// changes per motion sample.
//
// The deformer and debris nodes are those the fur node lists as renderable, the same list in `init` and
// in every sample, so that record k always belongs to node k. Deformers of the newer kind (GC deformer
// nodes) are sampled as the older kind is, through the deformer their data carries.
#include "YmMavoArchive.h"

#include <maya/MDagPath.h>
#include <maya/MFloatArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnFloatArrayData.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnPluginData.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>

#include <memory>

#include "YBuffer.h"
#include "YMavoFur.h"
#include "YMavoGuideCurveDeformer.h"
#include "YMavoHelpers.h"
#include "YMavoMsg.h"
#include "YMavoSubd.h"
#include "YMavoSubd_IO.h"
#include "YmMavoArchivePlugs.h"
#include "YmMavoAttachedNodes.h"
#include "YmMavoDeformerData.h"
#include "YmMavoFurNode.h"
#include "YmMavoFurNodeHelpers.h"
#include "YmMavoMeshFaces.h"

namespace {

using YmMavoArchiveDetail::Plugs;

constexpr const char* kSource = "src/maya/ribGen/YmMavoArchive_nodes";

// Reports only: a failed status goes out with the caller's line, which is why the call sites pass
// __LINE__, and control returns as usual. A caller that can't go on must test the status itself.
void report(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kSource, line);
}

// A node that is in the DAG yields a full path, and one of its paths when it is instanced. A node
// without a DAG path falls back to its plain name, so the result needn't contain a path.
std::string fullPathOf(const MObject& node) {
    MDagPath path;
    if (MDagPath::getAPathTo(node, path)) return path.fullPathName().asChar();
    return MFnDependencyNode(node).name().asChar();
}

std::string nameOf(const MObject& node) { return MFnDependencyNode(node).name().asChar(); }

// The data object a plug holds, or the null object.
MObject dataOf(const MPlug& plug) {
    if (plug.isNull()) return MObject();
    MStatus status;
    const MObject data = plug.asMObject(&status);
    return status ? data : MObject();
}

// An empty vector stands alike for a null plug, no data, data of another type and an array without
// entries. A caller that must tell missing data from an empty array asks dataOf first, as
// gatherIntersectors does.
std::vector<int> intArrayOf(const MPlug& plug) {
    const MObject data = dataOf(plug);
    if (data.isNull()) return {};
    MStatus status;
    MFnIntArrayData fn(data, &status);
    if (!status) return {};
    const MIntArray values = fn.array();
    std::vector<int> out(values.length());
    for (unsigned int i = 0; i < values.length(); ++i) out[i] = values[i];
    return out;
}

// The whole triples of a float array: one or two trailing floats are dropped.
std::vector<float> floatTriplesOf(const MPlug& plug) {
    const MObject data = dataOf(plug);
    if (data.isNull()) return {};
    MStatus status;
    MFnFloatArrayData fn(data, &status);
    if (!status) return {};
    const MFloatArray values = fn.array();
    // The integer division comes first: 8 floats give 8 / 3 * 3 = 6 entries, and 2 floats give
    // none.
    std::vector<float> out(values.length() / 3 * 3);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = values[static_cast<unsigned int>(i)];
    return out;
}

// Missing data or data that is not a matrix yields a default-constructed matrix, so the caller
// gets no sign of the failure. Elements are copied row for row and column for column, without
// transposing.
Yhmat3<double> matrixOf(const MPlug& plug) {
    Yhmat3<double> out;
    const MObject data = dataOf(plug);
    if (data.isNull()) return out;
    MStatus status;
    const MFnMatrixData fn(data, &status);
    if (!status) return out;
    const MMatrix& m = fn.matrix();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out(r, c) = m(r, c);
    return out;
}

// The renderable deformer nodes of a fur node: the GC deformer nodes when there is any, else the older
// guide-curve deformer nodes. The two kinds are never mixed.
struct DeformerNodes {
    // Borrowed pointers to nodes of the scene. The object is built anew in each gathering or
    // sampling call and not kept between them.
    std::vector<YmMavoGCDeformerNode*> gc;
    std::vector<YmMavoGuideCurveDeformerNode*> older;

    // The older list is asked for only when gc came back empty, so at most one of the two vectors
    // has entries. size, object and deformerOf rely on this when they choose the kind by
    // gc.empty().
    explicit DeformerNodes(YmMavoFurNode& fur) {
        fur.guideCurveDeformerNodes(gc, true);
        if (gc.empty()) fur.guideCurveDeformerNodes(older, true);
    }
    std::size_t size() const { return gc.empty() ? older.size() : gc.size(); }
    MObject object(std::size_t k) const { return gc.empty() ? older[k]->thisMObject() : gc[k]->thisMObject(); }
};

// The core deformer behind deformer node k and whether it renders. The deformer data of a GC deformer
// node shares the deformer, which stays alive here while it is read.
struct NodeDeformer {
    // Set only for a GC deformer node, where it holds a share in the deformer that the raw pointer
    // below refers to. For the older kind it stays empty, so the pointer is then borrowed from the
    // node.
    std::shared_ptr<YMavoGuideCurveDeformer> shared;
    YMavoGuideCurveDeformer* deformer = nullptr;
    bool live = false;
    // Set only for GC deformer nodes. An older node without a deformer leaves this false and the
    // pointer null, so callers have to test the pointer as well.
    bool dataMissing = false;
};

// Brings both kinds of node to one form, so that the gathering and sampling loops need not tell
// them apart. k must be below nodes.size(). The two kinds differ in where the live flag comes
// from: the "prmanLive" attribute for the older one, the deformer data for the other.
NodeDeformer deformerOf(const DeformerNodes& nodes, std::size_t k) {
    NodeDeformer out;
    if (nodes.gc.empty()) {
        out.deformer = nodes.older[k]->guideCurveDeformer();
        out.live = Plugs(nodes.older[k]->thisMObject()).b("prmanLive", false);
        return out;
    }
    // A missing plug or an unset value gives a null object here; the function set then fails to
    // attach, value becomes null, and the node is marked as having no data.
    const MObject data = dataOf(Plugs(nodes.gc[k]->thisMObject()).plug("deformer"));
    MStatus status;
    MFnPluginData fn(data, &status);
    const auto* value = status ? dynamic_cast<const YmMavoDeformerData*>(fn.data()) : nullptr;
    if (value == nullptr || !value->deformer) {
        out.dataMissing = true;
        return out;
    }
    // Copying the shared pointer before returning matters: the data object is local to this
    // function, and the caller goes on using the deformer after it is gone.
    out.shared = value->deformer;
    out.deformer = out.shared.get();
    out.live = value->isActive(true);
    return out;
}

// The node feeding each element of an array plug of the fur node, element by physical index; elements
// without a source are passed over.
std::vector<MObject> sourcesOf(const MPlug& array) {
    // Positions in the result are not plug indices. With elements 0, 2 and 5, of which 2 has no
    // source, the result has two nodes, at 0 and 1. Gathering and sampling both go through this
    // function, so their positions agree as long as the connections stay the same.
    std::vector<MObject> out;
    MStatus status;
    const unsigned int n = array.numElements(&status);
    report(status, __LINE__);
    for (unsigned int i = 0; i < n; ++i) {
        MPlugArray sources;
        // The flags ask for the plugs that feed this element, not those it feeds. An input takes
        // one source at most, so the first entry is enough.
        array.elementByPhysicalIndex(i).connectedTo(sources, true, false, &status);
        report(status, __LINE__);
        if (sources.length() > 0) out.push_back(sources[0].node());
    }
    return out;
}

// The node's "rmanF", "rmanI" and "rmanS" attributes as "name=value" entries, or "none".
std::string rmanAttributesOf(const MObject& node) {
    const MFnDependencyNode fn(node);
    const unsigned int count = fn.attributeCount();
    std::string text;
    for (unsigned int a = 0; a < count; ++a) {
        const MPlug plug(node, fn.attribute(a));
        // With all flags false this is the attribute's short name without the node name, so the
        // prefix test below works on short names.
        const std::string name = plug.partialName(false, false, false, false, false, false).asChar();
        // The fifth letter gives the value's type and picks how the plug is read below. A name
        // shorter than five letters comes back whole and matches none of the three prefixes.
        const std::string kind = name.substr(0, 5);
        if (kind != "rmanF" && kind != "rmanI" && kind != "rmanS") continue;
        text += name + "=";
        if (kind == "rmanF") text += YMavoHelpers::doubleToString(plug.asDouble());
        else if (kind == "rmanI") text += YMavoHelpers::longToString(plug.asInt());
        else text += plug.asString().asChar();
        if (a + 1 != count) text += ";";
    }
    return text.empty() ? "none" : text;
}

}  // namespace

void YmMavoArchive::gatherClumps(YmMavoFurNode& node) {
    // Without the token nothing is computed, and the index list is left as it was. The same holds
    // for a node without clumps: the list is not filled with -1.
    if (!furOutputGlobalStrandClumpIndicesToken) return;
    const auto clumps = node.clumps(MString(), nullptr);
    if (clumps.empty()) return;
    const std::size_t n = node.fur(false)->numStrands();
    // -1 marks a strand that belongs to no clump. For 4 strands and the clumps {0, 2} and {2, 3}
    // the result is 0, -1, 1, 1: strand 2 first gets 0 and is then overwritten with 1.
    furGlobalStrandClumpIndices.assign(n, -1);
    // A later clump overrides an earlier one; members outside the groom are no strands of it.
    for (std::size_t c = 0; c < clumps.size(); ++c)
        for (unsigned long s : clumps[c])
            if (s < n) furGlobalStrandClumpIndices[s] = static_cast<int>(c);
}

// Fills three parallel lists in which entry i belongs to debris node i. The records are made
// afresh before they are filled, so nothing from an earlier gathering remains, and their default
// values serve as the fallbacks of the attribute reads.
void YmMavoArchive::gatherDebris(YmMavoFurNode& node) {
    std::vector<YmMavoDebrisNode*> nodes;
    node.debrisNodes(nodes, true);
    const std::size_t n = nodes.size();
    numDebrisNodes = static_cast<int>(n);
    debrisNameList.assign(n, std::string());
    debrisDagPathList.assign(n, std::string());
    debrisData.assign(n, DebrisData());
    for (std::size_t i = 0; i < n; ++i) {
        const MObject object = nodes[i]->thisMObject();
        const Plugs plugs(object);
        debrisNameList[i] = nameOf(object);
        debrisDagPathList[i] = fullPathOf(object);
        DebrisData& r = debrisData[i];
        // Passing the member's own value as fallback means that an attribute the node lacks keeps
        // the default of DebrisData. The same pattern holds for the reads below, except the
        // strings, which read as empty.
        r.deformationStyle = plugs.s("deformationStyle", static_cast<short>(r.deformationStyle));
        r.inputMode = plugs.i("mode", r.inputMode);
        r.instancingOn = plugs.b("instancingOn", r.instancingOn);
        r.objDirectoryPath = plugs.str("objDirectoryPath");
        r.seed = plugs.i("seed", r.seed);
        struct Field {
            float DebrisData::*member;
            const char* name;
        };
        // Attribute and member share their name in every row but the last, where density comes
        // from "renderDensity". A new float setting that is read the same way needs only a row
        // here.
        const Field fields[] = {{&DebrisData::yPositionLow, "yPositionLow"}, {&DebrisData::yPositionHigh, "yPositionHigh"},
                                {&DebrisData::xRotationLow, "xRotationLow"}, {&DebrisData::xRotationHigh, "xRotationHigh"},
                                {&DebrisData::yRotationLow, "yRotationLow"}, {&DebrisData::yRotationHigh, "yRotationHigh"},
                                {&DebrisData::zRotationLow, "zRotationLow"}, {&DebrisData::zRotationHigh, "zRotationHigh"},
                                {&DebrisData::scaleLow, "scaleLow"},         {&DebrisData::scaleHigh, "scaleHigh"},
                                {&DebrisData::xScaleLow, "xScaleLow"},       {&DebrisData::xScaleHigh, "xScaleHigh"},
                                {&DebrisData::yScaleLow, "yScaleLow"},       {&DebrisData::yScaleHigh, "yScaleHigh"},
                                {&DebrisData::zScaleLow, "zScaleLow"},       {&DebrisData::zScaleHigh, "zScaleHigh"},
                                {&DebrisData::density, "renderDensity"}};
        for (const Field& f : fields) r.*f.member = plugs.f(f.name, r.*f.member);
        // Not read from the node: the record gets a fixed 1, while the scale ranges come from the
        // table above.
        r.scales = 1.0f;
        r.outputStrandTokens = plugs.b("renderOutputStrandPrimvars", r.outputStrandTokens);
        r.outputInstanceTokens = plugs.b("renderOutputInstancePrimvars", r.outputInstanceTokens);
        r.outputMeshTokens = plugs.b("renderOutputMeshPrimvars", r.outputMeshTokens);
        r.outputGTOChannelTokens = plugs.b("renderOutputGTOChannelPrimvars", r.outputGTOChannelTokens);
        r.outputGTOChannelPrimvarNames = plugs.str("renderOutputGTOChannelPrimvarNames");
        r.useLocalRotations = plugs.b("useLocalRotations", r.useLocalRotations);
        r.scaleWeights = YmMavoDebrisNode::scaleWeightsText(object, nullptr).asChar();
        // Without usable manual edits the list keeps its default.
        if (nodes[i]->manualEditsOK()) r.strandIndices = nodes[i]->allStrandIndices();
        r.rmanAttributes = rmanAttributesOf(object);
        // The names are appended to the text of a fresh record, so the test for empty below tells
        // whether the node has any. The word "none" then takes the place of an empty text.
        appendNuggetNames(object, r.tarvoRibNuggetNames);
        if (r.tarvoRibNuggetNames.empty()) r.tarvoRibNuggetNames = "none";
    }
}

// The return value and gatherState say different things. False means that the loop stopped at
// once, on missing deformer data or a nodeState other than 0. A live node without curves or bind
// file sets gatherState to 1, yet the loop runs on and the result is true, so a caller must look
// at the state too.
bool YmMavoArchive::gatherDeformers(YmMavoFurNode& node) {
    const DeformerNodes nodes(node);
    const std::size_t n = nodes.size();
    numGuideCurveDeformerNodes = static_cast<int>(n);
    guideCurveDeformerNameList.assign(n, std::string());
    guideCurveDeformerDagPathList.assign(n, std::string());
    deformerData.assign(n, DeformerData());
    for (std::size_t k = 0; k < n; ++k) {
        const MObject object = nodes.object(k);
        // Must stay in scope for the whole pass: for a GC deformer node it holds the share that
        // keeps the deformer, used below through plain pointers and references, alive.
        const NodeDeformer d = deformerOf(nodes, k);
        if (d.dataMissing) {
            yMavoMsg << yMavoError
                     << "Cannot initialise Mavo archive data. Failed to obtain core guide curve deformer (deformer data "
                        "object is null)."
                     << std::endl;
            gatherState = 1;
            return false;
        }
        // Tested before the live flag, so a node that would not render stops the gathering too. A
        // node without the attribute reads as 0 and passes.
        if (Plugs(object).s("nodeState", 0) != 0) {
            yMavoMsg << yMavoError << "YmMavoArchive::init() --" << " Guide curve deformer node " << nameOf(object)
                     << " - 'nodeState' is not 'normal' - so rib generation not possible."
                     << " Set 'nodeState' to 'normal' on this node." << std::endl;
            gatherState = 1;
            return false;
        }
        DeformerData& r = deformerData[k];
        const YMavoGuideCurveDeformer* gcd = d.deformer;
        // A null deformer counts as having neither curves nor a bind file, so a live node without
        // one gets both messages, and the dereference further down is reached only with a valid
        // pointer.
        const bool hasCurves = gcd != nullptr && !gcd->gcdCurves().empty();
        const bool hasBindFile = gcd != nullptr && !gcd->bindFileName().empty();
        r.on = 0;
        // A node that isn't live keeps its place in the lists, with on at 0 and empty names,
        // because record k has to stay with node k.
        if (!d.live) continue;
        if (!hasCurves || !hasBindFile) {
            const std::string path = fullPathOf(object);
            if (!hasCurves)
                yMavoMsg << yMavoError << " YmMavoArchive::init() --" << " Guide curve deformer node " << path
                         << " has no curves controling it. ---- " << " Things to try... ---- "
                         << " (1) If you are using Quimbo - are you outside of the time range for the cache? ---- "
                         << " (2) If you are using Quimbo - are you before the start time? ---- "
                         << " (3) Check that whatever is supplying the curves is actually supplying them." << std::endl;
            if (!hasBindFile)
                yMavoMsg << yMavoError << " YmMavoArchive::init() --" << " Guide curve deformer node " << path
                         << " has no bind file. ---- "
                         << " This means it was never really bound, and the bind step failed to write the bind file. ---- "
                         << " Things to try... ---- "
                         << " (1) Please check the deformer and find out why it never was able to write a bind file. ---- "
                         << " (2) Look for earlier errors during the binding step." << std::endl;
            // Marks the archive as failed but goes on, so that one run reports the faults of the
            // remaining nodes as well.
            gatherState = 1;
            continue;
        }
        YMavoGuideCurveDeformer& g = *d.deformer;
        guideCurveDeformerNameList[k] = nameOf(object);
        guideCurveDeformerDagPathList[k] = fullPathOf(object);
        r.on = 1;
        // The bind file is named relative to the scene, and the renderer may run in another folder:
        // it travels made absolute against the scene, as the groom file does. The name that stands
        // for a failed bind is kept as it is.
        r.bindFileName = g.bindFileName() == YMavoGuideCurveDeformer::s_errorBindPoseFileName
                             ? g.bindFileName()
                             : YmMavoFurNodeHelpers::getAbsoluteFilePath(g.bindFileName());
        r.expandedBindingRadius = g.expandedBindingRadius();
        r.expandedBindingCount = static_cast<int>(g.expandedBindingCount());
        r.expandedBindingPower = g.expandedBindingPower();
        r.expandedBindingKey = g.expandedBindingKey();
        r.smoothingRadius = g.smoothingRadius();
        r.smoothingCount = static_cast<int>(g.smoothingCount());
        r.smoothingPower = g.smoothingPower();
        r.smoothingKey = g.smoothingKey();
        r.clumpSensitivty = g.clumpSensitivity();
        // The values named Default are taken at the time of init. sampleDeformers reads the same
        // six settings again for each motion sample and stores them in lists of their own.
        r.envelopeDefault = g.envelope();
        r.wetnessBiasDefault = g.wetnessBias();
        r.wetnessPowerDefault = g.wetnessPower();
        r.wetnessShortLengthDefault = g.wetnessShortLength();
        r.wetnessLongLengthDefault = g.wetnessLongLength();
        r.wetnessScragglePowerDefault = g.wetnessScragglePower();
        r.strandClumpIndices = g.clumpsToFlatList(YMavoGuideCurveDeformer::kClumpList_ClumpPerStrand);
        r.clumpPreservationCurve = g.clumpPreservationCurveTable();
    }
    return true;
}

// Stores what holds for the whole shutter: the paths, the mode and the degree. Bindings and values
// per sample are left to sampleSkinning, which finds its record by the position in this list.
void YmMavoArchive::gatherSkinning(YmMavoFurNode& node) {
    const std::vector<MObject> nodes = sourcesOf(Plugs(node.thisMObject()).plug("skinningNodes"));
    numSkinningNodes = static_cast<int>(nodes.size());
    skinningNodesDagPathPerNode.clear();
    skinningData.assign(nodes.size(), SkinningData());
    for (std::size_t j = 0; j < nodes.size(); ++j) {
        skinningNodesDagPathPerNode.push_back(fullPathOf(nodes[j]));
        const Plugs plugs(nodes[j]);
        // A missing mode reads as 0, whereas a missing degree keeps the default of the record.
        skinningData[j].mode = plugs.s("skinningMode", 0);
        skinningData[j].degree = plugs.i("degree", skinningData[j].degree);
    }
}

void YmMavoArchive::gatherIntersectors(YmMavoFurNode& node) {
    const Plugs plugs(node.thisMObject());
    const short mode = plugs.s("intersectorCacheMode", 0);
    intersectorDagPathList.clear();
    // Modes 0 and 1 list only the meshes, mode 2 reads only the cached cuts, and mode 3 does both.
    // With any other value no mesh is listed and the cuts are cleared.
    if (mode == 0 || mode == 1 || mode == 3) {
        // Every connected mesh is listed, also after a gap in the array.
        for (const MObject& mesh : sourcesOf(plugs.plug("intersectorMeshes"))) {
            MDagPath path;
            MStatus status = MDagPath::getAPathTo(mesh, path);
            if (status) status = path.extendToShape();
            report(status, __LINE__);
            // A mesh whose path can't be found still gets an entry, an empty one. Dropping it
            // would shift the later meshes against the positions sampleIntersectors writes to.
            intersectorDagPathList.push_back(status ? path.fullPathName().asChar() : std::string());
        }
    }
    // Taken after the list is complete; in mode 2 it is 0, which makes sampleIntersectors return
    // at once. The two text lists start with empty entries, and an entry stays empty until a
    // sample delivers its mesh.
    numIntersectorMeshes = static_cast<int>(intersectorDagPathList.size());
    intersectorSubdTopoList.assign(intersectorDagPathList.size(), std::string());
    intersectorSubdVH0List.assign(intersectorDagPathList.size(), std::string());
    intersectorDoCut = plugs.b("intersectorDoCut", intersectorDoCut);
    if (mode == 2 || mode == 3) {
        // Asks for the data object first because intArrayOf returns an empty list for missing data
        // as well. Missing data leaves the present cuts alone, while an array that is there but
        // empty replaces them.
        const MObject cuts = dataOf(plugs.plug("intersectorCachedStrandCuts"));
        if (!cuts.isNull()) intersectorCachedStrandCuts = intArrayOf(plugs.plug("intersectorCachedStrandCuts"));
    } else {
        intersectorCachedStrandCuts.clear();
    }
}

// Needs the records made by gatherDeformers and at below count, since at indexes lists resized to
// count. On false the nodes before the failing one already have this sample and the rest do not.
bool YmMavoArchive::sampleDeformers(YmMavoFurNode& node, std::size_t at, std::size_t count) {
    const DeformerNodes nodes(node);
    // Records were made by init from the same list; a node attached since has no record to fill.
    const std::size_t n = std::min(nodes.size(), deformerData.size());
    for (std::size_t k = 0; k < n; ++k) {
        const MObject object = nodes.object(k);
        if (Plugs(object).s("nodeState", 0) != 0) {
            yMavoMsg << yMavoError << "YmMavoArchive::sample() --" << " Guide curve deformer node " << nameOf(object)
                     << " - 'nodeState' is not 'normal' - so rib generation not possible. "
                     << "Set 'nodeState' to 'normal' on this node." << std::endl;
            gatherState = 1;
            return false;
        }
        const NodeDeformer d = deformerOf(nodes, k);
        // A node that isn't live at this time is passed over without an error, and nothing is
        // stored for this sample. If its lists exist from another sample, this entry keeps the 0
        // it was padded with.
        if (!d.live || d.deformer == nullptr) continue;
        YMavoGuideCurveDeformer& g = *d.deformer;
        if (g.gcdCurves().empty()) {
            yMavoMsg << yMavoError << " YmMavoArchive::sample() --" << " Guide curve deformer node " << fullPathOf(object)
                     << " has no curves connected." << std::endl;
            gatherState = 1;
            return false;
        }
        DeformerData& r = deformerData[k];
        // Pairs each list of the record with the value the deformer has now, so that the loop
        // below treats the six settings alike.
        const std::pair<std::vector<float>*, float> settings[] = {
            {&r.envelope, g.envelope()},
            {&r.wetnessBias, g.wetnessBias()},
            {&r.wetnessPower, g.wetnessPower()},
            {&r.wetnessShortLength, g.wetnessShortLength()},
            {&r.wetnessLongLength, g.wetnessLongLength()},
            {&r.wetnessScragglePower, g.wetnessScragglePower()}};
        for (const auto& s : settings) {
            // Only the first resize lengthens the list; later ones change nothing, so earlier
            // samples survive. With count 3 and the values 0.5 and 0.7 the list is 0.5, 0, 0 after
            // sample 0 and 0.5, 0.7, 0 after sample 1.
            s.first->resize(count, 0.0f);
            (*s.first)[at] = s.second;
        }
        std::vector<Yvec3<float>> points;
        std::vector<int> counts;
        g.curvesToFlatLists(YMavoGCD::kPose_Current, points, counts, nullptr);
        // The points are kept per sample but the counts only once, from the latest sample. They
        // describe the points of the other samples only while the number and size of the curves
        // stay the same over the shutter.
        r.nurbsCVCounts = counts;
        r.nurbsCVs.resize(count);
        r.nurbsCVs[at] = std::move(points);
    }
    return true;
}

void YmMavoArchive::sampleSkinning(YmMavoFurNode& node, std::size_t at, std::size_t count) {
    if (numSkinningNodes == 0) return;
    const std::vector<MObject> nodes = sourcesOf(Plugs(node.thisMObject()).plug("skinningNodes"));
    const std::size_t n = std::min(nodes.size(), skinningData.size());
    for (std::size_t k = 0; k < n; ++k) {
        const Plugs plugs(nodes[k]);
        SkinningData& r = skinningData[k];
        // The bindings are read once, at the first sample that has any, and then kept. Until then
        // the node is skipped and its lists per sample are not touched; a later sample tries
        // again.
        if (r.bindings.empty()) {
            // The array holds signed integers, and the cast keeps the bit pattern: -1 becomes
            // 4294967295.
            for (int w : intArrayOf(plugs.plug("serializedBindings"))) r.bindings.push_back(static_cast<std::uint32_t>(w));
            if (r.bindings.empty()) continue;
        }
        r.envelopes.resize(count, 0.0f);
        // A node without the attribute counts as fully on with 1, while a sample that was never
        // recorded stays at the padding value 0. The settings below fall back to 0 instead.
        r.envelopes[at] = plugs.f("envelope", 1.0f);
        // The radial compression and the re-root ratio, per sample like the envelope.
        const std::pair<std::vector<float>*, const char*> settings[] = {
            {&r.clingPower, "clingPower"}, {&r.wetnessBias, "wetnessBias"}, {&r.guidesRerootRatio, "guidesRerootRatio"}};
        for (const auto& [list, name] : settings) {
            list->resize(count, 0.0f);
            (*list)[at] = plugs.f(name, 0.0f);
        }
        r.controlCVs.resize(count);
        // Stored flat, three floats to a point, so the number of points is the size divided by
        // three.
        r.controlCVs[at] = floatTriplesOf(plugs.plug("arch_controlCVs"));
        r.worldXform.resize(count);
        r.worldXform[at] = matrixOf(plugs.plug("arch_worldXform"));
        const std::vector<float> profile = floatTriplesOf(plugs.plug("arch_deformationProfile"));
        r.defProfiles.resize(count);
        // The entries are appended below, so recording the same sample twice would double them
        // without this.
        r.defProfiles[at].clear();
        // Six floats give two entries, starting at 0 and 3. The bound also makes an empty profile
        // pass without a step.
        for (std::size_t i = 0; i + 2 < profile.size(); i += 3)
            r.defProfiles[at].emplace_back(profile[i], profile[i + 1], profile[i + 2]);
    }
}

// Takes no sample index: meshes are kept once, not per motion sample. Every call overwrites the
// texts, so an entry ends up with the last sample at which its mesh could be read.
void YmMavoArchive::sampleIntersectors(YmMavoFurNode& node) {
    if (numIntersectorMeshes <= 0) return;
    const std::vector<MObject> meshes = sourcesOf(Plugs(node.thisMObject()).plug("intersectorMeshes"));
    const std::size_t n = static_cast<std::size_t>(numIntersectorMeshes);
    intersectorSubdTopoList.resize(n);
    intersectorSubdVH0List.resize(n);
    for (std::size_t j = 0; j < n && j < meshes.size(); ++j) {
        MDagPath path;
        MStatus status = MDagPath::getAPathTo(meshes[j], path);
        if (status) status = path.extendToShape();
        report(status, __LINE__);
        // Here and at the later skips the mesh's two texts stay as they were, and the loop goes on
        // with the next mesh, whose position does not change.
        if (!status) continue;
        const MFnMesh fn(path, &status);
        report(status, __LINE__);
        if (!status) continue;
        std::vector<std::uint32_t> counts, indices;
        MPointArray points;
        // World space puts the mesh's transform at the current time into the points themselves.
        status = fn.getPoints(points, MSpace::kWorld);
        report(status, __LINE__);
        // A mesh whose faces do not fit its vertices travels as no mesh rather than as a broken one.
        if (!status || !YmMavoMeshFaces::read(fn, counts, indices) ||
            points.length() != static_cast<unsigned int>(fn.numVertices())) {
            yMavoMsg << yMavoError << "YmMavoArchive::sample() -- intersector mesh " << path.fullPathName().asChar()
                     << " has faces that do not fit its vertices; it is left out." << std::endl;
            continue;
        }
        YMavoSubd surface;
        if (!surface.rebuildTopology(counts.data(), indices.data(), counts.size())) continue;
        // Four doubles per vertex, so vertex 2 fills entries 8 to 11. The layout has to match the
        // 4 passed to updateVertices.
        std::vector<double> xyzw(4 * points.length());
        for (unsigned int i = 0; i < points.length(); ++i) {
            xyzw[4 * i] = points[i].x;
            xyzw[4 * i + 1] = points[i].y;
            xyzw[4 * i + 2] = points[i].z;
            xyzw[4 * i + 3] = points[i].w;
        }
        surface.updateVertices(xyzw.data(), 4, static_cast<const double*>(nullptr));
        // The size is asked for first and the buffer made to fit; with a size of 0 nothing is
        // written into it.
        YBuffer topology(static_cast<unsigned long>(YMavoSubdIO::TopoToYSubdBufferSize(surface)));
        if (topology.size() > 0) YMavoSubdIO::TopoToYSubdBuffer(topology.data(), surface);
        YBuffer hull(static_cast<unsigned long>(YMavoSubdIO::VH0ToYSubdBufferSize(surface)));
        if (hull.size() > 0) YMavoSubdIO::VH0ToYSubdBuffer(hull.data(), surface, Yhmat3<double>());
        // Both texts are stored only after both buffers are filled, so topology and hull of an
        // entry come from the same reading of the mesh.
        intersectorSubdTopoList[j] = topology.mimeEncode();
        intersectorSubdVH0List[j] = hull.mimeEncode();
    }
}
