// Painted per-vertex values reach the pelt from scene files: any count (a scene painted on an
// earlier version of the mesh) and any values (infinities, NaN). A build must place no point
// outside its triangles and evaluate no point through a face it does not have.
#include "PeltFixtures.h"
#include "FuzzSeeds.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return false;
    static const pelttest::Mesh mesh = pelttest::square(3, 3, 4.0);
    Ypelt pelt;
    pelttest::load(pelt, mesh);
    const unsigned which = data[0] % 3;
    const uint32_t type = data[1] % 9;
    const int n = 1 + data[2] % 64;
    const int iter = data[3] % 6;
    std::vector<double> values((size - 4) / 8);
    if (!values.empty()) std::memcpy(values.data(), data + 4, values.size() * 8);

    YtypedPeltMap<1>& map =
        which == 0 ? pelt.GetDensityMap() : which == 1 ? pelt.GetBaldnessMap() : pelt.GetIgnoreMap();
    map.SetType(type);
    map.SetMinMaxPow(0.5f, 2.0f, 1.0f);
    const bool built = map.SetM0Data(values.data(), int(values.size()));
    if (built && map.M1Data().count != pelt.numv1()) std::abort();
    if (!built && map.M1Data().count != 0) std::abort();
    pelt.SetN(n);
    pelt.SetIter(iter);
    pelt.SetBaldnessTol(1.0f);
    pelt.SetIgnoreTol(1.0f);
    pelt.Build();
    if (!pelt.points.empty() && pelt.points.size() != size_t(n)) std::abort();
    for (const YpeltPoint& p : pelt.points) {
        if (p.face < 0 || size_t(p.face) >= pelt.faces.size()) std::abort();
        if (p.bald) continue;
        if (p.f1 < 0 || p.f1 >= pelt.numf1()) std::abort();
        for (int a = 0; a < 3; ++a)
            if (!std::isfinite(p.position[a])) std::abort();
        // On the flat square of side 4 (the limit surface lies inside the hull).
        if (p.position.x < -1e-3f || p.position.x > 4.001f || p.position.y < -1e-3f || p.position.y > 4.001f)
            std::abort();
    }
    return built;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
