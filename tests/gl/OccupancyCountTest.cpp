// The shadow lookup's occupancy count on drivers with and without GL_ARB_gpu_shader5: the parallel bit
// count that stands in for bitCount gives the same counts, and so the same hairs in front, as bitCount;
// the hair fragment stage compiles both ways.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "GLTestSupport.h"
#include "YGL4.h"
#include "YGLMavoFurGLSLModules.h"
#include "YgloShaderModules.h"

namespace {

using gltest::GLTest;
using Frag = YGLMavoFurGLSLFragShaderModule;

bool driverOffers(const char* extension) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
        if (std::strcmp(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i))), extension) == 0)
            return true;
    return false;
}

struct Counted {
    std::vector<std::uint32_t> counts;
    std::vector<float> hairs;
};

// Inputs of invocation i: the word, slice k = i mod 32, slab amount 2 + (i mod 7), fraction (i mod 5) / 4.
float amountOf(std::size_t i) { return 2.0f + float(i % 7); }
float fractionOf(std::size_t i) { return float(i % 5) * 0.25f; }

Counted runOnGPU(const std::vector<std::uint32_t>& words, bool withoutExtension) {
    const std::string source = std::string("#version 430 core\n") +
                               (withoutExtension ? "#define YMAVOGL_WITHOUT_GPU_SHADER5\n" : "") +
                               YMAVO_GLSL_OCCUPANCY_COUNT R"(
layout(local_size_x = 64) in;
layout(location = 0) uniform uint N;
layout(std430, binding = 0) readonly buffer WordsBlock { uint words[]; };
layout(std430, binding = 1) writeonly buffer CountsBlock { uint counts[]; };
layout(std430, binding = 2) writeonly buffer HairsBlock { float hairs[]; };
void main() {
    uint i = gl_GlobalInvocationID.x;
    if (i >= N) return;
    counts[i] = yMavo_bitCount(words[i]);
    hairs[i] = yMavo_slabHairs(words[i], int(i % 32u), 2.0 + float(i % 7u), float(i % 5u) * 0.25);
}
)";
    Counted out;
    YGL4::ShadersBase program("occupancy count");
    EXPECT_TRUE(program.startAddingShaders() && program.addShader(GL_COMPUTE_SHADER, source) &&
                program.stopAddingShaders());
    if (program.shaderProgramID() == 0) return out;
    const GLuint n = GLuint(words.size());
    GLuint buffers[3];
    glGenBuffers(3, buffers);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffers[0]);
    glBufferData(GL_SHADER_STORAGE_BUFFER, GLsizeiptr(4 * n), words.data(), GL_STATIC_DRAW);
    for (int b = 1; b < 3; ++b) {
        glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffers[b]);
        glBufferData(GL_SHADER_STORAGE_BUFFER, GLsizeiptr(4 * n), nullptr, GL_STATIC_READ);
    }
    for (int b = 0; b < 3; ++b) glBindBufferBase(GL_SHADER_STORAGE_BUFFER, GLuint(b), buffers[b]);
    glUseProgram(program.shaderProgramID());
    glUniform1ui(0, n);
    glDispatchCompute((n + 63) / 64, 1, 1);
    glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
    glUseProgram(0);
    out.counts.resize(n);
    out.hairs.resize(n);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffers[1]);
    glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, GLsizeiptr(4 * n), out.counts.data());
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffers[2]);
    glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, GLsizeiptr(4 * n), out.hairs.data());
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    glDeleteBuffers(3, buffers);
    program.destroy();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    return out;
}

TEST_F(GLTest, ParallelBitCountGivesBitCountsHairs) {
    // The driver here has the extension, so the first run really takes bitCount.
    ASSERT_TRUE(driverOffers("GL_ARB_gpu_shader5"));
    std::vector<std::uint32_t> words = {0u, 1u, 0x80000000u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0xFFFFFFFEu,
                                        0x55555555u, 0xAAAAAAAAu, 0x0F0F0F0Fu, 0xF0F0F0F0u, 0x00FF00FFu, 0x01010101u};
    std::mt19937 rng(91);
    for (int i = 0; i < 4096; ++i) words.push_back(std::uint32_t(rng()) & std::uint32_t(rng()));
    for (int bit = 0; bit < 32; ++bit) words.push_back(1u << bit);

    const Counted withExtension = runOnGPU(words, false);
    const Counted parallel = runOnGPU(words, true);
    ASSERT_EQ(withExtension.counts.size(), words.size());
    ASSERT_EQ(parallel.counts.size(), words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        const unsigned expected = unsigned(__builtin_popcount(words[i]));
        EXPECT_EQ(withExtension.counts[i], expected) << std::hex << words[i];
        EXPECT_EQ(parallel.counts[i], expected) << std::hex << words[i];
        // The same counts give the same hairs in front, bit for bit.
        EXPECT_EQ(parallel.hairs[i], withExtension.hairs[i]) << i;
        // And the hairs are the slab's amount spread over its occupied slices.
        const unsigned k = unsigned(i % 32);
        const unsigned inFront = k == 0 ? 0u : unsigned(__builtin_popcount(words[i] & ~(0xFFFFFFFFu >> k)));
        const float perSlice = amountOf(i) / float(expected > 0 ? expected : 1);
        const float reference = (float(inFront) + fractionOf(i)) * perSlice;
        EXPECT_NEAR(parallel.hairs[i], reference, 1e-5f * amountOf(i)) << i;
    }
}

// The hair fragment stage with shadows builds with the parallel count as well.
TEST_F(GLTest, ShadowedFragmentStageCompilesWithoutTheExtensionsBitCount) {
    Yglo::ShaderModuleOptions<Frag> options;
    options.set(Frag::YMAVOGL_OPTION_LIGHT_SHADOWS).set(Frag::YMAVOGL_OPTION_OSM_BILINEAR).set(
        Frag::YMAVOGL_OPTION_NUM_HAIRS);
    for (const char* extra : {"", "#define YMAVOGL_WITHOUT_GPU_SHADER5\n"}) {
        SCOPED_TRACE(extra);
        Yglo::Shader shader(Frag::shader_type);
        Yglo::ShaderModuleManager::setSource(
            shader, Yglo::ShaderModuleManager::header(options) + "#define YMAVOGL_OPTION_LIGHT_COUNT 2\n" + extra,
            Frag::shader_code);
        EXPECT_NO_THROW(shader.compile());
    }
}

}  // namespace
