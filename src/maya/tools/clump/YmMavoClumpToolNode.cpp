#include "YmMavoClumpToolNode.h"

#include <maya/MArrayDataHandle.h>
#include <maya/MDagPath.h>
#include <maya/MFileIO.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnPluginData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MSceneMessage.h>
#include <maya/MVectorArray.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "YMavoClumpStoredData.h"
#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YRandomizer.h"
#include "YmMavoClumpAttribute.h"
#include "YmMavoClumpDataManager.h"
#include "YmMavoClumpHelpers.h"
#include "YmMavoFurNode.h"
#include "YmMavoHelpers.h"

namespace {

const char kThisFile[] = "src/maya/tools/clump/YmMavoClumpToolNode";
constexpr std::uint64_t kNone = YMavoClumpedStrand::kNone;

void report(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kThisFile, line);
}
#define CLUMPNODE_CHECK(status) report((status), __LINE__)

std::shared_ptr<YMavoClumpAttrData> attrDataOf(const MObject& value) {
    if (value.isNull()) return nullptr;
    MStatus status;
    MFnPluginData fn(value, &status);
    if (!status) return nullptr;
    auto* data = dynamic_cast<YmMavoClumpAttribute*>(fn.data());
    return data ? data->data() : nullptr;
}

MPlugArray destinations(const MPlug& plug) {
    MPlugArray out;
    if (!plug.isNull()) plug.connectedTo(out, false, true);
    return out;
}

MPlugArray sources(const MPlug& plug) {
    MPlugArray out;
    if (!plug.isNull()) plug.connectedTo(out, true, false);
    return out;
}

int setIdOfCurve(const MObject& curve) {
    const MPlug p = MFnDependencyNode(curve).findPlug(YmMavoClumpHelpers::YMavoClumpCurveSetAttribute, true);
    return p.isNull() ? -1 : p.asInt();
}

// A set shows while neither its shape nor its transform is hidden.
bool setNodeIsVisible(const MObject& setNode) {
    const MPlug own = MFnDependencyNode(setNode).findPlug("visibility", true);
    if (!own.isNull() && !own.asBool()) return false;
    MFnDagNode dag(setNode);
    if (dag.parentCount() > 0) {
        const MPlug parent = MFnDependencyNode(dag.parent(0)).findPlug("visibility", true);
        if (!parent.isNull() && !parent.asBool()) return false;
    }
    return true;
}

// A clump node's place on its fur node: the order it was made in over the fur node, then (for the nodes
// of scenes from before the order was kept, which all hold 0) its element of `furChanged`.
struct StackPlace {
    int order = 0;
    unsigned element = 0;
    YmMavoClumpToolNode* node = nullptr;
    bool before(int otherOrder, unsigned otherElement) const {
        return order != otherOrder ? order < otherOrder : element < otherElement;
    }
};

std::vector<StackPlace> stackOf(const MObject& furNode) {
    std::vector<StackPlace> places;
    if (furNode.isNull()) return places;
    const MPlug array = MFnDependencyNode(furNode).findPlug("furChanged", true);
    if (array.isNull()) return places;
    for (unsigned i = 0; i < array.numElements(); ++i) {
        const MPlug element = array.elementByPhysicalIndex(i);
        const MPlugArray src = sources(element);
        if (src.length() == 0) continue;
        auto* node = dynamic_cast<YmMavoClumpToolNode*>(MFnDependencyNode(src[0].node()).userNode());
        if (!node) continue;
        places.push_back(
            {MPlug(src[0].node(), YmMavoClumpToolNode::ia_stackOrder).asInt(), element.logicalIndex(), node});
    }
    std::sort(places.begin(), places.end(),
              [](const StackPlace& a, const StackPlace& b) { return a.before(b.order, b.element); });
    return places;
}

// A stored array of the node's; empty where the plug holds none, as in a scene saved before it was kept.
template <class Fn>
auto storedArray(const MObject& node, const MObject& attribute) -> decltype(Fn().array()) {
    MStatus status;
    const MObject data = MPlug(node, attribute).asMObject(&status);
    return status && !data.isNull() ? Fn(data).array() : decltype(Fn().array())();
}
MVectorArray storedVectors(const MObject& node, const MObject& attribute) {
    return storedArray<MFnVectorArrayData>(node, attribute);
}
MDoubleArray storedDoubles(const MObject& node, const MObject& attribute) {
    return storedArray<MFnDoubleArrayData>(node, attribute);
}
MIntArray storedInts(const MObject& node, const MObject& attribute) {
    return storedArray<MFnIntArrayData>(node, attribute);
}

bool allFinite(const MVectorArray& vectors) {
    for (unsigned k = 0; k < vectors.length(); ++k)
        if (!std::isfinite(vectors[k].x) || !std::isfinite(vectors[k].y) || !std::isfinite(vectors[k].z))
            return false;
    return true;
}

}  // namespace

const MTypeId YmMavoClumpToolNode::id(0x115703);
const MString YmMavoClumpToolNode::typeName("ymMavoClumpToolNode");

MObject YmMavoClumpToolNode::oa_clumpChanged, YmMavoClumpToolNode::ia_clumpConsistent,
    YmMavoClumpToolNode::ia_inputClumpCurve, YmMavoClumpToolNode::ia_freezeAllSets,
    YmMavoClumpToolNode::ia_freezeActiveSet, YmMavoClumpToolNode::ia_fixIngrown,
    YmMavoClumpToolNode::ia_preserveLength, YmMavoClumpToolNode::ia_trim,
    YmMavoClumpToolNode::ia_originalFurIndex, YmMavoClumpToolNode::ia_originalFurStrand,
    YmMavoClumpToolNode::ia_clumpIds, YmMavoClumpToolNode::ia_originalFur,
    YmMavoClumpToolNode::ia_originalCurveLengths, YmMavoClumpToolNode::ia_clumpEdited,
    YmMavoClumpToolNode::ia_attrChanged, YmMavoClumpToolNode::ia_color, YmMavoClumpToolNode::ia_rootColour,
    YmMavoClumpToolNode::ia_tipColour, YmMavoClumpToolNode::ia_fixLength,
    YmMavoClumpToolNode::ia_unboundStrands, YmMavoClumpToolNode::ia_clumpSetMap,
    YmMavoClumpToolNode::ia_stackOrder, YmMavoClumpToolNode::ia_originalRootNormals,
    YmMavoClumpToolNode::ia_originalLengthScales, YmMavoClumpToolNode::ia_unscaledFurStrand,
    YmMavoClumpToolNode::ia_originalKeptShapes, YmMavoClumpToolNode::ia_keptShapes,
    YmMavoClumpToolNode::ia_clumpedShapes, YmMavoClumpToolNode::ia_originalResetLengths;

YmMavoClumpToolNode::YmMavoClumpToolNode() = default;
YmMavoClumpToolNode::~YmMavoClumpToolNode() {
    for (const MCallbackId id : m_sceneCallbacks) MMessage::removeCallback(id);
    for (const MCallbackId id : m_setCallbacks) MMessage::removeCallback(id);
}

void YmMavoClumpToolNode::setVisibilityChanged(MNodeMessage::AttributeMessage message, MPlug& plug, MPlug&,
                                               void* node) {
    auto* self = static_cast<YmMavoClumpToolNode*>(node);
    if (!self || !(message & MNodeMessage::kAttributeSet)) return;
    if (plug.attribute() != MFnDependencyNode(plug.node()).attribute("visibility")) return;
    const bool wasShown = self->setShown;
    self->setShown = self->connectedSetNodeIsVisible();
    // Whether an edit lands before the hide or waits until the set is shown again must not depend on
    // whether anything evaluated between the edit and the hide: the edits made while it showed land now,
    // in a forward hide, its undo and its redo alike. A file being read holds the groom its nodes made; its
    // nodes bind at their first evaluation, whatever their sets show.
    if (wasShown && !self->setShown && !MFileIO::isReadingFile()) self->settleAsShown();
    // `clumpEdited` is the node's own trigger input, which the tool's strokes turn over too.
    MPlug edited(self->thisMObject(), ia_clumpEdited);
    CLUMPNODE_CHECK(edited.setBool(!edited.asBool()));
}

void YmMavoClumpToolNode::settleAsShown() {
    const MPlugArray dst = destinations(MPlug(thisMObject(), oa_clumpChanged));
    YmMavoFurNode* furNode = dst.length() ? YmMavoFurNode::furNode(dst[0].node()) : nullptr;
    if (!furNode) return;
    settlingAsShown = true;
    furNode->fur(true);
    settlingAsShown = false;
}

void YmMavoClumpToolNode::watchSetVisibility(const MObject& setNode) {
    for (const MCallbackId id : m_setCallbacks) MMessage::removeCallback(id);
    m_setCallbacks.clear();
    if (setNode.isNull()) return;
    setShown = setNodeIsVisible(setNode);
    std::vector<MObject> watched{setNode};
    MFnDagNode dag(setNode);
    if (dag.parentCount() > 0) watched.push_back(dag.parent(0));
    for (MObject& n : watched) {
        MStatus status;
        const MCallbackId id =
            MNodeMessage::addAttributeChangedCallback(n, setVisibilityChanged, this, &status);
        CLUMPNODE_CHECK(status);
        if (status) m_setCallbacks.push_back(id);
    }
}

void YmMavoClumpToolNode::postConstructor() {
    const std::pair<MSceneMessage::Message, MMessage::MBasicFunction> scene[] = {
        {MSceneMessage::kBeforeSave, beforeSave},
        {MSceneMessage::kAfterOpen, afterRead},
        {MSceneMessage::kAfterImport, afterRead},
    };
    for (const auto& [message, callback] : scene) {
        MStatus status;
        const MCallbackId id = MSceneMessage::addCallback(message, callback, this, &status);
        CLUMPNODE_CHECK(status);
        if (status) m_sceneCallbacks.push_back(id);
    }
}

void YmMavoClumpToolNode::beforeSave(void* node) {
    // The arrays must hold the current clump data before the file writer reads any of them, whichever
    // order it asks about the plugs in.
    auto* self = static_cast<YmMavoClumpToolNode*>(node);
    if (self && self->dataManager && self->fur) self->writeOriginalFurStrands();
}

void YmMavoClumpToolNode::afterRead(void* node) {
    // A node read from a file binds the records it stored at its first evaluation, which takes the groom
    // as the file holds it and clumps nothing. That evaluation is made here, as soon as the scene is read:
    // made later, it would be the one that meets the first edit after opening and would leave that edit
    // out. A node already bound evaluates only if an input changed, as at any other pull; a fur node out
    // of groom mode does not pull its clump nodes, and neither is it done here.
    auto* self = static_cast<YmMavoClumpToolNode*>(node);
    if (!self || self->fur || !YmMavoClumpHelpers::isInGroomMode(self->thisMObject())) return;
    MPlug(self->thisMObject(), oa_clumpChanged).asBool();
}

void* YmMavoClumpToolNode::creator() { return new YmMavoClumpToolNode; }

MStatus YmMavoClumpToolNode::initialize() {
    MStatus s, last;
    MFnNumericAttribute n;
    MFnTypedAttribute t;
    MFnEnumAttribute e;
    MFnCompoundAttribute c;
    auto add = [&](const MObject& attr) {
        last = addAttribute(attr);
        CLUMPNODE_CHECK(last);
    };

    oa_clumpChanged = n.create("clumpChanged", "ccd", MFnNumericData::kBoolean, true, &s);
    CLUMPNODE_CHECK(s);
    n.setInternal(true);
    n.setWritable(true);
    n.setConnectable(true);
    add(oa_clumpChanged);
    ia_clumpConsistent = n.create("clumpConsistent", "cct", MFnNumericData::kInt, 0, &s);
    CLUMPNODE_CHECK(s);
    n.setChannelBox(true);
    add(ia_clumpConsistent);
    ia_inputClumpCurve = t.create("inputClumpCurve", "icc", MFnData::kNurbsCurve, MObject::kNullObj, &s);
    CLUMPNODE_CHECK(s);
    t.setArray(true);
    t.setDisconnectBehavior(MFnAttribute::kDelete);
    t.setHidden(true);
    add(ia_inputClumpCurve);
    ia_freezeAllSets = n.create("freezeAllSets", "fcp", MFnNumericData::kBoolean, true, &s);
    CLUMPNODE_CHECK(s);
    add(ia_freezeAllSets);
    ia_freezeActiveSet = n.create("freezeActiveSet", "fas", MFnNumericData::kBoolean, true, &s);
    CLUMPNODE_CHECK(s);
    add(ia_freezeActiveSet);
    ia_fixIngrown = n.create("fixIngrown", "fin", MFnNumericData::kBoolean, false, &s);
    CLUMPNODE_CHECK(s);
    add(ia_fixIngrown);
    ia_preserveLength = n.create("preserveLength", "prl", MFnNumericData::kBoolean, true, &s);
    CLUMPNODE_CHECK(s);
    add(ia_preserveLength);
    ia_trim = n.create("trim", "tr", MFnNumericData::kBoolean, false, &s);
    CLUMPNODE_CHECK(s);
    add(ia_trim);
    ia_originalFurIndex = t.create("originalFurIndex", "ofi", MFnData::kIntArray, MObject::kNullObj, &s);
    CLUMPNODE_CHECK(s);
    t.setHidden(true);
    add(ia_originalFurIndex);
    ia_originalFurStrand = t.create("originalFurStrand", "ofs", MFnData::kVectorArray, MObject::kNullObj, &s);
    CLUMPNODE_CHECK(s);
    t.setHidden(true);
    add(ia_originalFurStrand);
    ia_clumpIds = t.create("clumpIds", "cid", MFnData::kIntArray, MObject::kNullObj, &s);
    CLUMPNODE_CHECK(s);
    t.setHidden(true);
    add(ia_clumpIds);
    ia_originalFur = c.create("originalFur", "ofr", &s);
    CLUMPNODE_CHECK(s);
    c.addChild(ia_originalFurIndex);
    c.addChild(ia_originalFurStrand);
    c.addChild(ia_clumpIds);
    c.setHidden(true);
    add(ia_originalFur);
    // The records' lists kept with the scene beside `originalFur`, each hidden.
    const auto storedList = [&](const char* name, const char* brief, MFnData::Type type) {
        const MObject attribute = t.create(name, brief, type, MObject::kNullObj, &s);
        CLUMPNODE_CHECK(s);
        t.setHidden(true);
        add(attribute);
        return attribute;
    };
    ia_originalCurveLengths = storedList("originalCurveLengths", "ocl", MFnData::kDoubleArray);
    // Scenes saved by earlier builds keep the records' root normals here; the records take them from the
    // groom's root frames, which come back from the file as the session had them. Declared so that those
    // scenes open as they are, and not stored, so that a scene saved again leaves the old list behind.
    ia_originalRootNormals = storedList("originalRootNormals", "orn", MFnData::kVectorArray);
    t.setStorable(false);
    // The factor jitters scaled each record by, in the order of `originalFurIndex`, and for each record
    // whose factor is not 1 the shape before the scaling: an earlier node's re-applying after the file is
    // read scales again what it gives, as it did before saving.
    ia_originalLengthScales = storedList("originalLengthScales", "ols", MFnData::kDoubleArray);
    ia_unscaledFurStrand = storedList("unscaledFurStrand", "ufs", MFnData::kVectorArray);
    // The length each record was reset to (0 for none), in the same order; left empty while no record was
    // reset: after the file is read an earlier node's change of the length still gives that length.
    ia_originalResetLengths = storedList("originalResetLengths", "orl", MFnData::kDoubleArray);
    // Which records a clump let go of without returning them (1) and, for each of those, the shape it
    // keeps: the groom right after a file is read shows a later node's shape where one clumps the strand.
    ia_originalKeptShapes = storedList("originalKeptShapes", "oks", MFnData::kIntArray);
    ia_keptShapes = storedList("keptShapes", "ksh", MFnData::kVectorArray);
    // For a node with either freezing on, the shape each clumped record was last clumped to, in the order
    // of `originalFurIndex`: the groom shows those records their original shapes, and a thaw after the
    // file is read shows the clumped ones, as it did before saving.
    ia_clumpedShapes = storedList("clumpedShapes", "cls", MFnData::kVectorArray);
    ia_clumpEdited = n.create("clumpEdited", "cle", MFnNumericData::kBoolean, false, &s);
    CLUMPNODE_CHECK(s);
    n.setHidden(true);
    add(ia_clumpEdited);
    ia_attrChanged = t.create("attrChanged", "acd", YmMavoClumpAttribute::id, MObject::kNullObj, &s);
    CLUMPNODE_CHECK(s);
    add(ia_attrChanged);
    ia_color = e.create("color", "co", 1, &s);
    CLUMPNODE_CHECK(s);
    e.addField("clumpedColor", 1);
    e.addField("originalColor", 0);
    e.addField("customColor", 2);
    add(ia_color);
    ia_rootColour = n.createColor("rootColour", "rco", &s);
    CLUMPNODE_CHECK(s);
    n.setDefault(0.8f, 0.5f, 0.2f);
    n.setReadable(false);
    n.setKeyable(true);
    add(ia_rootColour);
    ia_tipColour = n.createColor("tipColour", "tco", &s);
    CLUMPNODE_CHECK(s);
    n.setDefault(0.0f, 0.0f, 0.0f);
    n.setReadable(false);
    n.setKeyable(true);
    add(ia_tipColour);
    ia_fixLength = n.create("fixLength", "fxl", MFnNumericData::kBoolean, true, &s);
    CLUMPNODE_CHECK(s);
    n.setHidden(true);
    add(ia_fixLength);
    ia_unboundStrands = n.create("unboundStrands", "ubs", MFnNumericData::kBoolean, false, &s);
    CLUMPNODE_CHECK(s);
    add(ia_unboundStrands);
    ia_clumpSetMap = t.create("clumpSetMap", "csm", MFnData::kDoubleArray, MObject::kNullObj, &s);
    CLUMPNODE_CHECK(s);
    t.setArray(true);
    t.setDisconnectBehavior(MFnAttribute::kDelete);
    add(ia_clumpSetMap);
    // Kept with the scene; a scene from before it was kept reads 0 for every node.
    ia_stackOrder = n.create("stackOrder", "sko", MFnNumericData::kInt, 0, &s);
    CLUMPNODE_CHECK(s);
    n.setHidden(true);
    add(ia_stackOrder);

    for (const MObject* input : {&ia_color, &ia_rootColour, &ia_tipColour, &ia_fixIngrown, &ia_preserveLength,
                                 &ia_inputClumpCurve, &ia_freezeAllSets, &ia_freezeActiveSet, &ia_trim, &ia_originalFur,
                                 &ia_clumpEdited, &ia_attrChanged, &ia_clumpConsistent, &ia_originalCurveLengths,
                                 &ia_fixLength, &ia_unboundStrands, &ia_clumpSetMap})
        attributeAffects(*input, oa_clumpChanged);
    return last;
}

// ---- Evaluation ----

MStatus YmMavoClumpToolNode::compute(const MPlug& plug, MDataBlock& data) {
    if (plug != oa_clumpChanged) return MS::kUnknownParameter;
    data.setClean(plug);
    if (!YmMavoClumpHelpers::isInGroomMode(thisMObject())) {
        MGlobal::displayWarning("ymMavoFurNode is NOT in Groom mode and clump editing is stopped. ");
        return MS::kSuccess;
    }
    activeSetDirty = !data.isClean(ia_attrChanged);
    MStatus status;
    const MDataHandle attrHandle = data.inputValue(ia_attrChanged, &status);
    auto* value = status ? dynamic_cast<YmMavoClumpAttribute*>(attrHandle.asPluginData()) : nullptr;
    const std::shared_ptr<YMavoClumpAttrData> attrData = value ? value->data() : nullptr;
    // A hidden set pauses the node's edits of its clumps, not the node: a node read from a file binds its
    // records whatever its set shows, so that the earlier nodes' edits re-apply it as they did before the
    // save, and a new node's first evaluation makes its clumps, so that the groom does not depend on
    // whether the node evaluated before its set was hidden. An edit of the set a hidden evaluation met
    // is clumped by the evaluation that finds the set shown again (a change of its visibility dirties the
    // node), and so is a curve it found moved; what was edited before the hide was clumped by the
    // evaluation the hide itself pulled with the set taken as shown (`settleAsShown`).
    const bool bindsNew = attrData && !fur && storedInts(thisMObject(), ia_originalFurIndex).length() == 0;
    if (attrData && !fur) initializeFur();
    followCurvePaths();
    const bool visible =
        attrData && (settlingAsShown || connectedSetNodeIsVisible() || (bindsNew && fur && dataManager));
    if (!visible) pausedActiveSet = pausedActiveSet || activeSetDirty;
    if (visible && pausedActiveSet) activeSetDirty = true, pausedActiveSet = false;
    if (visible && (!fur || !dataManager)) {
        yMavoMsg << yMavoError << "YmMavoClumpToolNode: Fur set is not ready!" << std::endl;
        return MS::kFailure;
    }
    if (attrData && dataManager && originalDataLoaded) {
        if (visible) updateClumpMaps(data);
        takeLoadedSettings(data, attrData);
        // The evaluation that binds a scene's records clumps nothing and leaves the curve inputs dirty;
        // a hidden set's evaluation marks them clean, as every paused one does.
        if (visible) return MS::kSuccess;
    }
    if (visible) {
        updateClumpMaps(data);
        followFur();
        const bool freezeAll = data.inputValue(ia_freezeAllSets).asBool();
        const bool freezeActive = data.inputValue(ia_freezeActiveSet).asBool();
        if (freezeAll != freezeAllSetsValue || freezeActive != freezeActiveSetValue) {
            // What changed with a change of either freezing (the set's attributes, clumps an edit or a
            // jitter listed, curves moved) is not dirtied again: left now, it would be clumped at whichever
            // evaluation comes next, a file's save among them, or lost, and the groom would depend on
            // whether the node evaluated between the edits. The freezing applies first, then the rest as
            // its own evaluation would, the first clumping of a node the clump command made frozen among
            // it. A node the tool is making gets its clump with the tool's own radius, not from a
            // membership built here.
            freezeAllSetsValue = freezeAll;
            freezeActiveSetValue = freezeActive;
            updateFreezing();
            if (awaitingToolClump) return MS::kSuccess;
        }
        data.inputValue(ia_clumpEdited);
        bool allSets = false;
        const bool fixLength = data.inputValue(ia_fixLength).asBool();
        if (fixLength != fixLengthValue) {
            activeSetDirty = true;
            fixLengthValue = fixLength;
            dataManager->fixLengthEnabled = fixLength;
            allSets = true;
        }
        if (!skipNextClumping && freezeActiveSetValue) {
            if (activeSetDirty) updateClumpSetAttribute(attrData);
            const MStatus clumped = updateClumpsByConnections(attrData, data, allSets);
            restackLaterClumpNodes();
            CLUMPNODE_CHECK(clumped);
        }
        if (needUpdateColor(data)) updateActiveClumpColors();
        const bool unbound = data.inputValue(ia_unboundStrands).asBool();
        if (unbound != unboundHighlightValue) {
            unboundHighlightValue = unbound;
            dataManager->highLightUnBoundStrands(unbound);
        }
        skipNextClumping = false;
    }
    // A curve moved while the set is hidden is clumped to where it lies by the evaluation that finds the set
    // shown, as it would be had nothing evaluated while it was hidden: its clump is kept as moved, for the
    // input is marked clean here.
    std::vector<std::pair<int, std::uint64_t>> moved;
    if (!visible) getDirtyClumpIDs(data, moved);
    pausedCurveClumps.clear();
    for (const auto& p : moved) pausedCurveClumps.insert(p.second);
    MArrayDataHandle curves = data.inputArrayValue(ia_inputClumpCurve, &status);
    CLUMPNODE_CHECK(status);
    return curves.setAllClean();
}

void YmMavoClumpToolNode::takeLoadedSettings(MDataBlock& data,
                                             const std::shared_ptr<YMavoClumpAttrData>& attrData) {
    originalDataLoaded = false;
    // The groom and the records read from the scene were made under the node's freezing and length
    // settings as saved: they are this node's settings from now on, not a change to apply at the next
    // evaluation.
    freezeAllSetsValue = data.inputValue(ia_freezeAllSets).asBool();
    freezeActiveSetValue = data.inputValue(ia_freezeActiveSet).asBool();
    fixLengthValue = data.inputValue(ia_fixLength).asBool();
    dataManager->fixLengthEnabled = fixLengthValue;
    updateClumpSetAttribute(attrData);
    if (needUpdateColor(data)) updateActiveClumpColors();
}

bool YmMavoClumpToolNode::initializeFur() {
    if (fur) return true;
    const MPlugArray dst = destinations(MPlug(thisMObject(), oa_clumpChanged));
    if (dst.length() == 0) return false;
    const MObject furObject = dst[0].node();
    if (MFnDependencyNode(furObject).typeId() != YmMavoClumpHelpers::kFurNodeId) {
        yMavoMsg << yMavoError << " YmMavoClumpToolNode: clump node is not connected to the Fur node! " << std::endl;
        return true;
    }
    boundFurNode = YmMavoFurNode::furNode(furObject);
    if (!boundFurNode) return true;
    MFnDependencyNode(furObject).findPlug("update", true).asBool();
    fur = boundFurNode->fur(false);
    lastDensity = double(fur->density());
    lastVertexCount = fur->numVerticesPerStrand();
    MObject furNodeObject = furObject;
    MDagPath meshPath;
    MPointArray positions;
    if (YmMavoHelpers::findMeshNodeFromFurNode(furNodeObject, meshPath)) {
        MStatus status;
        MFnMesh mesh(meshPath, &status);
        if (status) mesh.getPoints(positions, MSpace::kWorld);
    }
    if (positions.length() == 0) return false;
    dataManager = std::make_shared<YmMavoClumpDataManager>(fur);
    dataManager->setUpMeshVertexKdtree(positions);
    // No stored data answers "not found" and the node binds as a new one; only data that were refused
    // undo the binding.
    const MStatus read = readOriginalFurStrands();
    if (!read && read.statusCode() != MStatus::kNotFound) {
        dataManager->clumpMap.clear();
        dataManager->strandMap.clear();
        fur = nullptr;
        dataManager.reset();
    }
    return true;
}

void YmMavoClumpToolNode::followFur() {
    if (!fur || !dataManager) return;
    // The vertex count first: the strand map tells a strand that kept its index from one that took it by
    // the record's shape matching the strand's, which holds only once the records have the strands'
    // vertex count. Taken the other way round after an update that made both changes, every record would
    // be made again out of its clump.
    if (fur->numVerticesPerStrand() != lastVertexCount) {
        lastVertexCount = fur->numVerticesPerStrand();
        dataManager->updateClumpedStrandsCV(lastVertexCount);
        followedUnapplied = true;
        ++strandChanges;
    }
    const double density = double(fur->density());
    if (density != lastDensity) {
        dataManager->updateStrandsMap(lastDensity > density);
        lastDensity = density;
        followedUnapplied = true;
        ++strandChanges;
    }
}

std::vector<YmMavoClumpToolNode*> YmMavoClumpToolNode::stackOnFur() const {
    std::vector<YmMavoClumpToolNode*> stack;
    const MPlugArray dst = destinations(MPlug(thisMObject(), oa_clumpChanged));
    if (dst.length() == 0 || !fur || !dataManager) return stack;
    for (const StackPlace& place : stackOf(dst[0].node()))
        if (place.node->fur == fur && place.node->dataManager) stack.push_back(place.node);
    return stack;
}

void YmMavoClumpToolNode::furStrandsChanged() {
    const std::vector<YmMavoClumpToolNode*> stack = stackOnFur();
    // The first node takes the change in for the whole stack; the others, told after it, find it done.
    if (stack.empty() || stack.front() != this) return;
    bool changed = false;
    for (YmMavoClumpToolNode* node : stack) {
        node->followFur();
        changed = changed || node->followedUnapplied;
    }
    // The groom shows the strands resampled or regrown from what the nodes made.
    if (changed) clumpStackAgain();
}

struct YmMavoClumpToolNode::KeptRecords {
    YmMavoClumpDataManager::State state;
    double density = 0.0;
    std::uint64_t vertexCount = 0;
    bool unapplied = false;
};

void YmMavoClumpToolNode::furGroomKept(std::uint64_t key, const std::vector<std::uint64_t>& live) {
    for (auto it = keptRecords.begin(); it != keptRecords.end();)
        it = std::find(live.begin(), live.end(), it->first) == live.end() ? keptRecords.erase(it)
                                                                          : std::next(it);
    if (!dataManager || !fur) return;
    auto kept = std::make_shared<KeptRecords>();
    kept->state = dataManager->captureState();
    kept->density = lastDensity;
    kept->vertexCount = lastVertexCount;
    kept->unapplied = followedUnapplied;
    keptRecords[key] = kept;
}

bool YmMavoClumpToolNode::furGroomTakenBack(std::uint64_t key) {
    const auto it = keptRecords.find(key);
    if (it == keptRecords.end() || !dataManager || !fur) return false;
    const KeptRecords& kept = *it->second;
    dataManager->restoreState(kept.state);
    lastDensity = kept.density;
    lastVertexCount = kept.vertexCount;
    followedUnapplied = kept.unapplied;
    keptRecords.erase(it);
    return true;
}

void YmMavoClumpToolNode::clumpStackAgain() {
    for (YmMavoClumpToolNode* node : stackOnFur()) {
        node->followedUnapplied = false;
        std::vector<std::uint64_t> ids;
        for (const auto& entry : node->dataManager->clumpMap) ids.push_back(entry.first);
        node->clumpAgain(ids);
        node->restackLaterClumpNodes();
    }
}

bool YmMavoClumpToolNode::clumpNeedToEvaluate() const {
    return fur && (double(fur->density()) != lastDensity || fur->numVerticesPerStrand() != lastVertexCount);
}

bool YmMavoClumpToolNode::connectedSetNodeIsVisible() const {
    const MPlugArray src = sources(MPlug(thisMObject(), ia_attrChanged));
    return src.length() > 0 && setNodeIsVisible(src[0].node());
}

void YmMavoClumpToolNode::followCurvePaths() const {
    if (!dataManager) return;
    const MPlug inputs(thisMObject(), ia_inputClumpCurve);
    for (unsigned i = 0; i < inputs.numElements(); ++i) {
        const MPlug element = inputs.elementByPhysicalIndex(i);
        const auto clump = dataManager->clumpMap.find(element.logicalIndex());
        if (clump == dataManager->clumpMap.end() || !clump->second || clump->second->curvePath.isValid())
            continue;
        const MPlugArray src = sources(element);
        MDagPath path;
        if (src.length() > 0 && MDagPath::getAPathTo(src[0].node(), path)) clump->second->curvePath = path;
    }
}

void YmMavoClumpToolNode::getConnectedClumpCurves(MDagPathArray& curves) const {
    const MPlug inputs(thisMObject(), ia_inputClumpCurve);
    const unsigned count = inputs.numElements();
    followCurvePaths();
    if (dataManager && dataManager->clumpMap.size() == count) {
        for (auto& entry : dataManager->clumpMap) curves.append(entry.second->curvePath);
        return;
    }
    for (unsigned i = 0; i < count; ++i) {
        const MPlugArray src = sources(inputs.elementByPhysicalIndex(i));
        if (src.length() == 0) continue;
        MDagPath path;
        if (MDagPath::getAPathTo(src[0].node(), path)) curves.append(path);
    }
}

void YmMavoClumpToolNode::clumpIdsOfSetElement(const MObject& setNode, unsigned setId,
                                               std::vector<std::uint64_t>& ids) const {
    const MPlug setIds = MFnDependencyNode(setNode).findPlug("setIDs", true);
    if (setIds.isNull()) return;
    const MPlugArray dst = destinations(setIds.elementByLogicalIndex(setId));
    for (unsigned i = 0; i < dst.length(); ++i) {
        const MObject node = dst[i].node();
        if (MFnDependencyNode(node).typeName() != "nurbsCurve") continue;
        MDagPath path;
        MDagPath::getAPathTo(node, path);
        ids.push_back(YmMavoClumpDataManager::clumpIdByLogicicalIndex(path));
    }
}

void YmMavoClumpToolNode::getActiveClumpIDs(std::vector<std::uint64_t>& ids) const {
    ids.clear();
    MObject setNode;
    if (!YmMavoClumpHelpers::findSetNodeByConnectedClumpNode(thisMObject(), setNode)) return;
    const int active = YmMavoClumpHelpers::getActiveSetIdFromClumpNode(thisMObject());
    if (active < 0) return;
    clumpIdsOfSetElement(setNode, unsigned(active), ids);
}

void YmMavoClumpToolNode::getAllClumpIDs(std::vector<std::uint64_t>& ids) const {
    ids.clear();
    MObject setNode;
    if (!YmMavoClumpHelpers::findSetNodeByConnectedClumpNode(thisMObject(), setNode)) return;
    const unsigned count = MFnDependencyNode(setNode).findPlug("setIDs", true).numElements();
    for (unsigned k = 0; k < count; ++k) clumpIdsOfSetElement(setNode, k, ids);
}

void YmMavoClumpToolNode::getDirtyClumpIDs(MDataBlock& data, std::vector<std::pair<int, std::uint64_t>>& pairs) const {
    if (!dataManager) return;
    for (auto& entry : dataManager->clumpMap) {
        const MDagPath& path = entry.second->curvePath;
        const MObject node = path.isValid() ? path.node() : MObject::kNullObj;
        if (node.isNull()) {
            yMavoMsg << yMavoError
                     << "YmMavoClumpToolNode -- getDirtyClumpIDs() -- a curve node, in the curve map, has become null - "
                        "did it get deleted?"
                     << std::endl;
            continue;
        }
        const MPlug ws = MFnDependencyNode(node).findPlug("worldSpace", true);
        if (ws.isNull()) continue;
        const MPlugArray dst = destinations(ws.elementByLogicalIndex(0));
        if (dst.length() == 0 || dst[0].node() != thisMObject()) continue;
        if (!data.isClean(dst[0]) || pausedCurveClumps.count(entry.first))
            pairs.emplace_back(setIdOfCurve(node), entry.first);
    }
}

MStatus YmMavoClumpToolNode::updateClumpMaps(MDataBlock& data) {
    MObject setNode;
    if (!YmMavoClumpHelpers::findSetNodeByConnectedClumpNode(thisMObject(), setNode)) return MS::kFailure;
    const MPlug maps(thisMObject(), ia_clumpSetMap);
    const unsigned count = maps.numElements();
    const MPlug setIds = MFnDependencyNode(setNode).findPlug("setIDs", true);
    for (unsigned i = 0; i < count; ++i) {
        const MPlug element = maps.elementByLogicalIndex(i);
        if (data.isClean(element)) continue;
        MStatus status;
        MDataHandle h = data.inputValue(element, &status);
        if (status && sources(element).length() > 0 && dataManager) {
            MFnDoubleArrayData array(h.data());
            const MDoubleArray values = array.array();
            MDagPathArray curves;
            for (unsigned k = 0; k < setIds.numElements(); ++k) {
                const MPlug idPlug = setIds.elementByPhysicalIndex(k);
                if (idPlug.asInt() != int(i)) continue;
                const MPlugArray dst = destinations(idPlug);
                for (unsigned d = 0; d < dst.length(); ++d) {
                    if (MFnDependencyNode(dst[d].node()).typeName() != "nurbsCurve") continue;
                    MDagPath path;
                    if (MDagPath::getAPathTo(dst[d].node(), path)) curves.append(path);
                }
            }
            dataManager->updateClumpMapValue(curves, values);
        }
        activeSetDirty = true;
    }
    return MS::kSuccess;
}

std::vector<YmMavoClumpToolNode*> YmMavoClumpToolNode::clumpNodesAfter(const MObject& furNode, int order,
                                                                       unsigned element) const {
    std::vector<YmMavoClumpToolNode*> later;
    for (const StackPlace& place : stackOf(furNode)) {
        const bool after = !place.before(order, element) && (place.order != order || place.element != element);
        if (after && place.node != this && place.node->fur == fur && place.node->dataManager)
            later.push_back(place.node);
    }
    return later;
}

std::vector<YmMavoClumpToolNode*> YmMavoClumpToolNode::laterClumpNodes() const {
    const MPlugArray dst = destinations(MPlug(thisMObject(), oa_clumpChanged));
    if (dst.length() == 0 || !fur) return {};
    return clumpNodesAfter(dst[0].node(), MPlug(thisMObject(), ia_stackOrder).asInt(), dst[0].logicalIndex());
}

int YmMavoClumpToolNode::nextStackOrder(const MObject& furNode) {
    int next = 1;
    for (const StackPlace& place : stackOf(furNode))
        if (place.order < std::numeric_limits<int>::max()) next = std::max(next, place.order + 1);
    return next;
}

void YmMavoClumpToolNode::restackLaterClumpNodes() {
    const MPlugArray dst = destinations(MPlug(thisMObject(), oa_clumpChanged));
    if (dst.length() == 0) {
        if (dataManager) dataManager->takeWrittenStrands();
        return;
    }
    restackAfter(dst[0].node(), MPlug(thisMObject(), ia_stackOrder).asInt(), dst[0].logicalIndex());
}

void YmMavoClumpToolNode::restackAfter(const MObject& furNode, int order, unsigned element) {
    if (!dataManager) return;
    std::vector<std::uint64_t> changed = dataManager->takeWrittenStrands();
    if (changed.empty()) return;
    // Each later node clumps from what the nodes before it give: the strands any of them wrote since.
    for (YmMavoClumpToolNode* node : clumpNodesAfter(furNode, order, element)) {
        node->followEarlierClumpNode(changed);
        const std::vector<std::uint64_t> more = node->dataManager->takeWrittenStrands();
        changed.insert(changed.end(), more.begin(), more.end());
    }
}

void YmMavoClumpToolNode::noteLaterMembers() {
    if (!dataManager) return;
    std::set<std::uint64_t>& held = dataManager->clumpedByLaterNodes;
    held.clear();
    // A later node shows its own shape of the strands it clumps, and of those its clumps let go of that
    // keep a shape of their own (kept, or scaled by a jitter): the groom's shape of those is not this node's.
    for (const YmMavoClumpToolNode* node : laterClumpNodes())
        for (const auto& entry : node->dataManager->strandMap)
            if (entry.second &&
                (entry.second->clumpId != kNone || YmMavoClumpDataManager::unclumpedOwnShape(*entry.second)))
                held.insert(entry.first);
}

void YmMavoClumpToolNode::takeClumpsOff() {
    if (dataManager) dataManager->takeOwnShapesOff();
}

void YmMavoClumpToolNode::putClumpsOn() {
    // The shapes the node showed before it was taken off: those its last clumping wrote, which are what
    // clumping its members again would give, or under a freezing of all its sets the originals (its active
    // set's clumped ones unless that set is frozen too); and whatever the freezing, the shapes of the
    // strands its clumps let go of keeping theirs, which taking it off took back.
    if (!dataManager) return;
    if (freezeAllSetsValue)
        dataManager->lazyClumpingEnabledStrands();
    else
        dataManager->freezeStrands();
    dataManager->putOwnShapesOn();
    if (freezeAllSetsValue && !freezeActiveSetValue)
        dataManager->freezeActiveSet();
    else if (!freezeAllSetsValue && freezeActiveSetValue)
        dataManager->lazyClumpingEnabledStrandsInActiveSet();
}

void YmMavoClumpToolNode::stackChanged(const MPlug& plug, const MPlug& otherPlug, bool asSrc, bool on) {
    // Only the connection to the bound fur node's `furChanged` puts the node in its stack; before the node
    // is bound (made, or read from a file) it has nothing on the groom.
    if (!asSrc || plug != oa_clumpChanged || !fur || !dataManager || !boundFurNode ||
        otherPlug.node() != boundFurNode->thisMObject())
        return;
    // A node put back (its deletion undone) while the fur's strands still wait for an update to the
    // settings its records stand at (a change undone just before, nothing evaluated since) lets the fur
    // make that update first: its shapes are of strands at those settings, and the fur takes back the
    // groom it kept before the change only while the groom is as the change left it.
    if (on && clumpNeedToEvaluate()) MPlug(boundFurNode->thisMObject(), YmMavoFurNode::ca_update).asBool();
    if (on)
        putClumpsOn();
    else
        takeClumpsOff();
    restackAfter(otherPlug.node(), MPlug(thisMObject(), ia_stackOrder).asInt(), otherPlug.logicalIndex());
}

MStatus YmMavoClumpToolNode::connectionBroken(const MPlug& plug, const MPlug& otherPlug, bool asSrc) {
    if (!asSrc && plug == ia_attrChanged) watchSetVisibility(MObject::kNullObj);
    stackChanged(plug, otherPlug, asSrc, false);
    return MPxLocatorNode::connectionBroken(plug, otherPlug, asSrc);
}

MStatus YmMavoClumpToolNode::connectionMade(const MPlug& plug, const MPlug& otherPlug, bool asSrc) {
    if (!asSrc && plug == ia_attrChanged) watchSetVisibility(otherPlug.node());
    stackChanged(plug, otherPlug, asSrc, true);
    return MPxLocatorNode::connectionMade(plug, otherPlug, asSrc);
}

void YmMavoClumpToolNode::followEarlierClumpNode(const std::vector<std::uint64_t>& strands) {
    // A frozen node follows the earlier nodes too: its original shapes are what it shows while frozen, and
    // its clumped shapes what a thaw shows, so both are kept up to date, and the freezing is put back
    // over the clumping.
    if (!dataManager) return;
    clumpAgain(dataManager->followEarlierShapes(strands));
}

void YmMavoClumpToolNode::clumpAgain(const std::vector<std::uint64_t>& clumpIds) {
    if (!dataManager) return;
    followCurvePaths();
    std::map<int, std::vector<std::uint64_t>> bySet;
    for (std::uint64_t id : clumpIds) {
        const auto clump = dataManager->clumpMap.find(id);
        if (clump != dataManager->clumpMap.end() && clump->second)
            bySet[setIdOfCurve(clump->second->curvePath.node())].push_back(id);
    }
    for (const auto& entry : bySet)
        if (const std::shared_ptr<YMavoClumpAttrData> own = setData(entry.first))
            dataManager->applyClumping(entry.second, own, applicationThreads);
    if (!freezeAllSetsValue || !freezeActiveSetValue) applyFreezing();
}

std::shared_ptr<YMavoClumpAttrData> YmMavoClumpToolNode::setData(int setId) const {
    MObject setNode;
    if (setId < 0 || !YmMavoClumpHelpers::findSetNodeByConnectedClumpNode(thisMObject(), setNode)) return nullptr;
    const MPlug stored = MFnDependencyNode(setNode).findPlug("clumpAttributes", true);
    if (stored.isNull()) return nullptr;
    return attrDataOf(stored.elementByLogicalIndex(unsigned(setId)).asMObject());
}

MStatus YmMavoClumpToolNode::updateClumpsByConnections(const std::shared_ptr<YMavoClumpAttrData>& attrData,
                                                       MDataBlock& data, bool allSets) {
    if (!dataManager) return MS::kFailure;
    if (dataManager->clumpMap.empty()) {
        MDagPathArray curves;
        getConnectedClumpCurves(curves);
        dataManager->buildClumpMembership(curves, membershipRadius >= 0 ? &membershipRadius : nullptr);
    }
    // A curve moved in the evaluation of a set's or a tool's edit is clumped to where it now lies all the
    // same: its input is marked clean at the end of this evaluation, and left out here the move would reach
    // the groom only at some later re-clump of that clump, or once the scene is read again. An input left
    // dirty by an evaluation that did not re-clump, its curve where it was, waits for its curve as before.
    const bool edited = allSets || activeSetDirty || editedCurves.length() > 0;
    std::vector<std::pair<int, std::uint64_t>> dirty, moved;
    getDirtyClumpIDs(data, dirty);
    for (const auto& p : dirty)
        if (dataManager->updateClumpCentralCurve(p.second) || !edited) moved.push_back(p);
    std::vector<std::uint64_t> ids;
    std::map<int, std::vector<unsigned long>> bySet;
    if (allSets) {
        getAllClumpIDs(ids);
    } else if (activeSetDirty) {
        getActiveClumpIDs(ids);
    }
    // The clumps an edit listed are clumped with their own sets' parameters also when the active set is
    // clumped too (a new set made right after curves were added to another set): left out, their edit would
    // reach the groom only at some later re-clump of them.
    if (!allSets && editedCurves.length() > 0) {
        YmMavoClumpHelpers::getLogicalIndicesAndSetIdMapsForClumpCurves(editedCurves, bySet);
        for (auto entry = bySet.begin(); entry != bySet.end();) {
            std::vector<unsigned long>& own = entry->second;
            own.erase(std::remove_if(own.begin(), own.end(),
                                     [&](unsigned long id) {
                                         return std::find(ids.begin(), ids.end(), id) != ids.end();
                                     }),
                      own.end());
            entry = own.empty() ? bySet.erase(entry) : std::next(entry);
        }
    }
    // The moved clumps that are not re-clumped above, each with its own set's parameters.
    for (const auto& p : moved) {
        std::vector<unsigned long>& own = bySet[p.first];
        if (std::find(ids.begin(), ids.end(), p.second) == ids.end() &&
            std::find(own.begin(), own.end(), p.second) == own.end())
            own.push_back(p.second);
        if (own.empty()) bySet.erase(p.first);
    }
    MStatus result = MS::kSuccess;
    for (const auto& entry : bySet) {
        const std::shared_ptr<YMavoClumpAttrData> own = setData(entry.first);
        if (!own) {
            // The failed status alone only reaches the API-error report, which cannot say which set's
            // clumps were left as they were.
            yMavoMsg << yMavoWarn << "YmMavoClumpToolNode -- updateClumpsByConnections() -- clump set "
                     << entry.first << " has no stored clump parameters; its clumps were not re-clumped"
                     << std::endl;
            result = MS::kFailure;
            continue;
        }
        dataManager->applyClumping(std::vector<std::uint64_t>(entry.second.begin(), entry.second.end()), own,
                                   applicationThreads);
    }
    dataManager->applyClumping(ids, attrData, applicationThreads);
    editedCurves.clear();
    return result;
}

bool YmMavoClumpToolNode::needUpdateColor(MDataBlock& data) {
    const short mode = data.inputValue(ia_color).asShort();
    const float3& tip = data.inputValue(ia_tipColour).asFloat3();
    const float3& root = data.inputValue(ia_rootColour).asFloat3();
    bool changed = mode != colourModeValue;
    for (int k = 0; k < 3; ++k) changed = changed || tip[k] != tipColourValue[k] || root[k] != rootColourValue[k];
    colourModeValue = mode;
    for (int k = 0; k < 3; ++k) tipColourValue[k] = tip[k], rootColourValue[k] = root[k];
    if (dataManager) {
        dataManager->colourMode = mode;
        dataManager->customTipColour = YMavoColour3<float>(tip[0], tip[1], tip[2]);
        dataManager->customRootColour = YMavoColour3<float>(root[0], root[1], root[2]);
    }
    return changed;
}

MStatus YmMavoClumpToolNode::updateActiveClumpColors() {
    if (!dataManager) return MS::kFailure;
    std::vector<std::uint64_t> ids;
    if (colourModeValue == 0) {
        dataManager->coloringClumps({});
    } else if (colourModeValue == 1) {
        getActiveClumpIDs(ids);
        dataManager->coloringClumps(ids);
    } else if (colourModeValue == 2) {
        getActiveClumpIDs(ids);
        dataManager->customColoringClumps(ids, YMavoColour3<float>(rootColourValue[0], rootColourValue[1], rootColourValue[2]),
                                          YMavoColour3<float>(tipColourValue[0], tipColourValue[1], tipColourValue[2]));
    }
    return MS::kSuccess;
}

void YmMavoClumpToolNode::updateClumpSetAttribute(const std::shared_ptr<YMavoClumpAttrData>& attrData) {
    updateClumpWeightAssignmentForActiveSet(attrData);
}

void YmMavoClumpToolNode::updateClumpWeightAssignmentForActiveSet(const std::shared_ptr<YMavoClumpAttrData>& attrData) {
    if (!dataManager || dataManager->clumpMap.empty()) return;
    std::vector<std::uint64_t> ids;
    getActiveClumpIDs(ids);
    updateClumpWeightAssignment(ids, attrData);
}

void YmMavoClumpToolNode::updateClumpWeightAssignment(std::vector<std::uint64_t> ids,
                                                      const std::shared_ptr<YMavoClumpAttrData>& attrData) {
    if (!dataManager || !attrData) return;
    auto& clumps = dataManager->clumpMap;
    const double t = attrData->clumpRandomThreshold;
    if (t == 1.0) {
        for (std::uint64_t id : ids) {
            auto it = clumps.find(id);
            if (it != clumps.end()) it->second->useFirstWeights = false;
        }
        return;
    }
    // Each id takes its own place in the sequence: a clump's profile depends on the seed, the threshold
    // and its id only. The draws stop at the largest listed id that names a clump.
    std::uint64_t largest = 0;
    bool any = false;
    for (std::uint64_t id : ids)
        if (clumps.count(id)) largest = std::max(largest, id), any = true;
    if (!any) return;
    const std::set<std::uint64_t> listed(ids.begin(), ids.end());
    YRandomizer randomizer(static_cast<unsigned int>(attrData->clumpWeightSeed));
    for (std::uint64_t i = 0; i <= largest; ++i) {
        const float r = randomizer.value(YRandomizer::Uniform);
        if (!listed.count(i)) continue;
        auto it = clumps.find(i);
        if (it != clumps.end()) it->second->useFirstWeights = double(r) >= t;
    }
}

// ---- Scene data ----

MStatus YmMavoClumpToolNode::shouldSave(const MPlug& plug, bool&) {
    // Asked about the compound before its children are read for the file.
    if (plug == ia_originalFur) writeOriginalFurStrands();
    return MS::kUnknownParameter;
}

MStatus YmMavoClumpToolNode::writeOriginalFurStrands() {
    if (!dataManager || !fur) return MS::kFailure;
    // A change of the groom's strands the node has not evaluated since (a lower density) is taken into
    // the records first: written stale, they would name strands the saved groom lacks.
    followFur();
    MIntArray indices, clumpIds;
    MVectorArray shapes, unscaled, kept, clumped;
    MDoubleArray scales, resets;
    bool anyReset = false;
    MIntArray keeps;
    std::size_t clumpedCount = 0;
    const auto append = [](MVectorArray& to, const std::vector<Yvec3<float>>& points) {
        for (const Yvec3<float>& p : points) to.append(MVector(p.x, p.y, p.z));
    };
    for (const auto& entry : dataManager->strandMap) {
        indices.append(int(entry.first));
        clumpIds.append(int(entry.second->clumpId));
        append(shapes, entry.second->originalShape);
        scales.append(entry.second->lengthScale);
        resets.append(entry.second->resetLength);
        anyReset = anyReset || entry.second->resetLength != 0.0;
        if (entry.second->lengthScale != 1.0) append(unscaled, entry.second->unscaledShape);
        keeps.append(entry.second->keepsShape ? 1 : 0);
        if (entry.second->keepsShape) append(kept, entry.second->currentShape);
        if (entry.second->clumpId != kNone) {
            append(clumped, entry.second->currentShape);
            ++clumpedCount;
        }
    }
    // Only a frozen node's groom differs from its clumped shapes; a record without a whole shape leaves
    // the list out, and the read takes the shapes from the groom as for a node that was not frozen.
    if ((freezeAllSetsValue && freezeActiveSetValue) || clumped.length() != clumpedCount * lastVertexCount)
        clumped.clear();
    MDoubleArray lengths;
    for (const auto& entry : dataManager->clumpMap) lengths.append(entry.second->originalCurveLength);
    MStatus status;
    MFnIntArrayData ints;
    MFnVectorArrayData vectors;
    MFnDoubleArrayData doubles;
    const MObject self = thisMObject();
    status = MPlug(self, ia_originalFurIndex).setMObject(ints.create(indices));
    CLUMPNODE_CHECK(status);
    status = MPlug(self, ia_originalFurStrand).setMObject(vectors.create(shapes));
    CLUMPNODE_CHECK(status);
    status = MPlug(self, ia_clumpIds).setMObject(ints.create(clumpIds));
    CLUMPNODE_CHECK(status);
    status = MPlug(self, ia_originalCurveLengths).setMObject(doubles.create(lengths));
    CLUMPNODE_CHECK(status);
    status = MPlug(self, ia_originalLengthScales).setMObject(doubles.create(scales));
    CLUMPNODE_CHECK(status);
    status = MPlug(self, ia_unscaledFurStrand).setMObject(vectors.create(unscaled));
    CLUMPNODE_CHECK(status);
    if (!anyReset) resets.clear();
    status = MPlug(self, ia_originalResetLengths).setMObject(doubles.create(resets));
    CLUMPNODE_CHECK(status);
    status = MPlug(self, ia_originalKeptShapes).setMObject(ints.create(keeps));
    CLUMPNODE_CHECK(status);
    status = MPlug(self, ia_keptShapes).setMObject(vectors.create(kept));
    CLUMPNODE_CHECK(status);
    status = MPlug(self, ia_clumpedShapes).setMObject(vectors.create(clumped));
    CLUMPNODE_CHECK(status);
    return status;
}

void YmMavoClumpToolNode::warnOfStoredData(const std::string& what) const {
    MGlobal::displayWarning(
        MString(("YmMavoClumpToolNode " + std::string(name().asChar()) + ": " + what).c_str()));
}

MStatus YmMavoClumpToolNode::readOriginalFurStrands() {
    if (!dataManager || !fur) return MS::kFailure;
    const MObject self = thisMObject();
    MStatus status;
    const MObject indexData = MPlug(self, ia_originalFurIndex).asMObject(&status);
    if (!status || indexData.isNull()) return MS::kNotFound;
    const MIntArray indices = MFnIntArrayData(indexData).array();
    if (indices.length() == 0) return MS::kNotFound;
    const MObject shapeData = MPlug(self, ia_originalFurStrand).asMObject(&status);
    if (!status || shapeData.isNull()) return MS::kNotFound;
    const MVectorArray shapes = MFnVectorArrayData(shapeData).array();
    if (shapes.length() == 0) return MS::kNotFound;
    const MObject idData = MPlug(self, ia_clumpIds).asMObject(&status);
    if (!status || idData.isNull()) return MS::kNotFound;
    const MIntArray ids = MFnIntArrayData(idData).array();
    if (ids.length() == 0) return MS::kNotFound;
    originalDataLoaded = true;

    // The stored arrays are scene values: they must fit each other and the groom before anything is
    // bound from them.
    YMavoClumpStoredCounts counts;
    counts.indices = indices.length();
    counts.vectors = shapes.length();
    counts.clumpIds = ids.length();
    std::string message;
    if (!yClumpStoredDataFits(counts, lastVertexCount, message)) {
        MGlobal::displayError(MString(message.c_str()));
        originalDataLoaded = false;
        return MS::kFailure;
    }
    const std::size_t V = lastVertexCount;
    // A scene saved before the jitters' factors and the shapes before them, or the shapes kept by strands
    // let go, were kept, or with lists that do not fit the records, opens with its records unscaled and
    // keeping nothing, as it did. Each shape list holds V points for each record its per-record list marks.
    const MDoubleArray scales = storedDoubles(self, ia_originalLengthScales);
    const MVectorArray unscaled = storedVectors(self, ia_unscaledFurStrand);
    bool keptScales = scales.length() == indices.length();
    std::size_t scaledCount = 0;
    for (unsigned k = 0; keptScales && k < scales.length(); ++k) {
        keptScales = std::isfinite(scales[k]);
        scaledCount += scales[k] != 1.0 ? 1 : 0;
    }
    keptScales = keptScales && unscaled.length() == scaledCount * V && allFinite(unscaled);
    // A list the scene holds that does not fit is a damaged scene, not one from before the list was kept:
    // it is left out all the same, and said so.
    const auto leftOutIfPresent = [&](bool fits, bool present, const char* what) {
        if (!fits && present)
            warnOfStoredData(std::string("the stored ") + what + " do not fit its " +
                             std::to_string(indices.length()) + " records and were left out");
    };
    leftOutIfPresent(keptScales, scales.length() > 0 || unscaled.length() > 0, "length scales");
    const MDoubleArray resets = storedDoubles(self, ia_originalResetLengths);
    bool keptResets = keptScales && resets.length() == indices.length();
    for (unsigned k = 0; keptResets && k < resets.length(); ++k)
        keptResets = std::isfinite(resets[k]) && resets[k] >= 0.0;
    leftOutIfPresent(keptResets, resets.length() > 0, "reset lengths");
    const MIntArray keeps = storedInts(self, ia_originalKeptShapes);
    const MVectorArray kept = storedVectors(self, ia_keptShapes);
    bool keptLetGo = keeps.length() == indices.length();
    std::size_t keptCount = 0;
    for (unsigned k = 0; keptLetGo && k < keeps.length(); ++k) {
        keptLetGo = keeps[k] == 0 || keeps[k] == 1;
        keptCount += keeps[k] == 1 ? 1 : 0;
    }
    keptLetGo = keptLetGo && kept.length() == keptCount * V && allFinite(kept);
    leftOutIfPresent(keptLetGo, keeps.length() > 0 || kept.length() > 0, "shapes of strands let go");
    // The same for a frozen node's clumped shapes: V points for each record with a clump, or none.
    const MVectorArray clumped = storedVectors(self, ia_clumpedShapes);
    std::size_t clumpedCount = 0;
    for (unsigned k = 0; k < ids.length(); ++k) clumpedCount += ids[k] >= 0 ? 1 : 0;
    const bool keptClumped =
        clumped.length() > 0 && clumped.length() == clumpedCount * V && allFinite(clumped);
    leftOutIfPresent(keptClumped, clumped.length() > 0, "clumped shapes");
    const auto points = [V](const MVectorArray& from, std::size_t at, std::vector<Yvec3<float>>& to) {
        to.clear();
        for (std::size_t v = 0; v < V; ++v) {
            const MVector& p = from[unsigned(at + v)];
            to.emplace_back(float(p.x), float(p.y), float(p.z));
        }
    };
    std::size_t nextUnscaled = 0, nextKept = 0, nextClumped = 0, leftOut = 0;
    for (unsigned k = 0; k < indices.length(); ++k) {
        const std::size_t clumpedAt = nextClumped;
        if (ids[k] >= 0) nextClumped += V;
        const double scale = keptScales ? scales[k] : 1.0;
        const std::size_t unscaledAt = nextUnscaled;
        if (scale != 1.0) nextUnscaled += V;
        const bool keepsShape = keptLetGo && keeps[k] == 1;
        const std::size_t keptAt = nextKept;
        if (keepsShape) nextKept += V;
        if (!yClumpStoredIndexFits(indices[k], fur->numStrands())) {
            ++leftOut;
            continue;
        }
        const std::uint64_t s = std::uint64_t(indices[k]);
        YMavoStrand* strand = fur->strand(s);
        if (!strand->isRootEnabled() || !strand->isMaskEnabled()) continue;
        auto it = dataManager->strandMap.find(s);
        if (it == dataManager->strandMap.end()) {
            yMavoMsg << yMavoError << "YmMavoClumpToolNode -- readOriginalFurStands() -- strand index:" << s << " "
                     << "was not found in strands map" << std::endl;
            continue;
        }
        if (!it->second) {
            yMavoMsg << yMavoError
                     << "YmMavoClumpToolNode -- readOriginalFurStands() -- strand map contains NULL object at strand "
                        "index:"
                     << s << std::endl;
            continue;
        }
        YMavoClumpedStrand& r = *it->second;
        r.strandIndex = s;
        const Yvec3<float>& y = strand->rootSubdMatrix().yAxis;
        r.rootNormal = Yvec3<double>(y.x, y.y, y.z);
        points(shapes, k * V, r.originalShape);
        r.originalLength = yClumpPolylineLength(r.originalShape);
        r.lengthScale = scale;
        r.resetLength = keptResets ? resets[k] : 0.0;
        r.unscaledShape.clear();
        if (scale != 1.0) points(unscaled, unscaledAt, r.unscaledShape);
        r.keepsShape = keepsShape;
        if (keepsShape)
            points(kept, keptAt, r.currentShape);
        else if (keptClumped && ids[k] >= 0)
            points(clumped, clumpedAt, r.currentShape);
        else
            r.currentShape.assign(strand->vertices(), strand->vertices() + strand->numVertices());
        r.clumpId = ids[k] < 0 ? kNone : std::uint64_t(ids[k]);
    }
    if (leftOut > 0) {
        // A scene whose groom lost strands after its clump records were written (by a build that did not
        // take the change in before saving) keeps the records that still name a strand.
        warnOfStoredData(std::to_string(leftOut) + " of " + std::to_string(indices.length()) +
                         " stored strand records name no strand of the fur object's " +
                         std::to_string(fur->numStrands()) + " and were left out");
    }
    MDagPathArray curves;
    getConnectedClumpCurves(curves);
    const MObject lengthData = MPlug(self, ia_originalCurveLengths).asMObject(&status);
    if (status && !lengthData.isNull()) {
        const MDoubleArray lengths = MFnDoubleArrayData(lengthData).array();
        dataManager->buildClumpStrandDataInLoading(curves, &lengths);
    } else {
        dataManager->buildClumpStrandDataInLoading(curves, nullptr);
    }
    return MS::kSuccess;
}
