// The strand buffers: index lists, full and partial uploads (the partial path must equal a full upload),
// the per-strand texture, the dirty protocol, and marking while the draw thread synchronises.
#include <mavotest/AddressSpaceLimit.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include "GLTestSupport.h"
#include "GroomTestSupport.h"
#include "YGLMavoFur.h"
#include "YGLMavoStrandsLayout.h"
#include "YGLMavoStrandsVBO.h"
#include "YMavoMsg.h"

using gltest::GLTest;

namespace {

std::vector<unsigned char> readBuffer(unsigned target, unsigned id, std::size_t bytes) {
    std::vector<unsigned char> out(bytes);
    glBindBuffer(target, id);
    glGetBufferSubData(target, 0, GLsizeiptr(bytes), out.data());
    glBindBuffer(target, 0);
    return out;
}

std::vector<std::uint32_t> readIndices(unsigned id, std::size_t count) {
    std::vector<std::uint32_t> out(count);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, id);
    glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(count * 4), out.data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return out;
}

class StrandsVBO : public GLTest {
protected:
    void grow(std::size_t strands, const std::vector<unsigned char>& flags = {}) {
        gltest::addStrands(fur, gltest::rowOfRoots(strands, 1.0f), 1.0f, 0.1f, flags);
    }
    void markAll(YGLMavoStrandsVBO& vbo) {
        vbo.setDirtyStrandsRange(0, fur.numStrands());
        vbo.setDirtyPositions();
        vbo.setDirtyColours();
    }
    // Moves the listed strands' vertices and recolours nothing.
    void bend(const std::vector<std::size_t>& strands, float by) {
        for (std::size_t k : strands) {
            Yvec3<float>* p = fur.strand(k)->vertices();
            for (std::size_t j = 1; j < fur.numVerticesPerStrand(); ++j)
                p[j] = p[j] + Yvec3<float>(by * float(j), 0.5f * by, by * float(j * j) * 0.1f);
        }
    }
    std::size_t bufferBytes() const { return YGLMavoStrandsLayout::forVertices(fur.vertexBuffer().size()).size; }
    // The buffer as `vbo` holds it equals the one a drawer made anew uploads whole: positions, tangents
    // and colours of every vertex.
    void expectEqualsAWholeUpload(const std::vector<unsigned char>& partial) {
        YGLMavoFur fresh(fur);
        bool changed = false;
        fresh.strandsVBO().syncVBOs(changed);
        const auto full = readBuffer(GL_ARRAY_BUFFER, fresh.strandsVBO().vertexBufferId(), bufferBytes());
        const auto layout = YGLMavoStrandsLayout::forVertices(fur.vertexBuffer().size());
        const std::size_t n = fur.vertexBuffer().size();
        EXPECT_EQ(0, std::memcmp(partial.data(), full.data(), 12 * n));
        EXPECT_EQ(
            0, std::memcmp(partial.data() + layout.tangentOffset, full.data() + layout.tangentOffset, 4 * n));
        EXPECT_EQ(
            0, std::memcmp(partial.data() + layout.colourOffset, full.data() + layout.colourOffset, 4 * n));
    }

    gltest::ViewOwner owner;
    YMavoFur fur{&owner, 12};
};

TEST_F(StrandsVBO, IndexListsFollowFlagsHiddenEdgesAndDensity) {
    // Strand 1 has its mask off, strand 3 its root off.
    grow(6, {0x3, 0x1, 0x3, 0x2, 0x3, 0x3});
    YGLMavoFur drawer(fur);
    drawer.numHiddenEdgesPerStrand(4);
    YGLMavoStrandsVBO& vbo = drawer.strandsVBO();
    bool changed = false;
    vbo.syncVBOs(changed);
    EXPECT_TRUE(changed);
    std::vector<std::uint32_t> displayed, tips;
    for (std::uint32_t k : {0u, 2u, 4u, 5u}) {
        for (std::uint32_t j = 0; j <= 7; ++j) displayed.push_back(12 * k + j);
        displayed.push_back(YGLMavoStrandsVBO::kRestartIndex);
        tips.push_back(12 * k + 7);
    }
    EXPECT_EQ(std::vector<std::uint32_t>(vbo.displayedStrandsIndexBuffer().begin(),
                                         vbo.displayedStrandsIndexBuffer().end()),
              displayed);
    EXPECT_EQ(std::vector<std::uint32_t>(vbo.highlightedStrandTipsIndexBuffer().begin(),
                                         vbo.highlightedStrandTipsIndexBuffer().end()),
              tips);
    EXPECT_EQ(readIndices(vbo.displayedStrandsIndexBufferId(), displayed.size()), displayed);
    EXPECT_EQ(readIndices(vbo.highlightedStrandTipsIndexBufferId(), tips.size()), tips);
    vbo.syncVBOs(changed);
    EXPECT_FALSE(changed);

    // Half the density shows the first three strands only (of which 0 and 2 are enabled).
    fur.displayDensityScale(0.5f);
    vbo.indexBufferIsDirty();
    vbo.syncVBOs(changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(vbo.highlightedStrandTipsIndexBuffer().size(), 2u);
    fur.displayDensityScale(0.0f);
    vbo.indexBufferIsDirty();
    vbo.syncVBOs(changed);
    EXPECT_TRUE(vbo.displayedStrandsIndexBuffer().empty());
    EXPECT_NE(vbo.vertexBufferId(), 0u);
}

TEST_F(StrandsVBO, FullUploadHoldsPositionsColoursAndTangents) {
    grow(40);
    YGLMavoFur drawer(fur);
    bool changed = false;
    drawer.strandsVBO().syncVBOs(changed);
    const auto layout = YGLMavoStrandsLayout::forVertices(fur.vertexBuffer().size());
    const auto bytes = readBuffer(GL_ARRAY_BUFFER, drawer.strandsVBO().vertexBufferId(), layout.size);
    const std::size_t n = fur.vertexBuffer().size();
    EXPECT_EQ(0, std::memcmp(bytes.data(), fur.vertexBuffer().positions.data(), 12 * n));
    EXPECT_EQ(0, std::memcmp(bytes.data() + layout.colourOffset, fur.vertexBuffer().colours.data(), 4 * n));
    // Tangents: the packed direction of the neighbouring edges, here checked for sign only; the pass's
    // precision has its own test.
    for (std::size_t i = 0; i < n; i += 5) {
        std::uint32_t packed;
        std::memcpy(&packed, bytes.data() + layout.tangentOffset + 4 * i, 4);
        const float ty = float((packed >> 10) & 1023u) / 511.5f - 1.0f;
        EXPECT_GT(ty, 0.5f) << i;  // every strand rises in y
    }
    EXPECT_FALSE(drawer.strandsVBO().positionsDirty());
}

TEST_F(StrandsVBO, PartialUploadEqualsFullUpload) {
    grow(100);
    YGLMavoFur drawer(fur);
    YGLMavoStrandsVBO& vbo = drawer.strandsVBO();
    bool changed = false;
    vbo.syncVBOs(changed);
    const std::vector<std::size_t> moved = {0, 3, 31, 32, 63, 64, 65, 77, 98, 99};
    bend(moved, 0.05f);
    std::vector<const YMavoStrand*> marked;
    for (std::size_t k : moved) marked.push_back(fur.strand(k));
    vbo.setDirtyStrands(marked.data(), marked.size());
    vbo.setDirtyPositions();
    vbo.syncVBOs(changed);
    EXPECT_EQ(vbo.stagedStrandIds().size(), moved.size());
    expectEqualsAWholeUpload(readBuffer(GL_ARRAY_BUFFER, vbo.vertexBufferId(), bufferBytes()));
}

// A partial update of a groom whose positions pass one storage block of the context is scattered through
// block-sized ranges: it stays partial (strands changed but not marked keep what the buffer held) and
// leaves the buffer as a whole upload of the same strands does.
TEST_F(StrandsVBO, APartialUpdatePastOneStorageBlockStaysPartial) {
    GLint64 block = 0;
    glGetInteger64v(GL_MAX_SHADER_STORAGE_BLOCK_SIZE, &block);
    ASSERT_GT(block, 0);
    const std::size_t n = fur.numVerticesPerStrand();
    const std::size_t strands = std::size_t(block) / (12 * n) + 100;
    ASSERT_LT(strands, std::size_t(1) << 24) << "a groom past the block would not fit a test";
    grow(strands);
    ASSERT_GT(12 * fur.vertexBuffer().size(), std::size_t(block));
    YGLMavoFur drawer(fur);
    YGLMavoStrandsVBO& vbo = drawer.strandsVBO();
    bool changed = false;
    vbo.syncVBOs(changed);
    // Marked strands in the first block's range and past it, and an unmarked one in each.
    const std::vector<std::size_t> moved = {0, 7, strands / 2, strands - 1};
    const std::vector<std::size_t> unmarked = {1, strands - 2};
    std::vector<std::vector<Yvec3<float>>> before;
    for (std::size_t k : unmarked)
        before.emplace_back(fur.strand(k)->vertices(), fur.strand(k)->vertices() + n);
    bend(moved, 0.05f);
    bend(unmarked, 0.05f);
    std::vector<const YMavoStrand*> marked;
    for (std::size_t k : moved) marked.push_back(fur.strand(k));
    vbo.setDirtyStrands(marked.data(), marked.size());
    vbo.setDirtyPositions();
    vbo.syncVBOs(changed);
    EXPECT_EQ(vbo.stagedStrandIds().size(), moved.size());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const auto partial = readBuffer(GL_ARRAY_BUFFER, vbo.vertexBufferId(), bufferBytes());
    for (std::size_t u = 0; u < unmarked.size(); ++u) {
        EXPECT_EQ(0, std::memcmp(partial.data() + 12 * n * unmarked[u], before[u].data(), 12 * n))
            << "strand " << unmarked[u] << " was not marked but was uploaded";
        std::copy(before[u].begin(), before[u].end(), fur.strand(unmarked[u])->vertices());
    }
    expectEqualsAWholeUpload(partial);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(StrandsVBO, UpdateKindByDirtyCount) {
    grow(100);
    YGLMavoFur drawer(fur);
    YGLMavoStrandsVBO& vbo = drawer.strandsVBO();
    bool changed = false;
    vbo.syncVBOs(changed);
    const struct {
        std::uint64_t dirty;
        bool colours;
        int kind;
    } table[] = {{25, false, 1}, {26, false, 2}, {1, true, 2}, {0, false, 0}};
    for (const auto& row : table) {
        if (row.dirty)
            vbo.setDirtyStrandsRange(10, 10 + row.dirty);
        else
            vbo.setDirtyStrands(std::vector<unsigned long long>{});
        if (row.colours) vbo.setDirtyColours();
        EXPECT_EQ(vbo.buildUpdateVBOData(), row.kind) << row.dirty;
        // Settle: the flags the direct call left are taken by a whole synchronisation.
        vbo.setDirtyStrandsRange(0, 1);
        vbo.syncVBOs(changed);
        EXPECT_FALSE(vbo.coloursDirty());
    }
}

TEST_F(StrandsVBO, MarkingRules) {
    grow(65);
    YGLMavoFur drawer(fur);
    YGLMavoStrandsVBO& vbo = drawer.strandsVBO();
    bool changed = false;
    vbo.syncVBOs(changed);
    EXPECT_FALSE(vbo.dirtyStrandsPending());
    vbo.setDirtyStrandsRange(10, 5);
    EXPECT_FALSE(vbo.dirtyStrandsPending());
    // Words beyond the strand count are dropped, bits past it cleared before counting.
    vbo.setDirtyStrands(std::vector<unsigned long long>{0ull, ~0ull, ~0ull});
    ASSERT_EQ(vbo.dirtyStrands().size(), 2u);
    EXPECT_EQ(vbo.buildUpdateVBOData(), 1);
    EXPECT_EQ(vbo.stagedStrandIds().size(), 1u);
    EXPECT_EQ(vbo.stagedStrandIds()[0], 64u);

    // Positions dirty but no strand marked: nothing goes up and the flag stays.
    bend({5}, 0.2f);
    vbo.setDirtyPositions();
    vbo.syncVBOs(changed);
    EXPECT_TRUE(vbo.positionsDirty());
    const auto before = readBuffer(GL_ARRAY_BUFFER, vbo.vertexBufferId(), 12 * fur.vertexBuffer().size());
    EXPECT_NE(0, std::memcmp(before.data(), fur.vertexBuffer().positions.data(), before.size()));
    vbo.setDirtyStrandsRange(5, 6);
    vbo.syncVBOs(changed);
    EXPECT_FALSE(vbo.positionsDirty());
    const auto after = readBuffer(GL_ARRAY_BUFFER, vbo.vertexBufferId(), 12 * fur.vertexBuffer().size());
    EXPECT_EQ(0, std::memcmp(after.data(), fur.vertexBuffer().positions.data(), after.size()));
}

// A range marks exactly its strands below the strand count, on top of what was marked, across word edges.
TEST_F(StrandsVBO, RangeMarksExactlyItsStrands) {
    grow(200);
    YGLMavoFur drawer(fur);
    YGLMavoStrandsVBO& vbo = drawer.strandsVBO();
    bool changed = false;
    const std::uint64_t ranges[][2] = {{0, 1},   {63, 64},  {63, 65},  {64, 128}, {5, 70},  {1, 199},
                                       {0, 200}, {130, 131}, {190, 500}, {127, 129}, {0, 64}, {65, 127}};
    for (const auto& first : ranges) {
        for (const auto& second : ranges) {
            vbo.setDirtyStrandsRange(0, 1);
            vbo.syncVBOs(changed);
            std::vector<unsigned long long> want = vbo.dirtyStrands();
            for (const auto* r : {first, second}) {
                vbo.setDirtyStrandsRange(r[0], r[1]);
                for (std::uint64_t k = r[0]; k < std::min<std::uint64_t>(r[1], fur.numStrands()); ++k)
                    want[k >> 6] |= 1ull << (k & 63);
            }
            ASSERT_EQ(want, vbo.dirtyStrands()) << first[0] << ".." << first[1] << " then " << second[0]
                                                << ".." << second[1];
            EXPECT_TRUE(vbo.dirtyStrandsPending());
        }
    }
}

TEST_F(StrandsVBO, EmptyGroomMakesNoGLObject) {
    YGLMavoFur drawer(fur);
    bool changed = false;
    drawer.strandsVBO().syncVBOs(changed);
    EXPECT_TRUE(changed);  // the rebuilt (empty) lists still wait for upload
    EXPECT_EQ(drawer.strandsVBO().vertexBufferId(), 0u);
    EXPECT_EQ(drawer.strandsVBO().strandUVsTextureId(), 0u);
}

TEST_F(StrandsVBO, VertexCountChangeRecreatesEverything) {
    grow(10);
    YGLMavoFur drawer(fur);
    YGLMavoStrandsVBO& vbo = drawer.strandsVBO();
    bool changed = false;
    vbo.syncVBOs(changed);
    vbo.syncVBOs(changed);
    EXPECT_FALSE(changed);
    grow(3);
    markAll(vbo);
    vbo.indexBufferIsDirty();
    vbo.syncVBOs(changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(vbo.mainBufferVertices(), 13u * 12u);
    EXPECT_EQ(vbo.highlightedStrandTipsIndexBuffer().size(), 13u);
    const auto bytes = readBuffer(GL_ARRAY_BUFFER, vbo.vertexBufferId(), 12 * fur.vertexBuffer().size());
    EXPECT_EQ(0, std::memcmp(bytes.data(), fur.vertexBuffer().positions.data(), bytes.size()));
}

TEST_F(StrandsVBO, StrandTextureHoldsRootUVsAndWidthScales) {
    grow(17);
    YGLMavoFur drawer(fur);
    bool changed = false;
    drawer.strandsVBO().syncVBOs(changed);
    int cols = 0, rows = 0;
    drawer.strandsVBO().strandUVsTextureSize(cols, rows);
    EXPECT_EQ(cols, 4);
    EXPECT_EQ(rows, 5);
    glBindTexture(GL_TEXTURE_2D, drawer.strandsVBO().strandUVsTextureId());
    GLint w = 0, h = 0, format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    std::vector<float> texels(std::size_t(cols * rows * 3));
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(w, cols);
    EXPECT_EQ(h, rows);
    EXPECT_EQ(format, GL_RGB32F);
    for (std::size_t k = 0; k < fur.numStrands(); ++k) {
        EXPECT_FLOAT_EQ(texels[3 * k], float(k) * 0.01f) << k;
        EXPECT_FLOAT_EQ(texels[3 * k + 1], 1.0f - float(k) * 0.02f) << k;
        EXPECT_NEAR(texels[3 * k + 2], float((k * 29) % 256) / 255.0f, 0.5f / 255.0f) << k;
    }
}

TEST_F(StrandsVBO, MarkingWaitsForSynchronisation) {
    grow(200);
    YGLMavoFur drawer(fur);
    YGLMavoStrandsVBO& vbo = drawer.strandsVBO();
    bool changed = false;
    vbo.syncVBOs(changed);
    // The owner marks from another thread while the draw thread synchronises; every mark ends up either
    // in this synchronisation or waiting for the next, never half-taken.
    std::atomic<bool> stop{false};
    std::thread marker([&] {
        for (std::uint64_t k = 0; !stop; k = (k + 7) % 200) {
            vbo.setDirtyStrandsRange(k, k + 3);
            vbo.setDirtyPositions();
        }
    });
    for (int i = 0; i < 50; ++i) vbo.syncVBOs(changed);
    stop = true;
    marker.join();
    vbo.setDirtyStrandsRange(0, 200);
    vbo.setDirtyPositions();
    vbo.syncVBOs(changed);
    const auto bytes = readBuffer(GL_ARRAY_BUFFER, vbo.vertexBufferId(), 12 * fur.vertexBuffer().size());
    EXPECT_EQ(0, std::memcmp(bytes.data(), fur.vertexBuffer().positions.data(), bytes.size()));
    EXPECT_FALSE(vbo.positionsDirty());
}

}  // namespace

namespace {

// A groom whose viewport draw passes what the process can still take (an address-space limit a few MiB
// past what it holds and its threads' heaps) is not drawn: the warning gives the strands, their vertices
// and both sizes, no buffer is made and the draw goes on; with the limit lifted the same groom is drawn.
TEST_F(StrandsVBO, ADrawPastTheProcessesMemoryMakesNoBuffers) {
    grow(200000);
    const auto child = [&] {
        std::stringbuf warned;
        std::streambuf* before = yMavoWarn.streamBuffer;
        yMavoWarn.streamBuffer = &warned;
        if (!mavotest::limitAddressSpace(std::uint64_t(8) << 20)) std::_Exit(4);
        YGLMavoFur drawer(fur);
        YGLMavoStrandsVBO& vbo = drawer.strandsVBO();
        bool changed = false;
        vbo.syncVBOs(changed);
        vbo.syncVBOs(changed);
        yMavoMsg.flush();
        const std::string text = warned.str();
        const std::string start =
            "YGLMavoStrandsVBO: the viewport draw of 200000 strands of 12 vertices needs ";
        if (text.find(start) != 0 || text.find(start, 1) != std::string::npos ||
            text.find(" bytes: the strands are not drawn.") == std::string::npos ||
            vbo.vertexBufferId() != 0) {
            std::fprintf(stderr, "not refused once: buffer %u; %s\n", vbo.vertexBufferId(), text.c_str());
            std::_Exit(5);
        }
        if (!mavotest::liftAddressSpaceLimit()) std::_Exit(6);
        vbo.syncVBOs(changed);
        yMavoWarn.streamBuffer = before;
        std::_Exit(vbo.vertexBufferId() != 0 && glGetError() == GL_NO_ERROR ? 0 : 7);
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}

}  // namespace
