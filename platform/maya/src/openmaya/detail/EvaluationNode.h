#pragma once
// What an MEvaluationNode and its iterators share: the node and a snapshot of its dirty plugs.
#include <maya/MObject.h>
#include <maya/MPlug.h>

#include <vector>

namespace MayaInternal {

struct EvaluationNodeData {
    MObject node;
    std::vector<MPlug> dirty;
};

}  // namespace MayaInternal
