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

YMavoFur* furFromFurNode(const MObject& node, MString* why) {
    if (node.isNull() || !MObjectHandle(node).isAlive()) return nullptr;
    MStatus status;
    MFnDependencyNode fn(node, &status);
    if (!status || fn.typeId() != MTypeId(kFurNodeTypeId)) return nullptr;
    const MObject attribute = fn.attribute("furPtr", &status);
    if (!status || attribute.isNull()) return nullptr;
    // Only the node's own hidden output can hold the address; a plug that can be set, stored or
    // fed by a connection could hold any number.
    MFnAttribute attr(attribute);
    if (!attr.isHidden() || attr.isStorable() || attr.isWritable()) return nullptr;
    MPlug plug(node, attribute);
    if (plug.isDestination()) return nullptr;
    const MString mismatch = buildMismatch();
    if (mismatch.length() > 0) {
        if (why) *why = mismatch;
        return nullptr;
    }
    MDataHandle handle = plug.asMDataHandle(&status);
    void* address = status ? handle.asAddr() : nullptr;
    plug.destructHandle(handle);
    return static_cast<YMavoFur*>(address);
}

}  // namespace MavoUsd
