// Resizing the strand set as the groom-file readers do (in parallel above a few hundred strands):
// exactly what resizing every array and making each new strand one after another gives.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GroomFileTestSupport.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoVertexBuffer.h"

namespace {

using Attributes = YMavoStrandAttributes;

// The bytes of an attribute's values and of its default value.
struct AttributeBytes {
    std::string values;
    std::string defaultValue;
};

AttributeBytes bytesOf(const Attributes::AttributeInterface& a) {
    AttributeBytes b;
    auto take = [&](const auto& typed) {
        b.values.assign(reinterpret_cast<const char*>(typed.values().data()),
                        typed.values().size() * sizeof(typed.values()[0]));
        b.defaultValue.assign(reinterpret_cast<const char*>(&typed.defaultValue()),
                              sizeof(typed.defaultValue()));
    };
    if (a.typeId() == Attributes::TypeAffineMatrix)
        take(static_cast<const Attributes::Attribute<YMavoAffineMatrix<float>>&>(a));
    else
        EXPECT_TRUE(Attributes::visit(a, take)) << a.name();
    return b;
}

// The distance byte of vertex i of n as the strands store it.
unsigned char distanceByte(std::size_t i, std::size_t n) {
    const float d = static_cast<float>(i) / static_cast<float>(n - 1) * 255.0f + 0.49999997f;
    return d <= 0.0f ? 0 : (d >= 255.0f ? 255 : static_cast<unsigned char>(d));
}

// memcmp without its null-pointer rule for empty ranges.
bool sameBytes(const void* a, const void* b, std::size_t bytes) {
    return bytes == 0 || std::memcmp(a, b, bytes) == 0;
}

bool sameFrame(const YMavoAffineMatrix<float>& a, const YMavoAffineMatrix<float>& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

TEST(YMavoFurReset, GrowingAndShrinkingMatchTheStrandByStrandResult) {
    YMavoFur fur(nullptr, 5);
    groomtest::makeGroom(fur, 900, 11);
    const std::size_t n = fur.numVerticesPerStrand();
    // Grow past the parallel threshold from a count that is not a multiple of anything, then shrink.
    for (std::size_t count :
         {std::size_t(2213), std::size_t(2213), std::size_t(517), std::size_t(0), std::size_t(1029)}) {
        const std::size_t old = fur.numStrands();
        std::vector<const YMavoStrand*> kept(fur.strands().begin(), fur.strands().end());
        std::vector<AttributeBytes> before;
        for (const Attributes::AttributeInterface* a : fur.attributes().attributes())
            before.push_back(bytesOf(*a));
        const std::vector<Yvec3<float>> positions = groomtest::positionsOf(fur);
        const auto colours = fur.vertexBuffer().colours;

        ASSERT_TRUE(fur.resetNumStrands(count));
        const std::string what = std::to_string(old) + " -> " + std::to_string(count);
        ASSERT_EQ(count, fur.numStrands()) << what;
        ASSERT_EQ(count * n, fur.vertexBuffer().positions.size()) << what;
        ASSERT_EQ(count * n, fur.vertexBuffer().colours.size()) << what;
        const std::size_t same = old < count ? old : count;
        for (std::size_t k = 0; k < count; ++k) {
            const YMavoStrand* s = fur.strand(k);
            ASSERT_EQ(k, s->index()) << what;
            if (k < same) {
                EXPECT_EQ(kept[k], s) << what << ": strand " << k << " was replaced";
                continue;
            }
            for (std::size_t i = 0; i < n; ++i) {
                const YMavoVertexBuffer::ColourAndDist c = s->colours()[i];
                EXPECT_TRUE(c.r == 0 && c.g == 0 && c.b == 0 && c.dist == distanceByte(i, n))
                    << what << " " << k;
                EXPECT_TRUE(s->vertices()[i] == Yvec3<float>(0.0f, 0.0f, 0.0f)) << what << " " << k;
            }
            EXPECT_TRUE(sameFrame(s->calculateSurfaceMatrix(), s->rootSubdMatrix())) << what << " " << k;
        }
        EXPECT_TRUE(
            sameBytes(positions.data(), fur.vertexBuffer().positions.data(), same * n * sizeof(positions[0])))
            << what;
        EXPECT_TRUE(
            sameBytes(colours.data(), fur.vertexBuffer().colours.data(), same * n * sizeof(colours[0])))
            << what;
        // Every attribute keeps the values it had below the kept count and gets its default
        // value above, except the root frames, which the new strands compute.
        std::size_t index = 0;
        for (const Attributes::AttributeInterface* a : fur.attributes().attributes()) {
            const AttributeBytes& was = before[index++];
            const AttributeBytes now = bytesOf(*a);
            const std::size_t size = was.defaultValue.size() * a->dim();
            ASSERT_EQ(count * size, now.values.size()) << what << " " << a->name();
            const std::size_t wasCount = was.values.size() / size;
            const std::size_t keptBytes = (wasCount < count ? wasCount : count) * size;
            EXPECT_EQ(0, now.values.compare(0, keptBytes, was.values, 0, keptBytes))
                << what << " " << a->name();
            if (a->typeId() == Attributes::TypeAffineMatrix) continue;
            for (std::size_t at = keptBytes; at < now.values.size(); at += was.defaultValue.size())
                ASSERT_EQ(0, now.values.compare(at, was.defaultValue.size(), was.defaultValue))
                    << what << " " << a->name() << " byte " << at;
        }
    }
}
