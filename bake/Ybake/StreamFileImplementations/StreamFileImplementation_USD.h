#pragma once
// The read-only layout of USD files: an outside bridge plug-in, loaded by name, fills the scene, its
// takes and its frames from the stage.
#include <cstdint>
#include <string>

#include "Ybake/StreamFileImplementation.h"

namespace Ybake {

class Scene;
class Frame;

using UsdBridge_createBakeSceneFromUsdStage_t = bool (*)(void*, Scene*, const char*);
using UsdBridge_readFrameAtTime_t = bool (*)(void*, Frame*, double);
using UsdBridge_createTakes_t = bool (*)(void*, Scene*, Frame*);
using allocateNewUsdBridge_t = void* (*)();
using freeUsdBridge_t = void (*)(void*);

extern UsdBridge_createBakeSceneFromUsdStage_t UsdBridge_createBakeSceneFromUsdStage;
extern UsdBridge_readFrameAtTime_t UsdBridge_readFrameAtTime;
extern UsdBridge_createTakes_t UsdBridge_createTakes;
extern allocateNewUsdBridge_t allocateNewUsdBridge;
extern freeUsdBridge_t freeUsdBridge;

class StreamFileImplementation_USD : public StreamFileImplementation {
public:
    StreamFileImplementation_USD();
    ~StreamFileImplementation_USD() override;
    bool readBegin(StreamFile* sf, Scene* scene, Frame* staticFrame) override;
    bool readBeginLite(StreamFile* sf, Scene* scene, Frame* staticFrame) override;
    bool readFrame(Frame* frame, std::uint32_t frameIndex, const Take* take) override;
    bool readEnd() override;
    bool writeBegin(StreamFile* sf, const Scene* scene, const Frame* staticFrame) override;
    bool writeFrame(const Frame* frame, std::uint32_t frameIndex, const Take* take) override;
    bool writeEnd() override;
    bool readFrameAtTime(Frame* frame, double time) override;

    /// The plug-in file for a folder and a USD version.
    static std::string pluginPath(const std::string& folder, const std::string& usdVersion);

private:
    void* m_bridge = nullptr;
};

}  // namespace Ybake
