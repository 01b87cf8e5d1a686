// Scene callbacks of the fur node: the groom file is written before saves and exports in the groom phase,
// read again when the user sets its path, kept valid for nodes that come in by import or reference, and
// removed with its node on request once that deletion can no longer be undone.
#include <maya/MDGMessage.h>
#include <maya/MDagPath.h>
#include <maya/MFileIO.h>
#include <maya/MFn.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>
#include <maya/MObjectHandle.h>
#include <maya/MSceneMessage.h>
#include <maya/MSelectionList.h>

#include <algorithm>
#include <cstdio>
#include <unordered_set>
#include <vector>

#include "YMavoMsg.h"
#include "YmMavoFurNode.h"
#include "YmMavoFurNodeHelpers.h"
#include "YmMavoHelpers.h"
#include "YmMavoText.h"

namespace {

constexpr const char* kThisFile = "src/maya/nodes/YmMavoFurNode_callbacks";

// The fur nodes whose callbacks are registered, and the ones that existed before the current import or
// reference began (a node's address stays its own while it exists, deleted or not).
std::unordered_set<YmMavoFurNode*>& nodesWithCallbacks() {
    // Never destroyed: nodes the host tears down at exit still leave it.
    static auto* nodes = new std::unordered_set<YmMavoFurNode*>;
    return *nodes;
}
std::vector<const YmMavoFurNode*> s_furNodesBeforeImportOrReference;
MString s_importedOrReferencedSceneFilePath;
std::vector<MCallbackId> s_pluginCallbackIds;

// Sets a plug on the node without the attribute-change callback reacting to it: the node already holds
// what the new value names.
void setQuietly(YmMavoFurNode& node, bool& skip, const MObject& attribute, const MString& value) {
    skip = true;
    MPlug(node.thisMObject(), attribute).setString(value);
    // The message of that very setting has consumed the flag; should the host have sent none, the flag
    // must not swallow the user's next edit instead.
    skip = false;
}

// The node is in the scene as itself: a deleted node kept for undo finds no DAG node of its name, or
// finds another node that took the name since.
bool isInScene(const YmMavoFurNode& node) {
    MObject found;
    const MFnDependencyNode fn(node.thisMObject());
    if (!YmMavoHelpers::findDagNodeByName(fn.name(), &found)) return false;
    return found == node.thisMObject();
}

std::vector<MObject> furNodesInScene() {
    std::vector<MObject> nodes;
    MStatus status;
    MItDag it(MItDag::kDepthFirst, MFn::kPluginLocatorNode, &status);
    if (!status) {
        status.pAPIerror(kThisFile, __LINE__);
        return nodes;
    }
    for (; !it.isDone(); it.next()) {
        MObject item = it.currentItem();
        if (MFnDependencyNode(item).typeName() == YmMavoFurNode::typeName) nodes.push_back(item);
    }
    return nodes;
}

}  // namespace

void YmMavoFurNode::addCallbacks() {
    MObject self = thisMObject();
    struct Scene {
        MSceneMessage::Message message;
        MMessage::MBasicFunction callback;
    };
    const Scene scene[] = {
        {MSceneMessage::kBeforeNew, CleanUpCallback},
        {MSceneMessage::kBeforeOpen, CleanUpCallback},
        {MSceneMessage::kAfterOpen, LoadingCallback},
        {MSceneMessage::kAfterImport, LoadingCallback},
        {MSceneMessage::kAfterReference, LoadingCallback},
        {MSceneMessage::kAfterImportReference, LoadingCallback},
        {MSceneMessage::kAfterLoadReference, LoadingCallback},
        {MSceneMessage::kBeforeSave, SavingCallback},
        {MSceneMessage::kBeforeExport, ExportingCallback},
        {MSceneMessage::kBeforeExportReference, ExportingCallback},
    };
    for (const Scene& s : scene) {
        MStatus status;
        const MCallbackId id = MSceneMessage::addCallback(s.message, s.callback, this, &status);
        if (status)
            mCallbackIds.push_back(id);
        else
            status.pAPIerror(kThisFile, __LINE__);
    }
    MStatus status;
    const MCallbackId id =
        MNodeMessage::addAttributeChangedCallback(self, AttributeChangedCallback, this, &status);
    if (status)
        mCallbackIds.push_back(id);
    else
        status.pAPIerror(kThisFile, __LINE__);
    nodesWithCallbacks().insert(this);
}

void YmMavoFurNode::removeCallbacks() {
    for (const MCallbackId id : mCallbackIds) {
        const MStatus status = MMessage::removeCallback(id);
        if (!status) status.pAPIerror(kThisFile, __LINE__);
    }
    mCallbackIds.clear();
    nodesWithCallbacks().erase(this);
}

void YmMavoFurNode::CleanUpCallback(void*) {}

void YmMavoFurNode::LoadingCallback(void*) {
    yMavoMsg << yMavoDebug << "YmMavoFurNode::loadingCallback()" << std::endl;
}

void YmMavoFurNode::SavingCallback(void* clientData) {
    YmMavoFurNode& node = *static_cast<YmMavoFurNode*>(clientData);
    if (!isInScene(node)) return;
    node.writeGroomForSceneFile();
}

void YmMavoFurNode::ExportingCallback(void* clientData) {
    YmMavoFurNode& node = *static_cast<YmMavoFurNode*>(clientData);
    if (!isInScene(node)) return;
    const MObject self = node.thisMObject();
    MSelectionList selection;
    MGlobal::getActiveSelectionList(selection);
    if (selection.length() > 0) {
        bool selected = false;
        for (unsigned i = 0; i < selection.length() && !selected; ++i) {
            MDagPath path;
            if (!selection.getDagPath(i, path)) continue;
            path.extendToShape();
            const MObject item = path.node();
            selected = item == self || MFnDagNode(item).isParentOf(self);
        }
        if (!selected) return;
    }
    node.writeGroomForSceneFile();
}

void YmMavoFurNode::writeGroomForSceneFile() {
    const MObject self = thisMObject();
    const short level = MPlug(self, ia_groomFileCompressionLevel).asShort();
    const Phase phase = static_cast<Phase>(MPlug(self, ia_phase).asShort());
    if (phase == kPhaseGroom) ForceUpdateSubdUVs(*this, nullptr);
    MString path;
    // The groom in memory is what was just written: reading the file back would only repeat it.
    if (writeGroomFile(phase, path, level) == MStatus::kSuccess)
        setQuietly(*this, mSkipNextAttributeChange, ia_groomFilePath, path);
}

void YmMavoFurNode::AttributeChangedCallback(MNodeMessage::AttributeMessage message, MPlug& plug, MPlug&,
                                             void* clientData) {
    YmMavoFurNode& node = *static_cast<YmMavoFurNode*>(clientData);
    if (plug.node() != node.thisMObject()) return;
    node.settleReroot();
    if (node.mSkipNextAttributeChange) {
        node.mSkipNextAttributeChange = false;
        return;
    }
    if (!(message & MNodeMessage::kAttributeSet)) return;
    const MObject attribute = plug.attribute();
    if (attribute == ia_masterDensity || attribute == ia_groomDensityScale || attribute == ia_cvsPerStrand)
        node.settleStrandChange(attribute);
    if (attribute == ia_masterDensity || attribute == ia_growthSeed || attribute == ia_groomDensityScale) {
        // The procedure comes with the Attribute Editor's scripts, which Maya sources only once an editor
        // shows a fur node; before that there is nothing to refresh.
        int exists = 0;
        MGlobal::executeCommand("exists AEymMavoFurNodeUpdateValues", exists, false, false);
        if (exists) {
            const std::string command =
                "AEymMavoFurNodeUpdateValues(" + yMavoMelQuoted(node.name().asChar()) + ")";
            MGlobal::executeCommand(MString(command.c_str()), false, false);
        }
    } else if (attribute == ia_groomFilePath && !MFileIO::isReadingFile()) {
        const Phase phase = static_cast<Phase>(MPlug(node.thisMObject(), ia_phase).asShort());
        node.readGroomFile(phase, plug.asString());
    }
}

void YmMavoFurNode::BeforeImportCallback(void*) {
    s_importedOrReferencedSceneFilePath = MFileIO::beforeImportFilename();
    s_furNodesBeforeImportOrReference.clear();
    for (const MObject& node : furNodesInScene()) s_furNodesBeforeImportOrReference.push_back(furNode(node));
}

void YmMavoFurNode::BeforeCreateReferenceCallback(void*) {
    s_importedOrReferencedSceneFilePath = MFileIO::beforeReferenceFilename();
    s_furNodesBeforeImportOrReference.clear();
    for (const MObject& node : furNodesInScene()) s_furNodesBeforeImportOrReference.push_back(furNode(node));
}

void YmMavoFurNode::AfterImportCallback(void*) {
    for (MObject node : furNodesInScene()) {
        const auto& before = s_furNodesBeforeImportOrReference;
        if (std::find(before.begin(), before.end(), furNode(node)) != before.end()) continue;
        YmMavoFurNodeHelpers::adjustGroomFilePathFromScene(node, s_importedOrReferencedSceneFilePath);
    }
}

void YmMavoFurNode::AfterCreateReferenceCallback(void* clientData) {
    AfterImportCallback(clientData);
}

void YmMavoFurNode::RemovedCallback(MObject& object, void*) {
    YmMavoFurNode* node = furNode(object);
    if (!node) return;
    node->mGroomFileToRemove.clear();
    // Nodes leaving with the whole scene (new scene, another scene opened) are not being deleted.
    if (MFileIO::isNewingFile() || MFileIO::isOpeningFile()) return;
    bool exists = false;
    const int remove = MGlobal::optionVarIntValue("ymMavoDeleteGroomWithNode", &exists);
    if (!exists || remove == 0) return;
    const MString path = MPlug(object, ia_groomFilePath).asString();
    if (path.length() == 0) return;
    // The deletion can still be undone: the file goes only when the node is destroyed for good.
    node->mGroomFileToRemove = YmMavoFurNodeHelpers::getAbsoluteFilePath(path.asChar());
}

void YmMavoFurNode::AddedCallback(MObject& object, void*) {
    if (YmMavoFurNode* node = furNode(object)) node->mGroomFileToRemove.clear();
}

void YmMavoFurNode::removeGroomFileOfDeletedNode() {
    if (mGroomFileToRemove.empty()) return;
    // Another node (in the scene, or deleted but still undoable) that uses the file keeps it.
    for (YmMavoFurNode* other : nodesWithCallbacks()) {
        if (other == this || !MObjectHandle(other->thisMObject()).isAlive()) continue;
        const MString path = MPlug(other->thisMObject(), ia_groomFilePath).asString();
        if (path.length() > 0 &&
            YmMavoFurNodeHelpers::getAbsoluteFilePath(path.asChar()) == mGroomFileToRemove)
            return;
    }
    if (std::remove(mGroomFileToRemove.c_str()) == 0)
        yMavoMsg << yMavoDebug << "Removed groom file for deleted fur node." << std::endl;
    else
        yMavoMsg << yMavoWarn << "Failed to remove groom file for deleted fur node." << std::endl;
    mGroomFileToRemove.clear();
}

MStatus YmMavoFurNode::addPluginCallbacks() {
    MStatus result;
    auto keep = [&](MCallbackId id, const MStatus& status) {
        if (status)
            s_pluginCallbackIds.push_back(id);
        else
            result = status;
    };
    MStatus status;
    MCallbackId id = MSceneMessage::addCallback(MSceneMessage::kAfterCreateReference,
                                                AfterCreateReferenceCallback, nullptr, &status);
    keep(id, status);
    id = MSceneMessage::addCallback(MSceneMessage::kAfterImport, AfterImportCallback, nullptr, &status);
    keep(id, status);
    id = MSceneMessage::addCallback(MSceneMessage::kBeforeCreateReference, BeforeCreateReferenceCallback,
                                    nullptr, &status);
    keep(id, status);
    id = MSceneMessage::addCallback(MSceneMessage::kBeforeImport, BeforeImportCallback, nullptr, &status);
    keep(id, status);
    id = MDGMessage::addNodeRemovedCallback(RemovedCallback, typeName, nullptr, &status);
    keep(id, status);
    id = MDGMessage::addNodeAddedCallback(AddedCallback, typeName, nullptr, &status);
    keep(id, status);
    return result;
}

MStatus YmMavoFurNode::removePluginCallbacks() {
    MStatus result;
    for (const MCallbackId id : s_pluginCallbackIds) {
        const MStatus status = MMessage::removeCallback(id);
        if (!status) result = status;
    }
    s_pluginCallbackIds.clear();
    return result;
}
