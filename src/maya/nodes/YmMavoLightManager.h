#pragma once
// Keeps one viewport light record per directional, point and spot light of the scene, and hands the lights
// the active 3D view uses to the strand drawing as a light rig.
#include <maya/MMessage.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MPxData.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

#include "YGLMavoLight.h"
#include "YSingleton.h"

#include <cstdint>
#include <list>
#include <memory>
#include <utility>

class YmMavoGLLightRig;
class YmMavoLightManager;

using YmMavoLightEntries = std::list<std::pair<std::unique_ptr<YGLMavoLight>, MCallbackId>>;

/// Links a light node to its record; stored in a hidden dynamic attribute of the light.
class YmMavoLightData : public MPxData {
public:
    YmMavoLightData();
    ~YmMavoLightData() override;

    void copy(const MPxData& src) override;
    MTypeId typeId() const override;
    MString name() const override;

    static void* creator();

    static const MString typeName;
    static const MTypeId id;

    static constexpr std::uint64_t kUseShadowMapsDirty = 0x1;
    static constexpr std::uint64_t kShadowMapResolutionDirty = 0x2;
    static constexpr std::uint64_t kShadowMapBiasDirty = 0x4;

    bool initialised = false;
    // The manager's list end while the light is not tracked.
    YmMavoLightEntries::iterator lightEntry;
    std::uint64_t dirtyBits = 7;
};

class YmMavoLightManager {
public:
    YmMavoLightManager();
    ~YmMavoLightManager();
    YmMavoLightManager(const YmMavoLightManager&) = delete;
    YmMavoLightManager& operator=(const YmMavoLightManager&) = delete;

    static YmMavoLightManager& instance();

    void enable();
    void disable();
    int enableCount() const { return m_enableCount; }

    /// Refreshed from the active view; valid for the manager's life.
    const YGLMavoLightRig* rig();

    static bool trackedType(MFn::Type type);
    void trackLight(MObject light);
    void untrackLight(MObject light);
    YmMavoLightData* retrieveLightData(MObject node, MObject& dataObject);
    void clearLightData(MObject node);
    void updateLight(MObject& node, MPlug& plug);
    /// The up-to-date record of a tracked light, or null.
    const YGLMavoLight* light(MObject node);

    static void lightNodeAdded(MObject& node, void* clientData);
    static void lightNodeRemoved(MObject& node, void* clientData);
    static void lightNodeDirtyPlug(MObject& node, MPlug& plug, void* clientData);

    YmMavoLightEntries::iterator endEntry() { return m_lights.end(); }
    std::size_t trackedCount() const { return m_lights.size(); }

    static const MString lightDataAttributeName;
    static const MString lightDataAttributeShortName;
    static const MString useShadowMapsAttributeShortName;
    static const MString shadowMapResolutionAttributeShortName;
    static const MString shadowMapBiasAttributeShortName;

private:
    int m_enableCount = 0;
    YmMavoLightEntries m_lights;
    MCallbackId m_nodeAddedCallback = 0;
    MCallbackId m_nodeRemovedCallback = 0;
    std::unique_ptr<YmMavoGLLightRig> m_rig;
};
