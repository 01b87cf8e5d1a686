// Feeds arbitrary bytes to the debris prototype OBJ reader: it must refuse them with a reason and
// leave the prototype empty, or fill a surface whose positions and box match its topology.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "YMavoDebrisOBJ.h"
#include "YMavoDebrisSubdKit.h"
#include "FuzzSeeds.h"

namespace {

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/tmp/mavo_fuzz_debrisobj_" + std::to_string(getpid()) + ".obj";
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    YMavoDebrisSubdKit kit("fuzz");
    std::string reason;
    if (!YMavoReadDebrisPrototypeOBJ(path, kit, reason)) {
        if (reason.empty() || kit.surface.hasTopology()) __builtin_trap();
        return false;
    }
    if (!kit.surface.hasPositions()) __builtin_trap();
    std::vector<Yvec3<float>> normals(kit.numLevel1Points());
    kit.computeL1Normals(normals.data());
    for (int c = 0; c < 3; ++c)
        if (!(kit.boundingBoxMin[c] <= kit.boundingBoxMax[c])) __builtin_trap();
    return true;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
