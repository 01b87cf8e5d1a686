#pragma once
// Walks the DAG depth first or breadth first, optionally only nodes of one kind.
#include <maya/MApiNamespace.h>
#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>
#include <maya/MObject.h>

#include <vector>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MItDag {
public:
    enum TraversalType { kInvalidType = 0, kDepthFirst, kBreadthFirst };

    MItDag(TraversalType type = kDepthFirst, MFn::Type filter = MFn::kInvalid, MStatus* status = nullptr);
    virtual ~MItDag() = default;

    MStatus reset();
    MStatus reset(const MObject& root, TraversalType type = kDepthFirst, MFn::Type filter = MFn::kInvalid);
    MStatus reset(const MDagPath& root, TraversalType type = kDepthFirst, MFn::Type filter = MFn::kInvalid);
    MObject currentItem(MStatus* status = nullptr);
    MObject item(MStatus* status = nullptr) { return currentItem(status); }
    MStatus next();
    // Skips the children of the current item.
    MStatus prune();
    bool isDone(MStatus* status = nullptr) const;
    MObject root(MStatus* status = nullptr);
    unsigned int depth(MStatus* status = nullptr) const;
    TraversalType getType(MStatus* status = nullptr) const;
    MStatus getPath(MDagPath& path) const;
    MStatus getAllPaths(MDagPathArray& paths) const;
    MString fullPathName(MStatus* status = nullptr) const;
    MString partialPathName(MStatus* status = nullptr) const;
    bool isInstanced(bool indirect = true, MStatus* status = nullptr) const;
    unsigned int instanceCount(bool total, MStatus* status = nullptr) const;
    void traverseUnderWorld(bool flag) { (void)flag; }
    bool willTraverseUnderWorld(MStatus* status = nullptr) const { return (void)status, false; }

private:
    void start();
    void advance();
    bool matches() const;

    TraversalType fType = kDepthFirst;
    MFn::Type fFilter = MFn::kInvalid;
    MDagPath fRoot;
    // Paths still to visit (a stack for depth first, a queue for breadth first) and the current one.
    std::vector<MDagPath> fPending;
    size_t fHead = 0;
    MDagPath fCurrent;
    bool fDone = true;
    bool fPruned = false;
};

OPENMAYA_NAMESPACE_CLOSE
