#pragma once
// The viewport's lights as the hair shader sees them: one record per scene light, filled by the light
// manager, and the read-only list of the lights the current view uses.
#include <cstdint>
#include <set>
#include <utility>

class YGLMavoShadowEngine;

/// One scene light: kind (0 directional, 1 point, 2 spot), placement and shadow settings. Writers advance
/// the change counter whenever kind, position, direction, shadow flag or resolution really changes.
struct YGLMavoLight {
    YGLMavoLight() = default;
    /// Every engine holding maps for this light drops them.
    ~YGLMavoLight();
    YGLMavoLight(const YGLMavoLight&) = delete;
    YGLMavoLight& operator=(const YGLMavoLight&) = delete;
    /// Records an engine that holds maps for this light.
    void link(YGLMavoShadowEngine& engine) const;
    /// Forgets the engine and makes it drop its maps for this light.
    void unlink(YGLMavoShadowEngine& engine) const;
    const std::set<YGLMavoShadowEngine*>& linkedEngines() const { return m_engines; }

    std::int32_t kind = 0;
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float direction[3] = {0.0f, 0.0f, 0.0f};
    bool shadow = false;
    std::uint16_t shadowMapResolution = 512;
    float shadowMapBias = 0.0001f;
    std::uint64_t changeCounter = 0;

private:
    mutable std::set<YGLMavoShadowEngine*> m_engines;
};

/// The lights of the current view; it owns none of them.
class YGLMavoLightRig {
public:
    virtual ~YGLMavoLightRig() = default;
    virtual std::uint16_t count() const = 0;
    /// The light in `slot` and the number n of the fixed-function light GL_LIGHT0 + n that carries its
    /// position and diffuse colour for the view.
    virtual const std::pair<const YGLMavoLight*, std::uint32_t>& light(unsigned short slot) const = 0;
    /// The fixed-function light standing for the view's default light, or -1 without one.
    virtual std::int32_t defaultLightSlot() const = 0;
};
