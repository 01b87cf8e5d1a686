#pragma once
// `ymCurveAttrManip`: edits the radius and normal samples of one braid curve in the viewport. Each
// edit slot is one sample (parameter, on/off, radius, angle about the tangent) with four child
// manipulators; the switched-on slots, sorted by parameter, drive the curve's sample attributes
// through connections the container owns while it is attached.
#include <cstdint>
#include <memory>

#include <maya/MApiNamespace.h>
#include <maya/MDagPath.h>
#include <maya/MManipData.h>
#include <maya/MPxManipContainer.h>
#include <maya/MStatus.h>
#include <maya/MTypeId.h>

class CurveAttrManip : public MPxManipContainer {
public:
    CurveAttrManip();
    ~CurveAttrManip() override;

    static void* creator();
    static MStatus initialize();
    static MTypeId getTypeId();

    MStatus createChildren() override;
    MStatus connectToDependNode(const MObject& node) override;
    MStatus compute(const MPlug& plug, MDataBlock& data) override;

    /// The slot's toggle; fills each output given (point, tangent, normal, side). A switched-off
    /// slot sits at the end of the knot domain; without `useAngle` the normal is -r and the side -b.
    bool getSampleData(MPoint* point, MVector* tangent, MVector* normal, MVector* side, unsigned slot,
                       bool useAngle) const;
    double getSampleRadius(unsigned slot) const;

    // Plug-to-manip conversions: the null object when no slot owns the index.
    MManipData plugToManipTogglePos(unsigned index);
    MManipData plugToManipRadiusPos(unsigned index);
    MManipData plugToManipRadiusDir(unsigned index);
    MManipData plugToManipCirclePos(unsigned index);
    MManipData plugToManipCircleNormal(unsigned index);
    MManipData plugToManipCircleStart(unsigned index);
    MManipData plugToManipCircleEnd(unsigned index);
    /// The curve parameter of the point-on-surface manipulator registered under `index`; 0 when none.
    MManipData manipToPlugParamValue(unsigned index);

    unsigned numEdits() const;
    /// The slot's child manipulators: 0 point on surface, 1 toggle, 2 distance, 3 circle sweep.
    MDagPath slotManip(unsigned slot, unsigned which) const;
    /// The slot at which the next manipulator lookup starts.
    unsigned editCursor() const;

    static const MTypeId id;
    static const char* const typeName;
    /// The number of slots the next container gets; the context sets it before each creation.
    static std::uint32_t s_maxNumEdits;

    static MObject inRadiusScale;
    static MObject inParamValues;
    static MObject inToggleValues;
    static MObject inRadiusValues;
    static MObject inAngleValues;
    static MObject outParamValues;
    static MObject outRadiusValues;
    static MObject outNormalValues;

    class Internals;

private:
    MStatus initializeWithCurrentNode();
    MStatus connectCurrentNode();
    MStatus disconnectCurrentNode();
    void pullOnAttributes(unsigned flags);

    std::unique_ptr<Internals> m_internals;
};
