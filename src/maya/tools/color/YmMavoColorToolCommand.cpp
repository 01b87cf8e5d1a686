#include "YmMavoColorToolCommand.h"

#include <maya/M3dView.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>

#include <orvo/Yhmat3.h>
#include <orvo/Yhvec3.h>

#include "YGLMavoFur.h"
#include "YMavoColourPaint.h"
#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YmMavoFurNode.h"
#include "YmMavoNodeHelpers.h"
#include "YmMavoToolIdentities.h"

#include <algorithm>
#include <memory>

const MString YmMavoColorToolCommand::typeName(
    YmMavoToolIdentities::kTools[YmMavoToolIdentities::Colour].toolCommand);

namespace {

constexpr unsigned int kDabArguments = 16;

YMavoColourPaint::Colour colourAt(const MArgList& args, unsigned int first) {
    return YMavoColourPaint::Colour{float(args.asDouble(first)), float(args.asDouble(first + 1)),
                                    float(args.asDouble(first + 2))};
}

YmMavoColorToolCommand::UndoRedoData coloursOf(const YMavoFur& fur, std::size_t strand) {
    const std::size_t n = fur.numVerticesPerStrand();
    const YMavoVertexBuffer::ColourAndDist* c = fur.vertexBuffer().colours.data() + strand * n;
    YmMavoColorToolCommand::UndoRedoData out;
    out.colours.reserve(3 * n);
    for (std::size_t j = 0; j < n; ++j) {
        out.colours.push_back(YMavoColourPaint::component(c[j].r));
        out.colours.push_back(YMavoColourPaint::component(c[j].g));
        out.colours.push_back(YMavoColourPaint::component(c[j].b));
    }
    return out;
}

void refreshActiveView() {
    M3dView view = M3dView::active3dView();
    view.refresh(true, true);
}

}  // namespace

YmMavoColorToolCommand::YmMavoColorToolCommand() { setCommandString(typeName); }

YmMavoColorToolCommand::~YmMavoColorToolCommand() = default;

void* YmMavoColorToolCommand::creator() { return new YmMavoColorToolCommand; }

void YmMavoColorToolCommand::setColoured(bool on) {
    if (!m_furNode) return;
    MPlug plug(m_furNode->thisMObject(), YmMavoFurNode::ia_isColoured);
    plug.setValue(on);
}

MStatus YmMavoColorToolCommand::doIt(const MArgList& args) {
    m_arguments = args;
    if (m_state == 0) {
        std::vector<YmMavoFurNode*> furNodes;
        YmMavoNodeHelpers::findFurNodesBySelection(furNodes);
        if (furNodes.empty()) {
            yMavoMsg << yMavoError << "YmMavoColorToolCommand::doIt() - No fur selected" << std::endl;
            return MS::kFailure;
        }
        m_furNode = furNodes.front();
        // The groom then keeps the painted colours instead of regenerating them from its root and tip
        // colours.
        const MPlug coloured(m_furNode->thisMObject(), YmMavoFurNode::ia_isColoured);
        m_switchedColouredOn = !coloured.asBool();
        setColoured(true);
    }
    m_state = 1;
    return redoIt();
}

MStatus YmMavoColorToolCommand::redoIt() {
    // A finalized stroke is never computed again: redo puts back what it painted (nothing, for a stroke
    // without a dab).
    if (m_state == 2) {
        if (!m_furNode) return MS::kSuccess;
        if (m_switchedColouredOn) setColoured(true);
        if (!m_redo.empty()) replay(m_redo);
        return MS::kSuccess;
    }
    return dab();
}

MStatus YmMavoColorToolCommand::dab() {
    if (m_arguments.length() != kDabArguments) {
        yMavoMsg << yMavoError << "ymMavoColorCommand::redoIt() -- Wrong number of args. Got "
                 << m_arguments.length() << ", wanted " << kDabArguments << std::endl;
        return MS::kFailure;
    }
    if (!m_furNode) return MS::kFailure;
    YMavoFur* fur = m_furNode->fur(false);
    if (!fur) return MS::kFailure;

    const int x = m_arguments.asInt(0), y = m_arguments.asInt(1), r = m_arguments.asInt(2);
    const int mode = m_arguments.asInt(3);
    const YMavoColourPaint::Colour root = colourAt(m_arguments, 4), tip = colourAt(m_arguments, 8),
                                   vertex = colourAt(m_arguments, 12);

    M3dView view = M3dView::active3dView();
    std::vector<YMavoStrand*> found;
    if (YGLMavoFur* drawer = m_furNode->furGpi())
        drawer->searchForSelectedStrandsIn2DScreenRectangle(float(x), float(y), 2.0f * float(r), 2.0f * float(r),
                                                            found, YMavoSelectMode(2));

    const Yhmat3<double>& world = fur->surfaceMatrix();
    const std::size_t n = fur->numVerticesPerStrand();
    YMavoVertexBuffer& buffer = fur->vertexBuffer();
    std::unique_ptr<bool[]> inside(new bool[n]);
    for (YMavoStrand* s : found) {
        if (!s || !s->isEnabled()) continue;
        const std::size_t index = s->index();
        const Yvec3<float>* p = buffer.positions.data() + index * n;
        bool any = false;
        for (std::size_t i = 0; i < n; ++i) {
            const Yhvec3<double> w = Yhvec3<double>(double(p[i].x), double(p[i].y), double(p[i].z), 1.0) * world;
            short sx = 0, sy = 0;
            inside[i] = view.worldToView(MPoint(w.x / w.w, w.y / w.w, w.z / w.w), sx, sy) &&
                        YMavoColourPaint::insideRing(sx, sy, x, y, r);
            any = any || inside[i];
        }
        if (!any) continue;
        if (!m_undo.count(index)) m_undo[index] = coloursOf(*fur, index);
        YMavoColourPaint::paintStrand(buffer.colours.data() + index * n, inside.get(), n, mode, root, tip, vertex);
        m_redo[index] = coloursOf(*fur, index);
    }
    endBatch(*fur);
    return MS::kSuccess;
}

void YmMavoColorToolCommand::endBatch(YMavoFur& fur) {
    const bool boxes = fur.strandBoundingBoxIsDirty();
    fur.stopUpdatingStrands(YMavoFur::ColoursChanged);
    fur.strandBoundingBoxIsDirty() = boxes;
    fur.strandColourIsDirty() = false;
}

void YmMavoColorToolCommand::replay(const Record& record) {
    YMavoFur* fur = m_furNode ? m_furNode->fur(false) : nullptr;
    if (!fur) return;
    const std::size_t n = fur->numVerticesPerStrand(), count = fur->numStrands();
    YMavoVertexBuffer& buffer = fur->vertexBuffer();
    fur->startUpdatingStrands();
    for (const auto& [index, data] : record) {
        // A strand the groom no longer has, or a record of another strand length, is left alone.
        if (index >= count || data.colours.size() != 3 * n) continue;
        YMavoVertexBuffer::ColourAndDist* c = buffer.colours.data() + index * n;
        for (std::size_t j = 0; j < n; ++j) {
            c[j].r = YMavoColourPaint::quantise(data.colours[3 * j]);
            c[j].g = YMavoColourPaint::quantise(data.colours[3 * j + 1]);
            c[j].b = YMavoColourPaint::quantise(data.colours[3 * j + 2]);
        }
    }
    endBatch(*fur);
    refreshActiveView();
}

MStatus YmMavoColorToolCommand::undoIt() {
    if (!m_undo.empty()) replay(m_undo);
    if (m_switchedColouredOn) setColoured(false);
    return MS::kSuccess;
}

MStatus YmMavoColorToolCommand::finalize() {
    m_state = 2;
    MArgList command;
    command.addArg(commandString());
    return doFinalize(command);
}
