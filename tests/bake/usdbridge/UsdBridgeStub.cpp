// A small bridge plug-in of our own with the five entry points of the USD bridge: it "reads" a stage
// by making a scene of one node whose animated value is the asked time, so that the loading,
// binding and calling of the layout can be checked without USD.
#include <cstdio>
#include <string>

#include "Ybake/Scene.h"

namespace {
struct Bridge {
    std::string path;
    Ybake::TypedDataAttr<double>* value = nullptr;
    int frames = 0;
};
}  // namespace

extern "C" {
void* allocateNewUsdBridge() {
    return new Bridge();
}
void freeUsdBridge(void* h) {
    delete static_cast<Bridge*>(h);
}
bool UsdBridge_createBakeSceneFromUsdStage(void* h, Ybake::Scene* scene, const char* path) {
    auto* b = static_cast<Bridge*>(h);
    b->path = path;
    scene->beginDataDescription();
    auto* n = new Ybake::Node(*scene, nullptr, "Xform", "stage", 0, nullptr);
    b->value = Ybake::TypedDataAttr<double>::create(n, "time", "t", 1, Ybake::AttrFlags::Animated, nullptr);
    scene->endDataDescription();
    return true;
}
#ifndef BRIDGE_WITHOUT_TAKES
bool UsdBridge_createTakes(void*, Ybake::Scene* scene, Ybake::Frame*) {
    Ybake::Take::createAnimTake(*scene, 0, Ybake::MayaTime(1.0, Ybake::MayaTime::FPS24),
                                Ybake::MayaTime(10.0, Ybake::MayaTime::FPS24), Ybake::MayaTime(1.0, Ybake::MayaTime::FPS24));
    return true;
}
#endif
bool UsdBridge_readFrameAtTime(void* h, Ybake::Frame* frame, double time) {
    auto* b = static_cast<Bridge*>(h);
    frame->beginWrite(&b->value->getScene(), Ybake::AccessAnimated);
    b->value->set(*frame, 0, time);
    ++b->frames;
    return true;
}
}
