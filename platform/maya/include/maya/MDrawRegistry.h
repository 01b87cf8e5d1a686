#pragma once
// Viewport draw classes registered by draw classification.
#include <maya/MApiNamespace.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

namespace MHWRender {

class MPxDrawOverride;

class MDrawRegistry {
public:
    using DrawOverrideCreator = MPxDrawOverride* (*)(const MObject& obj);

    // Refuses with kFailure a classification the same registrant already registered.
    static MStatus registerDrawOverrideCreator(const MString& drawClassification, const MString& registrantId,
                                               DrawOverrideCreator creator);
    static MStatus deregisterDrawOverrideCreator(const MString& drawClassification,
                                                 const MString& registrantId);

private:
    MDrawRegistry();
    ~MDrawRegistry();
};

}  // namespace MHWRender

OPENMAYA_NAMESPACE_CLOSE
