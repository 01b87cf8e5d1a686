#include "YGLMavoDriver.h"

#include <GL/gl.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "YMavoMsg.h"

namespace {

// Three components of a token of digits and dots, each in C integer-literal syntax (a leading 0 reads as
// octal); a missing component is 0, and nothing past the token is read.
std::int32_t packVersion(const char* token) {
    const std::string text(token);
    const char* at = text.c_str();
    const char* end = at + text.size();
    unsigned long parts[3] = {0, 0, 0};
    for (unsigned long& part : parts) {
        if (at >= end) break;
        char* stop = nullptr;
        part = std::strtoul(at, &stop, 0);
        if (stop == at) part = 0;
        // Continue just after the character that ended this component.
        at = (stop && stop < end) ? stop + 1 : end;
    }
    return std::int32_t((parts[0] << 20) | (parts[1] << 8) | parts[2]);
}

}  // namespace

YGLMavoDriver& YGLMavoDriver::instance() {
    static YGLMavoDriver driver;
    return driver;
}

void YGLMavoDriver::detect() { parse(reinterpret_cast<const char*>(glGetString(GL_VERSION))); }

void YGLMavoDriver::parse(const char* text) {
    m_glVersion = -1;
    m_nvidiaDriverVersion = -1;
    char gl[64] = {0}, driver[64] = {0};
    if (!text || std::sscanf(text, " %63[0123456789.] NVIDIA %63[0123456789.] ", gl, driver) != 2) {
        yMavoMsg << yMavoWarn << "unrecognised OpenGL version string \"" << (text ? text : "") << "\"" << std::endl;
        return;
    }
    m_glVersion = packVersion(gl);
    m_nvidiaDriverVersion = packVersion(driver);
}
