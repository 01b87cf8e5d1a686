/*
 * Evaluates a node that lays listed strands of a groom on wires and signals the change to a fur
 * node through furChanged. compute reads the colours, has initializeNode find the groom, read the
 * strand list and save the starting positions, then shapes the strands and, with freeze or draw
 * off, puts positions or colours back. The list and the saved positions are shared by these steps,
 * and the saving has to come before the first shaping. Strand changes sit between
 * startUpdatingStrands and stopUpdatingStrands, which is told which strands changed.
 */
#include "YmMavoWirePinFullNode.h"

#include <maya/MArrayDataHandle.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>

#include <exception>

#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoWireBinding.h"
#include "YmMavoFurNode.h"
#include "YmMavoWireCurves.h"

namespace wb = YMavoWireBinding;

namespace {

const char* const kThisFile = "src/maya/tools/wirePin/YmMavoWirePinFullNode";

void report(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kThisFile, line);
}

YMavoColour3<float> colourOf(MDataBlock& block, const MObject& attribute) {
    MStatus status;
    const float3& c = block.inputValue(attribute, &status).asFloat3();
    report(status, __LINE__);
    return status ? YMavoColour3<float>(c[0], c[1], c[2]) : YMavoColour3<float>(0.0f, 0.0f, 0.0f);
}

}  // namespace

const MString YmMavoWirePinFullNode::typeName("ymMavoWirePinFullNode");
// The type id is stored in Maya binary scenes, so a new value would leave the nodes in saved files
// unrecognized.
const MTypeId YmMavoWirePinFullNode::id(0x1157, 15);

MObject YmMavoWirePinFullNode::ia_wireCurve, YmMavoWirePinFullNode::ia_influencedStrands,
    YmMavoWirePinFullNode::ia_freeze, YmMavoWirePinFullNode::ia_draw, YmMavoWirePinFullNode::ia_fullPinRootColor,
    YmMavoWirePinFullNode::ia_fullPinTipColor, YmMavoWirePinFullNode::oa_furChanged;

void* YmMavoWirePinFullNode::creator() { return new YmMavoWirePinFullNode; }

MStatus YmMavoWirePinFullNode::initialize() {
    MStatus status;
    MFnTypedAttribute typed;
    MFnNumericAttribute numeric;

    ia_wireCurve = typed.create("inputWireCurves", "iwc", MFnData::kNurbsCurve, MObject::kNullObj, &status);
    report(status, __LINE__);
    typed.setArray(true);
    typed.setReadable(true);
    typed.setWritable(true);
    typed.setConnectable(true);
    report(addAttribute(ia_wireCurve), __LINE__);

    ia_influencedStrands = typed.create("influencedStrands", "ifs", MFnData::kIntArray, MObject::kNullObj, &status);
    report(status, __LINE__);
    typed.setInternal(true);
    typed.setReadable(true);
    typed.setWritable(true);
    typed.setStorable(true);
    report(addAttribute(ia_influencedStrands), __LINE__);

    // A default of 1.0 means true for a boolean, here and for draw: a new node keeps its strands
    // on the wires and tinted until one of the two is switched off.
    ia_freeze = numeric.create("freeze", "fz", MFnNumericData::kBoolean, 1.0, &status);
    report(status, __LINE__);
    numeric.setWritable(true);
    numeric.setReadable(true);
    numeric.setKeyable(true);
    report(addAttribute(ia_freeze), __LINE__);

    ia_draw = numeric.create("draw", "dw", MFnNumericData::kBoolean, 1.0, &status);
    report(status, __LINE__);
    numeric.setWritable(true);
    numeric.setReadable(true);
    numeric.setKeyable(true);
    report(addAttribute(ia_draw), __LINE__);

    auto colour = [&](MObject& attribute, const char* name, float r, float g, float b) {
        attribute = numeric.createColor(name, name, &status);
        report(status, __LINE__);
        numeric.setDefault(r, g, b);
        numeric.setWritable(true);
        numeric.setReadable(false);
        numeric.setConnectable(true);
        numeric.setKeyable(true);
        report(addAttribute(attribute), __LINE__);
    };
    colour(ia_fullPinRootColor, "fullPinRootColor", 0.3f, 0.6f, 1.0f);
    colour(ia_fullPinTipColor, "fullPinTipColor", 1.0f, 1.0f, 1.0f);

    oa_furChanged = numeric.create("furChanged", "fc", MFnNumericData::kBoolean, 0.0, &status);
    report(status, __LINE__);
    numeric.setInternal(true);
    numeric.setWritable(true);
    numeric.setConnectable(true);
    status = addAttribute(oa_furChanged);
    report(status, __LINE__);

    // Both attributes of each pair have to be added to the node before this. Without the relation,
    // a change to an input would not mark furChanged dirty and compute would not run for it.
    for (const MObject* input :
         {&ia_wireCurve, &ia_influencedStrands, &ia_freeze, &ia_draw, &ia_fullPinRootColor, &ia_fullPinTipColor})
        report(attributeAffects(*input, oa_furChanged), __LINE__);
    return status;
}

MStatus YmMavoWirePinFullNode::compute(const MPlug& plug, MDataBlock& block) {
    if (plug != oa_furChanged) return MStatus::kUnknownParameter;
    // Nothing thrown by the groom or the host may leave an evaluation.
    try {
        // The host may evaluate this node while the fur node re-roots the strands beside it.
        YmMavoFurNode::settleRerootOf(mFur);
        mTip = colourOf(block, ia_fullPinTipColor);
        mRoot = colourOf(block, ia_fullPinRootColor);
        if (!initializeNode(block)) return MStatus::kFailure;
        const MStatus shaped = shapeStrandByCurve(block);
        // Only the matrix failure ends the evaluation here. For an empty groom the shaping returns
        // kFailure, and the evaluation still goes on and marks the plug clean.
        if (shaped == MStatus::kInvalidParameter) return shaped;
        MStatus status;
        // The strands have just been shaped, so freeze off undoes the positions and draw off
        // undoes the tint; a restore placed before the shaping would be overwritten.
        if (!block.inputValue(ia_freeze, &status).asBool()) restoreStrands(true, false);
        if (!block.inputValue(ia_draw, &status).asBool()) restoreStrands(false, true);
        return block.setClean(plug);
    } catch (const std::exception& e) {
        yMavoMsg << yMavoError << "YmMavoWirePinFullNode::compute() - " << e.what() << std::endl;
    } catch (...) {
        yMavoMsg << yMavoError << "YmMavoWirePinFullNode::compute() - the evaluation failed" << std::endl;
    }
    return MStatus::kFailure;
}

MStatus YmMavoWirePinFullNode::initializeNode(MDataBlock& block) {
    MStatus status;
    MArrayDataHandle wires = block.inputArrayValue(ia_wireCurve, &status);
    // The value is discarded. The read asks Maya to bring the wire input up to date, because the
    // shaping later reaches the curves through plug connections and not through this data block.
    if (status && wires.elementCount() > 0) wires.inputValue().asNurbsCurve();
    // The groom is looked up while mFur is null, through the first destination of furChanged; once
    // found, the pointer is reused. Without a connection the evaluation fails, as there is no
    // groom to work on.
    if (!mFur) {
        MPlugArray destinations;
        MPlug(thisMObject(), oa_furChanged).connectedTo(destinations, false, true);
        if (destinations.length() == 0) return MStatus::kFailure;
        const MObject node = destinations[0].node();
        if (MFnDependencyNode(node).typeName() != YmMavoFurNode::typeName) {
            yMavoMsg << yMavoError << " YmMavoWirePinFullNode: node is not connected to the Fur node! " << std::endl;
            return MStatus::kFailure;
        }
        YmMavoFurNode* furNode = YmMavoFurNode::furNode(node);
        mFur = furNode ? furNode->fur(false) : nullptr;
        if (!mFur) return MStatus::kFailure;
    }
    mStrands.clear();
    MFnIntArrayData list(block.inputValue(ia_influencedStrands, &status).data());
    if (status) {
        // Negative entries are dropped, and wires pair with positions in what remains: {5, -1, 9}
        // leaves strands 5 and 9, and 9 takes wire element 1.
        const MIntArray indices = list.array();
        for (unsigned i = 0; i < indices.length(); ++i)
            if (indices[i] >= 0) mStrands.push_back(static_cast<unsigned long>(indices[i]));
    }
    // Taken before shapeStrandByCurve has moved anything, and not repeated once filled. A later
    // capture would record positions already on the wires, and switching freeze off could not
    // bring the first ones back.
    if (mPinned.empty()) {
        for (unsigned long index : mStrands)
            if (const YMavoStrand* s = wb::strandAt(*mFur, index))
                mPinned[index].assign(s->vertices(), s->vertices() + s->numVertices());
    }
    return MStatus::kSuccess;
}

MStatus YmMavoWirePinFullNode::shapeStrandByCurve(MDataBlock&) {
    if (!mFur || mFur->numStrands() == 0) return MStatus::kFailure;
    Yhmat3<double> inverse;
    // Tested before startUpdatingStrands, so that this return leaves no update begun but not
    // ended.
    if (!wb::invertGroomMatrix(mFur->surfaceMatrix(), inverse)) {
        yMavoMsg << yMavoError << "YmMavoWirePinFullNode::compute() - the groom's matrix cannot be inverted; "
                 << "the wires cannot place their strands" << std::endl;
        return MStatus::kInvalidParameter;
    }
    mFur->startUpdatingStrands();
    std::vector<YMavoStrand*> changed;
    const MPlug wires(thisMObject(), ia_wireCurve);
    // k is both a position in the list and the logical index of the wire element, while
    // mStrands[k] is the strand's index in the groom: with the list {10, 40, 7}, element 2 shapes
    // strand 7. A strand without a connected wire is skipped and is not reported as changed.
    for (std::size_t k = 0; k < mStrands.size(); ++k) {
        YMavoStrand* s = wb::strandAt(*mFur, mStrands[k]);
        if (!s) continue;
        MPlugArray sources;
        wires.elementByLogicalIndex(static_cast<unsigned>(k)).connectedTo(sources, true, false);
        if (sources.length() == 0) continue;
        const std::size_t n = s->numVertices();
        std::vector<Yvec3<double>> points;
        if (!YmMavoWireCurves::equalArcLengthPoints(sources[0].node(), n, 1e-4, inverse, true, points)) continue;
        wb::placeOnPoints(*s, points);
        YMavoVertexBuffer::ColourAndDist* c = s->colours();
        for (std::size_t i = 0; i < n; ++i)
            wb::setVertexColour(c[i], wb::gradient(mRoot, mTip, wb::vertexFraction(i, n)));
        changed.push_back(s);
    }
    mFur->stopUpdatingStrands(changed, YMavoFur::PositionsChanged | YMavoFur::ColoursChanged);
    return MStatus::kSuccess;
}

void YmMavoWirePinFullNode::restoreStrands(bool positions, bool colours) {
    if (!mFur) return;
    mFur->startUpdatingStrands();
    std::vector<YMavoStrand*> changed;
    for (unsigned long index : mStrands) {
        YMavoStrand* s = wb::strandAt(*mFur, index);
        if (!s) continue;
        const auto pinned = mPinned.find(index);
        // Vertex 0 is left alone, so a strand with a single vertex has nothing to restore.
        // Positions are also left as they are when the strand has more vertices than were saved,
        // which keeps the read within the saved list: 8 saved points serve 8 vertices or fewer.
        if (positions && s->numVertices() > 1 && pinned != mPinned.end() && pinned->second.size() >= s->numVertices())
            for (std::size_t i = 1; i < s->numVertices(); ++i) s->vertices()[i] = pinned->second[i];
        if (colours) wb::displayColours(*s);
        changed.push_back(s);
    }
    mFur->stopUpdatingStrands(changed, YMavoFur::PositionsChanged | YMavoFur::ColoursChanged);
}

MStatus YmMavoWirePinFullNode::connectionBroken(const MPlug& plug, const MPlug&, bool) {
    if (plug == oa_furChanged) {
        restoreStrands(false, true);
    } else if (plug.attribute() == ia_wireCurve && plug.isElement() && mFur) {
        // The logical index of the broken element is a position in mStrands, so just that strand
        // goes back to its display colours, and its positions stay. An index past the end of the
        // list has no strand to recolour.
        const unsigned e = plug.logicalIndex();
        if (e < mStrands.size())
            if (YMavoStrand* s = wb::strandAt(*mFur, mStrands[e])) {
                mFur->startUpdatingStrands();
                wb::displayColours(*s);
                mFur->stopUpdatingStrands({s}, YMavoFur::ColoursChanged);
            }
    }
    return MStatus::kSuccess;
}

// Nothing is drawn. Reading the plug makes Maya run compute if furChanged is dirty, so a redraw of
// the locator brings the strands up to date.
void YmMavoWirePinFullNode::draw(M3dView&, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus) {
    MStatus status;
    MPlug(thisMObject(), oa_furChanged).asBool(&status);
    report(status, __LINE__);
}
