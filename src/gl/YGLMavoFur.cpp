#include "YGLMavoFur.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstring>
#include <exception>

#include "YGLMavo.h"
#include "YGLMavoDriver.h"
#include "YGLMavoFurGLSLModules.h"
#include "YGLMavoMultiSampleRenderTarget.h"
#include "YGLMavoStrandsVBO.h"
#include "YgloObjects.h"
#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YgloShaderModules.h"

namespace {

// Added to a length before dividing by it.
constexpr float kTinyLength = 1.17549435e-38f;

// Strips end at the restart index. The NV form is client state that the caller's client-attribute push
// puts back; contexts without it (core-only drivers) take the GL 3.1 form, switched off again afterwards.
bool haveNVPrimitiveRestart() {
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
    if (!haveNVPrimitiveRestart()) glDisable(GL_PRIMITIVE_RESTART);
}

int uniform(const Yglo::ShaderProgram& program, const char* name) {
    return program.uniformLocation(name)->location();
}

int attribute(const Yglo::ShaderProgram& program, const char* name) {
    return program.attributeLocation(name)->location();
}

}  // namespace

YGLMavoFur::YGLMavoFur(const YMavoFur& fur) : m_fur(&fur), m_strandsVBO(new YGLMavoStrandsVBO(*this)) {}

YGLMavoFur::~YGLMavoFur() {
    m_strandsVBO.reset();
    m_multiSampleTarget.reset();
    m_interactiveProgram.reset();
    m_idleProgram.reset();
}

void YGLMavoFur::surfaceIsVisible(bool visible) {
    if (visible == m_surfaceVisible) return;
    m_surfaceVisible = visible;
    shadowsAreDirty(true);
}

void YGLMavoFur::strandsAreVisible(bool visible) {
    if (visible == m_strandsVisible) return;
    m_strandsVisible = visible;
    shadowsAreDirty(false);
}

void YGLMavoFur::shadowsAreDirty(bool) {}

void YGLMavoFur::numHiddenEdgesPerStrand(unsigned long n) {
    const std::uint64_t v = m_fur->numVerticesPerStrand();
    const std::uint64_t most = v >= 2 ? v - 2 : 0;
    const std::uint64_t h = std::uint64_t(n) < most ? std::uint64_t(n) : most;
    if (h != m_numHiddenEdgesPerStrand) {
        m_strandsVBO->indexBufferIsDirty();
        shadowsAreDirty(false);
    }
    m_numHiddenEdgesPerStrand = h;
}

std::uint64_t YGLMavoFur::numVisibleEdgesPerStrand() const {
    const std::uint64_t v = m_fur->numVerticesPerStrand();
    return v >= 2 + m_numHiddenEdgesPerStrand ? v - 1 - m_numHiddenEdgesPerStrand : 0;
}

void YGLMavoFur::drawStrands(YGLMavoDrawMode mode, YGLMavoInteractionState state, const YGLMavoLightRig*,
                             const YMavoAttributeLocData* given) {
    if (!m_strandsVisible) return;
    YMavoAttributeLocData locations = given ? *given : YMavoAttributeLocData{};
    glFlush();
    yMavoGLInit();
    if (mode != YGLMavoDrawObjectSelect && mode != YGLMavoDrawPlain && m_drawF1Faces) drawSubDividedF1Faces();

    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    enablePrimitiveRestart();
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

    const bool idle = state == YGLMavoInteractionIdle;
    const bool multisample = m_drawMultiSampled && (idle || !m_noInteractiveMultiSample);
    bool boundTarget = false;
    if (multisample) {
        static const bool filterHint = Yglo::hasExtension("GL_NV_multisample_filter_hint");
        if (filterHint) glHint(GL_MULTISAMPLE_FILTER_HINT_NV, GL_NICEST);
        if (!m_multiSampleTarget) m_multiSampleTarget = YGLMavoMultiSampleRenderTarget::instance();
        if (!m_multiSampleTarget->bound()) {
            m_multiSampleTarget->bind();
            boundTarget = true;
        }
        glEnable(GL_MULTISAMPLE);
    } else {
        m_multiSampleTarget.reset();
    }

    // Lights need the hair-shading tables and the light manager's rig, which this drawer does not hold
    // yet: every draw is unlit and coloured by the strand colours.
    const bool width = m_drawWidth && mode != YGLMavoDrawPoints && (idle || !m_noInteractiveWidth);
    const bool tipScale = width && m_drawTipScale && (idle || !m_noInteractiveTipScale);

    using Vert = YGLMavoFurGLSLVertShaderModule;
    using Geo = YGLMavoFurGLSLGeoShaderModule;
    using Frag = YGLMavoFurGLSLFragShaderModule;
    YGLMavoDriver& driver = YGLMavoDriver::instance();
    if (driver.nvidiaDriverVersion() == 0) driver.detect();
    // Old NVIDIA drivers pass shadow coordinates to the geometry stage through the texture coordinates.
    const bool geoVaryingArray = std::uint32_t(driver.nvidiaDriverVersion()) <= 0xC30240Eu;
    Yglo::ShaderModuleOptions<Vert> vertOptions;
    vertOptions.set(Vert::YMAVOGL_OPTION_WIDTH, width)
        .set(Vert::YMAVOGL_OPTION_TIP_SCALE, tipScale)
        .set(Vert::YMAVOGL_OPTION_GEO_VARYING_ARRAY, geoVaryingArray);
    Yglo::ShaderModuleOptions<Geo> geoOptions;
    geoOptions.set(Geo::YMAVOGL_OPTION_GEO_VARYING_ARRAY, geoVaryingArray);
    Yglo::ShaderProgram::ShaderSet shaders;
    shaders.insert(Yglo::ShaderModuleManager::get(vertOptions));
    shaders.insert(Yglo::ShaderModuleManager::get(Yglo::ShaderModuleOptions<Frag>()));
    if (width) shaders.insert(Yglo::ShaderModuleManager::get(geoOptions));
    std::shared_ptr<const Yglo::ShaderProgram> program = yMavoGLShaderProgramManager()->get(shaders);
    (idle ? m_idleProgram : m_interactiveProgram) = program;

    bool switched = false;
    locations = YMavoAttributeLocData{};
    if (program) {
        try {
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
                glPolygonMode(GL_FRONT, mode == YGLMavoDrawWireframe ? GL_LINE : GL_FILL);
                glFrontFace(GL_CW);
                glDisable(GL_CULL_FACE);
            }
            locations.colour = attribute(*program, "yMavo_aColour");
            locations.tangent = width ? attribute(*program, "yMavo_aTangent") : -1;
            locations.distance = tipScale ? attribute(*program, "yMavo_aDistance") : -1;
        } catch (const std::exception&) {
            yMavoMsg << yMavoError << "YGLMavoFur::draw() : FAILED TO BIND SHADER PROGRAM (v.2)" << std::endl;
            locations = YMavoAttributeLocData{};
        }
    }
    YMAVO_GL_CHECK();

    if (m_drawVertices && mode != YGLMavoDrawPoints) glPointSize(4.0f);
    const unsigned primitive = mode == YGLMavoDrawPoints ? GL_POINTS : GL_LINE_STRIP;
    YGLMavoStrandsVBO::EnableVBOAttributes(locations);
    m_strandsVBO->draw(primitive, locations);
    if (m_drawRootExtensions) m_strandsVBO->drawRootExtensions(primitive, locations);
    if (m_drawVertices && mode != YGLMavoDrawPoints && !width) {
        m_strandsVBO->draw(GL_POINTS, locations);
        if (m_drawRootExtensions) m_strandsVBO->drawRootExtensions(GL_POINTS, locations);
    }
    YGLMavoStrandsVBO::DisableVBOAttributes(locations);
    if (boundTarget) m_multiSampleTarget->unbind();
    if (program && switched) program->unbind();
    if (multisample) glDisable(GL_MULTISAMPLE);

    if (m_drawHighlighted) {
        glColor4f(m_strandHighlightColour.r, m_strandHighlightColour.g, m_strandHighlightColour.b,
                  m_strandHighlightColour.a);
        glPointSize(1.0f);
        m_strandsVBO->drawHighlighted(YMavoAttributeLocData{});
    }
    disablePrimitiveRestart();
    glPopClientAttrib();
    YMAVO_GL_CHECK();

    if (m_drawTangents) drawStrandTangents();
    if (m_drawFrames) drawStrandFrames();
    if (m_drawBoundingBox) drawStrandBoundingBoxes();
}

void YGLMavoFur::drawStrandTangents() const {
    GLfloat colour[4];
    GLfloat lineWidth = 1.0f;
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glGetFloatv(GL_LINE_WIDTH, &lineWidth);
    glColor4f(0.0f, 1.0f, 1.0f, 1.0f);
    glLineWidth(2.0f);
    glBegin(GL_LINES);
    const YMavoFur& groom = *m_fur;
    const std::size_t strands = groom.numStrands();
    const std::size_t perStrand = groom.numVerticesPerStrand();
    const std::uint64_t k = numVisibleEdgesPerStrand();
    const float s = m_strandTangentScale;
    const auto& positions = groom.vertexBuffer().positions;
    for (std::size_t strand = 0; strand < strands && perStrand >= 2; ++strand) {
        if (!groom.strand(strand)->isEnabled() ||
            !YMavoFur::StrandIsInDensityScaleDisplayRange(groom.displayDensityScale(), strand, strands))
            continue;
        const Yvec3<float>* p = positions.data() + strand * perStrand;
        for (std::uint64_t i = 0; i <= k; ++i) {
            // The last drawn vertex of a strand without hidden edges takes its last edge's direction:
            // nothing past the strand's own vertices is read.
            const Yvec3<float> d = i + 1 < perStrand ? p[i + 1] - p[i] : p[i] - p[i - 1];
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) + kTinyLength;
            const Yvec3<float> end = p[i] + d * (s / length);
            glVertex3f(p[i].x, p[i].y, p[i].z);
            glVertex3f(end.x, end.y, end.z);
        }
    }
    glEnd();
    glColor4fv(colour);
    glLineWidth(lineWidth);
    YMAVO_GL_CHECK();
}

void YGLMavoFur::drawStrandFrames() const {
    const YMavoFur& groom = *m_fur;
    std::vector<Yvec3<float>> xs, ts;
    const std::uint64_t k = numVisibleEdgesPerStrand();
    for (std::size_t strand = 0; strand < groom.numStrands(); ++strand) {
        const YMavoStrand* s = groom.strand(strand);
        if (!s->isEnabled() || s->calculateFrameVectors(xs, ts, nullptr) == 0) continue;
        const Yvec3<float>* p = s->vertices();
        glLineWidth(2.0f);
        glBegin(GL_LINES);
        for (std::uint64_t j = 0; j <= k && j < xs.size() && j < ts.size(); ++j) {
            const Yvec3<float> x = p[j] + xs[j] * 0.2f;
            const Yvec3<float> n = y_cross(xs[j], ts[j]);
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
    GLfloat colour[4];
    GLfloat lineWidth = 1.0f;
    GLint polygonModes[2] = {GL_FILL, GL_FILL};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glGetFloatv(GL_LINE_WIDTH, &lineWidth);
    glGetIntegerv(GL_POLYGON_MODE, polygonModes);
    const bool culling = glIsEnabled(GL_CULL_FACE);
    glColor3f(0.0f, 0.0f, 0.0f);
    glLineWidth(1.0f);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    if (culling) glDisable(GL_CULL_FACE);
    m_strandsVBO->drawBound();
    if (culling) glEnable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT, GLenum(polygonModes[0]));
    glPolygonMode(GL_BACK, GLenum(polygonModes[1]));
    glPopClientAttrib();
    glColor4fv(colour);
    glLineWidth(lineWidth);
    YMAVO_GL_CHECK();
}

void YGLMavoFur::drawSubDividedF1Faces() const {
    GLfloat colour[4];
    GLfloat lineWidth = 1.0f;
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glGetFloatv(GL_LINE_WIDTH, &lineWidth);
    glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    glLineWidth(2.0f);
    glColor4fv(colour);
    glLineWidth(lineWidth);
}
