#include "YMavoStrandCombing.h"

#include <algorithm>
#include <cmath>

namespace YMavoStrandCombing {

ElementWeight elementWeight(const Brush& brush, const Yvec2<double>& diff, const Yvec2<float>& delta) {
    ElementWeight w;
    const bool full = brush.anyElementModeIsFull ? brush.elementMode != 0 : brush.elementMode == 1;
    const double dot = diff.x * delta.x + diff.y * delta.y;
    if ((brush.pullMode == Front && dot < 0.0) || (brush.pullMode == Back && dot > 0.0)) {
        if (!full) return w;
        w.use = true;
        w.g = w.a = 1.0f;
        return w;
    }
    if (full) {
        w.use = true;
        w.g = w.a = 1.0f;
        return w;
    }
    const double dist2 = diff.x * diff.x + diff.y * diff.y;
    const float outer = brush.radius + brush.fallOff;
    if (dist2 > double(outer) * double(outer)) return w;
    const float dist = float(std::sqrt(dist2));
    if (brush.fallOff > 0.0f) {
        float g = (1.0f - dist / outer) * outer / (outer - brush.radius);
        if (g < 0.0f) return w;
        float a = 1.0f;
        if (g > 1.0f) {
            g = 1.0f;
        } else {
            a = std::fabs(g);
            if (a < brush.minimumFactor) return w;
        }
        w.use = true;
        w.g = g;
        w.a = a;
        return w;
    }
    if (dist > brush.radius) return w;
    w.use = true;
    w.g = w.a = 1.0f;
    return w;
}

float strengthCurve(float s) { return s <= 1.0f ? 0.1f * s : 0.9f * (s - 1.0f) + 0.1f; }

float actionWeight(int action, float s, float g, float a) {
    switch (action) {
    case Comb: return s * g;
    case Gel: return strengthCurve(s) * g;
    case Blow: return -strengthCurve(s) * g;
    case Mess: return 2.0f * s * g;
    case Puff:
    case Crush: return s / 50.0f * g;
    case Pinch: return strengthCurve(s) * g * a;
    case Spread: return -strengthCurve(s) * g * a;
    default: return 0.0f;
    }
}

float alongCurveFactor(std::size_t i, std::size_t n, float p) {
    if (n < 2) return 1.0f;
    const float t = float(i) / float(n - 1);
    if (p > 1e-7f) return std::pow(t, p);
    if (p < -1e-7f) return std::pow(1.0f - t, -p);
    return 1.0f;
}

Yvec3<float> blend(const Yvec3<float>& q, const Yvec3<float>& p, float g) {
    return Yvec3<float>(q.x * g + p.x * (1.0f - g), q.y * g + p.y * (1.0f - g), q.z * g + p.z * (1.0f - g));
}

void preserveLength(Yvec3<float>* v, const Yvec3<float>* reference, std::size_t n) {
    for (std::size_t j = 1; j < n; ++j) {
        const Yvec3<float> d = v[j] - v[j - 1];
        const float now = d.length();
        const float old = (reference[j] - reference[j - 1]).length();
        const float ratio = now > 0.0f ? std::max(old / now, 1e-7f) : 1.0f;
        v[j] = v[j - 1] + d * ratio;
    }
}

namespace {
// SplitMix64: a full-period mix of the key into 64 well-spread bits.
std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}
}  // namespace

Yvec2<double> messOffset(std::uint64_t strand, std::uint64_t vertex, std::uint64_t step, float outer) {
    const std::uint64_t h = mix(mix(mix(strand) ^ vertex) ^ step);
    // Two 26-bit fractions in [0, 1): radius by the square root, so the disc is covered evenly.
    const double u = double(h >> 38) / double(1ULL << 26);
    const double v = double((h >> 6) & ((1ULL << 26) - 1)) / double(1ULL << 26);
    const double r = std::sqrt(u) * outer;
    const double angle = 2.0 * M_PI * v;
    return Yvec2<double>(r * std::cos(angle), r * std::sin(angle));
}

}  // namespace YMavoStrandCombing
