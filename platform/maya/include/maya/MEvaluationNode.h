#pragma once
// What the host tells a node before it evaluates it: the node and the plugs dirtied on it since its
// last evaluation.
#include <maya/MApiNamespace.h>
#include <maya/MEvaluationNodeIterator.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MStatus.h>

#include <memory>

namespace MayaInternal {
class Graph;
struct EvaluationNodeData;
}  // namespace MayaInternal

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MEvaluationNode {
public:
    MEvaluationNode(const MEvaluationNode& evalNode);
    ~MEvaluationNode();
    MEvaluationNodeIterator iterator(MStatus* ReturnStatus = nullptr) const;
    bool dirtyPlugExists(const MObject& attribute, MStatus* ReturnStatus = nullptr) const;
    MPlug dirtyPlug(const MObject& attribute, MStatus* ReturnStatus = nullptr) const;
    MObject dependencyNode(MStatus* ReturnStatus = nullptr) const;
    static const char* className();

private:
    friend class MayaInternal::Graph;
    friend class MEvaluationNodeIterator;
    explicit MEvaluationNode(std::shared_ptr<const MayaInternal::EvaluationNodeData> data);
    std::shared_ptr<const MayaInternal::EvaluationNodeData> fData;
};

OPENMAYA_NAMESPACE_CLOSE
