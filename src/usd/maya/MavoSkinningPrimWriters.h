#pragma once
// The prim writers of the nodes that drive a groom's strands from control primitives: the
// guide-curve deformer node (basis curves with JentraMavoSkinningCurvesAPI) and the fur skinning
// node (basis curves or a mesh by its mode, with the matching skinning API). At the default time
// they write the primitives' topology, their bind pose carried into the groom's space by the
// bind-pose fit, the clump ids, the clump region and the deformation profile; at every time the
// current control points in the prim's local space, their extent and the control values.
#include <maya/MApiNamespace.h>
#include <maya/MString.h>
#include <maya/MObject.h>

#include <mayaUsd/fileio/primWriter.h>
#include <mayaUsd/fileio/writeJobContext.h>

#include <pxr/base/gf/matrix4d.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/vt/array.h>
#include <pxr/pxr.h>
#include <pxr/usd/usd/timeCode.h>

class YMavoGuideCurveDeformer;

namespace YMavoSkinning {
class ControllerInterface;
}

namespace jentra {
class MavoUsdSkinningCurves;
class MavoUsdSkinningNode;
}  // namespace jentra

namespace MavoUsd {

// Consecutive triples of a float list; one or two trailing floats are dropped.
PXR_NS::VtArray<PXR_NS::GfVec3f> ProfileTriples(const float* values, unsigned int count);

// The mesh topology of a surface or cage controller's primitives as the skinning prim holds it.
struct SkinningMeshTopology {
    PXR_NS::VtArray<int> faceCounts;         // faces of each primitive, 0 for one without faces
    PXR_NS::VtArray<int> faceVertexCounts;   // every primitive's per-face vertex counts, in order
    PXR_NS::VtArray<int> faceVertexIndices;  // numbered across the prim's current control points
};

// A primitive numbers its faces' vertices from 0; in the prim they follow the current control
// points of every primitive before it, as "points" holds them (a primitive without them adds none).
SkinningMeshTopology SkinningMeshTopologyOf(const YMavoSkinning::ControllerInterface& controller);

// Why the controller's faces cannot make a mesh with its current control points (a face corner
// past the last of them, or past its own primitive's into the next one's), or empty when they can:
// a controller left unbound by stored bindings it could not restore, whose meshes could not all be
// read, keeps its faces and gives no points.
MString SkinningFacesBeyondPoints(const YMavoSkinning::ControllerInterface& controller);

class MavoGCDeformerPrimWriter : public PXR_NS::UsdMayaPrimWriter {
public:
    MavoGCDeformerPrimWriter(const MFnDependencyNode& depNodeFn, const PXR_NS::SdfPath& usdPath,
                             PXR_NS::UsdMayaWriteJobContext& jobCtx);
    ~MavoGCDeformerPrimWriter() override;
    void Write(const PXR_NS::UsdTimeCode& time) override;

private:
    void writeStaticDeformerData(jentra::MavoUsdSkinningCurves& prim, const MFnDependencyNode& node,
                                 YMavoGuideCurveDeformer* deformer, const MString& name, MObject furNode);
    // False, with a warning, where the time is left out: its current pose does not fit the
    // curves written or holds a point that is not finite.
    bool writeDynamicDeformerData(jentra::MavoUsdSkinningCurves& prim, const MFnDependencyNode& node,
                                  const PXR_NS::UsdTimeCode& time, YMavoGuideCurveDeformer* deformer);

    PXR_NS::UsdTimeCode previousTime = PXR_NS::UsdTimeCode::Default();
    // The points the curves' vertex counts, written once, add up to.
    std::size_t countedPoints = 0;
};

class MavoSkinningPrimWriter : public PXR_NS::UsdMayaPrimWriter {
public:
    MavoSkinningPrimWriter(const MFnDependencyNode& depNodeFn, const PXR_NS::SdfPath& usdPath,
                           PXR_NS::UsdMayaWriteJobContext& jobCtx);
    ~MavoSkinningPrimWriter() override;
    void Write(const PXR_NS::UsdTimeCode& time) override;

private:
    void writeStaticSkinningNodeData(jentra::MavoUsdSkinningNode& prim, const MFnDependencyNode& node,
                                     YMavoSkinning::ControllerInterface& controller, MObject furNode);
    // False, with a warning, where the time is left out: its current pose holds a point that is
    // not finite.
    bool writeDynamicSkinningNodeData(jentra::MavoUsdSkinningNode& prim, const MFnDependencyNode& node,
                                      YMavoSkinning::ControllerInterface& controller, const PXR_NS::UsdTimeCode& time);

    int skinningMode = -1;
    PXR_NS::UsdTimeCode previousTime = PXR_NS::UsdTimeCode::Default();
    // Set when the default-time write left the prim out: the frames write nothing either.
    bool leftOut = false;
};

}  // namespace MavoUsd
