// Which colouring the strands show: the root-to-tip gradient, the values of a named strand attribute, or
// one of the built-in strand states. The colouring itself belongs to the groom model.
#include "YmMavoFurNode.h"

#include "YMavoFurColour.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"

#include <maya/MDataHandle.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>

#include <vector>

namespace {

const char* const kGradientName = "StrandColour";

YMavoColour3<float> colourOf(MDataHandle handle) {
    const float3& c = handle.asFloat3();
    return YMavoColour3<float>(c[0], c[1], c[2]);
}

}  // namespace

MStatus YmMavoFurNode::updateStrandColours(MDataBlock& block) {
    std::string name = kGradientName;
    MStatus status;
    const MFnDependencyNode fn(thisMObject());
    const MPlug displayed = fn.findPlug("DisplayedProperty", true, &status);
    if (status) name = displayed.asString().asChar();

    bool coloured = YMavoFurColour::ColourStrandsFromAttr(mFur, name.c_str());
    if (!coloured && (name == "IsSeparated" || name == "CanDeform" || name == "StrandIndex")) {
        const int filter = block.inputValue(ia_strandFilter).asInt();
        const std::size_t n = mFur.numStrands();
        std::vector<int> values(n, 0);
        for (std::size_t k = 0; k < n; ++k) {
            const unsigned char flags = mFur.strand(k)->flags();
            if (name == "IsSeparated") values[k] = (flags & 0x4) ? 1 : 0;
            else if (name == "CanDeform") values[k] = (flags & 0x10) ? 1 : 0;
            else if (filter >= 0 && static_cast<std::size_t>(filter) < n) values[k] = k == static_cast<std::size_t>(filter) ? 1 : 0;
            else values[k] = static_cast<int>(k);
        }
        if (n > 0) YMavoFurColour::ColourStrandsFromAttrValues(mFur, values.data(), 1);
        coloured = true;
    }
    if (!coloured) {
        // Coming back to the gradient from anything else recolours the whole groom once; staying on it
        // recolours only when the fur marked its colours stale.
        const bool force = mColouredPropertyName != kGradientName;
        mColouredPropertyName = kGradientName;
        mFur.displayTipColour(colourOf(block.inputValue(ia_displayTipColour)));
        mFur.displayRootColour(colourOf(block.inputValue(ia_displayRootColour)));
        // A painted groom keeps its colours: the gradient is not laid over them.
        mFur.isColoured(block.inputValue(ia_isColoured).asBool());
        mFur.resetStrandColours(force);
        return MStatus::kSuccess;
    }
    if (mColouredPropertyName != name) mColouredPropertyName = name;
    return MStatus::kSuccess;
}

MStatus YmMavoFurNode::compute_updateStrandColours(const MPlug& plug, MDataBlock& block) {
    struct Restore {
        bool& flag;
        bool previous;
        ~Restore() { flag = previous; }
    } restore{mIsComputing, mIsComputing};
    mIsComputing = true;
    updateStrandColours(block);
    block.setClean(plug);
    return MStatus::kSuccess;
}

MStatus YmMavoFurNode::compute_update_colours(MDataBlock& block) {
    traceStage("compute_update_colours");
    const std::string prefix = stageMessagePrefix();
    yMavoMsg << yMavoDebug << prefix << "Colours.." << std::endl;
    yMavoMsg << yMavoDebug << prefix << "Colours.. applying" << std::endl;
    if (block.inputValue(ia_displayProperty).asShort() != 0) updateStrandColours(block);
    return MStatus::kSuccess;
}
