/*
 * Switches to a remembered GLX context and back. capture() records the current display, drawable
 * and context; push() saves what is current and switches, and pop() goes back using the saved
 * fields, so the two must be paired and cannot nest. Whether a switch is needed is judged by the
 * display alone.
 */
#include "YGLMavoSnapshot.h"

#include <ostream>

#include "YMavoMsg.h"

namespace {

void reportInvalid() {
    yMavoMsg << yMavoError << "YGLMavoSnapshot::valid() - Captured GLX context is invalid." << std::endl;
}

}  // namespace

bool YGLMavoSnapshot::capture() {
    m_display = glXGetCurrentDisplay();
    m_drawable = glXGetCurrentDrawable();
    m_context = glXGetCurrentContext();
    // Set even without a display, so that valid() can tell a failed capture, which it can report,
    // from none at all.
    m_captured = true;
    if (!m_display) {
        reportInvalid();
        return false;
    }
    return true;
}

bool YGLMavoSnapshot::valid(bool report) const {
    if (!m_captured) return false;
    if (!m_display) {
        if (report) reportInvalid();
        return false;
    }
    return true;
}

bool YGLMavoSnapshot::push() const {
    if (!m_captured) return false;
    m_savedDisplay = glXGetCurrentDisplay();
    m_savedDrawable = glXGetCurrentDrawable();
    m_savedContext = glXGetCurrentContext();
    if (m_savedDisplay == m_display) return false;
    if (m_display) glXMakeCurrent(m_display, m_drawable, m_context);
    return valid(true);
}

bool YGLMavoSnapshot::pop() const {
    if (!m_captured || m_savedDisplay == m_display) return false;
    // With no display before the push there is nothing to switch back to but "no context".
    if (m_savedDisplay)
        glXMakeCurrent(m_savedDisplay, m_savedDrawable, m_savedContext);
    else if (m_display)
        glXMakeCurrent(m_display, None, nullptr);
    return valid(true);
}

bool YGLMavoSnapshot::bound() const {
    return glXGetCurrentDisplay() == m_display;
}
