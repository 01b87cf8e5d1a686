#ifndef PXR_IMAGING_HD_MESH_TOPOLOGY_H
#define PXR_IMAGING_HD_MESH_TOPOLOGY_H

#include "pxr/pxr.h"
#include "pxr/base/tf/token.h"
#include "pxr/base/vt/array.h"
#include "pxr/base/vt/types.h"
#include "pxr/imaging/hd/api.h"

PXR_NAMESPACE_OPEN_SCOPE

/// The topology of a mesh as the scene delegate hands it over: subdivision scheme, orientation,
/// vertex counts per face, vertex indices, holes and the refinement level.
class HdMeshTopology {
public:
    HD_API HdMeshTopology();
    HD_API HdMeshTopology(const TfToken &scheme, const TfToken &orientation, const VtIntArray &faceVertexCounts,
                          const VtIntArray &faceVertexIndices, int refineLevel = 0);
    HD_API HdMeshTopology(const TfToken &scheme, const TfToken &orientation, const VtIntArray &faceVertexCounts,
                          const VtIntArray &faceVertexIndices, const VtIntArray &holeIndices, int refineLevel = 0);

    int GetNumFaces() const { return int(_faceVertexCounts.size()); }
    const VtIntArray &GetFaceVertexCounts() const { return _faceVertexCounts; }
    const VtIntArray &GetFaceVertexIndices() const { return _faceVertexIndices; }
    const TfToken &GetOrientation() const { return _orientation; }
    const TfToken &GetScheme() const { return _scheme; }
    const VtIntArray &GetHoleIndices() const { return _holeIndices; }
    int GetRefineLevel() const { return _refineLevel; }

    HD_API bool operator==(const HdMeshTopology &other) const;
    bool operator!=(const HdMeshTopology &other) const { return !(*this == other); }

private:
    TfToken _scheme, _orientation;
    VtIntArray _faceVertexCounts, _faceVertexIndices, _holeIndices;
    int _refineLevel = 0;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
