#pragma once

// The shot-sculpt tool's strand selection and its display: strands are picked by painting with the surface
// brush (each stroke sample adds or removes strands near the brush at random, in proportion to the brush
// strength, so a soft brush thins the selection gradually) or by a screen rectangle. The selection is a set
// of strand indices of one fur, in index order. The stroke and the selected strands are drawn in the
// legacy viewport only.

#include <maya/MColor.h>
#include <maya/MObject.h>
#include <maya/MPointArray.h>
#include <maya/MPxManipContainer.h>
#include <maya/MTypeId.h>
#include <maya/MVectorArray.h>

#include <orvo/Yvec3.h>

#include <cstddef>
#include <set>
#include <vector>

#include "YMavoSelectionSample.h"

class YMavoFur;
class YMavoStrand;
class YmMavoBrushManip;
class YmMavoFurNode;

class YmMavoSelectionManip : public MPxManipContainer {
public:
    static const MString typeName;  ///< "ymMavoSelectionManip"
    static const MTypeId id;        ///< 0x11B24C

    using SelectAdjust = YMavoSelectionSample::Adjust;

    YmMavoSelectionManip();
    ~YmMavoSelectionManip() override;
    static void* creator();
    static MStatus initialize();

    MStatus compute(const MPlug&, MDataBlock&) override { return MS::kSuccess; }
    void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
              M3dView::DisplayStatus status) override;
    MStatus connectToDependNode(const MObject& node) override;
    MStatus createChildren() override { return MS::kSuccess; }

    /// Forgets the current fur, then takes the fur node's groom; failure for a node that is no fur node.
    /// The selection is kept.
    MStatus setFurNode(MObject node);
    MStatus setVisible(bool visible) {
        m_visible = visible;
        return MS::kSuccess;
    }
    bool visible() const { return m_visible; }
    void setSelectionColor(const MColor& colour) { m_selectionColour = colour; }
    MStatus clearStroke();
    MStatus clear();

    const MPointArray& strokePnts() const { return m_strokePoints; }
    const MVectorArray& strokeNrms() const { return m_strokeNormals; }
    const MPointArray& strokeDualPnts() const { return m_mirroredPoints; }
    const MVectorArray& strokeDualNrms() const { return m_mirroredNormals; }
    double strokeSampling() const { return m_strokeSampling; }
    /// The selected strand indices, ascending.
    const std::set<std::size_t>& selection() const { return m_selection; }

    /// One painted sample with the brush's radius, fall-off, opacity, position, normal and mirror axis.
    MStatus selectStrokeSample(YmMavoBrushManip* brush, SelectAdjust adjust);
    /// One rectangle between the corners (x0, y0) and (x1, y1) in viewport pixels.
    MStatus selectMarqueeSample(short x0, short x1, short y0, short y1, SelectAdjust adjust);
    /// The given strands of the current fur join or leave the set as a rectangle's would (enabled ones only).
    MStatus selectStrands(const std::vector<std::size_t>& strands, SelectAdjust adjust);
    /// The strands whose roots lie within `radius` of the world-space centre (at most `count`, -1 for no
    /// limit), appended; all strands or only enabled ones. False without a fur.
    bool strandsInSelection(const Yvec3<float>& centre, float radius, int count, std::vector<YMavoStrand*>& out,
                            bool includeDisabled);
    /// The strands the fur node's drawer shows inside the rectangle; the integer is not used.
    bool strandsInSelection(short x0, short x1, short y0, short y1, int, std::vector<YMavoStrand*>& out,
                            bool includeDisabled);

private:
    bool isEnabled(std::size_t strand) const;

    double m_strokeSampling = 1.0;
    MPointArray m_strokePoints;
    MVectorArray m_strokeNormals;
    MPointArray m_mirroredPoints;
    MVectorArray m_mirroredNormals;
    MColor m_selectionColour = MColor(0.0f, 1.0f, 0.0f, 1.0f);
    std::set<std::size_t> m_selection;
    MObject m_furNodeObject;
    YmMavoFurNode* m_furNode = nullptr;
    YMavoFur* m_fur = nullptr;
    bool m_visible = false;
};
