#pragma once
// The small groom the file fuzzers read into: two straight strands of 12 vertices on a 2 × 2 grid.

#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "YMavoFur.h"
#include "YMavoStrandAttributes.h"
#include "YMavoSubd.h"

namespace fuzzgroom {

/// The largest input the file targets read: small grooms reach every part of the formats.
constexpr std::size_t kMaxInput = 64 << 10;

inline void makeGroom(YMavoFur& fur) {
    const std::uint32_t counts[4] = {4, 4, 4, 4};
    const std::uint32_t indices[16] = {0, 3, 4, 1, 1, 4, 5, 2, 3, 6, 7, 4, 4, 7, 8, 5};
    std::vector<float> points, u, v;
    for (int z = 0; z < 3; ++z)
        for (int x = 0; x < 3; ++x) {
            points.insert(points.end(), {float(x), 0.0f, float(z)});
            u.push_back(x * 0.5f);
            v.push_back(z * 0.5f);
        }
    YMavoSubd& s = fur.subd();
    s.rebuildTopology(counts, indices, 4);
    s.updateVertices(points.data(), 3, static_cast<const float*>(nullptr));
    s.updateUVs(indices, u.size(), u.data(), v.data(), 1, 1);
    fur.setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DoRebuildF1DataList);
    fur.startUpdatingStrands();
    fur.addRandomStraightStrands(2, nullptr);
    fur.stopUpdatingStrands(0x4F);
}

/// The update targets' groom, built once and destroyed at exit, and its first vertices, from which
/// every input starts.
struct SharedGroom {
    YMavoFur fur{nullptr, 12};
    YMavoVertexBuffer start;
    SharedGroom() {
        makeGroom(fur);
        start = fur.vertexBuffer();
    }
};
inline SharedGroom& sharedGroom() {
    static SharedGroom shared;
    return shared;
}

/// Whether the fur is still the groom makeGroom builds (positions compared with a fresh one).
inline bool isSmallGroom(const YMavoFur& fur) {
    static const std::vector<Yvec3<float>> positions = [] {
        YMavoFur fresh(nullptr, 12);
        makeGroom(fresh);
        return std::vector<Yvec3<float>>(fresh.vertexBuffer().positions.begin(),
                                         fresh.vertexBuffer().positions.end());
    }();
    const auto& p = fur.vertexBuffer().positions;
    return fur.numStrands() == 2 && p.size() == positions.size() &&
           std::memcmp(p.data(), positions.data(), p.size() * sizeof(p[0])) == 0;
}

/// What a successful read gives is a consistent groom: every strand its vertices, every
/// attribute a value per strand.
inline bool isConsistent(const YMavoFur& fur) {
    if (fur.vertexBuffer().positions.size() != fur.numStrands() * fur.numVerticesPerStrand()) return false;
    for (const auto* a : fur.attributes().attributes())
        if (a->dim() != 0 && a->numStrands() != fur.numStrands()) return false;
    return true;
}

/// Whether zlib's gzread takes the whole file without an error (deflate data, CRC-32, length):
/// a file it refuses must not load.
inline bool zlibAccepts(const std::string& path) {
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return false;
    char buffer[16384];
    int n;
    while ((n = gzread(f, buffer, sizeof buffer)) > 0) {
    }
    int code = Z_OK;
    gzerror(f, &code);
    gzclose(f);
    return n == 0 && code == Z_OK;
}

/// A file of this process for the bytes under test.
inline std::string writeInput(const std::uint8_t* data, std::size_t size, const char* name) {
    const std::string path = "/tmp/" + std::string(name) + "." + std::to_string(getpid());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return std::string();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    return path;
}

}  // namespace fuzzgroom
