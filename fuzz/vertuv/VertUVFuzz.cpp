// Texture coordinates come from scene meshes: infinities, NaN, all in one place or far apart. The
// matcher must end, name only existing B vertices and give no B vertex to two A vertices.
#include "vertcopy/YmVertUV.h"
#include "FuzzSeeds.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return false;
    float maxdist;
    std::memcpy(&maxdist, data, 4);
    const size_t nfloats = (size - 8) / 4;
    std::vector<float> f(nfloats);
    if (nfloats) std::memcpy(f.data(), data + 8, nfloats * 4);
    // Byte 4 splits the floats between the sides, bytes 5 to 7 give coordinates per vertex.
    const size_t split = nfloats ? (data[4] * nfloats / 256) & ~size_t(1) : 0;
    ymVertCopy::auvva_t tables[2];
    size_t pos = 0;
    for (int side = 0; side < 2; ++side) {
        const size_t end = side == 0 ? split : (nfloats & ~size_t(1));
        const int per = 1 + data[5 + side] % 4;
        const int nverts = int((end - pos) / 2 / size_t(per)) + data[7] % 3;
        tables[side].allocv(nverts);
        for (int k = 0; k < nverts && pos + 2 <= end; ++k) {
            std::vector<float> us, vs;
            for (int j = 0; j < per && pos + 2 <= end; ++j, pos += 2) {
                us.push_back(f[pos]);
                vs.push_back(f[pos + 1]);
            }
            tables[side].addvertexuvs(k, us.data(), vs.data(), int(us.size()));
        }
        pos = end;
    }
    const std::vector<int> map = ymVertCopy::matchByUV(tables[0], tables[1], double(maxdist));
    if (map.size() > size_t(tables[0].numverts())) std::abort();
    std::vector<bool> used(size_t(tables[1].numverts()), false);
    bool matched = false;
    for (int m : map) {
        if (m < -1 || m >= tables[1].numverts()) std::abort();
        if (m >= 0) {
            if (used[size_t(m)]) std::abort();
            used[size_t(m)] = true;
            matched = true;
        }
    }
    if (!map.empty() && map.back() < 0) std::abort();
    return matched;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
