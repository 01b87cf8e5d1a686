#pragma once
// The off-screen multisample framebuffer every fur drawer shares: binding it copies what the host had drawn
// into it, unbinding resolves the result back. The sample modes come from the GL; entry 0 means none.
#include <memory>
#include <utility>
#include <vector>

#include "YgloObjects.h"

class YGLMavoMultiSampleRenderTarget {
public:
    /// (coverage samples, colour samples).
    using SampleMode = std::pair<int, int>;
    using InitCallback = void (*)(const std::vector<SampleMode>& modes);

    /// The shared target while anyone holds it, else a new one; the first call with a context lists the modes.
    static std::shared_ptr<YGLMavoMultiSampleRenderTarget> instance();
    /// Receives the mode list once it is complete.
    static void SetInitCallback(InitCallback callback);
    /// Selects mode `index`; ignored for the current index or one past the list.
    static void sampleMode(unsigned long index);
    static unsigned long sampleMode();
    static const std::vector<SampleMode>& sampleModes();
    /// The order of the mode list: colour samples, then coverage samples, ascending.
    static bool SortByColourSamplesThenCoverage(const SampleMode& a, const SampleMode& b);

    /// True when this framebuffer is current; otherwise remembers the current one to return to.
    bool bound() const;
    /// Makes this framebuffer current with the host's pixels copied in, when multisampling works.
    void bind() const;
    /// Resolves into the framebuffer bound before and makes it current again.
    void unbind() const;
    /// Rebuilds the renderbuffers after a viewport size or mode change.
    void update() const;
    /// Both renderbuffers exist.
    bool active() const { return m_colour && m_depth; }
    unsigned framebufferId() const { return m_framebuffer->id(); }

    struct Deleter {
        void operator()(YGLMavoMultiSampleRenderTarget* target) const { delete target; }
    };

private:
    YGLMavoMultiSampleRenderTarget();
    ~YGLMavoMultiSampleRenderTarget();
    unsigned currentBinding() const;

    mutable bool m_dirty = true;
    std::unique_ptr<Yglo::FramebufferObject> m_framebuffer;
    mutable std::unique_ptr<Yglo::RenderbufferObject> m_colour;
    mutable std::unique_ptr<Yglo::RenderbufferObject> m_depth;
    mutable int m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    mutable unsigned m_previous = 0;
};
