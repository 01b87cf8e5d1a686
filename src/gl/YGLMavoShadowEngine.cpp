/*
 * Keeps one set of shadow maps per light and limits how many are rebuilt in a call. update() walks
 * the rig, makes a missing entry, links it to its light and lets the entry rebuild itself;
 * shadowData() hands out an entry that is valid and matches its light. Light and engine refer to
 * each other, so dropping one side has to tell the other: both erase their own record first, which
 * ends the mutual calls.
 */
#include "YGLMavoShadowEngine.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <vector>

#include "YGLMavo.h"
#include "YGLMavoFur.h"
#include "YGLMavoLight.h"
#include "YMavoFur.h"

YGLMavoLight::~YGLMavoLight() {
    // clear() calls back into unlink, which edits the set: walk a copy.
    const std::set<YGLMavoShadowEngine*> engines = m_engines;
    for (YGLMavoShadowEngine* engine : engines) engine->clear(*this);
}

void YGLMavoLight::link(YGLMavoShadowEngine& engine) const { m_engines.insert(&engine); }

void YGLMavoLight::unlink(YGLMavoShadowEngine& engine) const {
    if (m_engines.erase(&engine)) engine.clear(*this);
}

YGLMavoShadowEngine::~YGLMavoShadowEngine() {
    clear();
    m_framebuffer.reset();
}

YGLMavoShadowData* YGLMavoShadowEngine::shadowData(const YGLMavoLight& light) {
    auto found = m_entries.find(&light);
    if (found == m_entries.end() || !found->second.valid() || found->second.lightDirty()) return nullptr;
    return &found->second;
}

const YGLMavoShadowData* YGLMavoShadowEngine::shadowData(const YGLMavoLight& light) const {
    return const_cast<YGLMavoShadowEngine*>(this)->shadowData(light);
}

void YGLMavoShadowEngine::clear() {
    while (!m_entries.empty()) {
        const YGLMavoLight* light = m_entries.begin()->first;
        // Erased before unlink(), which calls clear(light) back and then finds nothing. The key is
        // copied out first because the iterator dies here.
        m_entries.erase(m_entries.begin());
        light->unlink(*this);
    }
}

void YGLMavoShadowEngine::clear(const YGLMavoLight& light) {
    if (m_entries.erase(&light)) light.unlink(*this);
}

void YGLMavoShadowEngine::invalidate(bool) {
    for (auto& entry : m_entries) entry.second.invalidate();
}

void YGLMavoShadowEngine::update(const YGLMavoLightRig& rig, unsigned short maxRebuilds) {
    const unsigned n = rig.count();
    if (n == 0 || maxRebuilds == 0) {
        invalidate(false);
        return;
    }
    const Ybbox3<float>& box = m_drawer->fur().boundingBox();
    if (box.isempty()) {
        invalidate(false);
        return;
    }
    // Everything the map passes change, put back once after all lights.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_LINE_BIT | GL_VIEWPORT_BIT | GL_ENABLE_BIT |
                 GL_POLYGON_BIT);
    GLint drawBuffer = GL_BACK;
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    glDisable(GL_LINE_SMOOTH);
    if (!m_framebuffer) m_framebuffer = std::make_unique<Yglo::FramebufferObject>();
    unsigned rebuilt = 0;
    for (unsigned i = 0; i < n && rebuilt < maxRebuilds; ++i) {
        const YGLMavoLight* light = rig.light(static_cast<unsigned short>(i)).first;
        if (!light) continue;
        auto found = m_entries.find(light);
        if (found == m_entries.end()) {
            found = m_entries.emplace(light, YGLMavoShadowData(light, m_drawer)).first;
            // The link lets the light's destructor drop this entry, whose key is the light's
            // address.
            light->link(*this);
        }
        // Lights that are already current return false and do not use up the budget. With three
        // stale lights and maxRebuilds 1, successive calls rebuild the first, the second and the
        // third; until its turn comes, shadowData() gives null for a light.
        if (found->second.update(*m_framebuffer)) ++rebuilt;
    }
    m_framebuffer->unbind();
    glPopAttrib();
    // The draw buffer belongs to the framebuffer bound again above.
    glDrawBuffer(GLenum(drawBuffer));
    YMAVO_GL_CHECK();
}
