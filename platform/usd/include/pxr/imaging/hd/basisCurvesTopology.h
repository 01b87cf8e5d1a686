#ifndef PXR_IMAGING_HD_BASIS_CURVES_TOPOLOGY_H
#define PXR_IMAGING_HD_BASIS_CURVES_TOPOLOGY_H

#include "pxr/pxr.h"
#include "pxr/base/tf/token.h"
#include "pxr/base/vt/array.h"
#include "pxr/base/vt/types.h"
#include "pxr/imaging/hd/api.h"

#include <cstddef>

PXR_NAMESPACE_OPEN_SCOPE

/// The topology of basis curves as the scene delegate hands it over: type, basis, wrap, vertex
/// counts per curve and optional indices.
class HdBasisCurvesTopology {
public:
    HD_API HdBasisCurvesTopology();
    HD_API HdBasisCurvesTopology(const TfToken &curveType, const TfToken &curveBasis, const TfToken &curveWrap,
                                 const VtIntArray &curveVertexCounts, const VtIntArray &curveIndices);

    const VtIntArray &GetCurveVertexCounts() const { return _curveVertexCounts; }
    const VtIntArray &GetCurveIndices() const { return _curveIndices; }
    const TfToken &GetCurveBasis() const { return _curveBasis; }
    const TfToken &GetCurveType() const { return _curveType; }
    const TfToken &GetCurveWrap() const { return _curveWrap; }
    bool HasIndices() const { return !_curveIndices.empty(); }
    size_t GetNumCurves() const { return _curveVertexCounts.size(); }

    HD_API bool operator==(const HdBasisCurvesTopology &other) const;
    bool operator!=(const HdBasisCurvesTopology &other) const { return !(*this == other); }

private:
    TfToken _curveType, _curveBasis, _curveWrap;
    VtIntArray _curveVertexCounts, _curveIndices;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
