// The shader module manager: one shared shader per module and option choice, its "#define" header, and the
// cache entry going with the last holder; the hair modules compile in the variants the drawer uses.
#include <sstream>
#include <string>

#include "GLTestSupport.h"
#include "YGLMavoFurGLSLModules.h"
#include "YgloShaderModules.h"

using gltest::GLTest;
using Vert = YGLMavoFurGLSLVertShaderModule;
using Geo = YGLMavoFurGLSLGeoShaderModule;
using Frag = YGLMavoFurGLSLFragShaderModule;
using Yglo::ShaderModuleManager;
using Yglo::ShaderModuleOptions;

namespace {

// Shaders are requested by option set, then compared by pointer to see whether they are shared and
// by source text to see what the options did to them. Sharing lasts only while a test holds the
// returned pointer, so the pointers are kept in locals. Only the last test compiles; the others
// look at identity, cache size and text.
std::string textOf(const Yglo::Shader& shader) { return shader.object().source(); }

TEST_F(GLTest, ModuleVariantsAreSharedPerOptionChoice) {
    ShaderModuleOptions<Vert> width;
    width.set(Vert::YMAVOGL_OPTION_WIDTH);
    const auto a = ShaderModuleManager::get(width);
    const auto b = ShaderModuleManager::get(width);
    EXPECT_EQ(a, b);
    const auto plain = ShaderModuleManager::get(ShaderModuleOptions<Vert>());
    EXPECT_NE(a, plain);
    // A valued option is part of the key even when its value is zero.
    const auto valued = ShaderModuleManager::get(width, ShaderModuleManager::Valued<Vert>(
                                                            std::make_pair(Vert::YMAVOGL_OPTION_LIGHT_COUNT, 0ul)));
    EXPECT_NE(a, valued);
    // Bits past the module's options change the key, not the text.
    ShaderModuleOptions<Vert> extra = width;
    // Bit 40 is no option of this module, so no define comes from it, but the key is taken from
    // the raw bits and a second shader with equal text results.
    extra.bits |= std::uint64_t(1) << 40;
    const auto c = ShaderModuleManager::get(extra);
    EXPECT_NE(a, c);
    EXPECT_EQ(textOf(*a), textOf(*c));
}

TEST_F(GLTest, CacheEntryLeavesWithTheLastHolder) {
    ShaderModuleOptions<Frag> options;
    options.set(Frag::YMAVOGL_OPTION_NUM_HAIRS);
    // The cache is reached through static calls and may already hold entries, so the counts are
    // checked relative to this one.
    const std::size_t before = ShaderModuleManager::cached<Frag>();
    auto shader = ShaderModuleManager::get(options);
    EXPECT_EQ(ShaderModuleManager::cached<Frag>(), before + 1);
    shader.reset();
    EXPECT_EQ(ShaderModuleManager::cached<Frag>(), before);
    auto again = ShaderModuleManager::get(options);
    EXPECT_EQ(ShaderModuleManager::cached<Frag>(), before + 1);
}

TEST_F(GLTest, HeaderLinesFollowTheOptionOrderThenTheValuedOption) {
    ShaderModuleOptions<Vert> options;
    // The options are set in the opposite order to the lines expected below: the header follows
    // the module's own option order, not the order of the calls.
    options.set(Vert::YMAVOGL_OPTION_WIDTH).set(Vert::YMAVOGL_OPTION_LIGHT_SHADOWS);
    const auto shader = ShaderModuleManager::get(
        options, ShaderModuleManager::Valued<Vert>(std::make_pair(Vert::YMAVOGL_OPTION_LIGHT_COUNT, 2ul)));
    const std::string text = textOf(*shader);
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(text.rfind("#version 150 compatibility\n#define YMAVOGL_OPTION_LIGHT_SHADOWS\n"
                         "#define YMAVOGL_OPTION_WIDTH\n#define YMAVOGL_OPTION_LIGHT_COUNT 2\n",
                         0),
              0u)
        << text.substr(0, 200);
    // The module text carries a version line of its own. It is commented out, because the
    // directive has to come before the defines and may appear only once.
    EXPECT_NE(text.find("//#version 150 compatibility"), std::string::npos);

    // No option at all: the version line, then its commented copy.
    const auto bare = ShaderModuleManager::get(ShaderModuleOptions<Geo>());
    EXPECT_EQ(textOf(*bare).rfind("#version 150 compatibility\n//#version 150 compatibility", 0), 0u);

    std::ostringstream names;
    names << Vert::option_enum_type(6) << " " << Frag::YMAVOGL_OPTION_DIRECT_FRACTION << " "
          << Geo::YMAVOGL_OPTION_GEO_VARYING_ARRAY;
    EXPECT_EQ(names.str(), "YGLO_INVALID_OPTION YMAVOGL_OPTION_DIRECT_FRACTION YMAVOGL_OPTION_GEO_VARYING_ARRAY");
}

TEST_F(GLTest, UnlitHairVariantsCompile) {
    // The masks are written as raw bits, 0, 4, 12 and 20, so reordering the module's options would
    // silently change which variants are compiled here.
    for (std::uint64_t bits : {0ull, 1ull << 2, (1ull << 2) | (1ull << 3), (1ull << 2) | (1ull << 4)}) {
        ShaderModuleOptions<Vert> options;
        options.bits = bits;
        EXPECT_NO_THROW(ShaderModuleManager::get(options)->compile()) << bits;
    }
    EXPECT_NO_THROW(ShaderModuleManager::get(ShaderModuleOptions<Geo>())->compile());
    EXPECT_NO_THROW(ShaderModuleManager::get(ShaderModuleOptions<Frag>())->compile());
}

}  // namespace
