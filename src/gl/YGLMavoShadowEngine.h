#pragma once
// The shadow maps of one fur drawer: one entry per light it has seen, rebuilt when missing or out of date,
// at most a given number per draw, all into one framebuffer object.
#include <map>
#include <memory>

#include "YGLMavoShadowData.h"

class YGLMavoFur;
class YGLMavoLightRig;
struct YGLMavoLight;

class YGLMavoShadowEngine {
public:
    explicit YGLMavoShadowEngine(YGLMavoFur* drawer) : m_drawer(drawer) {}
    /// Drops every entry (and unlinks its light); the maps' context must be current.
    ~YGLMavoShadowEngine();
    YGLMavoShadowEngine(const YGLMavoShadowEngine&) = delete;
    YGLMavoShadowEngine& operator=(const YGLMavoShadowEngine&) = delete;

    /// The light's maps when built, valid and up to date; null otherwise.
    YGLMavoShadowData* shadowData(const YGLMavoLight& light);
    const YGLMavoShadowData* shadowData(const YGLMavoLight& light) const;
    void clear();
    void clear(const YGLMavoLight& light);
    /// Every entry must be rebuilt before it is used again.
    void invalidate(bool surfaceChanged);
    /// Brings the rig's lights' maps up to date, rebuilding at most `maxRebuilds`; the GL state the passes
    /// change and the framebuffer binding are put back.
    void update(const YGLMavoLightRig& rig, unsigned short maxRebuilds);
    std::size_t entryCount() const { return m_entries.size(); }

private:
    YGLMavoFur* m_drawer;
    std::map<const YGLMavoLight*, YGLMavoShadowData> m_entries;
    std::unique_ptr<Yglo::FramebufferObject> m_framebuffer;
};
