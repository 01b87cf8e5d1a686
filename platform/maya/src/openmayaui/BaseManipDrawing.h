#pragma once
// How the base manipulators of a container look in a frame.
#include <maya/MPxManipContainer.h>
#include <maya/MUIDrawManager.h>

#include <cstddef>

namespace MayaInternal {

// The selection name of a container's base manipulator `index` (in the order they were added) in the
// drawables drawBaseManipulators makes; 0 names none.
inline unsigned int baseManipName(size_t index) {
    return static_cast<unsigned int>(index + 1);
}

// Draws the visible base manipulators of the container with their values brought up to date from the plugs
// they reach; false (nothing drawn) when the container has not finished adding them or its plugs cannot be read.
bool drawBaseManipulators(MPxManipContainer& container, MHWRender::MUIDrawManager& drawManager);

}  // namespace MayaInternal
