/*
 * Formats the library's messages and reads its settings. Coloured warnings and errors go to ybwarn
 * and yberr, whose buffers the Set functions can swap; debug and gated lines go straight to
 * std::cout and std::cerr and ignore such a swap. Gated warnings and infos also depend on the
 * verbosity cached by EnvVars::get().
 */
#include "YbakeDiag.h"

#include <cstdlib>
#include <iostream>
#include <mutex>

namespace Ybake {

const char* const g_BAKE_KVER = "1.0.0";

std::ostream ybout(std::cout.rdbuf());
std::ostream yberr(std::cerr.rdbuf());
std::ostream ybwarn(std::cerr.rdbuf());

// Only the buffer is borrowed, not the formatting state, so the buffer of s must outlive its use
// here.
void SetOutStream(std::ostream& s) { ybout.rdbuf(s.rdbuf()); }
void SetErrStream(std::ostream& s) { yberr.rdbuf(s.rdbuf()); }
void SetWarnStream(std::ostream& s) { ybwarn.rdbuf(s.rdbuf()); }
void Init(std::ostream& out, std::ostream& err, std::ostream& warn) {
    SetOutStream(out);
    SetErrStream(err);
    SetWarnStream(warn);
}

EnvVars EnvVars::fromEnvironment() {
    EnvVars e;
    if (const char* v = std::getenv("BAKE_VERBOSITY")) {
        const long n = std::strtol(v, nullptr, 10);
        // Clamped as a long before the cast, so a huge value cannot wrap: 7 gives 4, -1 gives 0,
        // and text without digits gives 0.
        e.verbosity = n < 0 ? 0 : (n > 4 ? 4 : static_cast<int>(n));
    }
    if (const char* p = std::getenv("BAKE_STREAMFILE_PLUGINS_PATH")) e.pluginsPath = std::string(p);
    if (const char* u = std::getenv("USD_VERSION")) e.usdVersion = std::string(u);
    return e;
}

const EnvVars& EnvVars::get() {
    static const EnvVars env = fromEnvironment();
    return env;
}

// Works from the top byte down and stops once the rest is zero. Bytes print as hex, so 0x03100000
// gives "3.10" and 0x030500FF gives "3.5.0-1.0.0".
std::string getVersionString(unsigned int v) {
    std::string out;
    char buf[16];
    for (int n = 3; n >= 0; --n) {
        const unsigned d = (v >> (8 * n)) & 0xFFu;
        if (n == 0 && d == 0xFFu) {
            out += "-";
            out += g_BAKE_KVER;
        } else {
            if (!out.empty()) out += ".";
            std::snprintf(buf, sizeof buf, "%x", d);
            out += buf;
        }
        // Clearing the printed byte leaves the test below only what is still to come.
        v &= ~(0xFFu << (8 * n));
        if (v == 0) break;
    }
    return out;
}

namespace detail {

std::string sourceName(const char* file) {
    std::string f = file ? file : "";
    // From the top folder of the library's sources, so that build paths do not leak into messages.
    std::size_t at = f.rfind("/bake/");
    if (at != std::string::npos)
        f.erase(0, at + 1);
    const std::size_t slash = f.rfind('/');
    const std::size_t dot = f.rfind('.');
    // A dot before the last slash belongs to a folder, so "lib.d/Frame" is kept whole.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) f.erase(dot);
    return f;
}

void debugLine(const char* source, int line, const char* function, const std::string& msg) {
    std::cout << "\x1b[36m" << sourceName(source) << "\x1b[0m:\x1b[31m" << line << "\x1b[0m:\x1b[33m" << function
              << "\x1b[0m: \x1b[32m" << msg << "\x1b[0m" << std::endl;
}

namespace {
// The tag opens with its own colour code, which the first reset ends.
void colouredLine(std::ostream& os, const char* tag, const char* file, int line, const std::string& msg) {
    os << tag << "\x1b[0m\x1b[36m" << sourceName(file) << "\x1b[0m:\x1b[31m" << line << "\x1b[0m: \x1b[32m" << msg
       << "\x1b[0m" << std::endl;
}
}  // namespace

void warnLine(const char* file, int line, const std::string& msg) {
    colouredLine(ybwarn, "\x1b[35mWARNING ", file, line, msg);
}
void errorLine(const char* file, int line, const std::string& msg) {
    colouredLine(yberr, "\x1b[31m3RR0R ", file, line, msg);
}
// Unlike the two functions below, this one prints at every verbosity.
void gatedError(const char* file, int line, const std::string& msg) {
    std::cerr << "[Bake-" << g_BAKE_KVER << "] error " << file << ":" << line << " :: " << msg << std::endl;
}
void gatedWarning(const std::string& msg) {
    if (EnvVars::get().verbosity >= 2) std::cout << "[Bake-" << g_BAKE_KVER << "] warning :: " << msg << std::endl;
}
void gatedInfo(const std::string& msg) {
    if (EnvVars::get().verbosity >= 3) std::cout << "[Bake-" << g_BAKE_KVER << "] info :: " << msg << std::endl;
}

}  // namespace detail
}  // namespace Ybake
