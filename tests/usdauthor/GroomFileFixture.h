#ifndef MAVO_TESTS_USDAUTHOR_GROOMFILEFIXTURE_H
#define MAVO_TESTS_USDAUTHOR_GROOMFILEFIXTURE_H

// Groom files written by the groom-file writer, for the tests that open them as USD layers.
#include <YMavoFur.h>
#include <YMavoGroomFileIO.h>
#include <YMavoStrandAttributes.h>
#include <YMavoSubd.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// A groom of `strands` straight strands of `n` vertices on a 2 x 1 grid at height 0.5, shifted by
// `origin`; strand k's flags are flags[k % flags.size()].
inline void writeGroom(const std::string& path, std::size_t strands, std::size_t n, const std::vector<unsigned char>& flags,
                       const Yvec3<float>& origin = Yvec3<float>(0.0f, 0.0f, 0.0f)) {
    YMavoFur fur(nullptr, n);
    const std::uint32_t counts[] = {4, 4}, indices[] = {0, 1, 4, 3, 1, 2, 5, 4};
    std::vector<float> p;
    for (int z = 0; z < 2; ++z)
        for (int x = 0; x < 3; ++x) p.insert(p.end(), {origin.x + float(x), origin.y + 0.5f, origin.z + float(z)});
    ASSERT_TRUE(fur.subd().rebuildTopology(counts, indices, 2));
    fur.subd().updateVertices(p.data(), 3, &origin.x);
    fur.setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DoRebuildF1DataList);
    fur.startUpdatingStrands();
    ASSERT_TRUE(fur.addRandomStraightStrands(strands, nullptr));
    for (std::size_t k = 0; k < fur.numStrands(); ++k) fur.attributes().flagsAttr()->value(k) = flags[k % flags.size()];
    ASSERT_EQ(YMavoGroomFileIO::write(fur, path, 6, 0), 0);
}

#endif
