#include "YMavoStrandSmoothing.h"

#include "YMavoMath.h"

#include <algorithm>
#include <cmath>

namespace YMavoStrandSmoothing {

void relax(Yvec3<float>* p, std::size_t n) {
    if (n < 3) return;
    for (std::size_t i = 1; i + 1 < n; ++i)
        p[i] = ((p[i - 1] + p[i]) * 0.5f + (p[i + 1] + p[i]) * 0.5f) * 0.5f;
}

void respace(Yvec3<float>* p, std::size_t n, float total) {
    if (n < 2) return;
    const float segment = total / float(n - 1);
    for (std::size_t i = 1; i < n; ++i) {
        const Yvec3<float> d = p[i] - p[i - 1];
        p[i] = p[i - 1] + d / (d.length() + Ymath<float>::Min) * segment;
    }
}

float length(const Yvec3<float>* p, std::size_t n) {
    float total = 0.0f;
    for (std::size_t i = 1; i < n; ++i) total += (p[i] - p[i - 1]).length();
    return total;
}

Yvec3<float> targetOnRootTipLine(const Yvec3<float>* s, std::size_t n, std::size_t i) {
    return YMavoMath::closestPointOnLine(s[i], s[0], s[n - 1], false, nullptr);
}

float vertexWeight(long long d2, int radius, int fallOff, float power) {
    const long long outer = static_cast<long long>(radius) + fallOff;
    if (d2 > outer * outer) return -1.0f;
    if (fallOff <= 0) return 1.0f;
    const float d = std::sqrt(float(d2));
    const float w = power * (1.0f - d / float(outer)) * (float(outer) / float(fallOff));
    return std::clamp(w, 0.0f, 1.0f);
}

}  // namespace YMavoStrandSmoothing
