#include "YColourText.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace YColourText {

bool parseRgb(const char* text, std::size_t length, float rgb[3]) {
    // A bounded copy: strtod needs a terminator and must not run past the given bytes.
    const std::string s(text, length);
    float values[3];
    std::size_t i = 0;
    for (int k = 0; k < 3; ++k) {
        if (i >= s.size()) return false;
        const char c = s[i];
        if (!((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-')) return false;
        char* end = nullptr;
        const double v = std::strtod(s.c_str() + i, &end);
        const std::size_t used = std::size_t(end - (s.c_str() + i));
        if (used == 0 || !std::isfinite(v) || std::fabs(v) > 3.4e38) return false;
        values[k] = float(v);
        i += used;
        // One separator ends each number; the last may end the text instead.
        if (i < s.size()) {
            const char sep = s[i];
            if ((sep >= '0' && sep <= '9') || sep == '.' || sep == '\0') return false;
            ++i;
        } else if (k < 2) {
            return false;
        }
    }
    rgb[0] = values[0];
    rgb[1] = values[1];
    rgb[2] = values[2];
    return true;
}

}  // namespace YColourText
