/*
 * Walks the DAG from a root path, depth first or breadth first, stopping on nodes that pass a
 * filter. A successful reset ends in start(), which puts the root in fCurrent and calls advance()
 * if the filter rejects it. advance() is the single stepper: it adds the current item's children
 * to fPending and takes the next path from there. Once fDone is set, next(), prune() and getPath()
 * fail until a reset finds something again.
 */
#include <maya/MItDag.h>

#include "detail/Access.h"
#include "detail/Dag.h"

using namespace MayaInternal;

namespace {

// The children of the path's node as paths, in child order.
std::vector<MDagPath> childPaths(const MDagPath& path) {
    std::vector<MDagPath> out;
    const unsigned int n = path.childCount();
    for (unsigned int i = 0; i < n; ++i) {
        MDagPath c = path;
        if (c.push(path.child(i))) out.push_back(c);
    }
    return out;
}

}  // namespace

MItDag::MItDag(TraversalType type, MFn::Type filter, MStatus* status) {
    MStatus s = reset(MayaInternal::ApiAccess::path({}), type, filter);
    if (status) *status = s;
}

MStatus MItDag::reset() {
    start();
    return MStatus::kSuccess;
}

MStatus MItDag::reset(const MObject& root, TraversalType type, MFn::Type filter) {
    MDagPath path;
    if (dagOf(root) && dagOf(root)->isWorld()) {
        path = MayaInternal::ApiAccess::path({});
    } else if (!MDagPath::getAPathTo(root, path)) {
        fDone = true;
        return MStatus::kInvalidParameter;
    }
    return reset(path, type, filter);
}

MStatus MItDag::reset(const MDagPath& root, TraversalType type, MFn::Type filter) {
    // A refused root or type ends the walk but leaves fRoot, fType and fFilter as they were, so a
    // later reset() without arguments repeats the former walk.
    if (!root.isValid() || (type != kDepthFirst && type != kBreadthFirst)) {
        fDone = true;
        return MStatus::kInvalidParameter;
    }
    fRoot = root;
    fType = type;
    fFilter = filter;
    start();
    return MStatus::kSuccess;
}

void MItDag::start() {
    fPending.clear();
    fHead = 0;
    fCurrent = fRoot;
    fDone = !fRoot.isValid();
    fPruned = false;
    if (!fDone && !matches()) advance();
}

bool MItDag::matches() const {
    return fFilter == MFn::kInvalid || fCurrent.hasFn(fFilter);
}

// Nodes the filter rejects are still descended into, just not stopped at. For a root A with
// children B and C, and D under B, depth first gives A, B, D, C and breadth first gives A, B, C,
// D.
void MItDag::advance() {
    for (;;) {
        // The current item's children join the walk unless it was pruned.
        if (!fPruned) {
            std::vector<MDagPath> kids = childPaths(fCurrent);
            // Depth first pops from the back, so the children go in reversed to come out in child
            // order. Breadth first reads forward through fHead and leaves used entries in place
            // until start() clears them.
            if (fType == kDepthFirst)
                fPending.insert(fPending.end(), kids.rbegin(), kids.rend());
            else
                fPending.insert(fPending.end(), kids.begin(), kids.end());
        }
        fPruned = false;
        if (fType == kDepthFirst) {
            if (fPending.empty()) break;
            fCurrent = fPending.back();
            fPending.pop_back();
        } else {
            if (fHead >= fPending.size()) break;
            fCurrent = fPending[fHead++];
        }
        if (!fCurrent.isValid()) {
            fPruned = true;
            continue;
        }
        if (matches()) return;
    }
    fDone = true;
}

MObject MItDag::currentItem(MStatus* status) {
    if (fDone) {
        if (status) *status = MStatus::kFailure;
        return MObject();
    }
    return fCurrent.node(status);
}

MStatus MItDag::next() {
    if (fDone) return MStatus::kFailure;
    advance();
    return MStatus::kSuccess;
}

// Takes effect at the following next(), because children are queued when the walk leaves an item,
// not when it arrives.
MStatus MItDag::prune() {
    if (fDone) return MStatus::kFailure;
    fPruned = true;
    return MStatus::kSuccess;
}

bool MItDag::isDone(MStatus* status) const {
    if (status) *status = MStatus::kSuccess;
    return fDone;
}

MObject MItDag::root(MStatus* status) {
    return fRoot.node(status);
}

unsigned int MItDag::depth(MStatus* status) const {
    if (status) *status = fDone ? MStatus::kFailure : MStatus::kSuccess;
    return fCurrent.length();
}

MItDag::TraversalType MItDag::getType(MStatus* status) const {
    if (status) *status = MStatus::kSuccess;
    return fType;
}

MStatus MItDag::getPath(MDagPath& path) const {
    if (fDone) return MStatus::kFailure;
    path = fCurrent;
    return MStatus::kSuccess;
}

MStatus MItDag::getAllPaths(MDagPathArray& paths) const {
    if (fDone) return MStatus::kFailure;
    return MDagPath::getAllPathsTo(fCurrent.node(), paths);
}

MString MItDag::fullPathName(MStatus* status) const {
    return fCurrent.fullPathName(status);
}

MString MItDag::partialPathName(MStatus* status) const {
    return fCurrent.partialPathName(status);
}

bool MItDag::isInstanced(bool indirect, MStatus* status) const {
    DagPtr d = dagOf(fCurrent.node(status));
    if (!d) return false;
    // A node with one parent that itself sits under two groups has one parent but two full paths,
    // so it is instanced indirectly and not directly.
    return indirect ? Dag::allPaths(d).size() > 1 : d->parentNodes().size() > 1;
}

unsigned int MItDag::instanceCount(bool total, MStatus* status) const {
    DagPtr d = dagOf(fCurrent.node(status));
    if (!d) return 0;
    return static_cast<unsigned int>(total ? Dag::allPaths(d).size() : d->parentNodes().size());
}
