#include <maya/MDrawRegistry.h>

#include "detail/DrawOverrides.h"
#include "detail/PluginRegistry.h"

OPENMAYA_MAJOR_NAMESPACE_OPEN
namespace MHWRender {

MStatus MDrawRegistry::registerDrawOverrideCreator(const MString& drawClassification,
                                                   const MString& registrantId, DrawOverrideCreator creator) {
    MayaInternal::DrawOverrideRecord r;
    r.classification = drawClassification.asChar();
    r.registrant = registrantId.asChar();
    r.creator = reinterpret_cast<void*>(creator);
    r.plugin = MayaInternal::PluginRegistry::instance().initializingName();
    return MayaInternal::DrawOverrides::instance().add(std::move(r));
}

MStatus MDrawRegistry::deregisterDrawOverrideCreator(const MString& drawClassification,
                                                     const MString& registrantId) {
    return MayaInternal::DrawOverrides::instance().remove(drawClassification.asChar(), registrantId.asChar());
}

}  // namespace MHWRender
OPENMAYA_NAMESPACE_CLOSE
