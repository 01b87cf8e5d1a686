#include "StandInNodes.h"

#include <mayasim/Session.h>

#include <maya/MPxNode.h>

namespace standin {

MStatus registerNodeTypes() {
    return mayasim::registerNode(YmMavoStrandSelectNode::typeName, YmMavoStrandSelectNode::id,
                                 YmMavoStrandSelectNode::creator, YmMavoStrandSelectNode::initialize,
                                 MPxNode::kLocatorNode);
}

}  // namespace standin
