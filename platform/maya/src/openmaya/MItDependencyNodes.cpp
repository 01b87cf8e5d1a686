/*
 * Walks the dependency graph's nodes over a snapshot: reset() copies the objects that pass the
 * filter into fNodes, and next() moves fPos along that list. Nodes added later are not seen until
 * another reset().
 */
#include <maya/MItDependencyNodes.h>

#include "detail/Graph.h"

MItDependencyNodes::MItDependencyNodes(MFn::Type filter, MStatus* status) : fFilter(filter) {
    reset(filter);
    if (status) *status = MStatus::kSuccess;
}

MStatus MItDependencyNodes::reset(MFn::Type filter) {
    fFilter = filter;
    fNodes.clear();
    fPos = 0;
    // A filter of kInvalid lets every node through.
    for (const auto& node : MayaInternal::Graph::instance().nodes())
        if (filter == MFn::kInvalid || node->hasFn(filter)) fNodes.push_back(node->object());
    return MStatus::kSuccess;
}

MObject MItDependencyNodes::thisNode(MStatus* status) const {
    if (fPos >= fNodes.size()) {
        if (status) *status = MStatus::kFailure;
        return MObject();
    }
    if (status) *status = MStatus::kSuccess;
    return fNodes[fPos];
}

// At the end it fails without moving, so fPos does not run on past the list.
MStatus MItDependencyNodes::next() {
    if (fPos >= fNodes.size()) return MStatus::kFailure;
    ++fPos;
    // Nodes deleted while walking are passed over.
    while (fPos < fNodes.size() && !MayaInternal::nodeOf(fNodes[fPos])) ++fPos;
    return MStatus::kSuccess;
}

bool MItDependencyNodes::isDone(MStatus* status) const {
    if (status) *status = MStatus::kSuccess;
    return fPos >= fNodes.size();
}
