// The older guide-curve deformer node's drawing: the bound strands in both poses, the guide curves in both
// poses and a line from each bound strand's root to its curve, as five line shapes that both viewports
// draw from one cache. The shapes are rebuilt after a deformation or a change of the strand filter, and
// otherwise drawn from the buffers already uploaded.
#include "YmMavoGuideCurveDeformerNode.h"

#include "YGL4.h"
#include "YGLMavo.h"
#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YmMavoGCDeformerNode.h"

#include <maya/M3dView.h>
#include <maya/MDrawContext.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>

#include <set>

namespace {

// The five shapes in the order they are drawn; the switches are kept in the same order.
const char* const kShapeOrder[YmMavoGuideCurveDeformerNode::kNumDrawShapes] = {
    "currentPoseStrands", "bindPoseStrands", "currentPoseCurves", "bindPoseCurves", "strandToCurveBindings"};

// Copies element by element at the same row and column, with no transpose; only the precision
// drops from double to float.
Yhmat3<float> singlePrecision(const MMatrix& m) {
    return Yhmat3<float>(float(m(0, 0)), float(m(0, 1)), float(m(0, 2)), float(m(0, 3)), float(m(1, 0)),
                         float(m(1, 1)), float(m(1, 2)), float(m(1, 3)), float(m(2, 0)), float(m(2, 1)),
                         float(m(2, 2)), float(m(2, 3)), float(m(3, 0)), float(m(3, 1)), float(m(3, 2)),
                         float(m(3, 3)));
}

// The tests run in this order on purpose: a negative index would turn into a huge one in the cast,
// and the strand is looked up only once the index is known to be inside the groom. The indices
// passed in are keys of the deformer's strand map, which need not match the groom.
bool usable(const YMavoFur& fur, int strand) {
    return strand >= 0 && static_cast<std::size_t>(strand) < fur.numStrands() && fur.strand(strand)->isEnabled();
}

}  // namespace

// Returns false when there is no fur node, no switch is on, the groom is missing or empty, or its
// strands have no vertices. The switches are left unset on the first of these, so a caller must
// not read them after false. On true the shapes are built and current.
bool YmMavoGuideCurveDeformerNode::prepareShapes(bool switches[kNumDrawShapes]) {
    if (mFurNodeObj.isNull()) return false;
    // The same request as the fur node's: the node deforms before it shows what it did.
    computeUpdate(thisMObject(), false);

    const MObject self = thisMObject();
    const MObject toggles[kNumDrawShapes] = {ia_drawCurrentPoseStrands, ia_drawBindPoseStrands, ia_drawCurrentPoseNurbs,
                                             ia_drawBindPoseNurbs, ia_drawBindings};
    bool any = false;
    // The assignment stands left of the || so that it runs for each k. With the operands swapped,
    // the first true switch would short-circuit the rest and leave them unset.
    for (int k = 0; k < kNumDrawShapes; ++k) any = (switches[k] = MPlug(self, toggles[k]).asBool()) || any;
    const int strandFilter = MPlug(self, ia_strandFilter).asInt();
    const bool showClump = MPlug(self, ia_showClump).asBool();
    if (!any) return false;
    // The drawn filter and clump settings are compared only once a switch is known to be on. A
    // change made while all five are off is therefore still seen by the next draw that shows
    // something.
    if (strandFilter != mDrawnStrandFilter) {
        mShapesDirty = true;
        mDrawnStrandFilter = strandFilter;
    }
    if (showClump != mDrawnShowClump) {
        mShapesDirty = true;
        mDrawnShowClump = showClump;
    }

    const YMavoFur* fur = mDeformer.fur();
    if (fur == nullptr || fur->numStrands() == 0) return false;
    const std::size_t v = fur->numVerticesPerStrand();
    if (v == 0) {
        yMavoMsg << yMavoError << "YmMavoGuideCurveDeformerNode::draw() --" << " [" << nodeName() << "]"
                 << " numVerticesPerStrand is zero" << std::endl;
        return false;
    }

    YGL4::Globals::get()->init();
    // The switches play no part in this test: all five shapes are built whatever is shown, so
    // turning one on or off costs no rebuild.
    if (mShapesBuilt && !mShapesDirty) return true;
    if (mShapesBuilt) {
        mShapes->destroy();
        mShapesBuilt = false;
    }
    buildShapes(*fur, strandFilter, showClump);
    return true;
}

// Records the five shapes one after another and uploads them together at the end. It relies on
// prepareShapes having checked that the strands have at least one vertex.
void YmMavoGuideCurveDeformerNode::buildShapes(const YMavoFur& fur, int strandFilter, bool showClump) {
    const auto& strands = mDeformer.gcdStrands();
    const auto& curves = mDeformer.gcdCurves();
    const std::size_t v = fur.numVerticesPerStrand();

    // The strands shown: all, or the filtered one and, with showClump, the rest of its clump.
    std::set<int> shown;
    // A filter that names a strand without a binding leaves this at end(). The index is still put
    // in the shown set, but no strand of the map matches it and no curve is chosen, so all five
    // shapes come out empty.
    const auto filtered = strandFilter < 0 ? strands.end() : strands.find(strandFilter);
    if (strandFilter >= 0) {
        // For example, with filter 5 in clump 2 and showClump on, strands 5 and 8 are shown if 8
        // is also in clump 2; with showClump off, only 5.
        shown.insert(strandFilter);
        if (showClump && filtered != strands.end())
            for (const auto& [index, strand] : strands)
                if (strand.principleClumpIndex() == filtered->second.principleClumpIndex()) shown.insert(index);
    }
    auto isShown = [&](int index) { return strandFilter < 0 || shown.count(index) != 0; };

    YGL4::SimpleShapes& s = *mShapes;
    s.destroy();
    s.beginShape("bindPoseStrands", GL_LINE_STRIP);
    for (const auto& [index, strand] : strands) {
        if (!usable(fur, index) || !isShown(index)) continue;
        // The stored bind pose can hold fewer vertices than the groom's strands, so both lengths
        // limit the loop.
        for (std::size_t k = 0; k < v && k < strand.vertices().size(); ++k)
            s.vertex(strand.vertices()[k], Yvec3<float>(0.0f, 0.0f, 1.0f));
        // Ends this strand's strip; without it a line would join its tip to the root of the next
        // strand.
        s.primitiveRestart();
    }
    s.endShape();
    s.beginShape("currentPoseStrands", GL_LINE_STRIP);
    for (const auto& [index, strand] : strands) {
        if (!usable(fur, index) || !isShown(index)) continue;
        // The current pose is read from the groom itself and not from the binding record, so it
        // shows what the deformation really wrote.
        const Yvec3<float>* vertices = fur.strand(index)->vertices();
        for (std::size_t k = 0; k < v; ++k) s.vertex(vertices[k], Yvec3<float>(0.0f, 0.5f, 1.0f));
        s.primitiveRestart();
    }
    s.endShape();

    // With a filter, only the curve of the filtered strand's clump; showClump does not widen it.
    const YMavoGCDCurve* onlyCurve = nullptr;
    // The clump index doubles as the key of the curve map, and -1 means no clump. If no curve is
    // found, onlyCurve stays null and the loop below skips every curve.
    if (strandFilter >= 0 && filtered != strands.end() && filtered->second.principleClumpIndex() != -1) {
        const auto curve = curves.find(filtered->second.principleClumpIndex());
        if (curve != curves.end()) onlyCurve = &curve->second;
    }
    const struct {
        const char* name;
        YMavoGCD::Pose pose;
        Yvec3<float> colour;
    } curveShapes[] = {{"bindPoseCurves", YMavoGCD::kPose_Bind, Yvec3<float>(0.0f, 1.0f, 0.0f)},
                       {"currentPoseCurves", YMavoGCD::kPose_Current, Yvec3<float>(0.7f, 1.0f, 0.0f)}};
    for (const auto& shape : curveShapes) {
        s.beginShape(shape.name, GL_LINE_STRIP);
        for (const auto& [index, curve] : curves) {
            // Comparing addresses is enough because both sides refer to elements of the same map,
            // which is not changed here.
            if (strandFilter >= 0 && &curve != onlyCurve) continue;
            // Joins the control points with straight lines; the smooth curve is not evaluated.
            for (unsigned long c = 0; c < curve.numCVs(); ++c) s.vertex(curve.cv(shape.pose, c), shape.colour);
            s.primitiveRestart();
        }
        s.endShape();
    }

    // GL_LINES takes vertices in pairs and needs no restart. A strand must therefore add both ends
    // or none, which is why the curve is checked before the first vertex is written: a single
    // stray vertex would pair up wrongly with all that follow.
    s.beginShape("strandToCurveBindings", GL_LINES);
    for (const auto& [index, strand] : strands) {
        if (!usable(fur, index) || (strandFilter >= 0 && index != strandFilter)) continue;
        const int clump = strand.principleClumpIndex();
        const auto curve = clump == -1 ? curves.end() : curves.find(clump);
        if (curve == curves.end() || curve->second.numCVs() == 0) continue;
        s.vertex(fur.strand(index)->vertices()[0], YGL4::Red3f);
        s.vertex(curve->second.cv(YMavoGCD::kPose_Current, 0), YGL4::Red3f);
    }
    s.endShape();

    YmMavoGCDeformerNode::sharedShaders().build();
    s.build();
    mShapesBuilt = true;
    mShapesDirty = false;
}

// Needs a current GL context and built shapes. The line width is put back to 1, the GL default, so
// that later drawing is not thickened.
void YmMavoGuideCurveDeformerNode::drawShapes(const MMatrix& modelView, const MMatrix& projection,
                                              const bool switches[kNumDrawShapes]) {
    glLineWidth(3.0f);
    mShapes->drawBegin();
    YmMavoGCDeformerNode::sharedShaders().drawBegin(singlePrecision(modelView), singlePrecision(projection));
    // Switch k belongs to name k of kShapeOrder, which differs from the order of building, where
    // bind-pose shapes come first. The names must match those given to beginShape.
    for (int k = 0; k < kNumDrawShapes; ++k)
        if (switches[k]) mShapes->drawShape(kShapeOrder[k]);
    glLineWidth(1.0f);
    YmMavoGCDeformerNode::sharedShaders().drawEnd();
    mShapes->drawEnd();
}

void YmMavoGuideCurveDeformerNode::draw(M3dView& view, const MDagPath&, M3dView::DisplayStyle,
                                        M3dView::DisplayStatus) {
    bool switches[kNumDrawShapes];
    // Leaving here, before beginGL, keeps the beginGL and endGL calls paired.
    if (!prepareShapes(switches)) return;
    view.beginGL();
    MMatrix modelView, projection;
    view.modelViewMatrix(modelView);
    view.projectionMatrix(projection);
    drawShapes(modelView, projection, switches);
    view.endGL();
}

// The final false tells Maya that the override is not always dirty, so prepareForDraw runs when
// the node is marked dirty and not on each refresh.
ymGuideCurveDeformerNodeDrawOverride::ymGuideCurveDeformerNodeDrawOverride(const MObject& obj)
    : MPxDrawOverride(obj, &ymGuideCurveDeformerNodeDrawOverride::draw, false) {}

MHWRender::MPxDrawOverride* ymGuideCurveDeformerNodeDrawOverride::creator(const MObject& obj) {
    return new ymGuideCurveDeformerNodeDrawOverride(obj);
}

MUserData* ymGuideCurveDeformerNodeDrawOverride::prepareForDraw(const MDagPath& objPath, const MDagPath&,
                                                                const MHWRender::MFrameContext&, MUserData* oldData) {
    yMavoGLInit();
    MStatus status;
    const MFnDagNode fn(objPath, &status);
    // A path of another node type ends as null here, and nothing is drawn for it.
    auto* node = status && fn.typeId() == YmMavoGuideCurveDeformerNode::id
                     ? dynamic_cast<YmMavoGuideCurveDeformerNode*>(fn.userNode())
                     : nullptr;
    if (node == nullptr) return nullptr;
    bool switches[YmMavoGuideCurveDeformerNode::kNumDrawShapes];
    if (!node->prepareShapes(switches)) return nullptr;
    // The record of the last frame is reused: one returned in its place, or null, the renderer deletes
    // itself, so it is never deleted here.
    auto* data = dynamic_cast<GuideCurveDeformerDrawUserData*>(oldData);
    if (data == nullptr) data = new GuideCurveDeformerDrawUserData;
    data->node = node;
    for (int k = 0; k < YmMavoGuideCurveDeformerNode::kNumDrawShapes; ++k) data->switches[k] = switches[k];
    return data;
}

// Evaluates no plugs: prepareForDraw has already brought the node up to date and stored the
// switches. The test of shapesBuilt keeps it from drawing buffers that have been destroyed.
void ymGuideCurveDeformerNodeDrawOverride::draw(const MHWRender::MDrawContext& context, const MUserData* userData) {
    const auto* data = dynamic_cast<const GuideCurveDeformerDrawUserData*>(userData);
    if (data == nullptr || data->node == nullptr || !data->node->shapesBuilt()) return;
    data->node->drawShapes(context.getMatrix(MHWRender::MFrameContext::kWorldViewMtx),
                           context.getMatrix(MHWRender::MFrameContext::kProjectionMtx), data->switches);
}
