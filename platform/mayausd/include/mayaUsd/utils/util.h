#ifndef MAYAUSD_UTILS_UTIL_H
#define MAYAUSD_UTILS_UTIL_H

#include <mayaUsd/base/api.h>

#include <pxr/pxr.h>

#include <maya/MDagPath.h>
#include <maya/MString.h>

#include <cstring>
#include <map>

PXR_NAMESPACE_OPEN_SCOPE

namespace UsdMayaUtil {

/// Orders DAG paths by their full path names, so that maps keyed by DAG paths walk parents before
/// their children and siblings by name.
struct _CmpDag {
    bool operator()(const MDagPath& lhs, const MDagPath& rhs) const {
        return std::strcmp(lhs.fullPathName().asChar(), rhs.fullPathName().asChar()) < 0;
    }
};

/// A map keyed by DAG paths in full-path-name order.
template <typename V>
using MDagPathMap = std::map<MDagPath, V, _CmpDag>;

}  // namespace UsdMayaUtil

PXR_NAMESPACE_CLOSE_SCOPE

#endif
