/*
 * Carries the subdivision settings of a mesh as plain values. Nothing is computed or checked: each
 * setter replaces one member and its getter hands that back. The arrays describe creases and
 * corners only in combination, so code that changes one usually has to set its partners too.
 */
#ifndef PXR_IMAGING_PX_OSD_SUBDIV_TAGS_H
#define PXR_IMAGING_PX_OSD_SUBDIV_TAGS_H

#include "pxr/pxr.h"
#include "pxr/base/tf/token.h"
#include "pxr/base/vt/array.h"
#include "pxr/base/vt/types.h"

PXR_NAMESPACE_OPEN_SCOPE

/// Subdivision tags of a mesh: interpolation rules, creases and corners.
class PxOsdSubdivTags {
public:
    PxOsdSubdivTags() = default;

    TfToken GetVertexInterpolationRule() const { return _vtxInterpolationRule; }
    void SetVertexInterpolationRule(TfToken const &rule) { _vtxInterpolationRule = rule; }
    TfToken GetFaceVaryingInterpolationRule() const { return _fvarInterpolationRule; }
    void SetFaceVaryingInterpolationRule(TfToken const &rule) { _fvarInterpolationRule = rule; }
    VtIntArray const &GetCreaseIndices() const { return _creaseIndices; }
    void SetCreaseIndices(VtIntArray const &v) { _creaseIndices = v; }
    // Splits the crease indices into runs: lengths {2, 3} over indices {0, 1, 4, 5, 6} give the
    // creases 0-1 and 4-5-6. The lengths should add up to the number of indices.
    VtIntArray const &GetCreaseLengths() const { return _creaseLengths; }
    void SetCreaseLengths(VtIntArray const &v) { _creaseLengths = v; }
    VtFloatArray const &GetCreaseWeights() const { return _creaseWeights; }
    void SetCreaseWeights(VtFloatArray const &v) { _creaseWeights = v; }
    VtIntArray const &GetCornerIndices() const { return _cornerIndices; }
    void SetCornerIndices(VtIntArray const &v) { _cornerIndices = v; }
    // Runs parallel to the corner indices, with weight i belonging to corner i.
    VtFloatArray const &GetCornerWeights() const { return _cornerWeights; }
    void SetCornerWeights(VtFloatArray const &v) { _cornerWeights = v; }

private:
    TfToken _vtxInterpolationRule, _fvarInterpolationRule;
    VtIntArray _creaseIndices, _creaseLengths, _cornerIndices;
    VtFloatArray _creaseWeights, _cornerWeights;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
