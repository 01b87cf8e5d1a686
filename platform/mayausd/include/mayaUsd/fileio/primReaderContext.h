#ifndef MAYAUSD_FILEIO_PRIM_READER_CONTEXT_H
#define MAYAUSD_FILEIO_PRIM_READER_CONTEXT_H

#include <mayaUsd/base/api.h>

#include <pxr/pxr.h>
#include <pxr/usd/usd/prim.h>

#include <maya/MObject.h>

#include <map>
#include <string>

PXR_NAMESPACE_OPEN_SCOPE

/// The import job's record of the Maya nodes its readers made, by prim path.
class UsdMayaPrimReaderContext {
public:
    typedef std::map<std::string, MObject> ObjectRegistry;

    MAYAUSD_CORE_PUBLIC
    UsdMayaPrimReaderContext(ObjectRegistry* pathNodeMap);

    /// The node registered at path; with findAncestors, else the nearest ancestor's; else null.
    MAYAUSD_CORE_PUBLIC
    MObject GetMayaNode(const SdfPath& path, bool findAncestors) const;

    MAYAUSD_CORE_PUBLIC
    void RegisterNewMayaNode(const std::string& path, const MObject& mayaNode) const;

    MAYAUSD_CORE_PUBLIC
    bool GetPruneChildren() const;

    MAYAUSD_CORE_PUBLIC
    void SetPruneChildren(bool prune);

    ~UsdMayaPrimReaderContext() {}

private:
    bool _prune;
    ObjectRegistry* _pathNodeMap;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
