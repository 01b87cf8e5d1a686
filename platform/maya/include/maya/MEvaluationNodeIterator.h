#pragma once
// Walks the dirty plugs of an evaluation node, in the order they were dirtied.
#include <maya/MApiNamespace.h>
#include <maya/MPlug.h>
#include <maya/MStatus.h>

#include <cstddef>
#include <memory>

namespace MayaInternal {
struct EvaluationNodeData;
}  // namespace MayaInternal

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MEvaluationNode;

class MEvaluationNodeIterator {
public:
    ~MEvaluationNodeIterator();
    MEvaluationNodeIterator(const MEvaluationNode& node, MStatus* ReturnStatus = NULL);
    MEvaluationNodeIterator(const MEvaluationNodeIterator& it);
    MEvaluationNodeIterator& operator=(MEvaluationNodeIterator& it);
    MPlug plug();
    bool isDone() const;
    void next();
    void reset();
    static const char* className();

private:
    std::shared_ptr<const MayaInternal::EvaluationNodeData> fData;
    std::size_t fAt = 0;
};

OPENMAYA_NAMESPACE_CLOSE
