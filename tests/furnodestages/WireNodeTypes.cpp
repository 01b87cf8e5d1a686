// The wire-pin tool's node types for the stage tests that build wire nodes; kept out of
// StagesTestSupport.cpp, which other test areas compile without the tools library.
#include "StagesTestSupport.h"
#include "YmMavoWireDeformerNode.h"
#include "YmMavoWirePinFullNode.h"

#include <maya/MPxNode.h>
#include <mayasim/Session.h>

namespace stagestest {

bool registerWireNodes() {
    return bool(mayasim::registerNode(YmMavoWireDeformerNode::typeName, YmMavoWireDeformerNode::id,
                                      YmMavoWireDeformerNode::creator, YmMavoWireDeformerNode::initialize,
                                      MPxNode::kLocatorNode, &YmMavoWireDeformerNode::drawClassification)) &&
           bool(mayasim::registerNode(YmMavoWirePinFullNode::typeName, YmMavoWirePinFullNode::id,
                                      YmMavoWirePinFullNode::creator, YmMavoWirePinFullNode::initialize,
                                      MPxNode::kLocatorNode));
}

}  // namespace stagestest
