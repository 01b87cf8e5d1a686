#pragma once
// The animation-curve node types: animCurve (abstract) and animCurveTU, a curve from time to a
// unitless value, with its evaluation.
#include <maya/MDataBlock.h>
#include <maya/MPlug.h>
#include <maya/MStatus.h>

namespace MayaInternal {

class NodeImpl;
class NodeRegistry;

void registerAnimCurveTypes(NodeRegistry& registry);
// Whether a curve of this node follows the scene's time: a time-input curve whose input is free.
bool followsSceneTime(NodeImpl& node);
// Marks the output of every curve that follows the scene's time dirty, with what it drives.
void dirtyTimeDrivenCurves();

}  // namespace MayaInternal
