// The GPU tangent and strand-copy passes, checked against a double-precision CPU reference.
#include <cmath>
#include <cstdint>
#include <vector>

#include "GLTestSupport.h"
#include "YGLMavoStrandPasses.h"
#include "YGLMavoStrandsLayout.h"

using gltest::GLTest;

namespace {

std::uint32_t packedReference(const double t[3]) {
    const double len = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
    std::uint32_t packed = 0;
    for (int c = 0; c < 3; ++c) packed |= std::uint32_t((t[c] / len + 1.0) * 511.5) << (10 * c);
    return packed;
}

// Reference tangents: incoming plus outgoing edge, the root and the tip taking one each.
std::vector<std::uint32_t> referenceTangents(const std::vector<float>& p, unsigned perStrand) {
    const size_t n = p.size() / 3;
    std::vector<std::uint32_t> out(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t j = i % perStrand;
        double t[3] = {0, 0, 0};
        for (int c = 0; c < 3; ++c) {
            if (j > 0) t[c] += double(p[3 * i + c]) - double(p[3 * (i - 1) + c]);
            if (j + 1 < perStrand) t[c] += double(p[3 * (i + 1) + c]) - double(p[3 * i + c]);
        }
        out[i] = packedReference(t);
    }
    return out;
}

int componentDistance(std::uint32_t a, std::uint32_t b) {
    int worst = 0;
    for (int c = 0; c < 3; ++c)
        worst = std::max(worst, std::abs(int((a >> (10 * c)) & 1023u) - int((b >> (10 * c)) & 1023u)));
    return worst + int((a >> 30) != (b >> 30)) * 1024;
}

using gltest::makeBuffer;
using gltest::readBack;

// A wavy groom: strands side by side, each bending in all three axes.
std::vector<float> wavyStrands(unsigned strands, unsigned perStrand) {
    std::vector<float> p;
    for (unsigned s = 0; s < strands; ++s)
        for (unsigned j = 0; j < perStrand; ++j) {
            p.push_back(float(s) * 0.1f + 0.05f * std::sin(0.7f * float(j) + float(s)));
            p.push_back(0.2f * float(j));
            p.push_back(0.03f * std::cos(1.3f * float(j) * float(s % 5 + 1)));
        }
    return p;
}

}  // namespace

TEST_F(GLTest, TangentPassMatchesTheReferenceAcrossGroupsAndStrandEnds) {
    for (const auto& [strands, perStrand] :
         {std::pair<unsigned, unsigned>{2, 5}, {57, 9}, {100, 12}, {1, 2}}) {
        const auto positions = wavyStrands(strands, perStrand);
        const std::uint64_t n = positions.size() / 3;
        const unsigned buffer = makeBuffer(positions, {});
        ASSERT_TRUE(yMavoGLUpdateVertexTangents(buffer, n, perStrand));
        const auto got =
            readBack<std::uint32_t>(buffer, YGLMavoStrandsLayout::forVertices(n).tangentOffset, n);
        const auto want = referenceTangents(positions, perStrand);
        for (size_t i = 0; i < n; ++i)
            // Truncation of a float against a double may land one step apart.
            EXPECT_LE(componentDistance(got[i], want[i]), 1)
                << strands << "x" << perStrand << " vertex " << i;
        glDeleteBuffers(1, &buffer);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A groom of more vertices than one dispatch of the context reaches (GL_MAX_COMPUTE_WORK_GROUP_COUNT groups
// of 512) and whose positions pass one storage block (GL_MAX_SHADER_STORAGE_BLOCK_SIZE) is taken in
// dispatches of whole strands that each fit: every vertex gets its tangent, the last ones too, and the
// context reports no error.
TEST_F(GLTest, TangentPassSplitsAtTheContextsDispatchLimits) {
    GLint groups = 0;
    GLint64 block = 0;
    glGetIntegeri_v(GL_MAX_COMPUTE_WORK_GROUP_COUNT, 0, &groups);
    glGetInteger64v(GL_MAX_SHADER_STORAGE_BLOCK_SIZE, &block);
    ASSERT_GT(groups, 0);
    ASSERT_GT(block, 0);
    const unsigned perStrand = 7;
    const std::uint64_t most = std::max(std::uint64_t(groups) * 512, std::uint64_t(block) / 12);
    ASSERT_LT(most, std::uint64_t(1) << 27) << "a groom past these limits would not fit a test";
    const unsigned strands = unsigned(most / perStrand) + 1000;
    const auto positions = wavyStrands(strands, perStrand);
    const std::uint64_t n = positions.size() / 3;
    const unsigned buffer = makeBuffer(positions, {});
    ASSERT_TRUE(yMavoGLUpdateVertexTangents(buffer, n, perStrand));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const auto got = readBack<std::uint32_t>(buffer, YGLMavoStrandsLayout::forVertices(n).tangentOffset, n);
    const auto want = referenceTangents(positions, perStrand);
    std::size_t wrong = 0, first = n;
    for (std::size_t i = 0; i < n; ++i)
        if (componentDistance(got[i], want[i]) > 1) {
            ++wrong;
            first = std::min(first, i);
        }
    EXPECT_EQ(wrong, 0u) << "of " << n << " vertices, the first at " << first;
    glDeleteBuffers(1, &buffer);
}

TEST_F(GLTest, StraightStrandAlongXPacksToTheTopOfX) {
    // 513 vertices: two groups, the second with one live invocation; loads past the end are clamped.
    std::vector<float> positions;
    for (int i = 0; i < 513; ++i) positions.insert(positions.end(), {float(i % 19) * 0.5f, 2.0f, -1.0f});
    const unsigned buffer = makeBuffer(positions, {});
    // Guard words after the tangents must stay untouched.
    const auto layout = YGLMavoStrandsLayout::forVertices(513);
    const std::vector<std::uint32_t> guard(16, 0xDEADBEEFu);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferSubData(GL_ARRAY_BUFFER, GLintptr(layout.tangentOffset + 4 * 513), 64, guard.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ASSERT_TRUE(yMavoGLUpdateVertexTangents(buffer, 513, 19));
    const auto got = readBack<std::uint32_t>(buffer, layout.tangentOffset, 513 + 16);
    const std::uint32_t plusX = 1023u | (511u << 10) | (511u << 20);
    for (int i = 0; i < 513; ++i) EXPECT_EQ(got[size_t(i)], plusX) << i;
    for (int k = 0; k < 16; ++k) EXPECT_EQ(got[size_t(513 + k)], 0xDEADBEEFu);
    glDeleteBuffers(1, &buffer);
}

TEST_F(GLTest, StrandCopyScattersStagedStrandsAndSkipsForeignIds) {
    const unsigned strands = 40, perStrand = 6;
    const auto mainPositions = wavyStrands(strands, perStrand);
    std::vector<std::uint32_t> mainColours(strands * perStrand);
    for (size_t i = 0; i < mainColours.size(); ++i) mainColours[i] = std::uint32_t(i);
    const unsigned main = makeBuffer(mainPositions, mainColours);
    ASSERT_TRUE(yMavoGLUpdateVertexTangents(main, strands * perStrand, perStrand));

    // Three staged strands bound for 7, 39 and (out of range) 40.
    const std::vector<std::uint32_t> ids{7, 39, 40};
    std::vector<float> staged = wavyStrands(3, perStrand);
    for (float& v : staged) v += 10.0f;
    std::vector<std::uint32_t> stagedColours(3 * perStrand);
    for (size_t i = 0; i < stagedColours.size(); ++i) stagedColours[i] = 0xAB000000u + std::uint32_t(i);
    const unsigned staging = makeBuffer(staged, stagedColours);
    ASSERT_TRUE(yMavoGLUpdateVertexTangents(staging, 3 * perStrand, perStrand));
    unsigned idBuffer = 0;
    glGenBuffers(1, &idBuffer);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, idBuffer);
    glBufferData(GL_SHADER_STORAGE_BUFFER, GLsizeiptr(4 * ids.size()), ids.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);

    const auto before = readBack<std::uint32_t>(
        main, YGLMavoStrandsLayout::forVertices(strands * perStrand).tangentOffset, strands * perStrand);
    ASSERT_TRUE(yMavoGLCopyStagedStrands(main, strands * perStrand, staging, 3 * perStrand, idBuffer, 3,
                                         strands, perStrand));
    const auto nl = YGLMavoStrandsLayout::forVertices(strands * perStrand);
    const auto positions = readBack<float>(main, 0, 3 * strands * perStrand);
    const auto tangents = readBack<std::uint32_t>(main, nl.tangentOffset, strands * perStrand);
    const auto colours = readBack<std::uint32_t>(main, nl.colourOffset, strands * perStrand);
    const auto stagedTangents = readBack<std::uint32_t>(
        staging, YGLMavoStrandsLayout::forVertices(3 * perStrand).tangentOffset, 3 * perStrand);

    for (unsigned s = 0; s < strands; ++s) {
        const int from = s == 7 ? 0 : s == 39 ? 1 : -1;
        for (unsigned j = 0; j < perStrand; ++j) {
            const size_t v = s * perStrand + j;
            if (from < 0) {
                EXPECT_EQ(colours[v], mainColours[v]);
                EXPECT_EQ(tangents[v], before[v]);
                EXPECT_EQ(positions[3 * v], mainPositions[3 * v]);
            } else {
                const size_t w = size_t(from) * perStrand + j;
                EXPECT_EQ(colours[v], stagedColours[w]) << s << "," << j;
                EXPECT_EQ(tangents[v], stagedTangents[w]);
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(positions[3 * v + size_t(c)], staged[3 * w + size_t(c)]);
            }
        }
    }
    glDeleteBuffers(1, &main);
    glDeleteBuffers(1, &staging);
    glDeleteBuffers(1, &idBuffer);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The copy of staged strands is split by the context's work-group count as well as by its storage block:
// strands of 4 vertices, more staged than one dispatch's groups of 32 take (GL_MAX_COMPUTE_WORK_GROUP_COUNT
// x 32) but fewer than one storage block holds, so that only the work-group count splits them. Every staged
// strand lands in its slot, the last ones too, and the context reports no error; split by the block alone,
// the one dispatch would ask for more groups than the context runs.
TEST_F(GLTest, StrandCopySplitsAtTheWorkGroupCountWhereTheBlockWouldTakeThemAll) {
    GLint groups = 0;
    GLint64 block = 0;
    glGetIntegeri_v(GL_MAX_COMPUTE_WORK_GROUP_COUNT, 0, &groups);
    glGetInteger64v(GL_MAX_SHADER_STORAGE_BLOCK_SIZE, &block);
    ASSERT_GT(groups, 0);
    ASSERT_GT(block, 0);
    const unsigned perStrand = 4;
    const std::uint64_t byGroups = std::uint64_t(groups) * 32,
                        byBlock = std::uint64_t(block) / (12 * perStrand);
    ASSERT_LT(byGroups + 200000, byBlock) << "the work-group count is the smaller limit of this context";
    ASSERT_LT(byGroups, std::uint64_t(1) << 23) << "a groom past it would not fit a test";
    const unsigned strands = unsigned(byGroups + 100000);
    // Every strand staged, bound for the slot in reverse order.
    const std::vector<float> mainPositions(3 * std::size_t(strands) * perStrand, 0.0f);
    const unsigned main = makeBuffer(mainPositions, {});
    std::vector<float> staged(3 * std::size_t(strands) * perStrand);
    std::vector<std::uint32_t> stagedColours(std::size_t(strands) * perStrand), ids(strands);
    for (unsigned k = 0; k < strands; ++k) {
        ids[k] = strands - 1 - k;
        for (unsigned j = 0; j < perStrand; ++j) {
            const std::size_t v = std::size_t(k) * perStrand + j;
            staged[3 * v] = float(k);
            staged[3 * v + 1] = float(j);
            staged[3 * v + 2] = 1.0f;
            stagedColours[v] = std::uint32_t(v);
        }
    }
    const unsigned staging = makeBuffer(staged, stagedColours);
    unsigned idBuffer = 0;
    glGenBuffers(1, &idBuffer);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, idBuffer);
    glBufferData(GL_SHADER_STORAGE_BUFFER, GLsizeiptr(4 * ids.size()), ids.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    EXPECT_TRUE(yMavoGLCopyStagedStrands(main, std::uint64_t(strands) * perStrand, staging,
                                         std::uint64_t(strands) * perStrand, idBuffer, strands, strands,
                                         perStrand));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const std::uint64_t n = std::uint64_t(strands) * perStrand;
    const auto positions = readBack<float>(main, 0, 3 * n);
    const auto colours = readBack<std::uint32_t>(main, YGLMavoStrandsLayout::forVertices(n).colourOffset, n);
    std::size_t wrong = 0, first = strands;
    for (unsigned s = 0; s < strands; ++s) {
        const unsigned from = strands - 1 - s;
        bool right = true;
        for (unsigned j = 0; j < perStrand; ++j) {
            const std::size_t v = std::size_t(s) * perStrand + j, w = std::size_t(from) * perStrand + j;
            right = right && positions[3 * v] == float(from) && positions[3 * v + 1] == float(j) &&
                    positions[3 * v + 2] == 1.0f && colours[v] == stagedColours[w];
        }
        if (!right) {
            ++wrong;
            first = std::min<std::size_t>(first, s);
        }
    }
    EXPECT_EQ(wrong, 0u) << "of " << strands << " strands, the first at " << first;
    glDeleteBuffers(1, &main);
    glDeleteBuffers(1, &staging);
    glDeleteBuffers(1, &idBuffer);
}

// How many items one dispatch takes. A pass that fits one dispatch whole starts its ranges at offset 0 and is
// not cut to an aligned multiple: a groom of a few long strands on a context at the GL minimums (a 16 MiB
// block, 256-byte offsets) must not be refused because 32 x 256 such strands would pass one block.
TEST(DispatchSplit, APassThatFitsOneDispatchIsTakenWholeAndALargerOneInAlignedMultiples) {
    const YGLMavoDispatchLimits minimums{65535, std::uint64_t(1) << 24, 256};
    const YGLMavoDispatchLimits llvmpipe{65535, std::uint64_t(1) << 27, 16};
    struct Case {
        const char* what;
        YGLMavoDispatchLimits limits;
        std::uint64_t perGroup, bytesPerItem, granularity, total, expected;
    };
    const Case cases[] = {
        // 6,990 strands of 200 vertices fit the block; the search's granularity is 32 x 256 strands.
        {"few long strands at the minimums", minimums, 32, 12 * 200, 32 * 256, 100, 100},
        {"as many as fit the block", minimums, 32, 12 * 200, 32 * 256, 6990, 6990},
        {"one past the block, with no aligned multiple within it", minimums, 32, 12 * 200, 32 * 256, 6991, 0},
        // The block holds 2,796,202 strands of 4 vertices; the work groups take 2,097,120.
        {"past the work-group count", llvmpipe, 32, 48, 32 * 16, 3000000, 2096640},
        {"within both", llvmpipe, 32, 48, 32 * 16, 2097120, 2097120},
        {"past the block before the work groups", minimums, 512, 12, 256, 2000000, 1398016},
    };
    for (const Case& c : cases)
        EXPECT_EQ(yMavoGLItemsPerDispatch(c.limits, c.perGroup, c.bytesPerItem, c.granularity, c.total),
                  c.expected)
            << c.what;
}
