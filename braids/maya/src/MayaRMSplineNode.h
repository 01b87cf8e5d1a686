#pragma once
// A curve lying on a scalp mesh: a Riemannian cubic spline (or the geodesic) on the mesh surface
// between the end points of an input curve, its tangents from the input curve's second and
// second-to-last control vertices. The node type is not registered by the plug-in.
#include <maya/MApiNamespace.h>
#include <maya/MPxNode.h>
#include <maya/MStatus.h>
#include <maya/MTypeId.h>

#include <memory>

class MayaRMSplineNode : public MPxNode {
public:
    MayaRMSplineNode();
    ~MayaRMSplineNode() override;
    MStatus compute(const MPlug& plug, MDataBlock& data) override;
    MStatus setDependentsDirty(const MPlug& plug, MPlugArray& affected) override;

    static void* creator();
    static MStatus initialize();
    static MTypeId getTypeId();

    static const MTypeId id;

    class Internals;

private:
    std::unique_ptr<Internals> m_internals;
};
