/*
 * Keeps the message stream and the settings node's attributes in step, and passes the message
 * options on to RIB generation. An attribute set on the node reaches the stream through
 * attributeChangedCallback; a change of the stream comes back through the adapters the constructor
 * registers, which write the plugs. Separately, setup subscribes two hooks to pipeline events: the
 * first saves the globals node's topRib text and appends options to it, the second puts the saved
 * text back. The two hooks share the saved text and a flag at file scope, so they work as a pair,
 * one export at a time.
 */
#include "YmMavoSettingsNode.h"

#include "YGLMavoMultiSampleRenderTarget.h"
#include "YmMavoHelpers.h"

#include <maya/M3dView.h>

#include <maya/MCallbackIdArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNumericData.h>
#include <maya/MFnStringData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MNodeMessage.h>
#include <maya/MPlug.h>
#include <maya/MSceneMessage.h>
#include <maya/MUserEventMessage.h>

#include <algorithm>
#include <sstream>
#include <string>

namespace {

const char* const kThisFile = "src/maya/nodes/YmMavoSettingsNode";

void reportIfFailed(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kThisFile, line);
}

using LevelStack = YMavoCallbackStack<void (*)(YMavoMsgLevel)>;
using TargetStack = YMavoCallbackStack<void (*)(YMavoMsgTeeTarget)>;
using CheckStack = YMavoCallbackStack<bool (*)(YMavoMsgTeeTarget)>;

// The node offers no file target: the file's name belongs to whoever set it up elsewhere.
bool CheckTeeTargetChange(YMavoMsgTeeTarget target) { return target != YMavoMsgTeeFile; }

// Constants, because the destructor must hand the stream the same adapter and object pair that the
// constructor added.
const LevelStack::Adapter kLevelAdapter = LevelStack::BindMemberFun<YmMavoSettingsNode, &YmMavoSettingsNode::msgLevel>;
const TargetStack::Adapter kTargetAdapter =
    TargetStack::BindMemberFun<YmMavoSettingsNode, &YmMavoSettingsNode::msgTeeTarget>;
const CheckStack::Adapter kCheckAdapter = CheckStack::BindGlobalFun<&CheckTeeTargetChange>;

int readInt(const MPlug& plug, int line) {
    int value = 0;
    reportIfFailed(plug.getValue(value), line);
    return value;
}

// Node-to-stream half of the link, registered for each node in postConstructor. It needs no client
// data, since the plug passed in already identifies the node and the attribute.
void attributeChangedCallback(MNodeMessage::AttributeMessage message, MPlug& plug, MPlug&, void*) {
    // The message is a bit mask that also reports connections, locking and other events; only a
    // set of the value goes further.
    if (!(message & MNodeMessage::kAttributeSet)) return;
    const MObject attribute = plug.attribute();
    // Values beyond the attributes' limits (a scene file or a script may hold them) are brought inside
    // before they reach the stream: a level past debug means debug, and the file target, which needs a
    // file name the node does not hold, is never chosen through the node.
    if (attribute == YmMavoSettingsNode::ia_msgLevel) {
        // A stored 7 becomes 3 and a stored -2 becomes 0, so the cast to the enum gets a value
        // from 0 to 3.
        yMavoMsg.level(YMavoMsgLevel(std::clamp(readInt(plug, __LINE__), 0, 3)));
    } else if (attribute == YmMavoSettingsNode::ia_msgTeeTarget) {
        yMavoMsg.teeTarget(YMavoMsgTeeTarget(std::clamp(readInt(plug, __LINE__), 0, 2)));
    } else if (attribute == YmMavoSettingsNode::ia_multiSampleMode) {
        short mode = 0;
        reportIfFailed(plug.getValue(mode), __LINE__);
        // A mode past the render target's list (or a negative one) leaves the current mode in place.
        if (mode >= 0) YGLMavoMultiSampleRenderTarget::sampleMode((unsigned long)mode);
        MStatus status;
        // The refresh covers all views and is forced, so the new mode shows at once and not at the
        // next change of the scene.
        M3dView view = M3dView::active3dView(&status);
        reportIfFailed(status, __LINE__);
        view.refresh(true, true);
    }
}

// Render pipeline hooks.
MCallbackIdArray ymTarvoEventCallbackIds;
// Guards against subscribing the hooks twice; cleanup lowers it again so that a later setup can
// subscribe anew.
bool ymTarvoSetupDone = false;
// The topRib text as it was before the options were appended, held from the pre hook to the post
// hook.
MString ymTarvoGlobalsTopRib;
// True only while topRib carries the appended options. The post hook writes nothing unless it is
// set, so a topRib that was never extended is not overwritten with stale text.
bool ymTarvoTopRibCleanup = false;

const char* const kPreRibEvent = "ymTarvo:preRibEvent";
const char* const kPostRibEvent = "ymTarvo:postRibEvent";
const MString kGlobalsName("ymsGlobals");
const MTypeId kGlobalsId(4122, 97);

// A RenderMan string literal: quotes and backslashes escaped so that a path cannot end the literal
// and add statements to the RIB.
std::string ribString(const std::string& text) {
    // As an example, the text a\b"c comes out as "a\\b\"c", with the outer quotes included.
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        // A line break turns into a backslash and the letter n, which keeps the literal on a
        // single line of the RIB.
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// Folds a failed lookup into the null object, so callers have one test to make, isNull, and need
// not look at a status.
MObject findNode(const MString& name, const MTypeId& id) {
    MStatus status;
    MObject node = YmMavoHelpers::findDGNodeByNameAndTypeId(name, id, status);
    return status ? node : MObject();
}

// The pipeline's globals node, or the null object after a warning naming the hook.
MObject findGlobals(const char* hook) {
    MObject globals = findNode(kGlobalsName, kGlobalsId);
    if (globals.isNull())
        yMavoMsg << yMavoWarn << "YmMavoSettingsNode " << hook << " failed to find ymsGlobals node in scene." << std::endl;
    return globals;
}

// The globals node's topRib plug, or the null plug after a warning naming the hook.
MPlug findTopRib(MObject& globals, const char* hook) {
    MStatus status;
    MFnDependencyNode fn(globals, &status);
    reportIfFailed(status, __LINE__);
    MPlug plug = fn.findPlug("topRib", true, &status);
    if (!status || plug.isNull()) {
        yMavoMsg << yMavoWarn << "YmMavoSettingsNode " << hook << " failed to find \"topRib\" attribute on ymsGlobals node."
                 << std::endl;
        return MPlug();
    }
    return plug;
}

void ymTarvoPreRibGenEventCallback(void*) {
    // Both shared values are reset before anything can return early. Should a node or plug not be
    // found below, the post hook then sees a lowered flag and leaves topRib alone.
    ymTarvoTopRibCleanup = false;
    ymTarvoGlobalsTopRib = MString();
    const char* const hook = "ymTarvoPreRibGenEventCallback";
    MObject globals = findGlobals(hook);
    if (globals.isNull()) return;
    MObject settings = findNode(YmMavoSettingsNode::instanceName, YmMavoSettingsNode::id);
    if (settings.isNull()) {
        yMavoMsg << yMavoDebug
                 << "YmMavoSettingsNode ymTarvoPreRibGenEventCallback failed to find mavo settings node in scene."
                 << std::endl;
        return;
    }
    MPlug topRib = findTopRib(globals, hook);
    if (topRib.isNull()) return;
    reportIfFailed(topRib.getValue(ymTarvoGlobalsTopRib), __LINE__);

    std::ostringstream options;
    // The level comes from the stream itself, which is the value in force, and not from the node's
    // attribute. At level 2 the line reads Option "user" "int mavo:messageLevel" [2]. The leading
    // line break separates it from a topRib text that does not end in one.
    options << "\nOption \"user\" \"int mavo:messageLevel\" [" << int(yMavoMsg.level()) << "]\n";
    MStatus status;
    MFnDependencyNode fn(settings, &status);
    reportIfFailed(status, __LINE__);
    bool teeRender = false;
    MPlug teeRenderPlug = fn.findPlug(YmMavoSettingsNode::ia_msgTeeRender, true, &status);
    reportIfFailed(status, __LINE__);
    if (status) reportIfFailed(teeRenderPlug.getValue(teeRender), __LINE__);
    // Stays empty when teeing for the render is off. The option is still written in that case, as
    // an empty literal, so the renderer gets both options in each export that reaches this point.
    MString path;
    if (teeRender) {
        MPlug pathPlug = fn.findPlug(YmMavoSettingsNode::ia_msgTeeRenderFile, true, &status);
        reportIfFailed(status, __LINE__);
        if (status) reportIfFailed(pathPlug.getValue(path), __LINE__);
    }
    options << "\nOption \"user\" \"string mavo:messageTeeFile\" [" << ribString(path.asChar()) << "]\n";

    const MString extended = ymTarvoGlobalsTopRib + MString(options.str().c_str());
    // The flag goes up only after the write has succeeded, since from then on there is something
    // to restore.
    if (topRib.setValue(extended)) {
        ymTarvoTopRibCleanup = true;
    } else {
        yMavoMsg << yMavoWarn
                 << "YmMavoSettingsNode ymTarvoPreRibGenEventCallback failed to append renderman options for mavo "
                    "settings node to ymsGlobals node \"topRib\" attribute."
                 << std::endl;
    }
}

// Undoes the pre hook's append. The globals node and its plug are looked up afresh and not kept
// from the pre hook, because no handle is shared between the two events.
void ymTarvoPostRibGenEventCallback(void*) {
    if (!ymTarvoTopRibCleanup) return;
    const char* const hook = "ymTarvoPostRibGenEventCallback";
    MObject globals = findGlobals(hook);
    if (globals.isNull()) return;
    MPlug topRib = findTopRib(globals, hook);
    if (topRib.isNull()) return;
    if (topRib.setValue(ymTarvoGlobalsTopRib)) {
        // Lowered only on success. After a failed restore the flag and the saved text stay, so
        // another post event would try again, until the next pre event resets both.
        ymTarvoTopRibCleanup = false;
    } else {
        yMavoMsg << yMavoWarn
                 << "YmMavoSettingsNode ymTarvoPostRibGenEventCallback failed to restore pre RibGen value of ymsGlobals "
                    "node \"topRib\" attribute."
                 << std::endl;
    }
}

}  // namespace

const MString YmMavoSettingsNode::typeName("ymMavoSettingsNode");
// Binary scene files identify the node type by this id, so changing it would leave nodes in
// existing scenes unrecognised.
const MTypeId YmMavoSettingsNode::id(4439, 23);
const MString YmMavoSettingsNode::instanceName("ymMavoSettings");

MObject YmMavoSettingsNode::ia_msgLevel;
MObject YmMavoSettingsNode::ia_msgTeeTarget;
MObject YmMavoSettingsNode::ia_msgTeeRender;
MObject YmMavoSettingsNode::ia_msgTeeRenderFile;
MObject YmMavoSettingsNode::ia_memTrackEcho_DEPRECATED;
MObject YmMavoSettingsNode::ia_memTrackRenderReport_DEPRECATED;
MObject YmMavoSettingsNode::ia_multiSampleMode;

// Only registrations that need the bare pointer happen here. The node has no valid MObject until
// construction is over, so everything that needs one waits for postConstructor.
YmMavoSettingsNode::YmMavoSettingsNode() {
    yMavoMsg.levelCallbacks.add(this, kLevelAdapter);
    yMavoMsg.teeTargetCallbacks.add(this, kTargetAdapter);
    // The check is a free function with no object behind it, hence the null where the other two
    // pass the node.
    yMavoMsg.teeTargetCheckCallbacks.add(nullptr, kCheckAdapter);
}

// Maya and the stream both hold raw pointers that lead to this node, so each registration has to
// be withdrawn before the memory goes. An id of 0 means there is nothing to remove, either because
// registration gave none or because loadedCallback has already removed it.
YmMavoSettingsNode::~YmMavoSettingsNode() {
    if (attributeChangedCallbackId) reportIfFailed(MMessage::removeCallback(attributeChangedCallbackId), __LINE__);
    if (loadedCallbackId) MMessage::removeCallback(loadedCallbackId);
    yMavoMsg.levelCallbacks.remove(this, kLevelAdapter);
    yMavoMsg.teeTargetCallbacks.remove(this, kTargetAdapter);
    yMavoMsg.teeTargetCheckCallbacks.remove(nullptr, kCheckAdapter);
}

void* YmMavoSettingsNode::creator() { return new YmMavoSettingsNode; }

void YmMavoSettingsNode::postConstructor() {
    // Maya may delete a node when its last connection is broken. This one normally lives without
    // connections, so both flags are set to keep it in the scene.
    setExistWithoutInConnections(true);
    setExistWithoutOutConnections(true);
    MObject self = thisMObject();
    MStatus status;
    MFnDependencyNode fn(self, &status);
    reportIfFailed(status, __LINE__);
    // A locked node cannot be deleted or renamed by the user, which also keeps the lookup by
    // instanceName working. Its attribute values can still be set.
    fn.setLocked(true);
    attributeChangedCallbackId =
        MNodeMessage::addAttributeChangedCallback(self, attributeChangedCallback, nullptr, &status);
    reportIfFailed(status, __LINE__);
    // A node read from a scene file hands its stored settings to the stream once the scene is open.
    // Every node listens: one made outside a file read is gone (with its callback) before any later
    // open completes, so only nodes read from the opened file ever hear it.
    loadedCallbackId = MSceneMessage::addCallback(MSceneMessage::kAfterOpen, loadedCallback, this, &status);
    reportIfFailed(status, __LINE__);
}

// Creates the attributes when the node type is registered. Failures are reported and the remaining
// attributes are still attempted.
MStatus YmMavoSettingsNode::initialize() {
    MStatus status;
    MFnNumericAttribute numeric;
    ia_msgLevel = numeric.create("messageLevel", "ml", MFnNumericData::kLong, 2, &status);
    reportIfFailed(status, __LINE__);
    // The function set acts on the attribute it created last, so limits and flags must be set
    // before the next create call moves it on.
    numeric.setMin(0);
    numeric.setMax(3);
    reportIfFailed(addAttribute(ia_msgLevel), __LINE__);

    ia_msgTeeTarget = numeric.create("messageTeeTarget", "mt", MFnNumericData::kLong, 0, &status);
    reportIfFailed(status, __LINE__);
    numeric.setMin(0);
    numeric.setMax(2);
    reportIfFailed(addAttribute(ia_msgTeeTarget), __LINE__);

    ia_msgTeeRender = numeric.create("messageTeeRender", "mtr", MFnNumericData::kBoolean, 0, &status);
    reportIfFailed(status, __LINE__);
    reportIfFailed(addAttribute(ia_msgTeeRender), __LINE__);

    MFnTypedAttribute typed;
    ia_msgTeeRenderFile = typed.create("messageTeeRenderFile", "mtrf", MFnData::kString, MObject::kNullObj, &status);
    reportIfFailed(status, __LINE__);
    reportIfFailed(addAttribute(ia_msgTeeRenderFile), __LINE__);

    // This attribute and the next are still added, though hidden, so a scene file that stores
    // values for them can set them without an error.
    ia_memTrackEcho_DEPRECATED = numeric.create("memTrackEcho", "mte", MFnNumericData::kBoolean, 0, &status);
    reportIfFailed(status, __LINE__);
    numeric.setHidden(true);
    reportIfFailed(addAttribute(ia_memTrackEcho_DEPRECATED), __LINE__);

    ia_memTrackRenderReport_DEPRECATED =
        numeric.create("memTrackRenderReport", "mtrr", MFnNumericData::kBoolean, 0, &status);
    reportIfFailed(status, __LINE__);
    numeric.setHidden(true);
    reportIfFailed(addAttribute(ia_memTrackRenderReport_DEPRECATED), __LINE__);

    MFnEnumAttribute enumeration;
    ia_multiSampleMode = enumeration.create("multiSampleMode", "msm", 0, &status);
    reportIfFailed(status, __LINE__);
    reportIfFailed(enumeration.addField("none", 0), __LINE__);
    // Field numbers are positions in the mode list the render target reports at run time. A number
    // saved in one session could mean another mode in the next, so the value is not stored.
    enumeration.setStorable(false);
    status = addAttribute(ia_multiSampleMode);
    reportIfFailed(status, __LINE__);
    // Up to this point the enum has only the field "none"; the other fields arrive through this
    // callback. It is registered after the attribute has been created because it attaches a
    // function set to that attribute.
    YGLMavoMultiSampleRenderTarget::SetInitCallback(sampleModeInitCallback);
    return status;
}

// Stream-to-node half of the link, called through kLevelAdapter. Writing the plug is itself an
// attribute set, which attributeChangedCallback listens for, so the two can call into each other;
// keep that in mind when changing either.
void YmMavoSettingsNode::msgLevel(YMavoMsgLevel level) {
    MPlug plug(thisMObject(), ia_msgLevel);
    if (plug.isNull())
        yMavoMsg << yMavoError
                 << "YmMavoSettingsNode::msgLevel() : failed to create plug from thisMObject() and ia_msgLevel attribute."
                 << std::endl;
    plug.setValue(int(level));
}

// Counterpart of msgLevel for the tee target, reached through kTargetAdapter and subject to the
// same interplay with attributeChangedCallback.
void YmMavoSettingsNode::msgTeeTarget(YMavoMsgTeeTarget target) {
    MPlug plug(thisMObject(), ia_msgTeeTarget);
    if (plug.isNull())
        yMavoMsg << yMavoError
                 << "YmMavoSettingsNode::msgTeeTarget() : failed to create plug from thisMObject() and ia_msgTeeTarget "
                    "attribute."
                 << std::endl;
    plug.setValue(int(target));
}

// The client data is the node pointer given in postConstructor; it is valid here because the
// destructor removes the callback. Both values are clamped as in attributeChangedCallback, since a
// file can hold numbers outside the limits.
void YmMavoSettingsNode::loadedCallback(void* node) {
    auto* self = static_cast<YmMavoSettingsNode*>(node);
    MObject object = self->thisMObject();
    yMavoMsg.level(YMavoMsgLevel(std::clamp(readInt(MPlug(object, ia_msgLevel), __LINE__), 0, 3)));
    yMavoMsg.teeTarget(YMavoMsgTeeTarget(std::clamp(readInt(MPlug(object, ia_msgTeeTarget), __LINE__), 0, 2)));
    // Runs at most once per node. Setting the id to 0 afterwards keeps the destructor from
    // removing the same callback a second time.
    MMessage::removeCallback(self->loadedCallbackId);
    self->loadedCallbackId = 0;
}

void YmMavoSettingsNode::sampleModeInitCallback(const std::vector<std::pair<int, int>>& modes) {
    // Entry 0 is the field "none" that initialize has added, so a list with fewer than two entries
    // brings nothing new.
    if (modes.size() < 2) return;
    MStatus status;
    MFnEnumAttribute enumeration(ia_multiSampleMode, &status);
    reportIfFailed(status, __LINE__);
    // Each field's value is its index in the list, the same number sampleMode takes. With the list
    // (0, 0), (4, 4), (8, 16), "coverage 4 samples 4" gets 1, "coverage 8 samples 16" gets 2, and
    // 2 becomes the mode and the default.
    for (std::size_t i = 1; i < modes.size(); ++i) {
        const std::string field =
            "coverage " + std::to_string(modes[i].first) + " samples " + std::to_string(modes[i].second);
        reportIfFailed(enumeration.addField(field.c_str(), short(i)), __LINE__);
    }
    const short last = short(modes.size() - 1);
    YGLMavoMultiSampleRenderTarget::sampleMode((unsigned long)last);
    reportIfFailed(enumeration.setDefault(last), __LINE__);
    MObject node = YmMavoHelpers::findDGNodeByNameAndTypeId(instanceName, id, status);
    // Without a settings node in the scene the work is done: the mode is already active, and a
    // node made later starts from the new default.
    if (node.isNull()) return;
    const std::string command =
        "setAttr " + std::string(MFnDependencyNode(node).name().asChar()) + ".multiSampleMode " + std::to_string(last) + ";";
    // The command waits until Maya is idle and so does not run inside the caller. For mode 2 on a
    // node named ymMavoSettings it is setAttr ymMavoSettings.multiSampleMode 2; and it arrives at
    // attributeChangedCallback like any other set.
    reportIfFailed(MGlobal::executeCommandOnIdle(command.c_str(), false), __LINE__);
}

void YmMavoSettingsNode::setup() {
    if (ymTarvoSetupDone) return;
    // Returns without raising the done flag, so setup can be called again and will subscribe once
    // the pipeline has registered both events.
    if (!MUserEventMessage::isUserEvent(kPreRibEvent) || !MUserEventMessage::isUserEvent(kPostRibEvent)) return;
    const std::pair<const char*, MMessage::MBasicFunction> hooks[] = {
        {kPreRibEvent, ymTarvoPreRibGenEventCallback}, {kPostRibEvent, ymTarvoPostRibGenEventCallback}};
    for (const auto& hook : hooks) {
        MStatus status;
        const MCallbackId id = MUserEventMessage::addUserEventCallback(hook.first, hook.second, nullptr, &status);
        if (status) {
            // Only ids of successful registrations are collected, which leaves cleanup with
            // nothing but valid ones to remove.
            ymTarvoEventCallbackIds.append(id);
        } else {
            yMavoMsg << yMavoError << "YmMavoSettingsNode::setupTarvo() : failed to register callback for \"" << hook.first
                     << "\" user event" << std::endl;
        }
    }
    ymTarvoSetupDone = true;
}

// Has to run before the plug-in is unloaded, because Maya would otherwise keep pointers to hook
// functions that are no longer in memory.
void YmMavoSettingsNode::cleanup() {
    reportIfFailed(MMessage::removeCallbacks(ymTarvoEventCallbackIds), __LINE__);
    ymTarvoEventCallbackIds.clear();
    ymTarvoSetupDone = false;
}
