#include "MavoUsdFurAccess.h"

#include <maya/MDataHandle.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MObjectHandle.h>
#include <maya/MPlug.h>
#include <maya/MTypeId.h>

#include "ymMavoBuildInfo.h"

namespace MavoUsd {

const char* buildStamp() { return kYmMavoBuildId; }

MString buildMismatch() {
    MString theirs;
    const MStatus s = MGlobal::executeCommand("ymMavoInfo -version", theirs, false, false);
    if (!s) return MString("ymMavoUsd ") + buildStamp() + " cannot read the build of ymMavo (is it loaded?)";
    if (theirs == buildStamp()) return MString();
    return MString("ymMavoUsd is build ") + buildStamp() + " but the loaded ymMavo is build " + theirs +
           "; their objects do not match, so no groom is read from ymMavo";
}

bool guardedOutputPlug(const MObject& node, unsigned int typeId, const char* plugName, bool mustBeHidden, MPlug& out,
                       MString* why) {
    if (node.isNull() || !MObjectHandle(node).isAlive()) return false;
    MStatus status;
    MFnDependencyNode fn(node, &status);
    if (!status || fn.typeId() != MTypeId(typeId)) return false;
    const MObject attribute = fn.attribute(plugName, &status);
    if (!status || attribute.isNull()) return false;
    // Only the node's own output can hold the address; a plug that can be set, stored or fed by a
    // connection could hold any number.
    MFnAttribute attr(attribute);
    if ((mustBeHidden && !attr.isHidden()) || attr.isStorable() || attr.isWritable()) return false;
    MPlug plug(node, attribute);
    if (plug.isDestination()) return false;
    const MString mismatch = buildMismatch();
    if (mismatch.length() > 0) {
        if (why) *why = mismatch;
        return false;
    }
    out = plug;
    return true;
}

void* guardedPlugAddress(const MObject& node, unsigned int typeId, const char* plugName, MString* why) {
    MPlug plug;
    if (!guardedOutputPlug(node, typeId, plugName, true, plug, why)) return nullptr;
    MStatus status;
    MDataHandle handle = plug.asMDataHandle(&status);
    void* address = status ? handle.asAddr() : nullptr;
    plug.destructHandle(handle);
    return address;
}

YMavoFur* furFromFurNode(const MObject& node, MString* why) {
    return static_cast<YMavoFur*>(guardedPlugAddress(node, kFurNodeTypeId, "furPtr", why));
}

}  // namespace MavoUsd
