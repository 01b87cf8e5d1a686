/*
 * Supplies the GLSL text of the three hair stages and turns each stage's options into macro names.
 * With YMAVOGL_OPTION_WIDTH the vertex stage offsets every strand vertex to both sides and writes
 * outputs ending in GeoIn; the geometry stage joins them into ribbons and re-emits them under the
 * plain names the fragment stage reads. Without that option the vertex stage writes the plain
 * names itself, so the geometry stage must stay out of the program. The light count and shadow
 * options size and select the varyings, so the linked stages must be given the same values. The
 * fragment stage then sums the lights, or passes the strand colour through when the count is 0.
 */
#include "YGLMavoFurGLSLModules.h"

// The light parameters, declared the same in the vertex and the fragment stage.
#define YMAVO_GLSL_LIGHT_PARAMETERS \
    "struct YMavoGL_LightParameters {\n" \
    "    vec4 position;\n" \
    "    vec4 colour;\n" \
    "    mat4 matrix;\n" \
    "    bool shadow;\n" \
    "};\n" \
    "uniform YMavoGL_LightParameters yMavo_uLightParameters[YMAVOGL_OPTION_LIGHT_COUNT];\n"

// The stages are written for GLSL 1.50 in the compatibility profile: the built-in matrices and gl_Vertex
// stay, while the geometry stage declares its primitive types itself, so no driver needs the ARB geometry
// extension or program parameters set before linking.

const char* const YGLMavoFurGLSLVertShaderModule::shader_code = R"(#version 150 compatibility
#ifndef YMAVOGL_OPTION_LIGHT_COUNT
#define YMAVOGL_OPTION_LIGHT_COUNT 0
#endif
#if YMAVOGL_OPTION_LIGHT_COUNT > 0
)" YMAVO_GLSL_LIGHT_PARAMETERS R"(#endif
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

// Turns one line segment into a four-vertex strip, in the order start edge 0, start edge 1, end
// edge 0, end edge 1, which gives two triangles sharing a diagonal. Edge 0 is the vertex stage's
// gl_Position and edge 1 its yMavo_vPosition1GeoIn. Both edges carry the same tangent and eye
// position, so these do not vary across the ribbon; only the shadow coordinates can differ per
// edge. GLSL leaves outputs undefined after EmitVertex, so emit writes all of them again for each
// vertex. Shadow coordinates mean something only for lights whose shadow flag is set, the flag the
// fragment stage tests before it reads them.
const char* const YGLMavoFurGLSLGeoShaderModule::shader_code = R"(#version 150 compatibility
#ifndef YMAVOGL_OPTION_LIGHT_COUNT
#define YMAVOGL_OPTION_LIGHT_COUNT 0
#endif
#if defined(YMAVOGL_OPTION_LIGHT_SHADOWS) && !defined(YMAVOGL_OPTION_GEO_VARYING_ARRAY)
// Per-vertex arrays of the edges' shadow coordinates are arrays of arrays, core only from GLSL 4.30.
#extension GL_ARB_arrays_of_arrays : enable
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

// Lit strands: per light, the R, TT and TRT lobes (longitudinal function times the azimuthal tables) and the
// dual-scattering terms, through the colour table. Unlit strands take the colour the vertex stage hands on.
const char* const YGLMavoFurGLSLFragShaderModule::shader_code = R"(#version 150 compatibility
#ifndef YMAVOGL_OPTION_LIGHT_COUNT
#define YMAVOGL_OPTION_LIGHT_COUNT 0
#endif
#if YMAVOGL_OPTION_LIGHT_COUNT > 0
#ifdef YMAVOGL_OPTION_LIGHT_SHADOWS
// Sampler arrays indexed in the light loop, and bit counts (a parallel count stands in without it).
#extension GL_ARB_gpu_shader5 : enable
#endif
#define PI 3.1415926535897931
#define HALF_PI 1.5707963267948966
#define ONE_OVER_PI 0.31830988618379069
#define TWO_OVER_PI 0.63661977236758138
#define MINUS_LOG_2_PI -1.8378770664093453
#define ONE_OVER_LOG2_E 0.69314718055994529
#define ONE_OVER_LOG_2 1.4426950408889634
)" YMAVO_GLSL_LIGHT_PARAMETERS R"(uniform vec3 yMavo_uSigmaA;
uniform vec3 yMavo_uAlpha;
uniform vec3 yMavo_uBetaSq;
uniform vec2 yMavo_uDfDb;
uniform vec3 yMavo_uLutBias;
uniform vec3 yMavo_uLutScale;
uniform float yMavo_uLutTexBias;
uniform float yMavo_uLutTexScale;
uniform sampler2D yMavo_uN_R;
uniform sampler3D yMavo_uN_TT_TRT;
uniform sampler3D yMavo_uNG;
uniform sampler2D yMavo_uADS;
uniform sampler1D yMavo_uLut;
in vec3 yMavo_vTangent;
in vec3 yMavo_vEyePos;

float besseli0(float x) {
    float q = x * x * 0.25, term = 1.0, sum = 1.0;
    for (int k = 1; k <= 10; ++k) {
        term *= q / float(k * k);
        sum += term;
    }
    return sum;
}
float gaussian(float v, float negSq) { return sqrt((0.5 / v) / PI) * exp(negSq * 0.5 / v); }
float sphericalGaussian(float v, float cosCos, float sinSin) {
    float rho = 1.0 / v, t0 = cosCos * rho, t1 = sinSin * rho;
    if (v > 0.1) {
        float csch = 2.0 / (exp2(rho * ONE_OVER_LOG_2) - exp2(-rho * ONE_OVER_LOG_2));
        return exp2(t1 * ONE_OVER_LOG_2) * besseli0(t0) * csch * rho * 0.5;
    }
    float logI0 = t0 > 12.0 ? t0 + 0.5 * (MINUS_LOG_2_PI + log2(1.0 / t0) * ONE_OVER_LOG2_E) + 1.0 / (8.0 * t0)
                            : log2(besseli0(t0)) * ONE_OVER_LOG2_E;
    return exp2((t1 + logI0 - (rho - 0.6931)) * ONE_OVER_LOG_2) * rho * 0.5;
}
#ifdef YMAVOGL_OPTION_LIGHT_SHADOWS
in vec3 yMavo_vLightShadowCoords[YMAVOGL_OPTION_LIGHT_COUNT];
uniform sampler2DRectShadow yMavo_uLightShadowMap[YMAVOGL_OPTION_LIGHT_COUNT];
uniform sampler2DRect yMavo_uLightDepthRangeMap[YMAVOGL_OPTION_LIGHT_COUNT];
uniform sampler2DRect yMavo_uLightSlabMap[YMAVOGL_OPTION_LIGHT_COUNT];
uniform usampler2DRect yMavo_uLightOccupancyMap[YMAVOGL_OPTION_LIGHT_COUNT];

)" YMAVO_GLSL_OCCUPANCY_COUNT R"(

vec2 depthGradient(vec3 dx, vec3 dy) {
    float det = dx.x * dy.y - dx.y * dy.x;
    if (abs(det) <= 0.000001) return vec2(0.0);
    return vec2(dy.y * dx.z - dx.y * dy.z, dx.x * dy.z - dy.x * dx.z) / det;
}
// (hairs in front, surface pass) at a map texel for a depth.
vec2 countHairs(int l, vec2 coords, float depth) {
    float shadowSample = texture(yMavo_uLightShadowMap[l], vec3(coords, depth));
    if (shadowSample == 0.0) return vec2(1000.0, 0.0);
    vec4 range = texture(yMavo_uLightDepthRangeMap[l], coords);
    float span = range.a - range.r;
    if (span <= 0.0) return vec2(0.0, shadowSample);
    float scaled = clamp((depth - range.r) / span * 128.0, 0.0, 127.9999999999999);
    int slice = clamp(int(floor(scaled)), 0, 127);
    float sliceFraction = fract(scaled);
    int slab = min(slice / 32, 3);
    int k = slice - 32 * slab;
    vec4 slabs = texture(yMavo_uLightSlabMap[l], coords);
    float before = slab == 0 ? 0.0 : slab == 1 ? slabs.x : slab == 2 ? slabs.x + slabs.y : slabs.x + slabs.y + slabs.z;
    uint word = texture(yMavo_uLightOccupancyMap[l], coords)[slab];
    return vec2(before + yMavo_slabHairs(word, k, slabs[slab], sliceFraction), shadowSample);
}
void lookupShadow(int l, out float shadow, out float numHairs, out float directFraction) {
    vec3 c = yMavo_vLightShadowCoords[l];
    vec2 gradient = depthGradient(dFdx(c), dFdy(c));
    vec2 centred = fract(c.xy) - 0.5;
#ifdef YMAVOGL_OPTION_OSM_BILINEAR
    vec2 weight = abs(centred);
    vec2 offset = sign(centred);
    vec2 offCentred = centred - offset;
    vec2 s0 = c.xy, s1 = c.xy + offset;
    vec2 A = countHairs(l, s0, c.z - dot(centred, gradient));
    vec2 B = countHairs(l, vec2(s1.x, s0.y), c.z - dot(vec2(offCentred.x, centred.y), gradient));
    vec2 C = countHairs(l, vec2(s0.x, s1.y), c.z - dot(vec2(centred.x, offCentred.y), gradient));
    vec2 D = countHairs(l, s1, c.z - dot(offCentred, gradient));
    vec2 hairsAndShadow = mix(mix(A, B, weight.x), mix(C, D, weight.x), weight.y);
    vec4 fractions = max(1.0 - vec4(A.x, B.x, C.x, D.x), 0.0);
    numHairs = hairsAndShadow.x;
    shadow = hairsAndShadow.y;
    directFraction = mix(mix(fractions.x, fractions.y, weight.x), mix(fractions.z, fractions.w, weight.x), weight.y);
#else
    vec2 hairsAndShadow = countHairs(l, c.xy, c.z - dot(centred, gradient));
    numHairs = hairsAndShadow.x;
    shadow = hairsAndShadow.y;
    directFraction = max(1.0 - numHairs, 0.0);
#endif
}
#endif
float longitudinal(float v, float alpha, float thetaI, float thetaR, float thetaH) {
#ifdef YMAVOGL_OPTION_SPHERICAL_GAUSSIAN
    float d = clamp(alpha - thetaR, -HALF_PI, HALF_PI);
    return sphericalGaussian(v, cos(thetaI) * cos(d), sin(thetaI) * sin(d));
#else
    return gaussian(v, -(thetaH - alpha) * (thetaH - alpha));
#endif
}

void main() {
    vec3 display = vec3(0.0);
    vec3 T = normalize(yMavo_vTangent);
    vec3 E = normalize(-yMavo_vEyePos);
    vec3 EP = normalize(E - dot(T, E) * T);
    float thetaR = acos(clamp(dot(E, EP), -1.0, 1.0)) * sign(dot(T, E));
    for (int l = 0; l < YMAVOGL_OPTION_LIGHT_COUNT; ++l) {
        float shadow = 1.0, numHairs = 0.0, directFraction = 1.0;
#ifdef YMAVOGL_OPTION_LIGHT_SHADOWS
        if (yMavo_uLightParameters[l].shadow) {
            lookupShadow(l, shadow, numHairs, directFraction);
            if (!(shadow > 0.0)) continue;
        }
#endif
        vec4 lp = yMavo_uLightParameters[l].position;
        vec3 L = lp.w > 0.0 ? normalize(lp.xyz - yMavo_vEyePos) : normalize(lp.xyz);
        vec3 LP = normalize(L - dot(T, L) * T);
        float thetaI = acos(clamp(dot(L, LP), -1.0, 1.0)) * sign(dot(T, L));
        float phiD = acos(clamp(dot(LP, EP), -1.0, 1.0));
        float thetaD = (thetaR - thetaI) * 0.5, thetaH = (thetaR + thetaI) * 0.5;
        float u = thetaD / PI + 0.5, v = phiD / PI, c = dot(L, E) * 0.5 + 0.5, a = abs(thetaD) * TWO_OVER_PI;
        float sigmaF2 = yMavo_uBetaSq.y * numHairs;
        vec3 colour = vec3(0.0);
        for (int k = 0; k < 3; ++k) {
            float sk = yMavo_uSigmaA[k];
            vec2 nTTTRT = texture(yMavo_uN_TT_TRT, vec3(sk, u, v)).ra;
            float nR = texture(yMavo_uN_R, vec2(c, v)).r;
            vec3 nG = texture(yMavo_uNG, vec3(sk, u, v)).rgb;
            vec4 ads = texture(yMavo_uADS, vec2(a, sk));
            float sigmaB2 = ads.b * ads.b, sigmaBF2 = sigmaB2 + sigmaF2, K = 2.0 * ads.r * ONE_OVER_PI;
            float db = yMavo_uDfDb.y;
            float direct = 0.0, indirect = 0.0;
#ifdef YMAVOGL_OPTION_DIRECT_FBACK
            direct += db * K * longitudinal(sigmaB2, ads.g, thetaI, thetaR, thetaH);
#endif
#ifdef YMAVOGL_OPTION_INDIRECT_FBACK
            indirect += db * PI * K * longitudinal(sigmaBF2, ads.g, thetaI, thetaR, thetaH);
#endif
#ifdef YMAVOGL_OPTION_DIRECT_R
            direct += longitudinal(yMavo_uBetaSq.x, yMavo_uAlpha.x, thetaI, thetaR, thetaH) * nR;
#endif
#ifdef YMAVOGL_OPTION_DIRECT_TT
            direct += longitudinal(yMavo_uBetaSq.y, yMavo_uAlpha.y, thetaI, thetaR, thetaH) * nTTTRT.x;
#endif
#ifdef YMAVOGL_OPTION_DIRECT_TRT
            direct += longitudinal(yMavo_uBetaSq.z, yMavo_uAlpha.z, thetaI, thetaR, thetaH) * nTTTRT.y;
#endif
#ifdef YMAVOGL_OPTION_INDIRECT_R
            indirect += longitudinal(yMavo_uBetaSq.x + sigmaF2, yMavo_uAlpha.x, thetaI, thetaR, thetaH) * nG.r;
#endif
#ifdef YMAVOGL_OPTION_INDIRECT_TT
            indirect += longitudinal(yMavo_uBetaSq.y + sigmaF2, yMavo_uAlpha.y, thetaI, thetaR, thetaH) * nG.g;
#endif
#ifdef YMAVOGL_OPTION_INDIRECT_TRT
            indirect += longitudinal(yMavo_uBetaSq.z + sigmaF2, yMavo_uAlpha.z, thetaI, thetaR, thetaH) * nG.b;
#endif
            float tf = pow(ads.a, numHairs) * yMavo_uDfDb.x;
            colour[k] = mix(tf * indirect, direct, directFraction);
        }
        vec3 final = colour * PI * shadow * yMavo_uLightParameters[l].colour.xyz;
#if defined(YMAVOGL_OPTION_NUM_HAIRS)
        display += numHairs * yMavo_uLightParameters[l].colour.xyz;
#elif defined(YMAVOGL_OPTION_DIRECT_FRACTION)
        display += vec3(directFraction);
#else
        display += final;
#endif
    }
#if !defined(YMAVOGL_OPTION_NUM_HAIRS) && !defined(YMAVOGL_OPTION_DIRECT_FRACTION)
    display = (display + yMavo_uLutBias) * yMavo_uLutScale * yMavo_uLutTexScale + yMavo_uLutTexBias;
    display = vec3(texture(yMavo_uLut, display.r).r, texture(yMavo_uLut, display.g).g,
                   texture(yMavo_uLut, display.b).b);
#endif
    gl_FragColor = vec4(display, 1.0);
}
#else
in vec3 yMavo_vColour;
void main() {
    gl_FragColor = vec4(yMavo_vColour, 1.0);
}
#endif
)";

namespace {

// Writes the name at the option's own value. Passing the array by reference lets N be deduced, so
// a list needs no separate length: the last entry is the fallback and the N - 1 before it are the
// real options. A list must therefore follow its enum's order and end with the invalid name. A new
// option needs its enumerator, the module's option_count and a name at the same position; with the
// enumerator alone appended, its value would land on the fallback entry.
template <class Option, std::size_t N>
std::ostream& writeOption(std::ostream& out, Option option, const char* const (&names)[N]) {
    // Going to unsigned lets one comparison catch both ends of the range. With the seven vertex
    // names, 5 is below N - 1 = 6 and picks the last real option, 6 picks the fallback, and -1
    // becomes 4294967295 for a 32-bit int and picks the fallback as well, so the index never
    // leaves the array.
    const unsigned i = unsigned(int(option));
    return out << names[i < N - 1 ? i : N - 1];
}

}  // namespace

// The enum is unscoped with int beneath it, so without this overload a stream would take the
// option as a number: YMAVOGL_OPTION_WIDTH would come out as 2. Like the two overloads below, it
// sits in the global namespace beside the module struct, where argument-dependent lookup finds it
// even from code inside another namespace.
std::ostream& operator<<(std::ostream& out, YGLMavoFurGLSLVertShaderModule::option_enum_type option) {
    // The spelling must match the macros tested in the stage's text letter for letter, because an
    // #ifdef on an unknown name raises no error and just takes the other branch.
    // YMAVOGL_OPTION_TIP_SCALE has an effect only together with YMAVOGL_OPTION_WIDTH: with a tip
    // scale of 0.2 and an offset of 0.5, a vertex at distance 0.75 is half way along the taper and
    // gets 0.6 of the width. YMAVOGL_OPTION_PACKED_TANGENT reads three 10-bit fields from one
    // uint, lowest bits first, where 0 maps to -1 and 1023 to 1.
    static const char* const names[] = {"YMAVOGL_OPTION_LIGHT_COUNT",    "YMAVOGL_OPTION_LIGHT_SHADOWS",
                                        "YMAVOGL_OPTION_WIDTH",          "YMAVOGL_OPTION_TIP_SCALE",
                                        "YMAVOGL_OPTION_PACKED_TANGENT", "YMAVOGL_OPTION_GEO_VARYING_ARRAY",
                                        "YGLO_INVALID_OPTION"};
    // The seven names make N = 7, one more than the module's option_count of 6; the same relation
    // holds for the other two lists and is a quick check after an edit.
    return writeOption(out, option, names);
}

// The three enums share enumerator names but not values: YMAVOGL_OPTION_GEO_VARYING_ARRAY is 2
// here and 5 in the vertex module. Casting an option from one module's enum to another's thus
// gives a wrong name without any error; the vertex module's YMAVOGL_OPTION_WIDTH, also 2, would be
// written as the varying-array option.
std::ostream& operator<<(std::ostream& out, YGLMavoFurGLSLGeoShaderModule::option_enum_type option) {
    // There is no width option because this stage only works behind a vertex stage built with
    // YMAVOGL_OPTION_WIDTH. When shadows are on, YMAVOGL_OPTION_GEO_VARYING_ARRAY must be set in
    // both stages or in neither. With it, one coordinate per vertex and light travels through
    // gl_TexCoord and serves both edges; without it, each edge has its own array. If only one
    // stage has it, this stage reads inputs that the vertex stage did not write.
    static const char* const names[] = {"YMAVOGL_OPTION_LIGHT_COUNT", "YMAVOGL_OPTION_LIGHT_SHADOWS",
                                        "YMAVOGL_OPTION_GEO_VARYING_ARRAY", "YGLO_INVALID_OPTION"};
    // Here N is 4, so the values 0 to 2 are options and everything else is written as the invalid
    // name.
    return writeOption(out, option, names);
}

// Most fragment options switch one term of the sum. The R, TT, TRT and FBACK options each add to
// either the direct or the indirect part, and leaving one out removes that term and nothing else.
// The two parts are then mixed by the direct fraction, which is 1 minus the hairs in front, not
// below 0. With 0.25 hairs in front the result is 0.75 direct and 0.25 attenuated indirect light;
// from one hair on it is indirect only. Without a shadow lookup the fraction stays 1, so the
// indirect options change nothing.
std::ostream& operator<<(std::ostream& out, YGLMavoFurGLSLFragShaderModule::option_enum_type option) {
    // YMAVOGL_OPTION_OSM_BILINEAR takes the direct fraction of each of four samples before
    // blending: counts of 0 and 2 at equal weight give 0.5, while the blended count of 1 would
    // give 0. YMAVOGL_OPTION_SPHERICAL_GAUSSIAN changes the longitudinal function for all terms.
    // For variances of 0.1 and below it works with logarithms, since at a variance of 0.01 the
    // plain form needs exp(100), about 2.7e43, which a 32-bit float cannot hold.
    static const char* const names[] = {
        "YMAVOGL_OPTION_LIGHT_COUNT",     "YMAVOGL_OPTION_LIGHT_SHADOWS",    "YMAVOGL_OPTION_OSM_BILINEAR",
        "YMAVOGL_OPTION_SPHERICAL_GAUSSIAN", "YMAVOGL_OPTION_DIRECT_R",     "YMAVOGL_OPTION_DIRECT_TT",
        "YMAVOGL_OPTION_DIRECT_TRT",      "YMAVOGL_OPTION_DIRECT_FBACK",     "YMAVOGL_OPTION_INDIRECT_R",
        "YMAVOGL_OPTION_INDIRECT_TT",     "YMAVOGL_OPTION_INDIRECT_TRT",     "YMAVOGL_OPTION_INDIRECT_FBACK",
        "YMAVOGL_OPTION_NUM_HAIRS",       "YMAVOGL_OPTION_DIRECT_FRACTION",  "YGLO_INVALID_OPTION"};
    // The last two options replace the shaded colour by a diagnostic value and also bypass the
    // display table. If both are set, YMAVOGL_OPTION_NUM_HAIRS wins, because the stage tests it
    // first. Both values are summed over the lights, and a light whose shadow lookup gives 0 is
    // skipped before it can add to them.
    return writeOption(out, option, names);
}
