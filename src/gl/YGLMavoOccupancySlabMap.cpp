/*
 * Draws the strands three times from the light's view to record where along each texel's depth
 * range they lie. The first pass finds the nearest and farthest strand depth; the occupancy and
 * slab passes read that texture to turn a fragment's depth into a position from 0 to 1 within the
 * range. The order is therefore fixed, and a failed pass ends the update. The passes share one
 * vertex shader, the framebuffer's depth attachment and GL state that later passes inherit from
 * earlier ones.
 */
#include "YGLMavoOccupancySlabMap.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <exception>
#include <ostream>

#include "YGLMavo.h"
#include "YMavoMsg.h"
#include "YgloShaderModules.h"

namespace {

// Modules without options: one enumeration value stands for none.
enum class NoOption : int { none };
std::ostream& operator<<(std::ostream& out, NoOption) { return out << "YGLO_INVALID_OPTION"; }

// Written for GLSL 1.50 (compatibility): unsigned integer outputs and rectangle samplers are part of it.
struct VertShaderModule {
    static constexpr unsigned shader_type = GL_VERTEX_SHADER;
    // The width stays full up to the tip offset and then blends towards the tip scale: with scale
    // 0.2 and offset 0.5, a point at distance 0.75 is halfway and gets the factor 0.6. Projecting
    // the point a second time, shifted by the width in eye space, gives the width in texels at
    // that depth. The output carries the window position, that width and its reciprocal, which is
    // capped at 1 so that thin strands still reach one texel from their line.
    static constexpr const char* shader_code = R"(#version 150 compatibility
in float yMavo_aDistance;
uniform float yMavo_uWidth;
uniform float yMavo_uWidthResizingScale;
uniform vec2 yMavo_uTipScaleOffset;
uniform float yMavo_uHalfResolution;
out vec4 yMavo_vWindowPositionWidth;
void main() {
    float width = yMavo_uWidth * yMavo_uWidthResizingScale *
                  mix(1.0, yMavo_uTipScaleOffset.x,
                      max(0.0, (yMavo_aDistance - yMavo_uTipScaleOffset.y) / (1.0 - yMavo_uTipScaleOffset.y)));
    vec4 eye = gl_ModelViewMatrix * gl_Vertex;
    vec4 eye2 = eye + vec4(width, width, 0.0, 0.0);
    vec4 clip = gl_ProjectionMatrix * eye;
    vec4 clip2 = gl_ProjectionMatrix * eye2;
    float h = yMavo_uHalfResolution;
    vec2 win = clip.xy / clip.w * h + h;
    vec2 win2 = clip2.xy / clip2.w * h + h;
    float winWidth = distance(win, win2);
    yMavo_vWindowPositionWidth = vec4(win, winWidth, 1.0 / max(winWidth, 1.0));
    gl_Position = clip;
}
)";
};

// location() is 1 on the strand's line and falls to 0 at the projected width, or at one texel for
// thinner strands. For a width of 4, a fragment one texel away gets 1 - 1 * 0.25 = 0.75. Values of
// 0 and below lie outside the strand, and the passes discard them.
#define YMAVO_OSM_FRAGMENT_PROLOGUE \
    "#version 150 compatibility\n" \
    "in vec4 yMavo_vWindowPositionWidth;\n" \
    "float location() {\n" \
    "    float dist = distance(gl_FragCoord.xy, yMavo_vWindowPositionWidth.xy);\n" \
    "    return 1.0 - dist * yMavo_vWindowPositionWidth.w;\n" \
    "}\n"

struct DepthRangeFragShaderModule {
    static constexpr unsigned shader_type = GL_FRAGMENT_SHADER;
    // The same depth goes into all four channels; the blend equations set in updateDepthRangeMap()
    // then keep the minimum in red, green and blue and the maximum in alpha.
    static constexpr const char* shader_code = YMAVO_OSM_FRAGMENT_PROLOGUE R"(
void main() {
    if (!(location() > 0.0)) discard;
    float z = gl_FragCoord.z;
    gl_FragColor = vec4(z, z, z, z);
}
)";
};

// The relative depth of a fragment within its texel's strand depth range (0.5 for a flat range).
#define YMAVO_OSM_RELATIVE_DEPTH \
    "uniform sampler2DRect yMavo_uDepthRangeMap;\n" \
    "float relativeDepth() {\n" \
    "    vec4 range = texelFetch(yMavo_uDepthRangeMap, ivec2(gl_FragCoord.xy));\n" \
    "    float span = range.a - range.r;\n" \
    "    return span > 0.0 ? (gl_FragCoord.z - range.r) / span : 0.5;\n" \
    "}\n"

struct OccupancyFragShaderModule {
    using option_enum_type = NoOption;
    static constexpr int option_count = 0;
    static constexpr unsigned shader_type = GL_FRAGMENT_SHADER;
    // Sets one bit out of 128, counted from the top bit of the first word. A relative depth of 0.3
    // gives slice 38, hence word 1 and bit 0x80000000 >> 6 = 0x02000000. The farthest strand has
    // relative depth 1 and would give slice 128, which the clamp brings to 127.
    static constexpr const char* shader_code = YMAVO_OSM_FRAGMENT_PROLOGUE YMAVO_OSM_RELATIVE_DEPTH R"(
out uvec4 yMavo_voFragOccupancy;
void main() {
    if (!(location() > 0.0)) discard;
    int slice = clamp(int(floor(relativeDepth() * 128.0)), 0, 127);
    uvec4 words = uvec4(0u);
    words[slice / 32] = 0x80000000u >> uint(slice % 32);
    yMavo_voFragOccupancy = words;
}
)";
};

struct SlabFragShaderModule {
    using option_enum_type = NoOption;
    static constexpr int option_count = 0;
    static constexpr unsigned shader_type = GL_FRAGMENT_SHADER;
    // The channel is the quarter of the depth range: 0.3 * 4 rounds down to 1, so green. The
    // coverage fades with the distance from the line and shrinks for strands below one texel: a
    // width of 0.25 contributes 0.25 on its line. Blending sums these contributions, so a channel
    // can exceed 1, which the float texture holds.
    static constexpr const char* shader_code = YMAVO_OSM_FRAGMENT_PROLOGUE YMAVO_OSM_RELATIVE_DEPTH R"(
void main() {
    float l = location();
    if (!(l > 0.0)) discard;
    float coverage = min(l * min(yMavo_vWindowPositionWidth.z, 1.0), 1.0);
    int slab = clamp(int(floor(relativeDepth() * 4.0)), 0, 3);
    vec4 colour = vec4(0.0);
    colour[slab] = coverage;
    gl_FragColor = colour;
}
)";
};

bool complete(const Yglo::FramebufferObject& framebuffer, const char* prefix) {
    const GLenum status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    if (status == GL_FRAMEBUFFER_COMPLETE_EXT) return true;
    yMavoMsg << yMavoError << prefix << "FramebufferObject with id " << framebuffer.id() << " has status "
             << Yglo::framebufferStatusName(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT)) << std::endl;
    return false;
}

}  // namespace

YGLMavoOccupancySlabMap::YGLMavoOccupancySlabMap(RenderCallbackFn* callback) : m_callback(callback) {}

YGLMavoOccupancySlabMap::~YGLMavoOccupancySlabMap() = default;

void YGLMavoOccupancySlabMap::setupFbo(Yglo::FramebufferObject& framebuffer,
                                       std::unique_ptr<Yglo::TextureObject>& texture, unsigned internalFormat,
                                       unsigned format, unsigned short res) {
    // The binding found here is put back at the end, which update() relies on to keep the
    // depth-range map bound while it attaches the other textures.
    const unsigned previous = Yglo::TextureObject::currentTexBinding(GL_TEXTURE_RECTANGLE);
    bool allocate = false;
    if (!texture) {
        texture = std::make_unique<Yglo::TextureObject>(GL_TEXTURE_RECTANGLE);
        glBindTexture(GL_TEXTURE_RECTANGLE, texture->id());
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        allocate = true;
    } else {
        glBindTexture(GL_TEXTURE_RECTANGLE, texture->id());
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE, 0, GL_TEXTURE_HEIGHT, &h);
        // Storage is kept while the resolution stays the same; each pass clears the old contents
        // itself.
        allocate = w != res || h != res;
    }
    // Integer formats take integer source data even when none is given.
    const unsigned type = format == GL_RGBA_INTEGER ? GL_UNSIGNED_INT : GL_UNSIGNED_BYTE;
    if (allocate)
        glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GLint(internalFormat), res, res, 0, format, type, nullptr);
    framebuffer.attachTexture(texture->id(), GL_TEXTURE_RECTANGLE, GL_COLOR_ATTACHMENT0);
    glBindTexture(GL_TEXTURE_RECTANGLE, previous);
    YMAVO_GL_CHECK();
}

bool YGLMavoOccupancySlabMap::runPass(const char* prefix, const char* bindFailure,
                                      std::shared_ptr<const Yglo::ShaderProgram>& program,
                                      std::shared_ptr<const Yglo::Shader> fragment, unsigned short res,
                                      bool depthRangeSampler) {
    // The program is built once and kept in the caller's member. Later calls ignore `fragment`, so
    // a given member has to be paired with the same fragment shader each time.
    if (!program) {
        Yglo::ShaderProgram::ShaderSet shaders;
        shaders.insert(Yglo::ShaderModuleManager::get<VertShaderModule>());
        shaders.insert(std::move(fragment));
        program = yMavoGLShaderProgramManager()->get(shaders);
    }
    try {
        Yglo::ProgramBinding binding(*program);
        // Half the resolution takes clip coordinates to texels: for 512, x * 256 + 256 maps -1..1
        // to 0..512, the space of gl_FragCoord under the viewport (0, 0, res, res).
        glUniform1f(program->uniformLocation("yMavo_uHalfResolution")->location(), float(res) * 0.5f);
        // Texture unit 0 is where update() binds the depth-range map.
        if (depthRangeSampler) glUniform1i(program->uniformLocation("yMavo_uDepthRangeMap")->location(), 0);
        // The strands are drawn inside the try block, so a std::exception from the callback also
        // ends in the message below and a false result.
        m_callback->eval(program->uniformLocation("yMavo_uWidth")->location(),
                         program->uniformLocation("yMavo_uWidthResizingScale")->location(),
                         program->attributeLocation("yMavo_aDistance")->location(),
                         program->uniformLocation("yMavo_uTipScaleOffset")->location());
    } catch (const std::exception&) {
        yMavoMsg << yMavoError << prefix << bindFailure << std::endl;
        return false;
    }
    YMAVO_GL_CHECK();
    return true;
}

bool YGLMavoOccupancySlabMap::updateDepthRangeMap(const Yglo::FramebufferObject& framebuffer, unsigned short res) {
    const char* prefix = "YGLMavoOccupancySlabMap::updateDepthRangeMap() : ";
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The strands are tested against the light's surface depth but leave it unchanged. Otherwise
    // the strands of this pass would hide those behind them, here and in the two passes that reuse
    // the attachment.
    glDepthMask(GL_FALSE);
    if (!complete(framebuffer, prefix)) return false;
    // Start values for minimum and maximum: strands at 0.2 and 0.6 leave red 0.2 and alpha 0.6. An
    // untouched texel keeps red 1 and alpha 0, a negative span that marks it as empty.
    glClearColor(1.0f, 1.0f, 1.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // GL_MIN and GL_MAX ignore these factors; they are needed by the additive blending of
    // updateSlabMap(), which does not set them itself.
    glBlendFunc(GL_ONE, GL_ONE);
    glBlendEquationSeparate(GL_MIN, GL_MAX);
    return runPass(prefix, "FAILED TO BIND SHADER PROGRAM (v.3)", m_depthRangeProgram,
                   Yglo::ShaderModuleManager::get<DepthRangeFragShaderModule>(), res, false);
}

bool YGLMavoOccupancySlabMap::updateOccupancyMap(const Yglo::FramebufferObject& framebuffer, unsigned short res) {
    const char* prefix = "YGLMavoOccupancySlabMap::updateOccupancyMap() : ";
    if (!complete(framebuffer, prefix)) return false;
    const GLuint zero[4] = {0, 0, 0, 0};
    // An integer colour buffer needs this typed clear; glClear() with a float clear colour is
    // undefined for it.
    glClearBufferuiv(GL_COLOR, 0, zero);
    glDisable(GL_BLEND);
    // Blending does not apply to integer targets. The OR gathers the bits of strands that fall on
    // the same texel, and strands in the same slice leave that bit set.
    glEnable(GL_COLOR_LOGIC_OP);
    glLogicOp(GL_OR);
    return runPass(prefix, "FAILED TO BIND SHADER PROGRAM (v.4)", m_occupancyProgram,
                   Yglo::ShaderModuleManager::get(Yglo::ShaderModuleOptions<OccupancyFragShaderModule>()), res,
                   true);
}

bool YGLMavoOccupancySlabMap::updateSlabMap(const Yglo::FramebufferObject& framebuffer, unsigned short res) {
    const char* prefix = "YGLMavoOccupancySlabMap::updateSlabMap() : ";
    if (!complete(framebuffer, prefix)) return false;
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // An enabled logic operation would take the place of blending, so it has to go before the
    // coverages can add up.
    glDisable(GL_COLOR_LOGIC_OP);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    return runPass(prefix, "FAILED TO BIND SHADER PROGRAM (v.5)", m_slabProgram,
                   Yglo::ShaderModuleManager::get(Yglo::ShaderModuleOptions<SlabFragShaderModule>()), res, true);
}

// Only the rectangle texture binding is put back on return. Blending, depth mask, logic operation,
// clear colour and active texture unit stay as the passes left them, so the caller has to save
// what it needs.
bool YGLMavoOccupancySlabMap::update(Yglo::FramebufferObject& framebuffer, unsigned short res) {
    setupFbo(framebuffer, m_depthRange, GL_RGBA16F, GL_RGBA, res);
    const bool depthRange = updateDepthRangeMap(framebuffer, res);
    // A pass that drew nothing leaves only its clear pending; llvmpipe loses a pending clear when the
    // attachment changes, so each pass is finished before the next one's texture goes in.
    glFinish();
    if (!depthRange) {
        yMavoMsg << yMavoError << "YGLMavoOccupancySlabMap::update() : failed to update depth range map." << std::endl;
        return false;
    }
    // The next passes sample this texture, and reading one that is still attached for drawing
    // gives undefined results.
    framebuffer.unattach(GL_COLOR_ATTACHMENT0);
    glActiveTexture(GL_TEXTURE0);
    // Queried after selecting unit 0, because the binding belongs to the active unit.
    const unsigned previous = Yglo::TextureObject::currentTexBinding(GL_TEXTURE_RECTANGLE);
    glBindTexture(GL_TEXTURE_RECTANGLE, m_depthRange->id());
    setupFbo(framebuffer, m_occupancy, GL_RGBA32UI, GL_RGBA_INTEGER, res);
    // setupFbo puts the rectangle binding back to the depth-range map it found.
    bool ok = updateOccupancyMap(framebuffer, res);
    glFinish();
    if (!ok) {
        yMavoMsg << yMavoError << "YGLMavoOccupancySlabMap::update() : failed to update occupancy map." << std::endl;
    } else {
        setupFbo(framebuffer, m_slab, GL_RGBA16F, GL_RGBA, res);
        ok = updateSlabMap(framebuffer, res);
        glFinish();
        if (!ok) yMavoMsg << yMavoError << "YGLMavoOccupancySlabMap::update() : failed to update slab map." << std::endl;
    }
    glBindTexture(GL_TEXTURE_RECTANGLE, previous);
    YMAVO_GL_CHECK();
    return ok;
}
