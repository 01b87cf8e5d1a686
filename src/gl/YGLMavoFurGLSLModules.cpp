#include "YGLMavoFurGLSLModules.h"

// The stages are written for GLSL 1.50 in the compatibility profile: the built-in matrices and gl_Vertex
// stay, while the geometry stage declares its primitive types itself, so no driver needs the ARB geometry
// extension or program parameters set before linking.

const char* const YGLMavoFurGLSLVertShaderModule::shader_code = R"(#version 150 compatibility
#ifndef YMAVOGL_OPTION_LIGHT_COUNT
#define YMAVOGL_OPTION_LIGHT_COUNT 0
#endif
#if YMAVOGL_OPTION_LIGHT_COUNT > 0
struct YMavoGL_LightParameters {
    vec4 position;
    vec4 colour;
    mat4 matrix;
    bool shadow;
};
uniform YMavoGL_LightParameters yMavo_uLightParameters[YMAVOGL_OPTION_LIGHT_COUNT];
#endif
#if defined(YMAVOGL_OPTION_WIDTH) || YMAVOGL_OPTION_LIGHT_COUNT > 0
#ifdef YMAVOGL_OPTION_PACKED_TANGENT
in uint yMavo_aTangent;
#else
in vec3 yMavo_aTangent;
#endif
#endif
#ifdef YMAVOGL_OPTION_WIDTH
uniform float yMavo_uWidth;
uniform float yMavo_uWidthResizingScale;
uniform sampler2D yMavo_strandUVs;
uniform int yMavo_strandUVsTexWidth;
uniform int yMavo_strandUVsTexHeight;
uniform int yMavo_numVertsPerStrand;
out vec4 yMavo_vPosition1GeoIn;
#ifdef YMAVOGL_OPTION_TIP_SCALE
in float yMavo_aDistance;
uniform vec2 yMavo_uTipScaleOffset;
#endif
#endif
#if YMAVOGL_OPTION_LIGHT_COUNT > 0
#ifdef YMAVOGL_OPTION_WIDTH
out vec3 yMavo_vTangentGeoIn;
out vec3 yMavo_vEyePosGeoIn;
#if defined(YMAVOGL_OPTION_LIGHT_SHADOWS) && !defined(YMAVOGL_OPTION_GEO_VARYING_ARRAY)
out vec3 yMavo_vLightShadowCoords0GeoIn[YMAVOGL_OPTION_LIGHT_COUNT];
out vec3 yMavo_vLightShadowCoords1GeoIn[YMAVOGL_OPTION_LIGHT_COUNT];
#endif
#else
out vec3 yMavo_vTangent;
out vec3 yMavo_vEyePos;
#ifdef YMAVOGL_OPTION_LIGHT_SHADOWS
out vec3 yMavo_vLightShadowCoords[YMAVOGL_OPTION_LIGHT_COUNT];
#endif
#endif
#else
in vec3 yMavo_aColour;
#ifdef YMAVOGL_OPTION_WIDTH
out vec3 yMavo_vColourGeoIn;
#else
out vec3 yMavo_vColour;
#endif
#endif

void main() {
#if defined(YMAVOGL_OPTION_WIDTH) || YMAVOGL_OPTION_LIGHT_COUNT > 0
#ifdef YMAVOGL_OPTION_PACKED_TANGENT
    vec3 t = vec3(float(yMavo_aTangent & 1023u), float((yMavo_aTangent >> 10) & 1023u),
                  float((yMavo_aTangent >> 20) & 1023u)) / 511.5 - 1.0;
#else
    vec3 t = yMavo_aTangent / 511.5 - 1.0;
#endif
    vec3 eyeTangent = (gl_ModelViewMatrix * vec4(t, 0.0)).xyz;
    vec4 eyeH = gl_ModelViewMatrix * gl_Vertex;
    vec3 eyePos = eyeH.xyz / eyeH.w;
    vec3 eyeDir = -eyePos;
#endif
#ifdef YMAVOGL_OPTION_WIDTH
    float width = yMavo_uWidth * 0.5 * yMavo_uWidthResizingScale;
#ifdef YMAVOGL_OPTION_TIP_SCALE
    float tipScale = yMavo_uTipScaleOffset.x;
    float tipOffset = yMavo_uTipScaleOffset.y;
    width *= mix(1.0, tipScale, max(0.0, (yMavo_aDistance - tipOffset) / (1.0 - tipOffset)));
#endif
    int strand = gl_VertexID / yMavo_numVertsPerStrand;
    int column = strand % yMavo_strandUVsTexWidth;
    int row = strand / yMavo_strandUVsTexWidth;
    width *= texture2D(yMavo_strandUVs, vec2((float(column) + 0.5) / float(yMavo_strandUVsTexWidth),
                                             (float(row) + 0.5) / float(yMavo_strandUVsTexHeight))).z;
    vec3 side = normalize(cross(eyeDir, eyeTangent)) * width;
    gl_Position = gl_ProjectionMatrix * vec4(eyePos - side, 1.0);
    yMavo_vPosition1GeoIn = gl_ProjectionMatrix * vec4(eyePos + side, 1.0);
#else
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
#endif
#if YMAVOGL_OPTION_LIGHT_COUNT > 0
#ifdef YMAVOGL_OPTION_WIDTH
    yMavo_vTangentGeoIn = eyeTangent;
    yMavo_vEyePosGeoIn = eyePos;
#else
    yMavo_vTangent = eyeTangent;
    yMavo_vEyePos = eyePos;
#endif
#ifdef YMAVOGL_OPTION_LIGHT_SHADOWS
    for (int i = 0; i < YMAVOGL_OPTION_LIGHT_COUNT; ++i) {
        if (!yMavo_uLightParameters[i].shadow) continue;
#if defined(YMAVOGL_OPTION_WIDTH) && !defined(YMAVOGL_OPTION_GEO_VARYING_ARRAY)
        vec4 lp = yMavo_uLightParameters[i].position;
        vec3 lightDir = lp.w > 0.0 ? lp.xyz - eyePos : lp.xyz;
        vec3 lightSide = normalize(cross(lightDir, eyeTangent)) * width * sign(dot(lightDir, eyeDir));
        vec4 c0 = yMavo_uLightParameters[i].matrix * vec4(eyePos - lightSide, 1.0);
        vec4 c1 = yMavo_uLightParameters[i].matrix * vec4(eyePos + lightSide, 1.0);
        yMavo_vLightShadowCoords0GeoIn[i] = c0.xyz / c0.w;
        yMavo_vLightShadowCoords1GeoIn[i] = c1.xyz / c1.w;
#else
        vec4 c = yMavo_uLightParameters[i].matrix * gl_Vertex;
#ifdef YMAVOGL_OPTION_WIDTH
        gl_TexCoord[i].xyz = c.xyz / c.w;
#else
        yMavo_vLightShadowCoords[i] = c.xyz / c.w;
#endif
#endif
    }
#endif
#else
#ifdef YMAVOGL_OPTION_WIDTH
    yMavo_vColourGeoIn = yMavo_aColour;
#else
    yMavo_vColour = yMavo_aColour;
#endif
#endif
}
)";

const char* const YGLMavoFurGLSLGeoShaderModule::shader_code = R"(#version 150 compatibility
#ifndef YMAVOGL_OPTION_LIGHT_COUNT
#define YMAVOGL_OPTION_LIGHT_COUNT 0
#endif
layout(lines) in;
layout(triangle_strip, max_vertices = 4) out;
in vec4 yMavo_vPosition1GeoIn[2];
#if YMAVOGL_OPTION_LIGHT_COUNT > 0
in vec3 yMavo_vTangentGeoIn[2];
in vec3 yMavo_vEyePosGeoIn[2];
out vec3 yMavo_vTangent;
out vec3 yMavo_vEyePos;
#ifdef YMAVOGL_OPTION_LIGHT_SHADOWS
#ifndef YMAVOGL_OPTION_GEO_VARYING_ARRAY
in vec3 yMavo_vLightShadowCoords0GeoIn[2][YMAVOGL_OPTION_LIGHT_COUNT];
in vec3 yMavo_vLightShadowCoords1GeoIn[2][YMAVOGL_OPTION_LIGHT_COUNT];
#endif
out vec3 yMavo_vLightShadowCoords[YMAVOGL_OPTION_LIGHT_COUNT];
#endif
#else
in vec3 yMavo_vColourGeoIn[2];
out vec3 yMavo_vColour;
#endif

void emit(int v, int edge) {
    gl_Position = edge == 0 ? gl_in[v].gl_Position : yMavo_vPosition1GeoIn[v];
#if YMAVOGL_OPTION_LIGHT_COUNT > 0
    yMavo_vTangent = yMavo_vTangentGeoIn[v];
    yMavo_vEyePos = yMavo_vEyePosGeoIn[v];
#ifdef YMAVOGL_OPTION_LIGHT_SHADOWS
    for (int i = 0; i < YMAVOGL_OPTION_LIGHT_COUNT; ++i) {
#ifdef YMAVOGL_OPTION_GEO_VARYING_ARRAY
        yMavo_vLightShadowCoords[i] = gl_in[v].gl_TexCoord[i].xyz;
#else
        yMavo_vLightShadowCoords[i] =
            edge == 0 ? yMavo_vLightShadowCoords0GeoIn[v][i] : yMavo_vLightShadowCoords1GeoIn[v][i];
#endif
    }
#endif
#else
    yMavo_vColour = yMavo_vColourGeoIn[v];
#endif
    EmitVertex();
}

void main() {
    emit(0, 0);
    emit(0, 1);
    emit(1, 0);
    emit(1, 1);
}
)";

// Unlit strands take the colour the vertex stage hands on.
const char* const YGLMavoFurGLSLFragShaderModule::shader_code = R"(#version 150 compatibility
#ifndef YMAVOGL_OPTION_LIGHT_COUNT
#define YMAVOGL_OPTION_LIGHT_COUNT 0
#endif
#if YMAVOGL_OPTION_LIGHT_COUNT > 0
#error "lit hair shading needs the shading tables, which this drawer does not build"
#endif
in vec3 yMavo_vColour;
void main() {
    gl_FragColor = vec4(yMavo_vColour, 1.0);
}
)";

namespace {

template <class Option, std::size_t N>
std::ostream& writeOption(std::ostream& out, Option option, const char* const (&names)[N]) {
    const unsigned i = unsigned(int(option));
    return out << names[i < N - 1 ? i : N - 1];
}

}  // namespace

std::ostream& operator<<(std::ostream& out, YGLMavoFurGLSLVertShaderModule::option_enum_type option) {
    static const char* const names[] = {"YMAVOGL_OPTION_LIGHT_COUNT",    "YMAVOGL_OPTION_LIGHT_SHADOWS",
                                        "YMAVOGL_OPTION_WIDTH",          "YMAVOGL_OPTION_TIP_SCALE",
                                        "YMAVOGL_OPTION_PACKED_TANGENT", "YMAVOGL_OPTION_GEO_VARYING_ARRAY",
                                        "YGLO_INVALID_OPTION"};
    return writeOption(out, option, names);
}

std::ostream& operator<<(std::ostream& out, YGLMavoFurGLSLGeoShaderModule::option_enum_type option) {
    static const char* const names[] = {"YMAVOGL_OPTION_LIGHT_COUNT", "YMAVOGL_OPTION_LIGHT_SHADOWS",
                                        "YMAVOGL_OPTION_GEO_VARYING_ARRAY", "YGLO_INVALID_OPTION"};
    return writeOption(out, option, names);
}

std::ostream& operator<<(std::ostream& out, YGLMavoFurGLSLFragShaderModule::option_enum_type option) {
    static const char* const names[] = {
        "YMAVOGL_OPTION_LIGHT_COUNT",     "YMAVOGL_OPTION_LIGHT_SHADOWS",    "YMAVOGL_OPTION_OSM_BILINEAR",
        "YMAVOGL_OPTION_SPHERICAL_GAUSSIAN", "YMAVOGL_OPTION_DIRECT_R",     "YMAVOGL_OPTION_DIRECT_TT",
        "YMAVOGL_OPTION_DIRECT_TRT",      "YMAVOGL_OPTION_DIRECT_FBACK",     "YMAVOGL_OPTION_INDIRECT_R",
        "YMAVOGL_OPTION_INDIRECT_TT",     "YMAVOGL_OPTION_INDIRECT_TRT",     "YMAVOGL_OPTION_INDIRECT_FBACK",
        "YMAVOGL_OPTION_NUM_HAIRS",       "YMAVOGL_OPTION_DIRECT_FRACTION",  "YGLO_INVALID_OPTION"};
    return writeOption(out, option, names);
}
