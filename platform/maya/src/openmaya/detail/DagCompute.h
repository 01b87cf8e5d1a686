#pragma once
// The host's evaluation of built-in DAG attributes: transform matrices, world matrices per instance,
// and the shapes' local and world-space geometry.
#include <maya/MDataBlock.h>
#include <maya/MPlug.h>
#include <maya/MStatus.h>

namespace MayaInternal {

class NodeImpl;

MStatus dagCompute(NodeImpl& node, const MPlug& plug, MDataBlock& block);
MStatus meshCompute(NodeImpl& node, const MPlug& plug, MDataBlock& block);
MStatus curveCompute(NodeImpl& node, const MPlug& plug, MDataBlock& block);
MStatus surfaceCompute(NodeImpl& node, const MPlug& plug, MDataBlock& block);
MStatus lightCompute(NodeImpl& node, const MPlug& plug, MDataBlock& block);
MStatus locatorCompute(NodeImpl& node, const MPlug& plug, MDataBlock& block);
// A dynamics field's outputForce from its inputData, element by element.
MStatus fieldCompute(NodeImpl& node, const MPlug& plug, MDataBlock& block);

}  // namespace MayaInternal
