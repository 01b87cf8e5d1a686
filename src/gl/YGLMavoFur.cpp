/*
 * Draws a groom's strands as points, lines or widened ribbons, lit and shadowed on request, with
 * debug overlays on top. Control runs through drawStrands: it refreshes the shadow maps, derives
 * shader options from the mode, the camera state and the light rig, fetches the matching program,
 * has bindShading feed it, and then issues the strand buffers' draws. Selection and plain draws
 * leave early and use no program from here. The setters draw nothing; they mark the index buffer
 * or the shadow maps stale for a later draw. Drawing and destruction both need the GL context to
 * be current.
 */
#include "YGLMavoFur.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <exception>

#include "YGLMavo.h"
#include "YGLMavoDriver.h"
#include "YGLMavoFurGLSLModules.h"
#include "YGLMavoLight.h"
#include "YGLMavoLut.h"
#include "YGLMavoMultiSampleRenderTarget.h"
#include "YGLMavoShadowEngine.h"
#include "YGLMavoStrandsVBO.h"
#include "YgloObjects.h"
#include "YMavoFur.h"
#include "YMavoFurOwner.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YgloShaderModules.h"

namespace {

// Added to a length before dividing by it.
constexpr float kTinyLength = 1.17549435e-38f;

// Strips end at the restart index. The NV form is client state that the caller's client-attribute push
// puts back; contexts without it (core-only drivers) take the GL 3.1 form, switched off again afterwards.
bool haveNVPrimitiveRestart() {
    // Asked once and kept for the process, so the first call must come with a context current, and
    // its answer then holds for later contexts too.
    static const bool have = Yglo::hasExtension("GL_NV_primitive_restart");
    return have;
}

void enablePrimitiveRestart() {
    if (haveNVPrimitiveRestart()) {
        glEnableClientState(GL_PRIMITIVE_RESTART_NV);
        glPrimitiveRestartIndexNV(YGLMavoStrandsVBO::kRestartIndex);
    } else {
        glEnable(GL_PRIMITIVE_RESTART);
        glPrimitiveRestartIndex(YGLMavoStrandsVBO::kRestartIndex);
    }
}

void disablePrimitiveRestart() {
    // The NV form is left on here, so a glPopClientAttrib must follow each call, as it does on
    // both ways out of drawStrands.
    if (!haveNVPrimitiveRestart()) glDisable(GL_PRIMITIVE_RESTART);
}

// Keeps the current colour and line width of the debug drawings' callers.
class ColourAndLineWidth {
public:
    // Must be constructed outside a glBegin/glEnd pair, where glGetFloatv is an error; the same
    // holds for glLineWidth in the destructor.
    ColourAndLineWidth() {
        glGetFloatv(GL_CURRENT_COLOR, m_colour);
        glGetFloatv(GL_LINE_WIDTH, &m_lineWidth);
    }
    ~ColourAndLineWidth() {
        glColor4fv(m_colour);
        glLineWidth(m_lineWidth);
    }
    ColourAndLineWidth(const ColourAndLineWidth&) = delete;
    ColourAndLineWidth& operator=(const ColourAndLineWidth&) = delete;

private:
    GLfloat m_colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    GLfloat m_lineWidth = 1.0f;
};

int uniform(const Yglo::ShaderProgram& program, const char* name) {
    return program.uniformLocation(name)->location();
}

int attribute(const Yglo::ShaderProgram& program, const char* name) {
    return program.attributeLocation(name)->location();
}

}  // namespace

// The groom is held by pointer and not owned, so it must outlive this drawer. The strand buffers
// receive a reference to the drawer while it is still being constructed, and the drawer must stay
// at this address.
YGLMavoFur::YGLMavoFur(const YMavoFur& fur) : m_fur(&fur), m_strandsVBO(new YGLMavoStrandsVBO(*this)) {}

YGLMavoFur::~YGLMavoFur() {
    // The engine's passes draw through this drawer: it goes first, in the context current now.
    m_shadowEngine.reset();
    m_strandsVBO.reset();
    m_multiSampleTarget.reset();
    m_interactiveProgram.reset();
    m_idleProgram.reset();
}

void YGLMavoFur::surfaceIsVisible(bool visible) {
    // Setting the value it already has must not cost a rebuild of the shadow maps.
    if (visible == m_surfaceVisible) return;
    m_surfaceVisible = visible;
    shadowsAreDirty(true);
}

void YGLMavoFur::strandsAreVisible(bool visible) {
    if (visible == m_strandsVisible) return;
    m_strandsVisible = visible;
    shadowsAreDirty(false);
}

void YGLMavoFur::shadowsAreDirty(bool surfaceChanged) {
    // Without an engine there are no maps to invalidate, so the engine isn't created just for
    // this.
    if (m_shadowEngine) m_shadowEngine->invalidate(surfaceChanged);
}

YGLMavoShadowEngine* YGLMavoFur::shadowEngine() {
    // Created on first need, so a drawer that never draws lit strands carries no engine. The
    // engine keeps a pointer back to this drawer.
    if (!m_shadowEngine) m_shadowEngine = std::make_unique<YGLMavoShadowEngine>(this);
    return m_shadowEngine.get();
}

void YGLMavoFur::numHiddenEdgesPerStrand(unsigned long n) {
    const std::uint64_t v = m_fur->numVerticesPerStrand();
    // At least one edge stays visible: with 5 vertices there are 4 edges and at most 3 can be
    // hidden, so a request for 10 is held to 3. Strands of fewer than two vertices have nothing to
    // hide.
    const std::uint64_t most = v >= 2 ? v - 2 : 0;
    const std::uint64_t h = std::uint64_t(n) < most ? std::uint64_t(n) : most;
    // Both the indices and the strand shadows depend on the visible edges. The comparison uses the
    // clamped value, so asking for 10 and then 20 on a strand of 5 vertices dirties them at most
    // once.
    if (h != m_numHiddenEdgesPerStrand) {
        m_strandsVBO->indexBufferIsDirty();
        shadowsAreDirty(false);
    }
    m_numHiddenEdgesPerStrand = h;
}

std::uint64_t YGLMavoFur::numVisibleEdgesPerStrand() const {
    const std::uint64_t v = m_fur->numVerticesPerStrand();
    // The hidden count was clamped against the vertex count of that time, and the groom may have
    // changed since. With 5 vertices and 3 hidden edges the result is 1; with 3 vertices and 3
    // hidden, the test gives 0 where the unsigned subtraction would wrap.
    return v >= 2 + m_numHiddenEdgesPerStrand ? v - 1 - m_numHiddenEdgesPerStrand : 0;
}

void YGLMavoFur::drawStrands(YGLMavoDrawMode mode, YGLMavoInteractionState state, const YGLMavoLightRig* rig,
                             const YMavoAttributeLocData* given) {
    if (!m_strandsVisible) return;
    // The caller's locations count only in plain mode. The modes that use a program of this drawer
    // reset them further down and look up their own.
    YMavoAttributeLocData locations = given ? *given : YMavoAttributeLocData{};
    glFlush();
    yMavoGLInit();
    if (mode != YGLMavoDrawObjectSelect && mode != YGLMavoDrawPlain && m_drawF1Faces) drawSubDividedF1Faces();

    // At most six lights get their maps rebuilt in one draw.
    if (mode == YGLMavoDrawShaded && rig && rig->count() > 0 && m_strandData.shadingEnabled)
        shadowEngine()->update(*rig, 6);

    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    enablePrimitiveRestart();
    // These modes return before any program, light or multisample target is chosen, and without
    // highlights or debug overlays. Neither updates the shadow maps, so a draw made in one of them
    // can't start another shadow update.
    if (mode == YGLMavoDrawObjectSelect || mode == YGLMavoDrawPlain) {
        if (mode == YGLMavoDrawObjectSelect) {
            m_strandsVBO->drawMayaObjectSelect();
        } else {
            YGLMavoStrandsVBO::EnableVBOAttributes(locations);
            m_strandsVBO->draw(GL_LINE_STRIP, locations);
            if (m_drawRootExtensions) m_strandsVBO->drawRootExtensions(GL_LINE_STRIP, locations);
            YGLMavoStrandsVBO::DisableVBOAttributes(locations);
        }
        disablePrimitiveRestart();
        glPopClientAttrib();
        return;
    }

    // Camera moves may shed costly features, each by its own switch. With
    // m_noInteractiveMultiSample set, a left-button move draws without multisampling and the next
    // idle draw has it again.
    const bool idle = state == YGLMavoInteractionIdle;
    const bool multisample = m_drawMultiSampled && (idle || !m_noInteractiveMultiSample);
    bool boundTarget = false;
    if (multisample) {
        static const bool filterHint = Yglo::hasExtension("GL_NV_multisample_filter_hint");
        if (filterHint) glHint(GL_MULTISAMPLE_FILTER_HINT_NV, GL_NICEST);
        if (!m_multiSampleTarget) m_multiSampleTarget = YGLMavoMultiSampleRenderTarget::instance();
        // The target may be bound already by an outer user. Only the draw that bound it unbinds it
        // at the end, which is what boundTarget remembers.
        if (!m_multiSampleTarget->bound()) {
            m_multiSampleTarget->bind();
            boundTarget = true;
        }
        glEnable(GL_MULTISAMPLE);
    } else {
        // Gives up this drawer's hold on the target; the next multisampled draw asks for it again.
        m_multiSampleTarget.reset();
    }

    const YGLMavoFurGLSLData& data = m_strandData;
    // Lit needs the shaded mode, a rig and shading switched on, plus a light to use: either one of
    // the rig's own or its default. If any of these is missing, the strands take their own colour
    // attribute instead.
    const bool lit = mode == YGLMavoDrawShaded && rig && data.shadingEnabled &&
                     (rig->count() > 0 || rig->defaultLightSlot() != -1);
    const bool defaultLight = lit && rig->defaultLightSlot() != -1;
    // The default light replaces the rig's lights altogether and counts as exactly one, whatever
    // the rig's count says.
    const unsigned long lights = !lit ? 0ul : defaultLight ? 1ul : rig->count();
    std::vector<bool> litSlots(lights, false);
    std::vector<bool> shadowedSlots(lights, false);
    bool shadows = false;
    const bool width0 = m_drawWidth && mode != YGLMavoDrawPoints && (idle || !m_noInteractiveWidth);
    // Skipped for the default light, which therefore never has shadows. One shadowed light is
    // enough to turn the shadow option on for the whole program; the slots without a map are told
    // apart later by a uniform flag.
    for (unsigned long i = 0; lit && !defaultLight && i < lights; ++i) {
        const YGLMavoLight* light = rig->light(static_cast<unsigned short>(i)).first;
        litSlots[i] = light != nullptr;
        shadowedSlots[i] = light && shadowEngine()->shadowData(*light);
        shadows = shadows || shadowedSlots[i];
    }
    const bool width = width0;
    // Tip scaling only modifies the width, so it is dropped whenever the width is, even if its own
    // switches would allow it.
    const bool tipScale = width && m_drawTipScale && (idle || !m_noInteractiveTipScale);
    static const bool packedTypes = Yglo::hasExtension("GL_ARB_vertex_type_2_10_10_10_rev");
    const bool packedTangent = (width || lit) && !packedTypes;

    using Vert = YGLMavoFurGLSLVertShaderModule;
    using Geo = YGLMavoFurGLSLGeoShaderModule;
    using Frag = YGLMavoFurGLSLFragShaderModule;
    YGLMavoDriver& driver = YGLMavoDriver::instance();
    // Zero means "not parsed yet". A failed parse stores -1, not 0, so an odd version string is
    // parsed and warned about once and not on every draw.
    if (driver.nvidiaDriverVersion() == 0) driver.detect();
    // Old NVIDIA drivers pass shadow coordinates to the geometry stage through the texture coordinates.
    const bool geoVaryingArray = std::uint32_t(driver.nvidiaDriverVersion()) <= 0xC30240Eu;
    Yglo::ShaderModuleOptions<Vert> vertOptions;
    vertOptions.set(Vert::YMAVOGL_OPTION_WIDTH, width)
        .set(Vert::YMAVOGL_OPTION_TIP_SCALE, tipScale)
        .set(Vert::YMAVOGL_OPTION_PACKED_TANGENT, packedTangent)
        .set(Vert::YMAVOGL_OPTION_GEO_VARYING_ARRAY, geoVaryingArray)
        .set(Vert::YMAVOGL_OPTION_LIGHT_SHADOWS, shadows);
    Yglo::ShaderModuleOptions<Geo> geoOptions;
    geoOptions.set(Geo::YMAVOGL_OPTION_GEO_VARYING_ARRAY, geoVaryingArray)
        .set(Geo::YMAVOGL_OPTION_LIGHT_SHADOWS, shadows);
    // Bilinear map filtering follows the same idle rule as the width and the multisampling. The
    // two fragmentOutput options exclude each other; any value but 1 and 2 leaves both off.
    Yglo::ShaderModuleOptions<Frag> fragOptions;
    fragOptions.set(Frag::YMAVOGL_OPTION_LIGHT_SHADOWS, shadows)
        .set(Frag::YMAVOGL_OPTION_OSM_BILINEAR, data.useOsmBilinear && (idle || !data.disableNonIdleActionOsmBilinear))
        .set(Frag::YMAVOGL_OPTION_SPHERICAL_GAUSSIAN, data.useSphericalGaussian)
        .set(Frag::YMAVOGL_OPTION_DIRECT_R, data.useR)
        .set(Frag::YMAVOGL_OPTION_DIRECT_TT, data.useTT)
        .set(Frag::YMAVOGL_OPTION_DIRECT_TRT, data.useTRT)
        .set(Frag::YMAVOGL_OPTION_DIRECT_FBACK, data.useFBackDirect)
        .set(Frag::YMAVOGL_OPTION_INDIRECT_R, data.useGR)
        .set(Frag::YMAVOGL_OPTION_INDIRECT_TT, data.useGTT)
        .set(Frag::YMAVOGL_OPTION_INDIRECT_TRT, data.useGTRT)
        .set(Frag::YMAVOGL_OPTION_INDIRECT_FBACK, data.useFBackIndirect)
        .set(Frag::YMAVOGL_OPTION_NUM_HAIRS, data.fragmentOutput == 1)
        .set(Frag::YMAVOGL_OPTION_DIRECT_FRACTION, data.fragmentOutput == 2);
    Yglo::ShaderProgram::ShaderSet shaders;
    if (lights > 0) {
        using Yglo::ShaderModuleManager;
        // The light count goes in as a valued option and not as a uniform, so a different number
        // of lights asks for a different set of modules. The vertex, fragment and geometry stages
        // must all be given the same count.
        shaders.insert(ShaderModuleManager::get(
            vertOptions, ShaderModuleManager::Valued<Vert>(std::make_pair(Vert::YMAVOGL_OPTION_LIGHT_COUNT, lights))));
        shaders.insert(ShaderModuleManager::get(
            fragOptions, ShaderModuleManager::Valued<Frag>(std::make_pair(Frag::YMAVOGL_OPTION_LIGHT_COUNT, lights))));
        if (width)
            shaders.insert(ShaderModuleManager::get(
                geoOptions, ShaderModuleManager::Valued<Geo>(std::make_pair(Geo::YMAVOGL_OPTION_LIGHT_COUNT, lights))));
        glHint(GL_FRAGMENT_SHADER_DERIVATIVE_HINT, GL_NICEST);
    } else {
        shaders.insert(Yglo::ShaderModuleManager::get(vertOptions));
        shaders.insert(Yglo::ShaderModuleManager::get(fragOptions));
        // The geometry stage takes part only when strands have width; without it the line strips
        // are rasterised as they are.
        if (width) shaders.insert(Yglo::ShaderModuleManager::get(geoOptions));
    }
    // The result may be null, in which case the strands are still drawn below, with no attributes
    // fed. Idle and moving draws keep their programs in separate members, as their options can
    // differ.
    std::shared_ptr<const Yglo::ShaderProgram> program = yMavoGLShaderProgramManager()->get(shaders);
    (idle ? m_idleProgram : m_interactiveProgram) = program;
    // Every texture but the strand UVs goes through a binder that gives its unit's binding back.
    std::unique_ptr<Yglo::Binder<Yglo::TextureObject>[]> binders(new Yglo::Binder<Yglo::TextureObject>[4 * lights + 6]);

    bool switched = false;
    locations = YMavoAttributeLocData{};
    if (program) {
        try {
            // Set inside the try but read after it: if a later lookup throws, the program is still
            // unbound at the end; if bind itself throws, there is nothing to undo.
            switched = program->bind();
            if (width) {
                int cols = 0, rows = 0;
                m_strandsVBO->strandUVsTextureSize(cols, rows);
                glUniform1f(uniform(*program, "yMavo_uWidth"), m_fur->width());
                glActiveTexture(GL_TEXTURE0);
                glUniform1i(uniform(*program, "yMavo_strandUVs"), 0);
                glBindTexture(GL_TEXTURE_2D, m_strandsVBO->strandUVsTextureId());
                glUniform1i(uniform(*program, "yMavo_strandUVsTexWidth"), cols);
                glUniform1i(uniform(*program, "yMavo_strandUVsTexHeight"), rows);
                glUniform1i(uniform(*program, "yMavo_numVertsPerStrand"), GLint(m_fur->numVerticesPerStrand()));
                glUniform1f(uniform(*program, "yMavo_uWidthResizingScale"), m_fur->widthResizingScale());
                if (tipScale)
                    glUniform2f(uniform(*program, "yMavo_uTipScaleOffset"), m_fur->tipScale(), m_fur->tipScaleOffset());
                // With width the strands reach the rasteriser as polygons, so the wireframe look
                // has to come from the polygon mode and not from the primitive type.
                glPolygonMode(GL_FRONT, mode == YGLMavoDrawWireframe ? GL_LINE : GL_FILL);
                glFrontFace(GL_CW);
                glDisable(GL_CULL_FACE);
            }
            // The strand UVs occupy unit 0 when there is width, so the shading textures start at
            // unit 1; otherwise they start at 0.
            if (lit)
                bindShading(*program, data, rig, defaultLight, litSlots, shadowedSlots, width, width ? 1 : 0,
                            binders.get());
            // Only attributes that the chosen options use are looked up; -1 leaves one unfed. Lit
            // strands with width but no tip scaling, for example, get a tangent and neither colour
            // nor distance.
            locations.colour = lit ? -1 : attribute(*program, "yMavo_aColour");
            locations.tangent = (width || lit) ? attribute(*program, "yMavo_aTangent") : -1;
            locations.distance = tipScale ? attribute(*program, "yMavo_aDistance") : -1;
        } catch (const std::exception&) {
            yMavoMsg << yMavoError << "YGLMavoFur::draw() : FAILED TO BIND SHADER PROGRAM (v.2)" << std::endl;
            // A lookup may throw after earlier locations were filled in. All are dropped together,
            // so the draw goes on without feeding a half-prepared set of attributes.
            locations = YMavoAttributeLocData{};
        }
    }
    YMAVO_GL_CHECK();

    if (m_drawVertices && mode != YGLMavoDrawPoints) glPointSize(4.0f);
    const unsigned primitive = mode == YGLMavoDrawPoints ? GL_POINTS : GL_LINE_STRIP;
    YGLMavoStrandsVBO::EnableVBOAttributes(locations);
    m_strandsVBO->draw(primitive, locations);
    if (m_drawRootExtensions) m_strandsVBO->drawRootExtensions(primitive, locations);
    // A geometry stage accepts a single kind of input primitive, so a program built to widen line
    // strips can't be handed points as well. The vertex dots are left out while width is on.
    if (m_drawVertices && mode != YGLMavoDrawPoints && !width) {
        m_strandsVBO->draw(GL_POINTS, locations);
        if (m_drawRootExtensions) m_strandsVBO->drawRootExtensions(GL_POINTS, locations);
    }
    YGLMavoStrandsVBO::DisableVBOAttributes(locations);
    // Gives the texture bindings back before the render target and the program are released. The
    // array also has to outlive the draw calls above, since destroying it takes the textures off
    // their units.
    binders.reset();
    if (boundTarget) m_multiSampleTarget->unbind();
    if (program && switched) program->unbind();
    if (multisample) glDisable(GL_MULTISAMPLE);

    // Comes after the program is unbound and passes empty locations, so that no colour array
    // overrides the current colour set here.
    if (m_drawHighlighted) {
        glColor4f(m_strandHighlightColour.r, m_strandHighlightColour.g, m_strandHighlightColour.b,
                  m_strandHighlightColour.a);
        glPointSize(1.0f);
        m_strandsVBO->drawHighlighted(YMavoAttributeLocData{});
    }
    disablePrimitiveRestart();
    glPopClientAttrib();
    YMAVO_GL_CHECK();

    // The overlays run after the client state is popped: tangents and frames use immediate mode,
    // and the boxes push and pop client state of their own.
    if (m_drawTangents) drawStrandTangents();
    if (m_drawFrames) drawStrandFrames();
    if (m_drawBoundingBox) drawStrandBoundingBoxes();
}

// Expects the program to be bound, since glUniform acts on the current one. Units run from
// firstUnit: five for the tables, then four per shadowed light. With width and two shadowed
// lights, the tables take units 1 to 5 and the maps 6 to 9 and 10 to 13.
void YGLMavoFur::bindShading(const Yglo::ShaderProgram& program, const YGLMavoFurGLSLData& data,
                             const YGLMavoLightRig* rig, bool defaultLight, const std::vector<bool>& litSlots,
                             const std::vector<bool>& shadowedSlots, bool width, int firstUnit,
                             Yglo::Binder<Yglo::TextureObject>* binders) {
    // Must come before the table is dereferenced on the next line. In the same way data.update()
    // below precedes the list of samplers, which takes raw pointers to the textures.
    data.updateLut();
    const YGLMavoLut& lut = *data.lut;
    const Yvec3<float> sigma = data.sigmaACoords();
    glUniform3f(uniform(program, "yMavo_uSigmaA"), sigma.x, sigma.y, sigma.z);
    glUniform3f(uniform(program, "yMavo_uAlpha"), data.alpha[0], data.alpha[1], data.alpha[2]);
    // The shader is given the squares, so the division by beta squared or the like needs no
    // multiplication per fragment; a beta of 0.1 arrives as 0.01.
    glUniform3f(uniform(program, "yMavo_uBetaSq"), data.beta[0] * data.beta[0], data.beta[1] * data.beta[1],
                data.beta[2] * data.beta[2]);
    glUniform3f(uniform(program, "yMavo_uLutBias"), lut.bias()[0], lut.bias()[1], lut.bias()[2]);
    glUniform3f(uniform(program, "yMavo_uLutScale"), lut.scale()[0], lut.scale()[1], lut.scale()[2]);
    glUniform1f(uniform(program, "yMavo_uLutTexBias"), lut.texelBias());
    glUniform1f(uniform(program, "yMavo_uLutTexScale"), lut.texelScale());
    glUniform2f(uniform(program, "yMavo_uDfDb"), data.df, data.db);
    data.update();
    const struct {
        const char* name;
        const Yglo::TextureObject* texture;
        bool wrapR;
    } samplers[] = {{"yMavo_uLut", &lut.texture(), false},
                    {"yMavo_uN_R", data.textureNR.get(), false},
                    {"yMavo_uN_TT_TRT", data.textureNTTTRT.get(), true},
                    {"yMavo_uNG", data.textureNG.get(), true},
                    {"yMavo_uADS", data.textureADS.get(), false}};
    for (int i = 0; i < 5; ++i) {
        // A table that isn't there is skipped but its unit stays reserved, so the units of the
        // others don't shift.
        if (!samplers[i].texture) continue;
        const unsigned target = samplers[i].texture->target();
        glUniform1i(uniform(program, samplers[i].name), firstUnit + i);
        // The unit has to be active before the binder is assigned and the texture bound, because
        // texture bindings belong to the active unit.
        glActiveTexture(GLenum(GL_TEXTURE0 + firstUnit + i));
        binders[i] = *samplers[i].texture;
        glBindTexture(target, samplers[i].texture->id());
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Clamped to the edge texel: plain clamping would blend the border colour into the tables' last
        // samples (at light along the eye, for one, the R table would read half its value).
        const GLint wrap = GL_CLAMP_TO_EDGE;
        glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
        // One-dimensional textures have no T coordinate, and R is set just for the entries marked
        // for it.
        if (target != GL_TEXTURE_1D) glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
        if (samplers[i].wrapR) glTexParameteri(target, GL_TEXTURE_WRAP_R, wrap);
    }
    // The longest name, the one ending in ".position", has 33 characters besides the number. Even
    // a slot of 20 digits makes 53, so the terminator fits.
    char name[64];
    // The slot indexes the shader's array while glLight numbers GL's own lights, and the two can
    // differ: a default light at GL_LIGHT3 is sent to slot 0. GL returns the position in eye
    // space, already transformed by the modelview matrix current when it was set.
    const auto setLight = [&](unsigned long slot, std::uint32_t glLight) {
        GLfloat position[4] = {0.0f, 0.0f, 1.0f, 0.0f};
        GLfloat colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        glGetLightfv(GLenum(GL_LIGHT0 + glLight), GL_POSITION, position);
        glGetLightfv(GLenum(GL_LIGHT0 + glLight), GL_DIFFUSE, colour);
        std::snprintf(name, sizeof name, "yMavo_uLightParameters[%lu].position", slot);
        glUniform4fv(uniform(program, name), 1, position);
        std::snprintf(name, sizeof name, "yMavo_uLightParameters[%lu].colour", slot);
        glUniform4fv(uniform(program, name), 1, colour);
    };
    if (defaultLight) {
        setLight(0, std::uint32_t(rig->defaultLightSlot()));
    } else {
        int unit = firstUnit + 5;
        int firstShadowUnit = -1;
        for (unsigned long i = 0; i < litSlots.size(); ++i) {
            // Slots without a light are passed over, yet i still advances, so the others keep the
            // index that the rig gives them.
            if (!litSlots[i]) continue;
            const YGLMavoLight* light = rig->light(static_cast<unsigned short>(i)).first;
            setLight(i, rig->light(static_cast<unsigned short>(i)).second);
            std::snprintf(name, sizeof name, "yMavo_uLightParameters[%lu].shadow", i);
            glUniform1i(uniform(program, name), shadowedSlots[i] ? 1 : 0);
            if (!shadowedSlots[i]) continue;
            // Never null here: drawStrands set shadowedSlots from this same lookup earlier in the
            // draw. Keep the two in step when changing either.
            const YGLMavoShadowData& shadow = *shadowEngine()->shadowData(*light);
            Yhmat3<float> matrix = shadow.lightMatrix();
            if (width) {
                // The ribbons' edges come in eye space: undo the view first. A groom without an owner takes
                // the view GL holds now, which is the one its vertex stage applies.
                const YMavoFurOwner* owner = m_fur->owner();
                const Yhmat3<float>* ownerView = owner ? owner->modelViewMatrix() : nullptr;
                Yhmat3<float> view;
                if (ownerView)
                    view = *ownerView;
                else
                    glGetFloatv(GL_MODELVIEW_MATRIX, view.data());
                Yhmat3<float> inverse;
                // The product takes an eye-space position back through the inverse view and then
                // into the light's space. Without width the light's matrix is used alone.
                inverse.assign_inverse(view);
                matrix.assign_prod(inverse, shadow.lightMatrix());
            }
            std::snprintf(name, sizeof name, "yMavo_uLightParameters[%lu].matrix", i);
            glUniformMatrix4fv(uniform(program, name), 1, GL_FALSE, matrix.data());
            const YGLMavoOccupancySlabMap& osm = *shadow.occupancySlabMap();
            const struct {
                const char* name;
                const Yglo::TextureObject* texture;
                bool compare;
            } maps[] = {{"yMavo_uLightShadowMap[%lu]", shadow.surfaceDepthMap(), true},
                        {"yMavo_uLightDepthRangeMap[%lu]", osm.depthRangeMap(), false},
                        {"yMavo_uLightOccupancyMap[%lu]", osm.occupancyMap(), false},
                        {"yMavo_uLightSlabMap[%lu]", osm.slabMap(), false}};
            if (firstShadowUnit < 0) firstShadowUnit = unit;
            for (const auto& map : maps) {
                std::snprintf(name, sizeof name, map.name, i);
                glUniform1i(uniform(program, name), unit);
                glActiveTexture(GLenum(GL_TEXTURE0 + unit));
                // Binders are indexed from firstUnit, so the first shadowed light uses 5 to 8 and
                // the second 9 to 12. The caller's 4 * lights + 6 entries, 14 for two lights,
                // cover the case of every light having a shadow.
                binders[unit - firstUnit] = *map.texture;
                glBindTexture(GL_TEXTURE_RECTANGLE, map.texture->id());
                glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
                glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
                glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
                glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
                // Comparison makes the sampler return the result of the depth test instead of the
                // depth. The other three maps hold values the shader reads directly.
                if (map.compare) {
                    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
                    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
                }
                ++unit;
            }
        }
        // Samplers of unshadowed slots are never read, but each must name a unit holding its own kind of
        // texture: they share the first shadowed slot's.
        for (unsigned long i = 0; firstShadowUnit >= 0 && i < shadowedSlots.size(); ++i) {
            // If slot 1 alone has shadows and its maps sit on units 6 to 9, slots 0 and 2 are
            // pointed at 6 to 9 as well. When no slot has shadows, the loop doesn't run.
            if (shadowedSlots[i]) continue;
            const char* names[] = {"yMavo_uLightShadowMap[%lu]", "yMavo_uLightDepthRangeMap[%lu]",
                                   "yMavo_uLightOccupancyMap[%lu]", "yMavo_uLightSlabMap[%lu]"};
            for (int m = 0; m < 4; ++m) {
                std::snprintf(name, sizeof name, names[m], i);
                const int location = uniform(program, name);
                if (location != -1) glUniform1i(location, firstShadowUnit + m);
            }
        }
    }
    YMAVO_GL_CHECK();
}

void YGLMavoFur::drawStrandTangents() const {
    // Reads the state before glBegin and, being destroyed at the end of the function, restores it
    // after glEnd.
    const ColourAndLineWidth saved;
    glColor4f(0.0f, 1.0f, 1.0f, 1.0f);
    glLineWidth(2.0f);
    glBegin(GL_LINES);
    const YMavoFur& groom = *m_fur;
    const std::size_t strands = groom.numStrands();
    const std::size_t perStrand = groom.numVerticesPerStrand();
    const std::uint64_t k = numVisibleEdgesPerStrand();
    const float s = m_strandTangentScale;
    const auto& positions = groom.vertexBuffer().positions;
    // The two-vertex minimum is what makes the p[i - 1] below valid: a single vertex would have
    // neither a next nor a previous one.
    for (std::size_t strand = 0; strand < strands && perStrand >= 2; ++strand) {
        if (!groom.strand(strand)->isEnabled() ||
            !YMavoFur::StrandIsInDensityScaleDisplayRange(groom.displayDensityScale(), strand, strands))
            continue;
        // Positions lie strand after strand with equal counts; with 5 vertices per strand, strand
        // 3 begins at element 15.
        const Yvec3<float>* p = positions.data() + strand * perStrand;
        // Runs to k inclusive, because k edges have k + 1 vertices.
        for (std::uint64_t i = 0; i <= k; ++i) {
            // The last drawn vertex of a strand without hidden edges takes its last edge's direction:
            // nothing past the strand's own vertices is read.
            const Yvec3<float> d = i + 1 < perStrand ? p[i + 1] - p[i] : p[i] - p[i - 1];
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) + kTinyLength;
            // Each line has the length s whatever the length of its edge: for an edge of (0, 3, 4)
            // and s = 1, the end lies (0, 0.6, 0.8) from the vertex.
            const Yvec3<float> end = p[i] + d * (s / length);
            glVertex3f(p[i].x, p[i].y, p[i].z);
            glVertex3f(end.x, end.y, end.z);
        }
    }
    glEnd();
    YMAVO_GL_CHECK();
}

void YGLMavoFur::drawStrandFrames() const {
    const YMavoFur& groom = *m_fur;
    std::vector<Yvec3<float>> xs, ts;
    const std::uint64_t k = numVisibleEdgesPerStrand();
    for (std::size_t strand = 0; strand < groom.numStrands(); ++strand) {
        const YMavoStrand* s = groom.strand(strand);
        // A strand that yields no frames is skipped. The vectors xs and ts are reused from strand
        // to strand to save allocations.
        if (!s->isEnabled() || s->calculateFrameVectors(xs, ts, nullptr) == 0) continue;
        const Yvec3<float>* p = s->vertices();
        glLineWidth(2.0f);
        glBegin(GL_LINES);
        // Bounded by both vector sizes as well as by the visible vertices, so fewer frames than
        // vertices just means fewer axes drawn.
        for (std::uint64_t j = 0; j <= k && j < xs.size() && j < ts.size(); ++j) {
            const Yvec3<float> x = p[j] + xs[j] * 0.2f;
            const Yvec3<float> n = y_cross(xs[j], ts[j]);
            // If the two vectors are parallel, the cross product is zero and the added tiny length
            // turns 0 / 0 into a zero offset: the green line shrinks to a point.
            const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z) + kTinyLength;
            const Yvec3<float> z = p[j] + n * (0.2f / length);
            glColor3f(1.0f, 1.0f, 0.0f);
            glVertex3f(p[j].x, p[j].y, p[j].z);
            glVertex3f(x.x, x.y, x.z);
            glColor3f(0.0f, 1.0f, 0.0f);
            glVertex3f(p[j].x, p[j].y, p[j].z);
            glVertex3f(z.x, z.y, z.z);
        }
        glEnd();
    }
    YMAVO_GL_CHECK();
}

void YGLMavoFur::drawStrandBoundingBoxes() const {
    const ColourAndLineWidth saved;
    // Front and back modes are returned as two values and put back separately below, since the
    // caller may have set them differently.
    GLint polygonModes[2] = {GL_FILL, GL_FILL};
    glGetIntegerv(GL_POLYGON_MODE, polygonModes);
    const bool culling = glIsEnabled(GL_CULL_FACE);
    glColor3f(0.0f, 0.0f, 0.0f);
    glLineWidth(1.0f);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    // Culling would remove the outlines of faces turned away from the viewer. It is switched back
    // on only if it was on before.
    if (culling) glDisable(GL_CULL_FACE);
    m_strandsVBO->drawBound();
    if (culling) glEnable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT, GLenum(polygonModes[0]));
    glPolygonMode(GL_BACK, GLenum(polygonModes[1]));
    glPopClientAttrib();
    YMAVO_GL_CHECK();
}

void YGLMavoFur::drawSubDividedF1Faces() const {
    const ColourAndLineWidth saved;
    glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    glLineWidth(2.0f);
}
