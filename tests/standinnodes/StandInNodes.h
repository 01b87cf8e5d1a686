#pragma once
// The node types that attach to a fur node, registered for test sessions that do not load the plug-in:
// every one of them is now the real node, so this only registers what the stage tests connect.
#include "YmMavoAttachedNodes.h"

#include <maya/MStatus.h>

namespace standin {

// Registers the strand-select node in the current session (the data types the fur node's attributes
// carry, and the other node types, are the caller's).
MStatus registerNodeTypes();

}  // namespace standin
