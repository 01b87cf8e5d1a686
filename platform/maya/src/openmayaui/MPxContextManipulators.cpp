// The manipulators a tool context shows: containers or manipulator nodes made by newManipulator.
#include <maya/MFn.h>
#include <maya/MPxContext.h>

#include <algorithm>

#include "detail/Graph.h"
#include "detail/NodeImpl.h"

MStatus MPxContext::addManipulator(const MObject& manipulator) {
    if (manipulator.isNull() ||
        !(manipulator.hasFn(MFn::kPluginManipContainer) || manipulator.hasFn(MFn::kPluginManipulatorNode)))
        return MStatus::kInvalidParameter;
    if (std::find(fManipulators.begin(), fManipulators.end(), manipulator) == fManipulators.end())
        fManipulators.push_back(manipulator);
    return MStatus::kSuccess;
}

MStatus MPxContext::deleteManipulators() {
    // Maya deletes the manipulators: a container's own object goes while its plugs still reach the
    // nodes it is connected to, then its connections. Dropping the last hold deletes the others.
    std::vector<MObject> dropped;
    dropped.swap(fManipulators);
    for (const MObject& manipulator : dropped)
        if (manipulator.hasFn(MFn::kPluginManipContainer))
            MayaInternal::Graph::instance().destroyManipulator(MayaInternal::nodeOf(manipulator));
    return MStatus::kSuccess;
}
