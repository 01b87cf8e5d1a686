#pragma once
// Test control of manipulators: the pointer pressing one handle of a container manipulator in one of the
// host's views, dragging and releasing it, as a user would.
#include <maya/MObject.h>
#include <maya/MPxManipulatorNode.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

#include <vector>

#include "mayasim/Tools.h"

namespace mayasim {

// Makes the named base manipulator of the container the active handle and sends it a press at the first
// point, a drag at each middle point and a release at the last (at least two points). The handle follows
// the ray from the view's camera through each point; the plugs it reaches are set after every move.
MStatus dragManipulator(const MObject& container, const MString& handleName,
                        const std::vector<PointerEvent>& points, unsigned int view = 0);

// Makes the GL-named handle of a manipulator node the active one (glActiveName) and sends its doPress at
// the first point, doDrag at each middle point and doRelease at the last. After each event the manipulator
// handled, the plugs connected to its values are written; a failed drag still gets the release.
MStatus dragManipulatorHandle(const MObject& manipulator, MGLuint handle, const std::vector<PointerEvent>& points,
                              unsigned int view = 0);
// A pointer move with no button down: reaches doMove only while the manipulator is registered for moves
// (kFailure otherwise). `refresh` receives doMove's answer.
MStatus movePointerOverManipulator(const MObject& manipulator, const PointerEvent& event, unsigned int view = 0,
                                   bool* refresh = nullptr);

}  // namespace mayasim
