#pragma once
// How the base manipulators of a container look in a frame.
#include <maya/MPxManipContainer.h>
#include <maya/MUIDrawManager.h>

namespace MayaInternal {

// Draws the visible base manipulators of the container with their values brought up to date from the plugs
// they reach; false (nothing drawn) when the container has not finished adding them or its plugs cannot be read.
bool drawBaseManipulators(MPxManipContainer& container, MHWRender::MUIDrawManager& drawManager);

}  // namespace MayaInternal
