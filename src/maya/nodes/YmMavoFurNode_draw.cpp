// Drawing decisions of the fur node: bringing the node up to date, whether strands are shown, highlight,
// and the model-view matrix the strands are drawn with. The drawing goes to the node's drawer.
#include <maya/MMatrix.h>
#include <maya/MPlug.h>

#include "YmMavoFurNode.h"
#include "YmMavoFurNodeDraw.h"
#include "YmMinimalFurDrawer.h"

namespace {

// Evaluates what the drawing shows, when an update is due; the values read are not needed.
void pullUpToDate(YmMavoFurNode& node) {
    if (!node.suggestUpdateComputation(nullptr)) return;
    const MObject self = node.thisMObject();
    MPlug(self, YmMavoFurNode::ca_update).asBool();
    MPlug(self, YmMavoFurNode::ca_updateStrandColours).asBool();
    MPlug(self, YmMavoFurNode::ca_updateFromPaintMeshes).asBool();
    MPlug(self, YmMavoFurNode::ca_updateFromSkinMeshes).asBool();
}

// Visibility, then drawing, then the strands switch, each read only while the ones before are on.
bool strandsAreHidden(const MObject& node) {
    return !(MPlug(node, MPxLocatorNode::visibility).asBool() &&
             MPlug(node, YmMavoFurNode::ia_drawingEnabled).asBool() &&
             MPlug(node, YmMavoFurNode::ia_showStrandsInMaya).asBool());
}

}  // namespace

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
    YmMavoFurNode* node = YmMavoFurNode::furNode(objPath.node());
    if (!node) return oldData;
    YMavoFur* fur = node->fur(true);
    FurDrawUserData* data = dynamic_cast<FurDrawUserData*>(oldData);
    if (!data || data->glFur != &node->minimalDrawer()) {
        delete oldData;
        data = new FurDrawUserData;
        data->fur = fur;
        data->glFur = &node->minimalDrawer();
    }
    data->drawOverrideInfo = objPath.getDrawOverrideInfo();
    data->displayStatus = objPath.getDisplayStatus();
    pullUpToDate(*node);
    const MObject self = node->thisMObject();
    data->strandsHidden = strandsAreHidden(self);
    data->waitingForPlayStrands = node->waitingForPlayStrands();
    data->drawSelection = MPlug(self, YmMavoFurNode::ia_shouldDrawSelection).asBool();
    data->glFur->syncVBOs();
    fur->strandsChangedSinceDraw() = false;
    return data;
}

void ymFurNodeDrawOverride::draw(const MHWRender::MDrawContext& context, const MUserData* userData) {
    const FurDrawUserData* data = dynamic_cast<const FurDrawUserData*>(userData);
    if (!data || !data->fur || !data->glFur) return;
    const MDAGDrawOverrideInfo& info = data->drawOverrideInfo;
    if (info.fOverrideEnabled && !info.fEnableVisible) return;
    if (context.getDisplayStyle() & MHWRender::MFrameContext::kBoundingBox) return;
    if (info.fLOD == MDAGDrawOverrideInfo::kLODBoundingBox) return;
    if (data->strandsHidden || data->waitingForPlayStrands) return;

    YmMinimalFurDrawer::DrawCall call;
    call.drawMode = 2;
    call.interactionState = 4;
    // The strand selection shows on selected grooms, magenta on the active one.
    const MHWRender::DisplayStatus status = data->displayStatus;
    call.highlighted = data->drawSelection && (status == MHWRender::kActive || status == MHWRender::kLead ||
                                               status == MHWRender::kActiveAffected);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f}, magenta[4] = {1.0f, 0.0f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i)
        call.highlightColour[i] = status == MHWRender::kActive ? magenta[i] : white[i];

    // Groom space to camera space, pulled slightly towards the eye so strands win over their own surface.
    const Yhmat3<double>& f = data->fur->surfaceMatrix();
    const MMatrix view = context.getMatrix(MHWRender::MFrameContext::kViewMtx);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += f(r, k) * view(k, c);
            call.modelView[4 * r + c] = static_cast<float>(c < 3 ? sum * 0.999 : sum);
        }
    data->glFur->drawStrands(call);
}
