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

/// The option's macro name; a value past the module's options writes "YGLO_INVALID_OPTION".
std::ostream& operator<<(std::ostream& out, YGLMavoFurGLSLVertShaderModule::option_enum_type option);
std::ostream& operator<<(std::ostream& out, YGLMavoFurGLSLGeoShaderModule::option_enum_type option);
std::ostream& operator<<(std::ostream& out, YGLMavoFurGLSLFragShaderModule::option_enum_type option);
