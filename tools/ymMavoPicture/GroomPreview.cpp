#include "GroomPreview.h"

#include <GL/gl.h>
#include <maya/MDrawContext.h>
#include <maya/MDrawRegistry.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPxDrawOverride.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MTypeId.h>
#include <maya/MUserData.h>
#include <mayasim/Session.h>

#include <memory>

#include "YGLMavoFur.h"
#include "YGLMavoLight.h"
#include "YGLMavoMatrixScope.h"
#include "YGLMavoStrandsVBO.h"
#include "YMavoFur.h"

namespace mavopreview {
namespace {

const MString kClassification("drawdb/geometry/mavoGroomPreview");
const MString kRegistrant("mavoGroomPreviewOverride");
const MTypeId kId(0x0013a0f7);

// The preview's one light, carried by fixed-function light 0.
class PreviewRig : public YGLMavoLightRig {
public:
    PreviewRig() : m_slot(&m_light, 0u) { m_light.kind = 0; }
    std::uint16_t count() const override { return 1; }
    const std::pair<const YGLMavoLight*, std::uint32_t>& light(unsigned short) const override { return m_slot; }
    std::int32_t defaultLightSlot() const override { return -1; }
    /// A directional light with shadow maps, shining along (x, y, z).
    void aim(double x, double y, double z, bool shadows) {
        m_light.direction[0] = float(x);
        m_light.direction[1] = float(y);
        m_light.direction[2] = float(z);
        m_light.shadow = shadows;
        m_light.shadowMapResolution = 1024;
        ++m_light.changeCounter;
    }

private:
    YGLMavoLight m_light;
    std::pair<const YGLMavoLight*, std::uint32_t> m_slot;
};

class PreviewNode : public MPxLocatorNode {
public:
    double lightDirection[3] = {0.0, 0.0, 0.0};
    PreviewRig rig;
    static void* creator() { return new PreviewNode; }
    static MStatus initialize() { return MStatus::kSuccess; }
    const YMavoFur* fur = nullptr;
    std::unique_ptr<YGLMavoFur> drawer;
    bool marked = false;
};

PreviewNode* nodeOf(const MObject& node) {
    MFnDependencyNode fn(node);
    return dynamic_cast<PreviewNode*>(fn.userNode());
}

class PreviewData : public MUserData {
public:
    PreviewData() : MUserData(false) {}
    PreviewNode* node = nullptr;
};

class PreviewOverride : public MHWRender::MPxDrawOverride {
public:
    static MHWRender::MPxDrawOverride* creator(const MObject& obj) { return new PreviewOverride(obj); }
    explicit PreviewOverride(const MObject& obj) : MPxDrawOverride(obj, &PreviewOverride::draw, true), m_node(obj) {}

    MUserData* prepareForDraw(const MDagPath&, const MDagPath&, const MHWRender::MFrameContext&,
                              MUserData* oldData) override {
        auto* data = dynamic_cast<PreviewData*>(oldData);
        if (!data) data = new PreviewData;
        data->node = nodeOf(m_node);
        return data;
    }

    static void draw(const MHWRender::MDrawContext& context, const MUserData* userData) {
        const auto* data = dynamic_cast<const PreviewData*>(userData);
        if (!data || !data->node || !data->node->fur) return;
        PreviewNode& node = *data->node;
        if (!node.drawer) node.drawer = std::make_unique<YGLMavoFur>(*node.fur);
        YGLMavoStrandsVBO& buffers = node.drawer->strandsVBO();
        if (!node.marked) {
            // A groom shown for the first time goes up whole.
            buffers.setDirtyStrandsRange(0, node.fur->numStrands());
            buffers.setDirtyPositions();
            buffers.setDirtyColours();
            node.marked = true;
        }
        bool changed = false;
        buffers.syncVBOs(changed);
        const MMatrix worldView = context.getMatrix(MHWRender::MFrameContext::kWorldViewMtx);
        const MMatrix projection = context.getMatrix(MHWRender::MFrameContext::kProjectionMtx);
        const YGLMavoMatrixScope matrices(projection[0], worldView[0]);
        glEnable(GL_DEPTH_TEST);
        const double* d = node.lightDirection;
        const bool lit = d[0] != 0.0 || d[1] != 0.0 || d[2] != 0.0;
        if (lit) {
            // GL takes a light's position through the current model-view matrix: the view alone turns the
            // world direction towards the light into eye space.
            const MMatrix view = context.getMatrix(MHWRender::MFrameContext::kViewMtx);
            glPushMatrix();
            glLoadMatrixd(view[0]);
            const GLfloat towardsLight[4] = {GLfloat(-d[0]), GLfloat(-d[1]), GLfloat(-d[2]), 0.0f};
            const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            glLightfv(GL_LIGHT0, GL_POSITION, towardsLight);
            glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
            glPopMatrix();
        }
        node.drawer->glslStrandData().shadingEnabled = lit;
        node.drawer->drawStrands(YGLMavoDrawShaded, YGLMavoInteractionIdle, lit ? &node.rig : nullptr, nullptr);
    }

private:
    MObject m_node;
};

}  // namespace

MStatus registerPreview() {
    MString classification = kClassification;
    MStatus s = mayasim::registerNode("mavoGroomPreview", kId, PreviewNode::creator, PreviewNode::initialize,
                                      MPxNode::kLocatorNode, &classification);
    if (!s) return s;
    return MHWRender::MDrawRegistry::registerDrawOverrideCreator(kClassification, kRegistrant,
                                                                 PreviewOverride::creator);
}

MStatus deregisterPreview() {
    MStatus s = MHWRender::MDrawRegistry::deregisterDrawOverrideCreator(kClassification, kRegistrant);
    mayasim::deregisterNode(kId);
    return s;
}

bool show(const MObject& node, const YMavoFur& fur) {
    PreviewNode* preview = nodeOf(node);
    if (!preview) return false;
    preview->fur = &fur;
    preview->drawer.reset();
    preview->marked = false;
    return true;
}

bool light(const MObject& node, double x, double y, double z, bool shadows) {
    PreviewNode* preview = nodeOf(node);
    if (!preview) return false;
    preview->lightDirection[0] = x;
    preview->lightDirection[1] = y;
    preview->lightDirection[2] = z;
    preview->rig.aim(x, y, z, shadows);
    return true;
}

YGLMavoFur* drawer(const MObject& node) {
    PreviewNode* preview = nodeOf(node);
    return preview ? preview->drawer.get() : nullptr;
}

}  // namespace mavopreview
