// The manipulators a tool context shows: containers or manipulator nodes made by newManipulator.
#include <maya/MFn.h>
#include <maya/MPxContext.h>

#include <algorithm>

MStatus MPxContext::addManipulator(const MObject& manipulator) {
    if (manipulator.isNull() ||
        !(manipulator.hasFn(MFn::kPluginManipContainer) || manipulator.hasFn(MFn::kPluginManipulatorNode)))
        return MStatus::kInvalidParameter;
    if (std::find(fManipulators.begin(), fManipulators.end(), manipulator) == fManipulators.end())
        fManipulators.push_back(manipulator);
    return MStatus::kSuccess;
}

MStatus MPxContext::deleteManipulators() {
    // Dropping the last hold on a manipulator deletes it (and its plug-in object).
    fManipulators.clear();
    return MStatus::kSuccess;
}
