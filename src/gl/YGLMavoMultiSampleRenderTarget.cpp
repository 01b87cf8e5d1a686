/*
 * Keeps one multisample framebuffer for all its holders and moves the host's picture through it.
 * bind() sizes the framebuffer to the current viewport and copies colour and depth in; after the
 * drawing, unbind() resolves both back to the same place. The mode list and the selected index are
 * file-level state that outlives the target, so a mode can be chosen before a target exists. When
 * no multisample storage is set up, active() is false and bind() leaves the host's framebuffer
 * current.
 */
#include "YGLMavoMultiSampleRenderTarget.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

#include "YGLMavo.h"
#include "YMavoMsg.h"

namespace {

// A single entry means that the GL has not yet supplied modes. The pair (0, 0) also sorts first,
// so index 0 keeps meaning no multisampling.
std::vector<YGLMavoMultiSampleRenderTarget::SampleMode> s_sampleModes{{0, 0}};
unsigned long s_sampleMode = 0;
YGLMavoMultiSampleRenderTarget::InitCallback s_initCallback = nullptr;
// Weak, so the GL objects go with the last outside holder and not at program exit, when a context
// may be gone.
std::weak_ptr<YGLMavoMultiSampleRenderTarget> s_pwInstance;

// Drivers without coverage multisampling still multisample: each sample count the GL allows becomes a
// mode with as many coverage as colour samples, which the renderbuffers turn into plain multisample storage.
void appendPlainModes(std::vector<YGLMavoMultiSampleRenderTarget::SampleMode>& modes) {
    // A limit of 8 yields (2, 2), (4, 4) and (8, 8); a limit below 2 adds nothing.
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    for (int samples = 2; samples <= most; samples *= 2) modes.emplace_back(samples, samples);
}

// Restores a framebuffer binding when its scope ends, also on an exception.
class BindingGuard {
public:
    explicit BindingGuard(unsigned previous) : m_previous(previous) {}
    ~BindingGuard() { glBindFramebuffer(GL_FRAMEBUFFER, m_previous); }
    BindingGuard(const BindingGuard&) = delete;
    BindingGuard& operator=(const BindingGuard&) = delete;

private:
    unsigned m_previous;
};

}  // namespace

bool YGLMavoMultiSampleRenderTarget::SortByColourSamplesThenCoverage(const SampleMode& a, const SampleMode& b) {
    return a.second != b.second ? a.second < b.second : a.first < b.first;
}

std::shared_ptr<YGLMavoMultiSampleRenderTarget> YGLMavoMultiSampleRenderTarget::instance() {
    // While the list stays at one entry, the query and the callback run again on the next call.
    if (s_sampleModes.size() == 1) {
        Yglo::RenderbufferObject::multisampleRboCoverageModes(std::back_inserter(s_sampleModes));
        if (s_sampleModes.size() == 1) appendPlainModes(s_sampleModes);
        std::sort(s_sampleModes.begin(), s_sampleModes.end(), SortByColourSamplesThenCoverage);
        if (s_initCallback) s_initCallback(s_sampleModes);
    }
    if (auto live = s_pwInstance.lock()) return live;
    std::shared_ptr<YGLMavoMultiSampleRenderTarget> target(new YGLMavoMultiSampleRenderTarget, Deleter());
    s_pwInstance = target;
    return target;
}

void YGLMavoMultiSampleRenderTarget::SetInitCallback(InitCallback callback) { s_initCallback = callback; }

void YGLMavoMultiSampleRenderTarget::sampleMode(unsigned long index) {
    if (index == s_sampleMode || index >= s_sampleModes.size()) return;
    // Only marks the live target: the storage is rebuilt in its next update(), where the code
    // already works with a current context.
    if (auto live = s_pwInstance.lock()) live->m_dirty = true;
    s_sampleMode = index;
}

unsigned long YGLMavoMultiSampleRenderTarget::sampleMode() { return s_sampleMode; }

const std::vector<YGLMavoMultiSampleRenderTarget::SampleMode>& YGLMavoMultiSampleRenderTarget::sampleModes() {
    return s_sampleModes;
}

YGLMavoMultiSampleRenderTarget::YGLMavoMultiSampleRenderTarget()
    : m_framebuffer(std::make_unique<Yglo::FramebufferObject>()) {
    update();
}

YGLMavoMultiSampleRenderTarget::~YGLMavoMultiSampleRenderTarget() {
    m_colour.reset();
    m_depth.reset();
    m_framebuffer.reset();
}

unsigned YGLMavoMultiSampleRenderTarget::currentBinding() const {
    GLint current = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &current);
    return unsigned(current);
}

void YGLMavoMultiSampleRenderTarget::update() const {
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // A viewport that merely moved keeps its storage, because the origin enters only into the copy
    // rectangles of bind() and unbind().
    if (viewport[2] == m_width && viewport[3] == m_height && !m_dirty) {
        m_x = viewport[0];
        m_y = viewport[1];
        return;
    }
    const unsigned previous = currentBinding();
    {
        BindingGuard restore(previous);
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer->id());
        // Cleared before the attempt, so a mode that fails is not tried again on each bind(), but
        // only after the next size or mode change.
        m_dirty = false;
        m_framebuffer->unattach();
        m_colour.reset();
        m_depth.reset();
        // Mode 0 skips the block below and leaves both renderbuffers null, which is what active()
        // reports.
        const SampleMode wanted = s_sampleModes[std::min<std::size_t>(s_sampleMode, s_sampleModes.size() - 1)];
        if (wanted.second != 0) {
            // The host's draw buffer (GL_BACK on a window) is no attachment point of a framebuffer object:
            // the first colour attachment takes its place.
            const unsigned attachment = GL_COLOR_ATTACHMENT0;
            GLenum status = 0;
            SampleMode used{0, 0};
            bool complete = false;
            // Walks down the sorted list until the GL accepts a pair. With (0, 0), (2, 2), (4, 4),
            // (8, 8) and index 3, a refused (8, 8) is followed by (4, 4), and entry 0 is the last
            // try. Colour and depth are created with the same counts, since the attachments of one
            // framebuffer have to agree.
            for (long i = long(std::min<std::size_t>(s_sampleMode, s_sampleModes.size() - 1)); i >= 0; --i) {
                used = s_sampleModes[std::size_t(i)];
                m_colour = std::make_unique<Yglo::RenderbufferObject>(GL_RGBA8, viewport[2], viewport[3], used.second,
                                                                      used.first);
                m_depth = std::make_unique<Yglo::RenderbufferObject>(GL_DEPTH_COMPONENT24, viewport[2], viewport[3],
                                                                     used.second, used.first);
                m_framebuffer->attachRenderBuffer(m_colour->id(), attachment, true);
                m_framebuffer->attachRenderBuffer(m_depth->id(), GL_DEPTH_ATTACHMENT, true);
                status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
                if (status == GL_FRAMEBUFFER_COMPLETE) {
                    complete = true;
                    break;
                }
            }
            if (complete && used != wanted)
                yMavoMsg << yMavoWarn
                         << "YGLMavoMultiSampleRenderTarget::update() : GPU could not support msaa sample rate of [ "
                         << wanted.first << " " << wanted.second << " ]  actual sample rate is [ " << used.first << " "
                         << used.second << " ]" << std::endl;
            if (!complete) {
                yMavoMsg << yMavoError << "YGLMavoMultiSampleRenderTarget::update() : FAILED to setup msaa for screen "
                         << "dimensions  [" << viewport[2] << " " << viewport[3] << "] : FramebufferObject with id "
                         << m_framebuffer->id() << " has status " << Yglo::framebufferStatusName(status) << std::endl;
                // Dropping both makes active() false, so bind() returns early and drawing goes on
                // in the host's framebuffer.
                m_framebuffer->unattach();
                m_colour.reset();
                m_depth.reset();
            }
        }
    }
    YMAVO_GL_CHECK();
    m_x = viewport[0];
    m_y = viewport[1];
    m_width = viewport[2];
    m_height = viewport[3];
}

bool YGLMavoMultiSampleRenderTarget::bound() const {
    const unsigned current = currentBinding();
    if (current == m_framebuffer->id()) return true;
    m_previous = current;
    return false;
}

void YGLMavoMultiSampleRenderTarget::bind() const {
    // Must come before the glViewport call below: update() takes the host's origin and size from
    // the current viewport.
    update();
    if (!active()) return;
    GLboolean doubleBuffered = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    const unsigned current = currentBinding();
    if (current != m_framebuffer->id()) {
        m_previous = current;
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer->id());
    }
    if (m_previous == m_framebuffer->id()) return;
    // Only the read side moves to the host's framebuffer; this one stays the draw target of the
    // copy.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_previous);
    if (m_previous == 0) glReadBuffer(doubleBuffered ? GL_BACK : GL_FRONT);
    // A viewport of 800 x 600 at (100, 50) copies (100, 50)-(900, 650) to (0, 0)-(800, 600). Depth
    // comes along so that the strands can be tested against what the host drew, and a depth copy
    // permits GL_NEAREST only.
    glBlitFramebuffer(m_x, m_y, m_x + m_width, m_y + m_height, 0, 0, m_width, m_height,
                      GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer->id());
    // The strands draw into the framebuffer's whole area.
    glViewport(0, 0, m_width, m_height);
    YMAVO_GL_CHECK();
}

void YGLMavoMultiSampleRenderTarget::unbind() const {
    // Somebody else's framebuffer is current, so there is nothing to resolve here; it is merely
    // remembered as the one to return to.
    if (currentBinding() != m_framebuffer->id()) {
        m_previous = currentBinding();
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_previous);
    if (m_previous == m_framebuffer->id()) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer->id());
    // Reading multisample storage into a single-sample framebuffer resolves it. The rectangles are
    // those of bind() swapped, and the host's viewport is put back below.
    glBlitFramebuffer(0, 0, m_width, m_height, m_x, m_y, m_x + m_width, m_y + m_height,
                      GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_previous);
    glViewport(m_x, m_y, m_width, m_height);
    YMAVO_GL_CHECK();
}
