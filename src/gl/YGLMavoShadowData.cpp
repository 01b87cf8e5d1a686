/*
 * Rebuilds, for one light, the maps that shadow a groom's strands. update() is the entry point: it
 * returns early when the maps are current, otherwise aims a camera from the light, fits a
 * projection to the groom's box, renders the surface into a depth texture, then has the occupancy
 * slab map draw the strands through DrawFur. The matrices are built on the GL stacks and read
 * back, so the view must come before the projection, and both before the drawing. saveOSM() and
 * loadOSM() move the slab map's three textures to and from a file.
 */
#include "YGLMavoShadowData.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "YFileSystem.h"
#include "YGLMavo.h"
#include "YGLMavoFur.h"
#include "YGLMavoLight.h"
#include "YGLMavoStrandsVBO.h"
#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoOSMFileIn.h"
#include "YMavoOSMFileOut.h"
#include "YgloShaderModules.h"

namespace {

// Added to a length before dividing: a zero vector gets the factor 1 / kTiny, about 8.5e37, which
// is still finite, so the result is zero and not NaN.
constexpr float kTiny = 1.17549435e-38f;

Yvec3<float> normalised(const Yvec3<float>& v) {
    return v * (1.0f / (std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) + kTiny));
}

// Takes -1 to 1 into 0 to 1 for row vectors: the diagonal halves and the last row shifts by half
// of w. After division by w, -1 becomes 0, 0 becomes 0.5 and 1 stays 1, in depth as in x and y.
const Yhmat3<float>& clip2ndc() {
    static const Yhmat3<float> m(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1.0f);
    return m;
}

struct DepthVertShaderModule {
    static constexpr unsigned shader_type = GL_VERTEX_SHADER;
    static constexpr const char* shader_code = R"(#version 150 compatibility
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }
)";
};

struct DepthFragShaderModule {
    static constexpr unsigned shader_type = GL_FRAGMENT_SHADER;
    static constexpr const char* shader_code = R"(#version 150 compatibility
void main() { gl_FragDepth = gl_FragCoord.z; }
)";
};

// Looks along `direction` from `eye`, with the world y axis made perpendicular as up (z when they align).
void setupGLView(const Yvec3<float>& eye, const Yvec3<float>& direction) {
    // (direction x y) x direction is the part of y perpendicular to a unit direction, so
    // `direction` must be normalised, for the threshold too. Looking straight down, (0, -1, 0),
    // `along` is -1 and the cross product would vanish, so z is taken.
    const Yvec3<float> yAxis(0.0f, 1.0f, 0.0f), zAxis(0.0f, 0.0f, 1.0f);
    const float along = direction.x * yAxis.x + direction.y * yAxis.y + direction.z * yAxis.z;
    const Yvec3<float> up =
        std::fabs(along) < 0.9999999f ? normalised(y_cross(y_cross(direction, yAxis), direction)) : zAxis;
    gluLookAt(eye.x, eye.y, eye.z, eye.x + direction.x, eye.y + direction.y, eye.z + direction.z, up.x, up.y, up.z);
}

// Draws the drawer's strands for the occupancy slab map passes.
class DrawFur : public YGLMavoOccupancySlabMap::RenderCallbackFn {
public:
    explicit DrawFur(YGLMavoFur* drawer) : m_drawer(drawer) {}
    void eval(int widthLocation, int widthResizingScaleLocation, int distanceLocation,
              int tipScaleOffsetLocation) override {
        if (!m_drawer->strandsAreVisible()) return;
        const YMavoFur& fur = m_drawer->fur();
        const float b = fur.width(), s = fur.widthResizingScale();
        if (widthLocation != -1) glUniform1f(widthLocation, b);
        if (widthResizingScaleLocation != -1) glUniform1f(widthResizingScaleLocation, s);
        if (tipScaleOffsetLocation != -1) glUniform2f(tipScaleOffsetLocation, fur.tipScale(), fur.tipScaleOffset());
        // A line wide enough to hold the strand's projected width at the groom's nearest point.
        const Ybbox3<float>& box = fur.boundingBox();
        // The sphere round the box stands in for the groom, and P is the point of it that faces
        // the eye. The second point, e2, is one strand width further along eye-space x, parallel
        // to the image, so the window distance between the two is the projected width.
        const Yvec3<float> c = (box.min + box.max) * 0.5f;
        const Yvec3<float> d = box.max - box.min;
        const float r = 0.5f * std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        const Yvec3<float> P = c + normalised(eye - c) * r;
        const float e[4] = {P.x * view.m[0] + P.y * view.m[4] + P.z * view.m[8] + view.m[12],
                            P.x * view.m[1] + P.y * view.m[5] + P.z * view.m[9] + view.m[13],
                            P.x * view.m[2] + P.y * view.m[6] + P.z * view.m[10] + view.m[14],
                            P.x * view.m[3] + P.y * view.m[7] + P.z * view.m[11] + view.m[15]};
        const float e2[4] = {e[0] + b * s, e[1], e[2], e[3]};
        const auto window = [this](const float* q, float& x, float& y) {
            float p[4];
            for (int j = 0; j < 4; ++j)
                p[j] = q[0] * projection.m[j] + q[1] * projection.m[4 + j] + q[2] * projection.m[8 + j] +
                       q[3] * projection.m[12 + j];
            x = p[0] / p[3] * halfResolution + halfResolution;
            y = p[1] / p[3] * halfResolution + halfResolution;
        };
        float x1, y1, x2, y2;
        window(e, x1, y1);
        window(e2, x2, y2);
        // Twice the projected width plus the diagonal of a pixel: 5 pixels of width ask for a line
        // of about 11.41, and a strand much thinner than a pixel still gets 1.41.
        glLineWidth(2.0f * std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1)) + 1.4142135f);
        bool changed = false;
        m_drawer->strandsVBO().syncVBOs(changed);
        YMavoAttributeLocData locations;
        locations.distance = distanceLocation;
        m_drawer->drawStrands(YGLMavoDrawPlain, YGLMavoInteractionIdle, nullptr, &locations);
    }

    Yvec3<float> eye{0.0f, 0.0f, 0.0f};
    Yhmat3<float> view, projection;
    float halfResolution = 0.0f;

private:
    YGLMavoFur* m_drawer;
};

}  // namespace

// The counters are compared for equality, so a different value in either direction marks the maps
// stale. Without a light the answer is true, which sends update() on to its own null check.
bool YGLMavoShadowData::lightDirty() const { return !m_light || m_builtCounter != m_light->changeCounter; }

bool YGLMavoShadowData::setupView(Yhmat3<float>& view, const Ybbox3<float>& box, Yvec3<float>& eye) {
    const Yvec3<float> centre = (box.min + box.max) * 0.5f;
    Yvec3<float> direction;
    if (m_light->kind == 0) {
        direction = normalised(Yvec3<float>(m_light->direction[0], m_light->direction[1], m_light->direction[2]));
        const Yvec3<float> side = box.max - box.min;
        // A directional light has no position, so the eye is set back from the centre by the
        // longest side. Half a box's diagonal is at most 0.87 of that side, which puts the whole
        // box in front of the eye: a cube of side 2 has its corners 1.73 from the centre and the
        // eye at 2.
        eye = centre - direction * std::max({side.x, side.y, side.z});
    } else if (m_light->kind == 1 || m_light->kind == 2) {
        eye = Yvec3<float>(m_light->position[0], m_light->position[1], m_light->position[2]);
        // A light inside the box, faces included, can have strands on opposite sides of it, which
        // one perspective view cannot cover.
        if (eye.x >= box.min.x && eye.x <= box.max.x && eye.y >= box.min.y && eye.y <= box.max.y &&
            eye.z >= box.min.z && eye.z <= box.max.z) {
            yMavoMsg << yMavoWarn << "YGLMavoShadowData::setupView() : bbox contains light position" << std::endl;
            return false;
        }
        direction = normalised(centre - eye);
    } else {
        yMavoMsg << yMavoWarn << "YGLMavoShadowData::setupView() : unknown light type" << std::endl;
        return false;
    }
    setupGLView(eye, direction);
    glGetFloatv(GL_MODELVIEW_MATRIX, view.m);
    return true;
}

bool YGLMavoShadowData::setupProjection(Yhmat3<float>& projection, const Yhmat3<float>& view,
                                        const Ybbox3<float>& box) {
    float lo[3], hi[3];
    for (int j = 0; j < 3; ++j) {
        // Bounds the transformed box without visiting its eight corners: per eye axis, start at
        // the translation and add the smaller or larger product for each box axis. With a
        // coefficient of -1 and a box from 2 to 5 the products are -2 and -5, so lo takes -5 and
        // hi takes -2.
        lo[j] = hi[j] = view(3, j);
        for (int i = 0; i < 3; ++i) {
            const float a = view(i, j) * box.min[i], b = view(i, j) * box.max[i];
            lo[j] += std::min(a, b);
            hi[j] += std::max(a, b);
        }
    }
    // A groom flat across the light (one row of strands seen edge on) has no extent on some axis: the
    // projection would be singular, so such an axis gets a sliver of the groom's largest extent.
    const float largest = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2], 1e-6f});
    // With a largest extent of 10, an axis thinner than 0.00001 grows by 0.01 at both ends. The
    // 1e-6 floor above keeps `largest` from being zero.
    for (int j = 0; j < 3; ++j)
        if (!(hi[j] - lo[j] > 1e-6f * largest)) {
            lo[j] -= 1e-3f * largest;
            hi[j] += 1e-3f * largest;
        }
    const float epsilon = 1.1920929e-07f;
    // The camera looks down -z, so z from -10 to -4 gives near 4 and far 10. When the box reaches
    // the eye plane or passes it, the near plane is held at epsilon, as glFrustum needs a positive
    // one.
    const float nearPlane = hi[2] > -epsilon ? epsilon : -hi[2];
    const float farPlane = -lo[2];
    if (m_light->kind == 0) {
        glOrtho(lo[0], hi[0], lo[1], hi[1], nearPlane, farPlane);
    } else if (m_light->kind == 1 || m_light->kind == 2) {
        // hi[1] is the frustum's half height at the near plane, so hi[1] equal to nearPlane gives
        // 2 * atan(1), or 90 degrees, the widest accepted.
        const double fov = 2.0 * std::atan(hi[1] / nearPlane) * 57.29577951308232;
        if (fov > 90.0) {
            yMavoMsg << yMavoWarn << "YGLMavoShadowData::setupProjection() : fov value " << fov << " exceeds " << 90
                     << " degrees" << std::endl;
            return false;
        }
        // The box's x and y extents are laid on the near plane. The view is aimed at the box's
        // centre, so points farther away project inwards and stay within these limits.
        glFrustum(lo[0], hi[0], lo[1], hi[1], nearPlane, farPlane);
    } else {
        yMavoMsg << yMavoWarn << "YGLMavoShadowData::setupProjection() : unknown light type" << std::endl;
        return false;
    }
    glGetFloatv(GL_PROJECTION_MATRIX, projection.m);
    return true;
}

// Makes the depth texture on first use and gives it new storage when the light's resolution no
// longer matches. It is attached again at each rebuild because update() has just detached the
// depth attachment. The caller's rectangle binding is put back.
void YGLMavoShadowData::setupFboForSubdDepthMap(Yglo::FramebufferObject& framebuffer, unsigned short resolution) {
    const unsigned previous = Yglo::TextureObject::currentTexBinding(GL_TEXTURE_RECTANGLE);
    bool allocate = false;
    if (!m_surfaceDepthMap) {
        m_surfaceDepthMap = std::make_shared<Yglo::TextureObject>(GL_TEXTURE_RECTANGLE);
        glBindTexture(GL_TEXTURE_RECTANGLE, m_surfaceDepthMap->id());
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // With comparison on, sampling returns the outcome of reference <= stored depth in place
        // of the depth: against a stored 0.6, a reference of 0.4 gives 1 and 0.7 gives 0.
        // GL_INTENSITY spreads that result over the four channels.
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_DEPTH_TEXTURE_MODE, GL_INTENSITY);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
        allocate = true;
    } else {
        glBindTexture(GL_TEXTURE_RECTANGLE, m_surfaceDepthMap->id());
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE, 0, GL_TEXTURE_HEIGHT, &h);
        allocate = w != resolution || h != resolution;
    }
    if (allocate)
        glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_DEPTH_COMPONENT24, resolution, resolution, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_BYTE, nullptr);
    framebuffer.attachTexture(m_surfaceDepthMap->id(), GL_TEXTURE_RECTANGLE, GL_DEPTH_ATTACHMENT);
    glBindTexture(GL_TEXTURE_RECTANGLE, previous);
    YMAVO_GL_CHECK();
}

// Renders the surface's depth into the attached texture; the framebuffer must already be bound.
// Blending, masks, draw buffer and depth settings are left changed, on the failure paths too: the
// engine's attribute push around the passes puts them back.
bool YGLMavoShadowData::updateSubdMap(const Yglo::FramebufferObject& framebuffer) {
    glDisable(GL_BLEND);
    glDisable(GL_COLOR_LOGIC_OP);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // glClear honours the depth mask, so writing has to be on before the clear below, or old
    // depths would remain.
    glDepthMask(GL_TRUE);
    // Set ahead of the status check: with no colour attachment, a draw buffer that names one can
    // make the framebuffer incomplete.
    glDrawBuffer(GL_NONE);
    const GLenum status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
        yMavoMsg << yMavoError << "YGLMavoShadowData::updateSubdMap() : FramebufferObject with id " << framebuffer.id()
                 << " has status " << Yglo::framebufferStatusName(status) << std::endl;
        return false;
    }
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Moves the stored depths slightly away from the light, more on slanted faces, so that
    // rounding is less likely to make the surface shadow itself.
    glPolygonOffset(1.0f, 1.0f);
    if (!m_surfaceDepthProgram) {
        Yglo::ShaderProgram::ShaderSet shaders;
        shaders.insert(Yglo::ShaderModuleManager::get<DepthVertShaderModule>());
        shaders.insert(Yglo::ShaderModuleManager::get<DepthFragShaderModule>());
        m_surfaceDepthProgram = yMavoGLShaderProgramManager()->get(shaders);
    }
    try {
        Yglo::ProgramBinding binding(*m_surfaceDepthProgram);
        m_drawer->drawSurface(YGLMavoDrawPlain, nullptr);
    } catch (const std::exception&) {
        yMavoMsg << yMavoError << "YGLMavoShadowData::updateSubdMap() : FAILED TO BIND SHADER PROGRAM (v.6)"
                 << std::endl;
        return false;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    YMAVO_GL_CHECK();
    return true;
}

// Row vectors multiply from the left, so the view comes first, then the projection, then the shift
// to 0 to 1. Scaling columns 0 and 1 turns x and y into texels, by which rectangle textures are
// addressed: at a resolution of 1024, a clip x of 0 becomes 0.5 and then 512. Depth stays in 0 to
// 1.
void YGLMavoShadowData::updateMatrix(const Yhmat3<float>& view, const Yhmat3<float>& projection,
                                     unsigned short resolution) {
    Yhmat3<float> m;
    m.assign_prod(view, projection);
    Yhmat3<float> t;
    t.assign_prod(m, clip2ndc());
    for (int r = 0; r < 4; ++r) {
        t(r, 0) *= float(resolution);
        t(r, 1) *= float(resolution);
    }
    // Both copies start out equal; loadOSM() replaces the saved one and leaves the light matrix
    // alone.
    m_lightMatrix = t;
    m_savedMapMatrix = t;
}

// False covers current maps, nothing to shadow, and a failed step, which has been reported.
// m_valid and the counter are written last, so a failure after the light changed leaves
// lightDirty() true and the next call tries again.
bool YGLMavoShadowData::update(Yglo::FramebufferObject& framebuffer) {
    if (m_valid && !lightDirty()) return false;
    if (!m_light || !m_drawer || !m_light->shadow) return false;
    const Ybbox3<float> box = m_drawer->fur().boundingBox();
    Yhmat3<float> view, projection;
    Yvec3<float> eye(0.0f, 0.0f, 0.0f);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Both stacks go back on every path: projection first, model-view last (and selected).
    struct Stacks {
        ~Stacks() {
            glMatrixMode(GL_PROJECTION);
            glPopMatrix();
            glMatrixMode(GL_MODELVIEW);
            glPopMatrix();
        }
    } stacks;
    glMatrixMode(GL_MODELVIEW);
    if (!setupView(view, box, eye)) {
        yMavoMsg << yMavoError << "YGLMavoShadowData::update() : failed to setup view." << std::endl;
        return false;
    }
    glMatrixMode(GL_PROJECTION);
    if (!setupProjection(projection, view, box)) {
        yMavoMsg << yMavoError << "YGLMavoShadowData::update() : failed to setup projection." << std::endl;
        return false;
    }
    glMatrixMode(GL_MODELVIEW);
    framebuffer.bind();
    // The engine hands the same framebuffer to its lights in turn, so attachments from an earlier
    // rebuild may belong to another light's maps.
    framebuffer.unattach(GL_DEPTH_ATTACHMENT);
    framebuffer.unattach(GL_COLOR_ATTACHMENT0);
    const unsigned short res = m_light->shadowMapResolution;
    glViewport(0, 0, res, res);
    glDepthRange(0.0, 1.0);
    setupFboForSubdDepthMap(framebuffer, res);
    if (!updateSubdMap(framebuffer)) {
        yMavoMsg << yMavoError << "YGLMavoShadowData::update() : failed to update subd map." << std::endl;
        return false;
    }
    // Made once and kept, so m_callback stays the DrawFur created here, which the cast below
    // relies on. Its camera fields are refreshed before each map update because eval() sizes its
    // lines from them.
    if (!m_osm) {
        m_callback = new DrawFur(m_drawer);
        m_osm = std::make_shared<YGLMavoOccupancySlabMap>(m_callback);
    }
    DrawFur& callback = static_cast<DrawFur&>(*m_callback);
    callback.eye = eye;
    callback.view = view;
    callback.projection = projection;
    callback.halfResolution = float(res) * 0.5f;
    if (!m_osm->update(framebuffer, res)) {
        yMavoMsg << yMavoError << "YGLMavoShadowData::update() : failed to update occupancy-slab map." << std::endl;
        return false;
    }
    updateMatrix(view, projection, res);
    m_valid = true;
    m_builtCounter = m_light->changeCounter;
    return true;
}

namespace {

// Reads or writes one rectangle texture at level 0, putting the rectangle binding back.
void readTexture(const Yglo::TextureObject& texture, unsigned format, unsigned type, void* data) {
    const unsigned previous = Yglo::TextureObject::currentTexBinding(GL_TEXTURE_RECTANGLE);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture.id());
    glGetTexImage(GL_TEXTURE_RECTANGLE, 0, format, type, data);
    glBindTexture(GL_TEXTURE_RECTANGLE, previous);
}

// Respecifies level 0, so the texture takes the size given here whatever it had before; this is
// how a file of another resolution goes into existing maps.
void writeTexture(const Yglo::TextureObject& texture, int internalFormat, int size, unsigned format, unsigned type,
                  const void* data) {
    const unsigned previous = Yglo::TextureObject::currentTexBinding(GL_TEXTURE_RECTANGLE);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture.id());
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, internalFormat, size, size, 0, format, type, data);
    glBindTexture(GL_TEXTURE_RECTANGLE, previous);
}

// Plain pixel transfer for the reads and writes of the maps, put back afterwards.
class PixelTransfer {
public:
    // Makes client arrays tightly packed, without padding, skips or swapped bytes. The buffer
    // bindings matter as much: with a pixel buffer bound, GL takes the data pointer as an offset
    // into that buffer and not as a memory address.
    PixelTransfer() {
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glActiveTexture(GL_TEXTURE0);
        for (GLenum pack : {GL_PACK_ALIGNMENT, GL_UNPACK_ALIGNMENT}) glPixelStorei(pack, 1);
        for (GLenum zero : {GL_PACK_ROW_LENGTH, GL_PACK_IMAGE_HEIGHT, GL_PACK_SKIP_PIXELS, GL_PACK_SKIP_ROWS,
                            GL_PACK_SKIP_IMAGES, GL_UNPACK_ROW_LENGTH, GL_UNPACK_IMAGE_HEIGHT, GL_UNPACK_SKIP_PIXELS,
                            GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_IMAGES, GL_PACK_SWAP_BYTES, GL_UNPACK_SWAP_BYTES})
            glPixelStorei(zero, 0);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    }
    ~PixelTransfer() {
        glPopClientAttrib();
        glPopAttrib();
    }
    PixelTransfer(const PixelTransfer&) = delete;
    PixelTransfer& operator=(const PixelTransfer&) = delete;
};

}  // namespace

// Stale maps are refused like missing ones, since they no longer match the light. lightDirty() is
// also true without a light, so m_light can be used below.
bool YGLMavoShadowData::saveOSM(const std::string& path) const {
    if (!m_valid || lightDirty() || !m_osm || !m_osm->depthRangeMap() || !m_osm->occupancyMap() ||
        !m_osm->slabMap() || path.empty())
        return false;
    try {
        if (!YFileSystem::FileExists(path.c_str())) YFileSystem::MakeParentDirectories(path.c_str());
        const unsigned res = m_light->shadowMapResolution;
        YMavoOSMFileOut out(path.c_str(), {"subd name"}, {res, res}, m_savedMapMatrix, kYMavoOSMRowMajor);
        const std::size_t texels = std::size_t(res) * res;
        std::vector<float> depth(texels * 2), slab(texels * 4);
        std::vector<unsigned> occupancy(texels * 4);
        {
            const PixelTransfer transfer;
            readTexture(*m_osm->depthRangeMap(), GL_LUMINANCE_ALPHA, GL_FLOAT, depth.data());
            readTexture(*m_osm->slabMap(), GL_RGBA, GL_FLOAT, slab.data());
            readTexture(*m_osm->occupancyMap(), GL_RGBA_INTEGER, GL_UNSIGNED_INT, occupancy.data());
        }
        YMAVO_GL_CHECK();
        out.write(depth.data(), slab.data(), occupancy.data(), true, true, true);
        return true;
    } catch (const std::exception& e) {
        yMavoMsg << yMavoError << "YGLMavoShadowData::saveOSM : " << e.what() << std::endl;
        return false;
    }
}

// Fills maps that an earlier update() created and makes none itself. m_valid, the counter and the
// light matrix stay as they were, so the loaded contents last until the next rebuild. Reading
// finishes before the matrix and textures are written, so a file that fails to read changes
// nothing.
bool YGLMavoShadowData::loadOSM(const std::string& path) {
    if (!m_osm || !m_osm->depthRangeMap() || !m_osm->occupancyMap() || !m_osm->slabMap() || path.empty() ||
        !YFileSystem::FileExists(path.c_str()))
        return false;
    try {
        YMavoOSMFileIn in(path.c_str());
        const auto size = in.dimensions();
        if (size.first != size.second) {
            yMavoMsg << yMavoError << "YGLMavoShadowData::loadOSM : cannot load non-square osm file ( " << size.first
                     << "x" << size.second << " )" << std::endl;
            return false;
        }
        // A 512 x 512 file has 262144 texels, hence 524292 depth floats with the spare four, which
        // also keep the vectors non-empty for a file of size 0.
        const std::size_t d = size.first, texels = d * d;
        std::vector<float> depth(texels * 2 + 4), slab(texels * 4 + 4);
        std::vector<unsigned> occupancy(texels * 4 + 4);
        in.read(depth.data(), slab.data(), occupancy.data(), true, true, true);
        std::copy(in.matrix(), in.matrix() + 16, m_savedMapMatrix.m);
        {
            const PixelTransfer transfer;
            writeTexture(*m_osm->depthRangeMap(), GL_RGBA16F, int(d), GL_LUMINANCE_ALPHA, GL_FLOAT, depth.data());
            writeTexture(*m_osm->slabMap(), GL_RGBA16F, int(d), GL_RGBA, GL_FLOAT, slab.data());
            writeTexture(*m_osm->occupancyMap(), GL_RGBA32UI, int(d), GL_RGBA_INTEGER, GL_UNSIGNED_INT,
                         occupancy.data());
        }
        YMAVO_GL_CHECK();
        return true;
    } catch (const std::exception& e) {
        yMavoMsg << yMavoError << "YGLMavoShadowData::loadOSM : " << e.what() << std::endl;
        return false;
    }
}
