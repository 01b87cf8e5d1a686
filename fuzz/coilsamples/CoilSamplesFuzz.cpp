// A curve's CoilScalingSamples value as a scene holds it: doubles of any count, order and value. The
// reader keeps whole finite triples only, in parameter order, with positive scales, and the
// interpolation over them stays inside the samples' range at every parameter.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzQuiet.h"
#include "YDiscreteCoils.h"
#include "FuzzSeeds.h"

namespace {
void check(bool condition) {
    if (!condition) __builtin_trap();
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    fuzzquiet::once();
    using namespace YDiscreteCoils;
    std::vector<double> values(size / sizeof(double));
    if (!values.empty())
        std::memcpy(values.data(), data, values.size() * sizeof(double));
    PropScaleSamples s;
    const std::size_t dropped = ReadPropScaleSamples(values.data(), values.size(), s);
    check(s.scales.size() == s.params.size());
    check(s.scales.size() + dropped == values.size() / 3);
    double lo = INFINITY, hi = -INFINITY;
    for (std::size_t k = 0; k < s.params.size(); ++k) {
        check(std::isfinite(s.params[k]));
        check(k == 0 || s.params[k - 1] <= s.params[k]);
        check(s.scales[k].radiusScale >= kMinScale && std::isfinite(s.scales[k].radiusScale));
        check(s.scales[k].pitchScale >= kMinScale && std::isfinite(s.scales[k].pitchScale));
        lo = std::min({lo, s.scales[k].radiusScale, s.scales[k].pitchScale});
        hi = std::max({hi, s.scales[k].radiusScale, s.scales[k].pitchScale});
    }
    // Interpolate at the samples' own parameters, between them and outside them, ascending.
    std::vector<double> us;
    for (double p : s.params) {
        us.push_back(p);
        us.push_back(std::nextafter(p, INFINITY));
    }
    us.push_back(-1e300);
    us.push_back(1e300);
    std::sort(us.begin(), us.end());
    std::vector<PropScaleSample> out(us.size());
    check(ExtrapolatePropScaleSamples(out.data(), us.data(), std::uint32_t(us.size()), CurveData{}, s));
    for (const PropScaleSample& o : out) {
        if (s.params.empty()) {
            check(o.radiusScale == 1.0 && o.pitchScale == 1.0);
            continue;
        }
        // Finite inputs can still overflow their differences; what comes out is never below the floor.
        if (std::isfinite(o.radiusScale) && std::isfinite(hi - lo)) {
            check(o.radiusScale >= lo * (1 - 1e-12) && o.radiusScale <= hi * (1 + 1e-12));
            check(o.pitchScale >= lo * (1 - 1e-12) && o.pitchScale <= hi * (1 + 1e-12));
        }
    }
    return !s.params.empty();
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
