#include "pelt/maya/YmPeltRegister.h"

#include <maya/MDrawRegistry.h>
#include <maya/MFnPlugin.h>
#include <maya/MPxNode.h>
#include <maya/MString.h>

#include "pelt/maya/YmPeltCmd.h"
#include "pelt/maya/YmPeltNode.h"

namespace {

int init_count = 0;
bool registered_cmd = false;
bool registered_node = false;
bool registered_override = false;

const MString kCommand("ymMavoPelt");
const MString kNodeType("ymPelt");
const MString pelt_node_classification("drawdb/geometry/ymPeltNode");
const MString registrant_id("ymMavoPeltDrawOverrides");

// Takes down what is registered; the last failure is returned.
MStatus deregisterAll(MFnPlugin& plugin) {
    MStatus result;
    if (registered_override) {
        const MStatus st = MHWRender::MDrawRegistry::deregisterDrawOverrideCreator(pelt_node_classification,
                                                                                  registrant_id);
        if (st) registered_override = false; else result = st;
    }
    if (registered_cmd) {
        const MStatus st = plugin.deregisterCommand(kCommand);
        if (st) registered_cmd = false; else result = st;
    }
    if (registered_node) {
        const MStatus st = plugin.deregisterNode(ymPeltNode::id);
        if (st) registered_node = false; else result = st;
    }
    return result;
}

}  // namespace

MStatus initializePlugin_pelt(MObject, MFnPlugin& plugin) {
    if (++init_count > 1) return MStatus::kSuccess;
    MStatus result;
    MStatus st = plugin.registerCommand(kCommand, ymPeltCmd::creator, ymPeltCmd::newSyntax);
    if (st) registered_cmd = true; else result = st;
    st = plugin.registerNode(kNodeType, ymPeltNode::id, ymPeltNode::creator, ymPeltNode::initialize,
                             MPxNode::kLocatorNode, &pelt_node_classification);
    if (st) registered_node = true; else result = st;
    st = MHWRender::MDrawRegistry::registerDrawOverrideCreator(pelt_node_classification, registrant_id,
                                                              ymPeltNodeDrawOverride::creator);
    if (st) registered_override = true; else result = st;
    // A failed first initialisation takes back what it registered and does not count as a user, so
    // that a later load tries again with nothing half registered.
    if (!result) {
        deregisterAll(plugin);
        --init_count;
    }
    return result;
}

MStatus uninitializePlugin_pelt(MObject, MFnPlugin& plugin) {
    if (--init_count > 0) return MStatus::kSuccess;
    if (init_count < 0) init_count = 0;
    return deregisterAll(plugin);
}
