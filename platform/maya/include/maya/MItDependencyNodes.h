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

    MStatus reset();
    MStatus reset(MFn::Type filter);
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
