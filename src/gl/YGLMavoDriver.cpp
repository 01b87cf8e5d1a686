#include "YGLMavoDriver.h"

#include <GL/gl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    // Some drivers give a release number wider than its 8 bits (AMD's "4.6.14761"): it is held to its
    // field, so that it never changes the minor and major versions.
    return std::int32_t((std::min(parts[0], 0x7FFul) << 20) | (std::min(parts[1], 0xFFFul) << 8) |
                        std::min(parts[2], 0xFFul));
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
    // The GL's form is "<major>.<minor>[.<release>]", then a space and vendor text, or nothing; GL ES
    // puts "OpenGL ES" (ES 1 also a profile, "OpenGL ES-CM") before the number.
    const char* at = text;
    if (at != nullptr) {
        while (*at == ' ') ++at;
        if (std::strncmp(at, "OpenGL ES", 9) == 0) {
            at += 9;
            while (*at != '\0' && *at != ' ') ++at;
            while (*at == ' ') ++at;
        }
    }
    const char* end = at;
    int dots = 0;
    bool digitsAroundDots = at != nullptr && std::isdigit(static_cast<unsigned char>(*at));
    if (at != nullptr)
        for (; std::isdigit(static_cast<unsigned char>(*end)) || *end == '.'; ++end)
            if (*end == '.') {
                ++dots;
                digitsAroundDots = digitsAroundDots && std::isdigit(static_cast<unsigned char>(end[1]));
            }
    if (at == nullptr || !digitsAroundDots || dots < 1 || dots > 2 || (*end != '\0' && *end != ' ')) {
        yMavoMsg << yMavoWarn << "unrecognised OpenGL version string \"" << (text ? text : "") << "\"" << std::endl;
        return;
    }
    m_glVersion = packVersion(std::string(at, end).c_str());
    // Only NVIDIA's vendor text names its driver version; any other driver keeps all bits set, which
    // no driver-version test takes for an old driver.
    char driver[64] = {0};
    if (std::sscanf(end, " NVIDIA %63[0123456789.]", driver) == 1) m_nvidiaDriverVersion = packVersion(driver);
}
