// Writes a sample groom as an Alembic archive through the groom export, or, for a path ending in
// ".mv", as a groom file of the current format: usage
// `mavoExportSampleGroom <file.abc|file.mv> [strands] [packed|groom]` (3 strands by default, at most
// 1000). The archive holds one curves object per strand, or with "packed" one for the groom with
// widths per vertex, or with "groom" one with the game engine's groom properties (integer and
// texture-coordinate geometry parameters). Prints the number of strands written; exits 1 when the
// export fails.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "MavoAlembicIO.h"
#include "YMavoFur.h"
#include "YMavoGroomFileIO.h"
#include "YMavoSubd.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: mavoExportSampleGroom <file.abc|file.mv> [strands] [packed|groom]\n");
        return 2;
    }
    std::uint32_t flags = 0;
    if (argc == 4) {
        if (std::strcmp(argv[3], "packed") == 0) {
            flags = MavoAlembicIO::kPackCurves | MavoAlembicIO::kWidthPerVertex;
        } else if (std::strcmp(argv[3], "groom") == 0) {
            flags = MavoAlembicIO::kPackCurves | MavoAlembicIO::kForUnrealEngine;
        } else {
            std::fprintf(stderr, "mavoExportSampleGroom: the form must be packed or groom\n");
            return 2;
        }
    }
    long strands = 3;
    if (argc >= 3) {
        char* end = nullptr;
        strands = std::strtol(argv[2], &end, 10);
        if (end == argv[2] || *end != '\0' || strands < 1 || strands > 1000) {
            std::fprintf(stderr, "mavoExportSampleGroom: the strand count must be 1 to 1000\n");
            return 2;
        }
    }
    // Straight strands of four vertices on a 2 x 2 grid of unit quads in the y = 0 plane.
    YMavoFur fur(nullptr, 4);
    const std::uint32_t counts[4] = {4, 4, 4, 4};
    const std::uint32_t indices[16] = {0, 3, 4, 1, 1, 4, 5, 2, 3, 6, 7, 4, 4, 7, 8, 5};
    std::vector<float> points, u, v;
    for (int z = 0; z < 3; ++z)
        for (int x = 0; x < 3; ++x) {
            points.insert(points.end(), {float(x), 0.0f, float(z)});
            u.push_back(float(x) * 0.5f);
            v.push_back(float(z) * 0.5f);
        }
    YMavoSubd& s = fur.subd();
    s.rebuildTopology(counts, indices, 4);
    s.updateVertices(points.data(), 3, static_cast<const float*>(nullptr));
    s.updateUVs(indices, u.size(), u.data(), v.data(), 1, 1);
    fur.setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DoRebuildF1DataList);
    fur.startUpdatingStrands();
    fur.addRandomStraightStrands(std::size_t(strands), nullptr);
    fur.stopUpdatingStrands(0x4F);

    const std::size_t length = std::strlen(argv[1]);
    if (length > 3 && std::strcmp(argv[1] + length - 3, ".mv") == 0) {
        if (YMavoGroomFileIO::write(fur, argv[1], 1, YMavoGroomFileIO::currentFileFormatVersion) != 0) {
            std::fprintf(stderr, "mavoExportSampleGroom: the groom file %s could not be written\n", argv[1]);
            return 1;
        }
        std::printf("%zu\n", fur.numStrands());
        return 0;
    }
    const YMavoFur* furs[1] = {&fur};
    const char* names[1] = {"sampleGroom"};
    std::uint64_t exported[1] = {0};
    if (!MavoAlembicIO::ExportFurNodes(furs, 1, names, nullptr, nullptr, argv[1], flags, nullptr, nullptr, exported)) {
        std::fprintf(stderr, "mavoExportSampleGroom: the export of %s failed\n", argv[1]);
        return 1;
    }
    std::printf("%llu\n", static_cast<unsigned long long>(exported[0]));
    return 0;
}
