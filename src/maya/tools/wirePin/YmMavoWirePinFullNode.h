#pragma once

// The full-control wire pin: a locator that gives each of a list of strands a wire of its own. Vertex i of
// the k-th listed strand lies on the k-th wire at i/(n − 1) of its arc length (on control point i of a
// degree-1 wire with one point per vertex), in the groom's space, tinted root to tip with the node's
// colours. The strands' positions at the first evaluation are kept so that `freeze` off puts them back.

#include <maya/MApiNamespace.h>
#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

#include <orvo/Yvec3.h>

#include <map>
#include <vector>

#include "YMavoColour3.h"

class YMavoFur;
class YMavoStrand;

class YmMavoWirePinFullNode : public MPxLocatorNode {
public:
    static const MString typeName;  ///< "ymMavoWirePinFullNode"
    static const MTypeId id;        ///< 0x11570F

    MStatus compute(const MPlug& plug, MDataBlock& block) override;
    MStatus connectionBroken(const MPlug& plug, const MPlug& otherPlug, bool asSrc) override;
    void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
              M3dView::DisplayStatus status) override;
    bool isBounded() const override { return false; }

    static void* creator();
    static MStatus initialize();

    /// Finds the groom (once) and reads the strand list; failure without a groom.
    MStatus initializeNode(MDataBlock& block);
    /// Puts every listed strand on its wire and tints it.
    MStatus shapeStrandByCurve(MDataBlock& block);
    /// Pinned positions (vertices 1 … n − 1) and/or display colours back.
    void restoreStrands(bool positions, bool colours);

    YMavoFur* fur() const { return mFur; }
    const std::vector<unsigned long>& strandIndices() const { return mStrands; }

    static MObject ia_wireCurve, ia_influencedStrands, ia_freeze, ia_draw, ia_fullPinRootColor, ia_fullPinTipColor,
        oa_furChanged;

private:
    YMavoFur* mFur = nullptr;
    std::vector<unsigned long> mStrands;
    std::map<unsigned long, std::vector<Yvec3<float>>> mPinned;
    YMavoColour3<float> mRoot{0.3f, 0.6f, 1.0f};
    YMavoColour3<float> mTip{1.0f, 1.0f, 1.0f};
};
