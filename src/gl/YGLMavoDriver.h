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
    /// Parses `text` as a GL version string; both versions -1 (all bits set) unless it is of the NVIDIA form
    /// "<gl> NVIDIA <driver>", with a warning.
    void parse(const char* text);
    std::int32_t glVersion() const { return m_glVersion; }
    std::int32_t nvidiaDriverVersion() const { return m_nvidiaDriverVersion; }

private:
    std::int32_t m_glVersion = 0;
    std::int32_t m_nvidiaDriverVersion = 0;
};
