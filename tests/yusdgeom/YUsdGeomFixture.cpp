// A stand-in for the outside bake library: it takes bake callbacks per prim type and keeps them
// for tests, which call them as the library would.
#include "YUsdGeomFixture.h"

#include <pxr/base/tf/registryManager.h>
#include <pxr/usd/usdGeom/imageable.h>

#include <mutex>

namespace {

std::mutex &registrationsMutex() {
    static std::mutex *m = new std::mutex;
    return *m;
}

std::vector<YUsdGeomFixtureRegistration> &registrations() {
    static auto *r = new std::vector<YUsdGeomFixtureRegistration>;
    return *r;
}

}  // namespace

namespace orvo {

__attribute__((visibility("default"))) void YUsdGeomRegisterBakeFunctions(
    const PXR_NS::TfType &primType, const YUsdGeomBakeFn &bake, const YUsdGeomContributingAttrsFn &contributingAttrs,
    const YUsdGeomDefaultArgsFn &defaultArgs) {
    std::lock_guard<std::mutex> lock(registrationsMutex());
    registrations().push_back({primType, bake, contributingAttrs, defaultArgs});
}

}  // namespace orvo

extern "C" __attribute__((visibility("default"))) void yUsdGeomFixtureSubscribe() {
    PXR_NS::TfRegistryManager::GetInstance().SubscribeTo<PXR_NS::UsdGeomImageable>();
}

extern "C" __attribute__((visibility("default"))) const std::vector<YUsdGeomFixtureRegistration> *
yUsdGeomFixtureRegistrations() {
    std::lock_guard<std::mutex> lock(registrationsMutex());
    return &registrations();
}
