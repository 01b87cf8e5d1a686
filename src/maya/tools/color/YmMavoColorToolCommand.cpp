/*
 * Paints one brush dab per doIt call onto the vertex colours of a fur node, keeping enough bytes
 * to undo or redo the whole stroke. The first doIt takes the fur node from the selection and
 * switches its isColoured attribute on. A dab then checks its arguments, searches for strands
 * around the brush and passes them to paintStrands, which tests their vertices against the ring
 * and fills both records. m_state steers the flow: 0 before an accepted dab, 1 while dabs may
 * follow, and 2 after finalize, when redoIt replays a record instead of painting.
 */
#include "YmMavoColorToolCommand.h"

#include <maya/M3dView.h>
#include <maya/MMatrix.h>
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
#include "YmMavoScreenSearch.h"
#include "YmMavoToolCommand.h"
#include "YmMavoToolIdentities.h"
#include "YmMavoViewProjection.h"

#include <algorithm>
#include <memory>

const MString YmMavoColorToolCommand::typeName(
    YmMavoToolIdentities::kTools[YmMavoToolIdentities::Colour].toolCommand);

namespace {

// Position, radius and mode take places 0 to 3, then come three colours in groups of four starting
// at 4, 8 and 12. colourAt reads the first three values of a group.
constexpr unsigned int kDabArguments = 16;

YMavoColourPaint::Colour colourAt(const MArgList& args, unsigned int first) {
    return YMavoColourPaint::Colour{float(args.asDouble(first)), float(args.asDouble(first + 1)),
                                    float(args.asDouble(first + 2))};
}

// The R, G, B bytes of a strand's n colour records, root first, into a record's place.
void copyColours(const YMavoVertexBuffer::ColourAndDist* c, std::size_t n, unsigned char* out) {
    // The caller must provide 3 * n bytes at out. Just r, g and b are copied, so nothing else in a
    // colour record takes part in undo.
    for (std::size_t j = 0; j < n; ++j) {
        out[3 * j] = c[j].r;
        out[3 * j + 1] = c[j].g;
        out[3 * j + 2] = c[j].b;
    }
}

// A dab reads its position, radius and mode as ints and its colours as floats: words, non-finite numbers and
// a position or radius past an int are refused with a message rather than read as 0.
bool dabNumbers(const MArgList& args) {
    const char* const who = "ymMavoColorCommand::redoIt()";
    return YmMavoToolCommand::numbersBut(args, {}, who) && YmMavoToolCommand::pixelsAt(args, {0, 1, 2}, who);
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
    // Before the first doIt has found a fur node there is nothing to switch.
    if (!m_furNode) return;
    MPlug plug(m_furNode->thisMObject(), YmMavoFurNode::ia_isColoured);
    plug.setValue(on);
}

MStatus YmMavoColorToolCommand::doIt(const MArgList& args) {
    m_arguments = args;
    // The selection is consulted only at the start of a stroke, so later dabs stay on the same fur
    // node even if the selection changes in between.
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
        // Read before switching, so that undo restores the earlier setting: a node that was
        // already coloured stays coloured after an undo.
        m_switchedColouredOn = !coloured.asBool();
        setColoured(true);
    }
    const bool first = m_state == 0;
    m_state = 1;
    const MStatus status = redoIt();
    // A refused first dab leaves the fur node as it was (a failed command is not kept for an undo), and the
    // stroke's next dab starts afresh.
    if (!status && first) {
        if (m_switchedColouredOn) setColoured(false);
        m_switchedColouredOn = false;
        m_state = 0;
    }
    return status;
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
    // The count is checked first because the code below reads the arguments by fixed index.
    if (m_arguments.length() != kDabArguments) {
        yMavoMsg << yMavoError << "ymMavoColorCommand::redoIt() -- Wrong number of args. Got "
                 << m_arguments.length() << ", wanted " << kDabArguments << std::endl;
        return MS::kFailure;
    }
    if (!dabNumbers(m_arguments)) return MS::kFailure;
    // m_searchFailed is never reset here, so one failed search refuses the stroke's remaining dabs
    // too.
    if (!m_furNode || !m_furNode->fur(false) || m_searchFailed) return MS::kFailure;
    const int x = m_arguments.asInt(0), y = m_arguments.asInt(1), r = m_arguments.asInt(2);
    std::vector<YMavoStrand*> found;
    // The search rectangle has sides of 2 * r, so a radius of 10 asks for 20 by 20 pixels. It is a
    // coarse pass; paintStrands makes the exact ring test per vertex. Without a drawer, found
    // stays empty and no strand is painted.
    if (YGLMavoFur* drawer = m_furNode->furGpi())
        if (!ymMavoStrandsInScreenRectangle(*drawer, float(x), float(y), 2.0f * float(r), 2.0f * float(r),
                                            found, YMavoSelectMode(2), "Color Tool")) {
            m_searchFailed = true;
            return MS::kFailure;
        }
    return paintStrands(m_arguments, found);
}

MStatus YmMavoColorToolCommand::paintStrands(const MArgList& arguments, const std::vector<YMavoStrand*>& found) {
    // These checks repeat those in dab() because a caller may come here directly with its own
    // search result.
    if (arguments.length() != kDabArguments || !m_furNode || !dabNumbers(arguments)) return MS::kFailure;
    YMavoFur* fur = m_furNode->fur(false);
    if (!fur) return MS::kFailure;
    const int x = arguments.asInt(0), y = arguments.asInt(1), r = arguments.asInt(2);
    const int mode = arguments.asInt(3);
    const YMavoColourPaint::Colour root = colourAt(arguments, 4), tip = colourAt(arguments, 8),
                                   vertex = colourAt(arguments, 12);

    // The view's conversion taken once for the dab, the groom's transformation joined in front of it.
    M3dView view = M3dView::active3dView();
    YmMavoViewProjection projection;
    projection.set(view);
    MMatrix groomToWorld;
    const Yhmat3<double>& world = fur->surfaceMatrix();
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) groomToWorld(row, column) = world(row, column);
    projection.setObject(groomToWorld);
    const std::size_t n = fur->numVerticesPerStrand(), count = fur->numStrands();
    YMavoVertexBuffer& buffer = fur->vertexBuffer();
    // Record offsets are multiples of 3 * n, so bytes stored for another strand length could no
    // longer be located. Both records and the slots start again together.
    if (m_undo.verticesPerStrand != n) {
        m_undo = Record();
        m_redo = Record();
        m_slot.clear();
    }
    m_undo.verticesPerStrand = m_redo.verticesPerStrand = n;
    // Growing keeps the slots already given out; new entries get -1, meaning not touched yet.
    if (m_slot.size() < count) m_slot.resize(count, -1);
    const YMavoColourPaint::DabBytes bytes = YMavoColourPaint::dabBytes(n, mode, root, tip, vertex);
    std::unique_ptr<bool[]> inside(new bool[n]);
    for (YMavoStrand* s : found) {
        if (!s || !s->isEnabled()) continue;
        const std::size_t index = s->index();
        if (index >= count) continue;
        // Strand index owns n consecutive vertices: with n = 8, strand 3 covers positions 24 to
        // 31, and its colours have the same places.
        const Yvec3<float>* p = buffer.positions.data() + index * n;
        bool any = false;
        for (std::size_t i = 0; i < n; ++i) {
            short sx = 0, sy = 0;
            // When the projection reports failure, the ring test is skipped and the vertex counts
            // as outside.
            inside[i] = projection.objectToView(p[i].x, p[i].y, p[i].z, sx, sy) &&
                        YMavoColourPaint::insideRing(sx, sy, x, y, r);
            any = any || inside[i];
        }
        // A strand found by the rectangle but with no vertex in the ring is left out of the
        // records.
        if (!any) continue;
        YMavoVertexBuffer::ColourAndDist* colours = buffer.colours.data() + index * n;
        // The first touch saves the colours before paintStrand changes them; later dabs skip this,
        // so undo returns to the state before the stroke. With n = 8, the third strand touched
        // gets slot 2 and bytes 48 to 71.
        if (m_slot[index] < 0) {
            m_slot[index] = std::int64_t(m_undo.strands.size());
            m_undo.strands.push_back(index);
            m_redo.strands.push_back(index);
            m_undo.bytes.resize(m_undo.bytes.size() + 3 * n);
            m_redo.bytes.resize(m_undo.bytes.size());
            copyColours(colours, n, m_undo.bytes.data() + 3 * n * std::size_t(m_slot[index]));
        }
        YMavoColourPaint::paintStrand(colours, inside.get(), bytes);
        // Overwritten at each dab that touches the strand, so redo holds the colours after the
        // last one.
        copyColours(colours, n, m_redo.bytes.data() + 3 * n * std::size_t(m_slot[index]));
    }
    endBatch(*fur);
    return MS::kSuccess;
}

void YmMavoColorToolCommand::endBatch(YMavoFur& fur) {
    // Read before stopUpdatingStrands and put back after it, so that a change of colour alone does
    // not alter the bounding box flag.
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
    // A record of another strand length is left alone, and so is a strand the groom no longer has.
    if (record.verticesPerStrand == n)
        for (std::size_t k = 0; k < record.strands.size(); ++k) {
            const std::uint64_t index = record.strands[k];
            if (index >= count) continue;
            YMavoVertexBuffer::ColourAndDist* c = buffer.colours.data() + index * n;
            // k is the strand's place in the record while index is its place in the groom, so a
            // skipped strand does not shift the bytes of those after it.
            const unsigned char* b = record.bytes.data() + 3 * n * k;
            for (std::size_t j = 0; j < n; ++j) {
                c[j].r = b[3 * j];
                c[j].g = b[3 * j + 1];
                c[j].b = b[3 * j + 2];
            }
        }
    endBatch(*fur);
    refreshActiveView();
}

MStatus YmMavoColorToolCommand::undoIt() {
    // A stroke that painted no strand has an empty record, yet may still have switched isColoured
    // on, so the two are undone separately.
    if (!m_undo.empty()) replay(m_undo);
    if (m_switchedColouredOn) setColoured(false);
    return MS::kSuccess;
}

MStatus YmMavoColorToolCommand::finalize() {
    // From here on redoIt replays m_redo and no longer reads the dab arguments.
    m_state = 2;
    MArgList command;
    command.addArg(commandString());
    return doFinalize(command);
}
