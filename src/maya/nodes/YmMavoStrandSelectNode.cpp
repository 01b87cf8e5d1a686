/*
 * Highlights the selected strands of the one connected fur node by drawing them as coloured line
 * strips. The node's draw serves the legacy viewport and the draw override serves Viewport 2.0;
 * both pull the update output, rebuild the lines from the strand indices and draw them only while
 * the node is selected. In the override, prepareForDraw evaluates the node and puts the indices in
 * a user data record, which the static draw then reads. The line buffer belongs to the node, so
 * both routes fill and draw the same one.
 */
#include "YmMavoStrandSelectNode.h"

#include "YGL4.h"
#include "YGLMavo.h"
#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YmMavoDrawMatrices.h"
#include "YmMavoFurNode.h"
#include "YmMavoNodeHelpers.h"

#include <GL/gl.h>
#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MDrawContext.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <maya/MTime.h>

#include <vector>

const MString YmMavoStrandSelectNode::typeName("ymMavoStrandSelectNode");
const MTypeId YmMavoStrandSelectNode::id(0x1157, 2);
// Viewport 2.0 pairs the node type with its draw override through this string, so the override
// must be registered under the same classification.
const MString YmMavoStrandSelectNode::drawClassification("drawdb/geometry/ymFurStrandSelectNode");

MObject YmMavoStrandSelectNode::oa_update;
MObject YmMavoStrandSelectNode::ia_time;
MObject YmMavoStrandSelectNode::ia_selectedStrands;
MObject YmMavoStrandSelectNode::ia_applySelection;
MObject YmMavoStrandSelectNode::ia_furNodeConnection;

namespace {

const char* const kThisFile = "src/maya/nodes/YmMavoStrandSelectNode";

void check(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kThisFile, line);
}

// The highlight colour: a light green that stands apart from every hair colour the drawer uses.
const Yvec4<float> kHighlight(0.26f, 1.0f, 0.64f, 1.0f);

using YmMavoDrawMatrices::flatten;
using YmMavoDrawMatrices::groomToCamera;

}  // namespace

YmMavoStrandSelectNode::YmMavoStrandSelectNode() = default;

YmMavoStrandSelectNode::~YmMavoStrandSelectNode() = default;

void* YmMavoStrandSelectNode::creator() { return new YmMavoStrandSelectNode; }

MStatus YmMavoStrandSelectNode::initialize() {
    MStatus status;
    MFnNumericAttribute numeric;
    // An output that serves as a trigger: its value carries no information, but reading it while
    // dirty runs compute. It can be neither set nor stored.
    oa_update = numeric.create("update", "upd", MFnNumericData::kBoolean, 1.0, &status);
    check(status, __LINE__);
    numeric.setHidden(true);
    numeric.setStorable(false);
    numeric.setWritable(false);
    check(addAttribute(oa_update), __LINE__);

    MFnUnitAttribute unit;
    ia_time = unit.create("time", "t", MFnUnitAttribute::kTime, 0.0, &status);
    check(status, __LINE__);
    unit.setStorable(false);
    check(addAttribute(ia_time), __LINE__);

    MFnTypedAttribute typed;
    ia_selectedStrands = typed.create("selectedStrands", "ss", MFnData::kIntArray, MObject::kNullObj, &status);
    check(status, __LINE__);
    typed.setHidden(true);
    check(addAttribute(ia_selectedStrands), __LINE__);

    ia_applySelection = numeric.create("applySelection", "asl", MFnNumericData::kBoolean, 0.0, &status);
    check(status, __LINE__);
    check(addAttribute(ia_applySelection), __LINE__);

    ia_furNodeConnection = numeric.create("furNodeConnection", "fnc", MFnNumericData::kBoolean, 1.0, &status);
    check(status, __LINE__);
    check(addAttribute(ia_furNodeConnection), __LINE__);

    // A change of any of these three inputs makes the update output dirty, so its next read
    // computes again. The connection flag has no such link, and changing it alone leaves the
    // output clean.
    check(attributeAffects(ia_time, oa_update), __LINE__);
    check(attributeAffects(ia_selectedStrands, oa_update), __LINE__);
    check(attributeAffects(ia_applySelection, oa_update), __LINE__);
    return MS::kSuccess;
}

MStatus YmMavoStrandSelectNode::compute(const MPlug& plug, MDataBlock& data) {
    // Tells Maya that other plugs are not handled here, so it falls back to its default treatment
    // of them.
    if (plug != oa_update) return MS::kUnknownParameter;
    // Reading the inputs pulls what feeds them; the fur node reads the values from the plugs itself.
    MStatus status;
    data.inputValue(ia_time, &status);
    check(status, __LINE__);
    data.inputValue(ia_selectedStrands, &status);
    check(status, __LINE__);
    data.inputValue(ia_applySelection, &status);
    check(status, __LINE__);
    MDataHandle out = data.outputValue(oa_update, &status);
    check(status, __LINE__);
    out.set(true);
    data.setClean(plug);
    return MS::kSuccess;
}

// Follows connections of the update plug in both directions and insists on exactly one fur node.
// With none or several it logs an error and returns null, so each caller has to test the result.
YmMavoFurNode* YmMavoStrandSelectNode::furNode() {
    std::vector<YmMavoFurNode*> furNodes;
    YmMavoNodeHelpers::findFurNodesByConnection(thisMObject(), "update", furNodes,
                                                YmMavoNodeHelpers::kAsDestinationOrSource);
    if (furNodes.size() == 1) return furNodes.front();
    if (furNodes.empty())
        yMavoMsg << yMavoError << "YmMavoStrandSelectNode::furNode() -- No Fur nodes are connected." << std::endl;
    else
        yMavoMsg << yMavoError << "YmMavoStrandSelectNode::furNode() -- More than one Fur node is connected."
                 << std::endl;
    return nullptr;
}

// Compares transforms and not the paths themselves, so the node counts as selected whether the
// user picked its shape or the transform above it.
bool YmMavoStrandSelectNode::thisNodeIsSelected() {
    MStatus status;
    MDagPath self;
    check(MDagPath::getAPathTo(thisMObject(), self), __LINE__);
    const MObject transform = self.transform(&status);
    if (!status) return false;
    MSelectionList active;
    check(MGlobal::getActiveSelectionList(active), __LINE__);
    for (unsigned int i = 0; i < active.length(); ++i) {
        MDagPath path;
        // Selected items that are not DAG objects have no path and are passed over.
        if (!active.getDagPath(i, path)) continue;
        if (path.transform() == transform) return true;
    }
    return false;
}

MIntArray YmMavoStrandSelectNode::selectedStrands() const {
    MIntArray out;
    MObject data;
    const MPlug plug(thisMObject(), ia_selectedStrands);
    // The attribute is created without default data, so before a first selection is stored the
    // plug can yield a null object. The result is then an empty array, which rebuildShapes treats
    // as nothing to draw.
    if (!plug.getValue(data) || data.isNull()) return out;
    MStatus status;
    MFnIntArrayData fn(data, &status);
    if (status) out = fn.array();
    return out;
}

// Refills the node's line buffer and reports whether there is something to draw. The old lines are
// cleared before the empty check, so an emptied selection does not leave the previous highlight
// behind.
bool YmMavoStrandSelectNode::rebuildShapes(const YMavoFur& fur, const MIntArray& strands) {
    m_lines.clear();
    if (strands.length() == 0) return false;
    YmMavoLineDrawing& s = m_lines;
    s.begin(GL_LINE_STRIP);
    const std::size_t count = fur.numStrands();
    const std::size_t n = fur.numVerticesPerStrand();
    const YMavoVertexBuffer& buffer = fur.vertexBuffer();
    for (unsigned int i = 0; i < strands.length(); ++i) {
        // Indices the fur no longer has (it shrank since the selection was made) are left out.
        if (strands[i] < 0 || std::size_t(strands[i]) >= count) continue;
        // Strands lie one after another in the vertex buffer, each with the same number of
        // vertices. With 5 vertices per strand, strand 2 starts at 10 and uses positions 10 to 14.
        const std::size_t first = std::size_t(strands[i]) * n;
        for (std::size_t v = 0; v < n; ++v) s.vertex(buffer.positions[first + v], kHighlight);
        // Ends the current strip; without it a line would join the tip of this strand to the start
        // of the next.
        s.restart();
    }
    return s.end();
}

void YmMavoStrandSelectNode::drawShapes(const double* modelView, const double* projection, bool lessOrEqualDepth) {
    m_lines.draw(modelView, projection, lessOrEqualDepth);
}

void YmMavoStrandSelectNode::draw(M3dView& view, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus) {
    YmMavoFurNode* node = furNode();
    if (!node) return;
    YMavoFur* fur = node->fur(false);
    if (!fur) return;
    // The value is dropped on purpose: the read makes compute run if an input has changed, which
    // pulls whatever feeds the inputs.
    MPlug(thisMObject(), oa_update).asBool();
    if (!thisNodeIsSelected()) return;
    YGL4::Globals::get()->init();
    // From here to endGL there must be no early return, as the two calls have to stay paired. That
    // is why a failed rebuild is handled by the built test below.
    view.beginGL();
    rebuildShapes(*fur, selectedStrands());
    if (m_lines.built()) {
        MMatrix viewMatrix, projectionMatrix;
        check(view.modelViewMatrix(viewMatrix), __LINE__);
        check(view.projectionMatrix(projectionMatrix), __LINE__);
        double modelView[16], projection[16];
        // This route draws at scale 1.0 without the less-or-equal depth option, whereas the
        // override moves the lines closer and asks for it.
        groomToCamera(fur->surfaceMatrix(), viewMatrix, 1.0, modelView);
        flatten(projectionMatrix, projection);
        drawShapes(modelView, projection, false);
    }
    view.endGL();
}

// The final false says the object is not always dirty, so Maya calls prepareForDraw only when the
// node has been marked as changed and not for each frame.
ymStrandSelectNodeDrawOverride::ymStrandSelectNodeDrawOverride(const MObject& obj)
    : MPxDrawOverride(obj, &ymStrandSelectNodeDrawOverride::draw, false) {}

MHWRender::MPxDrawOverride* ymStrandSelectNodeDrawOverride::creator(const MObject& obj) {
    return new ymStrandSelectNodeDrawOverride(obj);
}

MUserData* ymStrandSelectNodeDrawOverride::prepareForDraw(const MDagPath& objPath, const MDagPath&,
                                                          const MHWRender::MFrameContext&, MUserData* oldData) {
    yMavoGLInit();
    MStatus status;
    const MFnDagNode fn(objPath, &status);
    auto* node = status ? dynamic_cast<YmMavoStrandSelectNode*>(fn.userNode()) : nullptr;
    if (node == nullptr) return nullptr;
    YmMavoFurNode* furNode = node->furNode();
    if (furNode == nullptr) return nullptr;
    furNode->fur(false);
    // Read here and not in draw, because Viewport 2.0 expects dependency graph evaluation to be
    // finished in the prepare phase.
    MPlug(node->thisMObject(), YmMavoStrandSelectNode::oa_update).asBool();
    // The record of the last frame is reused; one this returns in its place, or null, the renderer
    // deletes itself, so it is never deleted here.
    auto* data = dynamic_cast<StrandSelectDrawUserData*>(oldData);
    if (data == nullptr) data = new StrandSelectDrawUserData;
    data->node = node;
    MObject value;
    const MPlug plug(node->thisMObject(), YmMavoStrandSelectNode::ia_selectedStrands);
    if (plug.getValue(value) && !value.isNull()) {
        MFnIntArrayData array(value, &status);
        if (status) data->strands = array.array();
    }
    return data;
}

void ymStrandSelectNodeDrawOverride::draw(const MHWRender::MDrawContext& context, const MUserData* userData) {
    const auto* data = dynamic_cast<const StrandSelectDrawUserData*>(userData);
    // Selection is tested at draw time, not stored in the record, so deselecting the node hides
    // the lines even if no new prepare has taken place.
    if (data == nullptr || data->node == nullptr || !data->node->thisNodeIsSelected()) return;
    YmMavoFurNode* furNode = data->node->furNode();
    if (furNode == nullptr) return;
    YMavoFur* fur = furNode->fur(false);
    if (fur == nullptr) return;
    YGL4::Globals::get()->init();
    if (!data->node->rebuildShapes(*fur, data->strands)) return;
    double modelView[16], projection[16];
    // Scaled by 0.998 in eye space, the lines come very slightly nearer than the hair they cover.
    groomToCamera(fur->surfaceMatrix(), context.getMatrix(MHWRender::MFrameContext::kWorldViewMtx), 0.998, modelView);
    flatten(context.getMatrix(MHWRender::MFrameContext::kProjectionMtx), projection);
    // A point 100 units from the eye is drawn at 99.8. Scaling about the eye leaves its place on a
    // perspective screen unchanged, and with the less-or-equal depth test the line shows over the
    // hair it follows.
    data->node->drawShapes(modelView, projection, true);
}
