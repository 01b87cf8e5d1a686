#pragma once

// The wire pin: a locator that pins strands of one groom to a NURBS wire. When the wire moves, each pinned
// strand takes the wire's shape, seen from the wire's first point and turned from the wire normal onto the
// strand's root normal, blended into its pinned shape by its influence, and is tinted with the pin colours.
// In full-control mode the k-th wire drives the k-th pinned strand point for point. The fur node pulls
// "furChanged" in its tools stage, which runs the shaping.
//
// The pinned strands, their influences and rest poses are kept on the node, hidden, so that a saved scene
// opens with them.

#include <maya/MApiNamespace.h>
#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>
#include <maya/MVector.h>

#include <vector>

#include "YMavoColour3.h"
#include "YMavoWireBinding.h"

class YMavoFur;
class YMavoStrand;

class YmMavoWirePinNode : public MPxLocatorNode {
public:
    static const MString typeName;  ///< "ymMavoWirePinNode"
    static const MTypeId id;        ///< 0x11570D

    MStatus compute(const MPlug& plug, MDataBlock& block) override;
    MStatus connectionMade(const MPlug& plug, const MPlug& otherPlug, bool asSrc) override;
    MStatus connectionBroken(const MPlug& plug, const MPlug& otherPlug, bool asSrc) override;
    void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
              M3dView::DisplayStatus status) override;
    bool isBounded() const override { return false; }

    static void* creator();
    static MStatus initialize();

    /// Pins the strands outright (influence 1, their current pose as rest) and shapes them.
    void addStrands(const std::vector<YMavoStrand*>& strands, bool fullControl);
    /// One brush dab; the centre is world space and the roots are measured there, as the tool's search found
    /// them; weights lie in [0, 1].
    void addOrRemoveStrands(YmMavoWireMode::AddOrRemoveMode mode, MPoint& centre, float radius, float fallOff,
                            std::vector<YMavoStrand*>& strands);
    void getStrandInfluenceData(YmMavoWireBindings& out) const { out = mBindings; }
    /// Puts a saved pin state back, or (`restoreOnly`) only the given strands' rest poses, pinning nothing.
    void setStrandInfluenceData(const YmMavoWireBindings& data, bool restoreOnly);
    void getWirePositionAndNormal(std::vector<MPoint>& positions, MVector& normal) const;
    void setWirePositionAndNormal(const std::vector<MPoint>& positions, const MVector& normal) {
        moveWire(positions, normal);
    }
    /// Puts the wire's control points at the world positions and keeps the normal.
    void moveWire(const std::vector<MPoint>& positions, const MVector& normal);
    /// Shapes every pinned strand from the first wire; false when the groom's matrix has no inverse.
    bool shapeHairFromCurve();
    /// Puts vertices 1 … n − 1 of the pinned strands back.
    void restoreHair();
    /// Rewrites the pinned strands' colours: pin tint or plain display gradient.
    void drawColors(bool pinColours);

    YMavoFur* fur() const { return mFur; }
    void fur(YMavoFur* f) { mFur = f; }
    const std::vector<unsigned long>& strandIndices() const { return mStrandIndices; }

    static MObject aDrawingEnabled, aDummyOut, ia_drawSelectedTips, ia_densityChanged, ia_fullInfluenceColour,
        ia_noInfluenceColour, ia_wireCurve, ia_fullControlMode, ia_selectedStrandIDs, ia_wireNormal, ia_freeze,
        ia_draw, oa_furChanged, ia_pinRootColor, ia_pinTipColor, ia_selectedStrandsChanged, ia_bindings;

private:
    bool shapeFromWire(const MObject& wireData);
    bool shapeInFullControl(MDataBlock& block);
    void storeBindings();
    MStatus computeFurChanged(const MPlug& plug, MDataBlock& block);

    YMavoFur* mFur = nullptr;
    YmMavoWireBindings mBindings;
    bool mBindingsRead = false;
    MVector mWireNormal = MVector(0.0, 0.0, 0.0);
    std::vector<MPoint> mWirePositions;
    std::vector<unsigned long> mStrandIndices;
    YMavoColour3<float> mPinRoot{0.3f, 0.6f, 1.0f};
    YMavoColour3<float> mPinTip{1.0f, 1.0f, 1.0f};
};
