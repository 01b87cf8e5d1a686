#pragma once
// The vertex-copy node: a driven shape's history node that moves the driven vertices towards the
// corresponding vertices of several source shapes, one source after the other, then blends the
// result with the incoming geometry by the driven weights.

#include <maya/MApiNamespace.h>
#include <maya/MPxNode.h>
#include <maya/MTypeId.h>

namespace ymVertCopy {

class ymVertCopyNode : public MPxNode {
public:
    ymVertCopyNode() = default;
    ~ymVertCopyNode() override = default;

    static void* creator();
    static MStatus initialize();

    void postConstructor() override;
    MStatus compute(const MPlug& plug, MDataBlock& data) override;
    SchedulingType schedulingType() const override { return kParallel; }
    MStatus connectionMade(const MPlug& plug, const MPlug& otherPlug, bool asSrc) override;

    static MTypeId id;
    static MObject numSource;
    static MObject iSourceGeo;
    static MObject iSourceUVSet;
    static MObject iSourceComp;
    static MObject iSourceMat;
    static MObject iSourceInv;
    static MObject iSourceW;
    static MObject iSourceW0;
    static MObject iSourceW1;
    static MObject iSourceRel;
    static MObject iSourceTopo;
    static MObject vertMap;
    static MObject vertMapLen;
    static MObject iDrivenGeo;
    static MObject iDrivenUVSet;
    static MObject iDrivenComp;
    static MObject iDrivenW;
    static MObject iDrivenW0;
    static MObject iDrivenW1;
    static MObject oDrivenGeo;

private:
    MStatus p_computeGeometry(MDataBlock& data);
    int p_vertMapLength(MDataBlock& data, unsigned i);
};

}  // namespace ymVertCopy
