#pragma once
// Viewport 2.0 geometry utilities: the display status of DAG objects.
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
