#pragma once
// What the GL version string says about the GL and, on NVIDIA's drivers, the driver version; both packed
// as major << 20 | minor << 8 | patch.
#include <cstdint>

class YGLMavoDriver {
public:
    /// The process-wide record; both versions 0 until detect() runs.
    static YGLMavoDriver& instance();

    /// Parses glGetString(GL_VERSION) of the current context.
    void detect();
    /// Parses `text` as a GL version string, "<major>.<minor>[.<release>]" (after "OpenGL ES" on GL ES)
    /// followed by nothing or a space and vendor text. The driver version is read from NVIDIA's vendor
    /// text "NVIDIA <driver>" and is -1 (all bits set) for any other; a string that does not begin with
    /// a version number gives a warning and -1 for both.
    void parse(const char* text);
    std::int32_t glVersion() const { return m_glVersion; }
    std::int32_t nvidiaDriverVersion() const { return m_nvidiaDriverVersion; }

private:
    std::int32_t m_glVersion = 0;
    std::int32_t m_nvidiaDriverVersion = 0;
};
