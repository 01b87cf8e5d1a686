#pragma once
// Reaching the groom of a fur node of the main plug-in through its plug "furPtr". The plug hands
// over an address in the main plug-in's memory, which this plug-in reads with its own build of the
// groom code; it is followed only when the address can be trusted (see furFromFurNode).
#include <maya/MApiNamespace.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MString.h>

class YMavoFur;

namespace MavoUsd {

// The fur node's Maya type id (block 0x1157, number 0).
constexpr unsigned int kFurNodeTypeId = 0x115700;

// This plug-in's build stamp; the main plug-in answers its own to "ymMavoInfo -version".
const char* buildStamp();

// Empty when the loaded main plug-in comes from the same build as this one; otherwise the error
// text, naming both builds (or saying that the main plug-in does not answer).
MString buildMismatch();

// The groom that the fur node's "furPtr" holds, or null. The address is followed only when the
// node is live and has exactly the fur node's type id, the plug is the node's own hidden output
// that can be neither stored nor set nor fed by a connection, and the main plug-in comes from
// this plug-in's build (same object layouts); a differing build is reported as an error once per
// call through `why` when given.
YMavoFur* furFromFurNode(const MObject& node, MString* why = nullptr);

// The address that a node's own output plug hands over, under the same conditions: the node is
// live with exactly the given type id, the plug is a hidden output that can be neither stored nor
// set nor fed by a connection, and the builds match. Null otherwise; a differing build is said
// through `why`. The fur node's "copyFurFnPtr" and the skinning node's "skinningNode" go this way.
void* guardedPlugAddress(const MObject& node, unsigned int typeId, const char* plugName, MString* why = nullptr);

// The node's own output plug of that name under the conditions above (hidden only when
// mustBeHidden), in `plug`; false otherwise. The guide-curve deformer node's "deformer" plug-in
// data is read through it.
bool guardedOutputPlug(const MObject& node, unsigned int typeId, const char* plugName, bool mustBeHidden, MPlug& plug,
                       MString* why = nullptr);

}  // namespace MavoUsd
