// Drawing decisions of the fur node: bringing the node up to date, whether strands are shown, highlight,
// and the matrices the strands are drawn with through the groom's OpenGL drawer.
#include <GL/gl.h>
#include <maya/M3dView.h>
#include <maya/MColor.h>
#include <maya/MDagPath.h>
#include <maya/MHWGeometryUtilities.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MStateManager.h>
#include <maya/MStringArray.h>

#include <exception>
#include <ostream>

#include "YGLMavo.h"
#include "YGLMavoFur.h"
#include "YGLMavoMatrixScope.h"
#include "YGLMavoStrandsVBO.h"
#include "YMavoMsg.h"
#include "YmGLMavoFur.h"
#include "YmMavoLightManager.h"
#include "YmMavoFurNode.h"
#include "YmMavoDrawMatrices.h"
#include "YmMavoFurNodeDraw.h"
#include "YmMavoViewPointer.h"

namespace {

// Every GL attribute the drawing touches comes back as it was, on every way out.
class GLAttribScope {
public:
    GLAttribScope() { glPushAttrib(GL_ALL_ATTRIB_BITS); }
    ~GLAttribScope() { glPopAttrib(); }
    GLAttribScope(const GLAttribScope&) = delete;
    GLAttribScope& operator=(const GLAttribScope&) = delete;
};

// Where the frame is multisampled already, the drawer's own multisampling would only cost; it is turned off
// for this draw and put back as it was on every way out.
class OwnMultisamplingScope {
public:
    OwnMultisamplingScope(YGLMavoFur& drawer, const MHWRender::MDrawContext& context)
        : m_drawer(drawer), m_was(drawer.shouldDrawStrandsMultiSampled()) {
        if (!m_was) return;
        const MHWRender::MStateManager* states = context.getStateManager();
        const MHWRender::MRasterizerState* current = states ? states->getRasterizerState() : nullptr;
        if (current && current->desc().multiSampleEnable) m_drawer.shouldDrawStrandsMultiSampled(false);
    }
    ~OwnMultisamplingScope() { m_drawer.shouldDrawStrandsMultiSampled(m_was); }
    OwnMultisamplingScope(const OwnMultisamplingScope&) = delete;
    OwnMultisamplingScope& operator=(const OwnMultisamplingScope&) = delete;

private:
    YGLMavoFur& m_drawer;
    const bool m_was;
};

// Evaluates what the drawing shows, when an update is due; the values read are not needed. A draw is
// called by the viewport, which has no way to take an error: an evaluation that could not finish is
// reported and the groom drawn as it stands.
void pullUpToDate(YmMavoFurNode& node) {
    if (!node.suggestUpdateComputation(nullptr)) return;
    const MObject self = node.thisMObject();
    try {
        MPlug(self, YmMavoFurNode::ca_update).asBool();
        MPlug(self, YmMavoFurNode::ca_updateStrandColours).asBool();
        MPlug(self, YmMavoFurNode::ca_updateFromPaintMeshes).asBool();
        MPlug(self, YmMavoFurNode::ca_updateFromSkinMeshes).asBool();
    } catch (const std::exception& e) {
        yMavoMsg << yMavoWarn << "YmMavoFurNode [" << node.name().asChar()
                 << "]: the groom could not be brought up to date for the draw (" << e.what()
                 << "); it is drawn as it stands." << std::endl;
    }
}

// Visibility, then drawing, then the strands switch, each read only while the ones before are on.
bool strandsAreHidden(const MObject& node) {
    return !(MPlug(node, MPxLocatorNode::visibility).asBool() &&
             MPlug(node, YmMavoFurNode::ia_drawingEnabled).asBool() &&
             MPlug(node, YmMavoFurNode::ia_showStrandsInMaya).asBool());
}

// The strand selection shows on selected grooms, magenta on the active one and white on the others.
void highlightStrands(YGLMavoFur& drawer, bool drawSelection, bool selected, bool active) {
    drawer.shouldDrawStrandsHighlighted(drawSelection && selected);
    drawer.strandHighlightColour(active ? YMavoColour4<float>{1.0f, 0.0f, 1.0f, 1.0f}
                                        : YMavoColour4<float>{1.0f, 1.0f, 1.0f, 1.0f});
}

using YmMavoDrawMatrices::groomToCamera;

}  // namespace

YGLMavoFur& YmMavoFurNode::glFur() {
    return *mGLFur;
}

bool YmMavoFurNode::waitingForPlayStrands() const {
    const MObject self = thisMObject();
    return MPlug(self, ia_phase).asShort() == kPhasePlay && !MPlug(self, ia_transformStrands).asBool() &&
           !mStrandsAreValid;
}

ymFurNodeDrawOverride::ymFurNodeDrawOverride(const MObject& obj)
    : MPxDrawOverride(obj, &ymFurNodeDrawOverride::draw, true) {}

MHWRender::MPxDrawOverride* ymFurNodeDrawOverride::creator(const MObject& obj) {
    return new ymFurNodeDrawOverride(obj);
}

MUserData* ymFurNodeDrawOverride::prepareForDraw(const MDagPath& objPath, const MDagPath&,
                                                 const MHWRender::MFrameContext&, MUserData* oldData) {
    yMavoGLInit();
    YmMavoFurNode* node = YmMavoFurNode::furNode(objPath.node());
    if (!node) return oldData;
    YMavoFur* fur = node->fur(true);
    FurDrawUserData* data = dynamic_cast<FurDrawUserData*>(oldData);
    if (!data || data->glFur != &node->glFur()) {
        delete oldData;
        data = new FurDrawUserData;
        data->fur = fur;
        data->glFur = &node->glFur();
    }
    data->drawOverrideInfo = objPath.getDrawOverrideInfo();
    data->displayStatus = MHWRender::MGeometryUtilities::displayStatus(objPath);
    pullUpToDate(*node);
    const MObject self = node->thisMObject();
    data->strandsHidden = strandsAreHidden(self);
    data->waitingForPlayStrands = node->waitingForPlayStrands();
    data->drawSelection = MPlug(self, YmMavoFurNode::ia_shouldDrawSelection).asBool();
    bool changed = false;
    data->glFur->strandsVBO().syncVBOs(changed);
    fur->strandsChangedSinceDraw() = false;
    return data;
}

bool ymFurNodeDrawOverride::isSelectionPass(const MHWRender::MDrawContext& context) {
    const MStringArray& semantics = context.getPassContext().passSemantics();
    for (unsigned int i = 0; i < semantics.length(); ++i)
        if (semantics[i] == MHWRender::MPassContext::kSelectionPassSemantic) return true;
    return false;
}

void ymFurNodeDrawOverride::draw(const MHWRender::MDrawContext& context, const MUserData* userData) {
    const FurDrawUserData* data = dynamic_cast<const FurDrawUserData*>(userData);
    if (!data || !data->fur || !data->glFur) return;
    // Selection draws ids, not light: no rig, and the drawer's flat select mode.
    const bool selecting = isSelectionPass(context);
    const YGLMavoDrawMode mode = selecting ? YGLMavoDrawObjectSelect : YGLMavoDrawShaded;
    const MDAGDrawOverrideInfo& info = data->drawOverrideInfo;
    if (info.fOverrideEnabled && !info.fEnableVisible) return;
    if (context.getDisplayStyle() & MHWRender::MFrameContext::kBoundingBox) return;
    if (info.fLOD == MDAGDrawOverrideInfo::kLODBoundingBox) return;

    YGLMavoFur& drawer = *data->glFur;
    const OwnMultisamplingScope multisampling(drawer, context);
    const GLAttribScope attributes;
    const YGLMavoLightRig* rig = selecting ? nullptr : YmMavoLightManager::instance().rig();
    if (drawer.glslSurfaceData().surfaceShadingEnabled) drawer.drawSurface(mode, rig);
    if (data->strandsHidden || data->waitingForPlayStrands) return;
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);

    const MHWRender::DisplayStatus status = data->displayStatus;
    highlightStrands(drawer, data->drawSelection,
                     status == MHWRender::kActive || status == MHWRender::kLead ||
                         status == MHWRender::kActiveAffected,
                     status == MHWRender::kActive);

    // Pulled slightly towards the eye so strands win over their own surface.
    const MMatrix view = context.getMatrix(MHWRender::MFrameContext::kViewMtx);
    const MMatrix projection = context.getMatrix(MHWRender::MFrameContext::kProjectionMtx);
    double modelView[16];
    groomToCamera(data->fur->surfaceMatrix(), view, 0.999, modelView);
    const YGLMavoMatrixScope matrices(projection[0], modelView);
    glEnable(GL_DEPTH_TEST);
    drawer.drawStrands(mode, YGLMavoInteractionIdle, rig, nullptr);
}

namespace {

// Points of grooms in the active colour table: lead and active ones larger than the others.
struct PointStyle {
    unsigned int colourIndex;
    float size;
};

PointStyle pointStyle(M3dView::DisplayStatus status) {
    switch (status) {
    case M3dView::kLead:
        return {16, 4.0f};
    case M3dView::kActive:
        return {18, 4.0f};
    default:
        return {8, 2.0f};
    }
}

void setPointStyle(M3dView& view, const PointStyle& style) {
    view.setDrawColor(style.colourIndex, M3dView::kActiveColors);
    glPointSize(style.size);
}

// The strand selection of selected grooms, in the active colour table's entry for their status (0: none).
unsigned int highlightIndex(M3dView::DisplayStatus status) {
    switch (status) {
    case M3dView::kActive:
        return 15;
    case M3dView::kLead:
        return 18;
    case M3dView::kActiveAffected:
        return 8;
    default:
        return 0;
    }
}

void highlightStrandsInTableColours(M3dView& view, YGLMavoFur& drawer, bool drawSelection,
                                    M3dView::DisplayStatus status) {
    const unsigned int index = highlightIndex(status);
    drawer.shouldDrawStrandsHighlighted(drawSelection && index != 0);
    if (!drawSelection || index == 0) return;
    const MColor colour = view.colorAtIndex(index, M3dView::kActiveColors);
    drawer.strandHighlightColour(YMavoColour4<float>{colour.r, colour.g, colour.b, colour.a});
}

}  // namespace

void YmMavoFurNode::draw(M3dView& view, const MDagPath&, M3dView::DisplayStyle style, M3dView::DisplayStatus status) {
    const YGLMavoDrawMode mode = view.selectMode()                ? YGLMavoDrawObjectSelect
                                 : style == M3dView::kWireFrame ? YGLMavoDrawWireframe
                                 : style == M3dView::kPoints    ? YGLMavoDrawPoints
                                                                : YGLMavoDrawShaded;
    yMavoGLInit();
    pullUpToDate(*this);
    YGLMavoFur& drawer = glFur();
    view.beginGL();
    {
        const GLAttribScope attributes;
        const bool points = style == M3dView::kPoints;
        const PointStyle pointLook = pointStyle(status);
        if (points) setPointStyle(view, pointLook);
        const YGLMavoLightRig* rig = mode == YGLMavoDrawShaded ? YmMavoLightManager::instance().rig() : nullptr;
        if (drawer.glslSurfaceData().surfaceShadingEnabled) drawer.drawSurface(mode, rig);
        const bool hidden = style == M3dView::kBoundingBox || strandsAreHidden(thisMObject());
        if (!hidden && !waitingForPlayStrands()) {
            glDisable(GL_BLEND);
            glDisable(GL_LINE_SMOOTH);
            // The surface may have changed them.
            if (points) setPointStyle(view, pointLook);
            highlightStrandsInTableColours(view, drawer, MPlug(thisMObject(), ia_shouldDrawSelection).asBool(), status);
            const YGLMavoInteractionState interaction = ymMavoViewInteractionState(view);
            bool changed = false;
            drawer.strandsVBO().syncVBOs(changed);

            MDagPath camera;
            view.getCamera(camera);
            double modelView[16];
            groomToCamera(mFur.surfaceMatrix(), camera.inclusiveMatrix().inverse(), 1.0, modelView);
            float modelViewF[16];
            for (int i = 0; i < 16; ++i) modelViewF[i] = float(modelView[i]);
            // The caller's model-view matrix is left as it was.
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            glLoadMatrixf(modelViewF);
            drawer.drawStrands(mode, interaction, rig, nullptr);
            glMatrixMode(GL_MODELVIEW);
            glPopMatrix();
            mFur.strandsChangedSinceDraw() = false;
        }
    }
    view.endGL();
}
