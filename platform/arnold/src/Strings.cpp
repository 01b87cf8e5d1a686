// Interned strings and the message log.
#include "Detail.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "arnoldsim/ArnoldSim.h"

namespace {
std::mutex& stringMutex() {
    static std::mutex m;
    return m;
}
std::unordered_set<std::string>& strings() {
    static auto* s = new std::unordered_set<std::string>();  // outlives static destructors of plug-ins
    return *s;
}
std::mutex& logMutex() {
    static std::mutex m;
    return m;
}
std::vector<arnoldsim::Message>& log() {
    static std::vector<arnoldsim::Message> l;
    return l;
}
std::string format(const char* fmt, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0) return std::string();
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), fmt, args);
    text.resize(static_cast<std::size_t>(n));
    return text;
}
}  // namespace

const char* AtString::intern(const char* text) {
    if (text == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(stringMutex());
    return strings().insert(std::string(text)).first->c_str();
}

std::size_t AtString::length() const { return m_data ? std::strlen(m_data) : 0; }

namespace {
std::atomic<bool> g_echo{true};
}  // namespace

void arnoldsim::echoMessages(bool on) { g_echo.store(on); }

void arnoldhost::record(int severity, const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(logMutex());
        log().push_back({severity, text});
    }
    if (!g_echo.load()) return;
    static const char* const kLabels[] = {"", "WARNING | ", "ERROR   | ", "DEBUG   | "};
    std::fprintf(stderr, "%s%s\n", kLabels[severity & 3], text.c_str());
}

#define AI_MSG_BODY(severity)                                                                       \
    va_list args;                                                                                   \
    va_start(args, format_);                                                                        \
    arnoldhost::record(severity, format(format_, args));                                            \
    va_end(args);

void AiMsgInfo(const char* format_, ...) { AI_MSG_BODY(0) }
void AiMsgWarning(const char* format_, ...) { AI_MSG_BODY(1) }
void AiMsgError(const char* format_, ...) { AI_MSG_BODY(2) }
void AiMsgDebug(const char* format_, ...) { AI_MSG_BODY(3) }

std::vector<arnoldsim::Message> arnoldsim::messages() {
    std::lock_guard<std::mutex> lock(logMutex());
    return log();
}

void arnoldsim::clearMessages() {
    std::lock_guard<std::mutex> lock(logMutex());
    log().clear();
}

AtMatrix AiM4Identity() {
    AtMatrix m{};
    for (int i = 0; i < 4; ++i) m.data[i][i] = 1.0f;
    return m;
}

AtMatrix AiM4Mult(const AtMatrix& ma, const AtMatrix& mb) {
    AtMatrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += ma.data[i][k] * mb.data[k][j];
            r.data[i][j] = sum;
        }
    return r;
}

AtVector AiM4PointByMatrixMult(const AtMatrix& m, const AtVector& p) {
    float out[4];
    for (int j = 0; j < 4; ++j)
        out[j] = p.x * m.data[0][j] + p.y * m.data[1][j] + p.z * m.data[2][j] + m.data[3][j];
    if (out[3] != 0.0f && out[3] != 1.0f) return AtVector(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
    return AtVector(out[0], out[1], out[2]);
}
