// The display status enumeration lives in the global MHWRender namespace, not in the versioned one the classes
// live in, so naming it through the versioned namespace finds nothing.
#include <maya/MDagPath.h>
#include <maya/MHWGeometryUtilities.h>

::MHWRender::DisplayStatus status(const MDagPath& path) {
    return MHWRender::MGeometryUtilities::displayStatus(path);
}

#ifdef MAVO_EXPECT_REJECT
Autodesk::Maya::OpenMaya20220000::MHWRender::DisplayStatus versioned(const MDagPath& path) {
    return MHWRender::MGeometryUtilities::displayStatus(path);
}
#endif
