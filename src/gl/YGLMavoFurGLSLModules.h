#pragma once
// The hair shader modules: a vertex stage that draws strands as lines or feeds camera-facing ribbons, the
// geometry stage that makes the ribbons, and the fragment stage. Variants are chosen through
// Yglo::ShaderModuleManager; YMAVOGL_OPTION_LIGHT_COUNT is always given as a valued option.
#include <GL/gl.h>
#include <GL/glext.h>

#include <ostream>

struct YGLMavoFurGLSLVertShaderModule {
    enum option_enum_type : int {
        YMAVOGL_OPTION_LIGHT_COUNT,
        YMAVOGL_OPTION_LIGHT_SHADOWS,
        YMAVOGL_OPTION_WIDTH,
        YMAVOGL_OPTION_TIP_SCALE,
        YMAVOGL_OPTION_PACKED_TANGENT,
        YMAVOGL_OPTION_GEO_VARYING_ARRAY,
    };
    static constexpr int option_count = 6;
    static constexpr unsigned shader_type = GL_VERTEX_SHADER;
    static const char* const shader_code;
};

struct YGLMavoFurGLSLGeoShaderModule {
    enum option_enum_type : int {
        YMAVOGL_OPTION_LIGHT_COUNT,
        YMAVOGL_OPTION_LIGHT_SHADOWS,
        YMAVOGL_OPTION_GEO_VARYING_ARRAY,
    };
    static constexpr int option_count = 3;
    static constexpr unsigned shader_type = GL_GEOMETRY_SHADER_EXT;
    static const char* const shader_code;
};

struct YGLMavoFurGLSLFragShaderModule {
    enum option_enum_type : int {
        YMAVOGL_OPTION_LIGHT_COUNT,
        YMAVOGL_OPTION_LIGHT_SHADOWS,
        YMAVOGL_OPTION_OSM_BILINEAR,
        YMAVOGL_OPTION_SPHERICAL_GAUSSIAN,
        YMAVOGL_OPTION_DIRECT_R,
        YMAVOGL_OPTION_DIRECT_TT,
        YMAVOGL_OPTION_DIRECT_TRT,
        YMAVOGL_OPTION_DIRECT_FBACK,
        YMAVOGL_OPTION_INDIRECT_R,
        YMAVOGL_OPTION_INDIRECT_TT,
        YMAVOGL_OPTION_INDIRECT_TRT,
        YMAVOGL_OPTION_INDIRECT_FBACK,
        YMAVOGL_OPTION_NUM_HAIRS,
        YMAVOGL_OPTION_DIRECT_FRACTION,
    };
    static constexpr int option_count = 14;
    static constexpr unsigned shader_type = GL_FRAGMENT_SHADER;
    static const char* const shader_code;
};

/// GLSL of the occupancy count of the shadow lookup, shared by the fragment stage and the tests:
/// yMavo_bitCount (the set bits of a 32-bit word: bitCount where GL_ARB_gpu_shader5 offers it, else
/// the classic parallel count; YMAVOGL_WITHOUT_GPU_SHADER5 takes the parallel count everywhere) and
/// yMavo_slabHairs, the hairs of one slab in front of slice k at a fraction of its depth.
#define YMAVO_GLSL_OCCUPANCY_COUNT                                                                   \
    "#if defined(GL_ARB_gpu_shader5) && !defined(YMAVOGL_WITHOUT_GPU_SHADER5)\n"                     \
    "uint yMavo_bitCount(uint word) { return uint(bitCount(word)); }\n"                              \
    "#else\n"                                                                                        \
    "uint yMavo_bitCount(uint word) {\n"                                                             \
    "    word = word - ((word >> 1u) & 0x55555555u);\n"                                              \
    "    word = (word & 0x33333333u) + ((word >> 2u) & 0x33333333u);\n"                              \
    "    word = (word + (word >> 4u)) & 0x0F0F0F0Fu;\n"                                              \
    "    return (word * 0x01010101u) >> 24u;\n"                                                      \
    "}\n"                                                                                            \
    "#endif\n"                                                                                       \
    "float yMavo_slabHairs(uint word, int k, float amount, float sliceFraction) {\n"                 \
    "    float occupied = max(float(yMavo_bitCount(word)), 1.0);\n"                                  \
    "    uint inFrontMask = k == 0 ? 0u : ~(0xFFFFFFFFu >> uint(k));\n"                               \
    "    float perSlice = amount / occupied;\n"                                                      \
    "    float low = float(yMavo_bitCount(word & inFrontMask)) * perSlice;\n"                        \
    "    return mix(low, low + perSlice, sliceFraction);\n"                                          \
    "}\n"

/// The option's macro name; a value past the module's options writes "YGLO_INVALID_OPTION".
std::ostream& operator<<(std::ostream& out, YGLMavoFurGLSLVertShaderModule::option_enum_type option);
std::ostream& operator<<(std::ostream& out, YGLMavoFurGLSLGeoShaderModule::option_enum_type option);
std::ostream& operator<<(std::ostream& out, YGLMavoFurGLSLFragShaderModule::option_enum_type option);
