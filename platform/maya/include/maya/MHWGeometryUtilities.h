#pragma once
// Viewport 2.0 geometry utilities: the display status of DAG objects and the colour their wireframe takes.
#include <maya/MApiNamespace.h>

// Outside the versioned namespace, as in the SDK.
namespace MHWRender {

// How an object is shown: selected, dormant, templated...
enum DisplayStatus {
    kActive,
    kLive,
    kDormant,
    kInvisible,
    kHilite,
    kTemplate,
    kActiveTemplate,
    kActiveComponent,
    kLead,
    kIntermediateObject,
    kActiveAffected,
    kNoStatus
};

}  // namespace MHWRender

// After the enumeration: MDagPath's own header needs it.
#include <maya/MColor.h>
#include <maya/MDagPath.h>
#include <maya/MStatus.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

namespace MHWRender {

class MGeometryUtilities {
public:
    static MColor wireframeColor(const MDagPath& path);
    static ::MHWRender::DisplayStatus displayStatus(const MDagPath& path, MStatus* returnStatus = NULL);
    static const char* className();

private:
    ~MGeometryUtilities();
};

}  // namespace MHWRender

OPENMAYA_NAMESPACE_CLOSE
