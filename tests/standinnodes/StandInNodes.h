#pragma once
// Small node types standing in for the nodes that attach to a fur node, under the real type names and
// ids, with the attributes the fur node and the render archive read of them. They hold what a test
// sets on them and count how often they are evaluated.
#include "YmMavoAttachedNodes.h"

#include <maya/MObject.h>
#include <maya/MStatus.h>

#include <memory>
#include <vector>

class YMavoGuideCurveDeformer;

namespace standin {

// Registers the stand-in node types in the current session, with the real strand-select node (the data
// types the fur node's attributes carry are the caller's).
MStatus registerNodeTypes();

// The number of times any stand-in guide-curve deformer node computed its `update` at a fur node's request.
int& guideCurveDeformerUpdates();


// The older guide-curve deformer node: its `update` counts its evaluations; its deformer is the one a
// test hands it.
class GuideCurveDeformerNode : public YmMavoGuideCurveDeformerNode {
public:
    static void* creator();
    static MStatus initialize();
    MStatus compute(const MPlug& plug, MDataBlock& block) override;
    YMavoGuideCurveDeformer* guideCurveDeformer() override { return deformer.get(); }

    static MObject triggerUpdate, update, prmanLive;
    std::shared_ptr<YMavoGuideCurveDeformer> deformer;
    int pulls = 0;
};

// The user node of a stand-in, or null for a node of another type.
template <class T>
T* userNodeOf(const MObject& node);

}  // namespace standin
