#pragma once
// Walks every node of the scene in creation order, optionally of one kind.
#include <maya/MApiNamespace.h>
#include <maya/MFn.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

#include <vector>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MItDependencyNodes {
public:
    MItDependencyNodes(MFn::Type filter = MFn::kInvalid, MStatus* status = nullptr);

    virtual ~MItDependencyNodes() = default;
    // Starts again with the filter given (none by default), as the reference documents it.
    MStatus reset(MFn::Type filter = MFn::kInvalid);
    MObject thisNode(MStatus* status = nullptr) const;
    MObject item(MStatus* status = nullptr) const { return thisNode(status); }
    MStatus next();
    bool isDone(MStatus* status = nullptr) const;

private:
    std::vector<MObject> fNodes;
    size_t fPos = 0;
    MFn::Type fFilter;
};

OPENMAYA_NAMESPACE_CLOSE
