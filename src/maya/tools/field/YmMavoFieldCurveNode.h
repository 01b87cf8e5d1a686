#pragma once
// A guide curve of a field node: takes one NURBS curve in world space, flips curveChanged on every
// change so the field node sees a dirty input, and samples the curve into the points the field's
// solve adds as one guide-line constraint.

#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>
#include <maya/MVectorArray.h>
#include <orvo/Yvec3.h>

#include <cstddef>
#include <vector>

class YmMavoFieldCurveNode : public MPxLocatorNode {
public:
    static const MString typeName;
    static const MTypeId id;
    static const MString drawClassification;

    static MObject oa_curveChanged, ia_curvePoints, ia_curveNormals, ia_curve, ia_angle, ia_strenth, ia_draw;

    YmMavoFieldCurveNode() = default;
    ~YmMavoFieldCurveNode() override = default;

    static void* creator();
    static MStatus initialize();

    MStatus compute(const MPlug& plug, MDataBlock& data) override;
    bool isBounded() const override { return false; }
    // Legacy viewport drawing: the samples as white points while the draw attribute is on.
    void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
              M3dView::DisplayStatus status) override;

    // count points (at least 2) of the input curve at equal parameter steps over its knot domain, in
    // world space. Fails, leaving points empty, when the curve cannot be read or count is below 2,
    // so that the solve adds no constraint for it.
    MStatus sampleCurve(std::vector<Yvec3<float>>& points, std::size_t count);
    // The mesh the curve's field works on: the fur node's input mesh, or the field node's proxy.
    MStatus getMeshByConnections();
    const MDagPath& meshPath() const { return m_meshPath; }
    const MVectorArray& samplePoints() const { return m_samplePoints; }

private:
    MDagPath m_meshPath;
    MObject m_curveObject;
    // The samples of the last sampleCurve, which the drawing shows.
    MVectorArray m_samplePoints;
};
