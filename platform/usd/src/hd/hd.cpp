// Hydra's value types and tokens, the render delegate's defaults and the render index.
#include "pxr/imaging/hd/basisCurvesTopology.h"
#include "pxr/imaging/hd/changeTracker.h"
#include "pxr/imaging/hd/meshTopology.h"
#include "pxr/imaging/hd/renderDelegate.h"
#include "pxr/imaging/hd/renderIndex.h"
#include "pxr/imaging/hd/selection.h"
#include "pxr/imaging/hd/tokens.h"

#include "pxr/base/tf/diagnostic.h"

PXR_NAMESPACE_OPEN_SCOPE

TF_DEFINE_PUBLIC_TOKENS(HdTokens, HD_TOKENS);
// Each of these lines defines the token set listed by its second macro, so tokens are added in
// that list and not here.
TF_DEFINE_PUBLIC_TOKENS(HdPrimTypeTokens, HD_PRIMTYPE_TOKENS);
TF_DEFINE_PUBLIC_TOKENS(HdInstancerTokens, HD_INSTANCER_TOKENS);
TF_DEFINE_PUBLIC_TOKENS(HdPrimvarRoleTokens, HD_PRIMVAR_ROLE_TOKENS);

// --- topologies ---

HdBasisCurvesTopology::HdBasisCurvesTopology() = default;

// Stores the arrays as given; nothing checks that the counts and indices agree.
HdBasisCurvesTopology::HdBasisCurvesTopology(const TfToken &curveType, const TfToken &curveBasis,
                                             const TfToken &curveWrap, const VtIntArray &curveVertexCounts,
                                             const VtIntArray &curveIndices)
    : _curveType(curveType), _curveBasis(curveBasis), _curveWrap(curveWrap), _curveVertexCounts(curveVertexCounts),
      _curveIndices(curveIndices) {}

// Compares stored data, not the resulting curves: empty indices and an explicit 0, 1, 2 count as
// different.
bool HdBasisCurvesTopology::operator==(const HdBasisCurvesTopology &o) const {
    return _curveType == o._curveType && _curveBasis == o._curveBasis && _curveWrap == o._curveWrap &&
           _curveVertexCounts == o._curveVertexCounts && _curveIndices == o._curveIndices;
}

HdMeshTopology::HdMeshTopology() = default;

// Without a hole list _holeIndices stays empty, so this equals a topology built by the next
// constructor with an empty hole array.
HdMeshTopology::HdMeshTopology(const TfToken &scheme, const TfToken &orientation, const VtIntArray &faceVertexCounts,
                               const VtIntArray &faceVertexIndices, int refineLevel)
    : _scheme(scheme), _orientation(orientation), _faceVertexCounts(faceVertexCounts),
      _faceVertexIndices(faceVertexIndices), _refineLevel(refineLevel) {}

HdMeshTopology::HdMeshTopology(const TfToken &scheme, const TfToken &orientation, const VtIntArray &faceVertexCounts,
                               const VtIntArray &faceVertexIndices, const VtIntArray &holeIndices, int refineLevel)
    : _scheme(scheme), _orientation(orientation), _faceVertexCounts(faceVertexCounts),
      _faceVertexIndices(faceVertexIndices), _holeIndices(holeIndices), _refineLevel(refineLevel) {}

// The refine level takes part, so the same faces at two levels are different topologies.
bool HdMeshTopology::operator==(const HdMeshTopology &o) const {
    return _scheme == o._scheme && _orientation == o._orientation && _faceVertexCounts == o._faceVertexCounts &&
           _faceVertexIndices == o._faceVertexIndices && _holeIndices == o._holeIndices &&
           _refineLevel == o._refineLevel;
}

// --- selection ---

HdSelection::~HdSelection() = default;

void HdSelection::AddRprim(HighlightMode const &mode, SdfPath const &renderIndexPath) {
    // The mode indexes _selMap, so a value outside the range, HighlightModeCount included, is
    // reported and dropped before the lookup.
    if (mode < HighlightModeSelect || mode >= HighlightModeCount) {
        TF_CODING_ERROR("Invalid highlight mode %d", int(mode));
        return;
    }
    // The lookup creates the entry if the path is new. Instance indices already recorded for it
    // are kept, so an entry can hold both the flag and index arrays.
    _selMap[mode][renderIndexPath].fullySelected = true;
}

// Each call with indices appends its array as a separate element, with no merging: adding (1, 2)
// and then (2, 3) leaves two arrays, with 2 in both.
void HdSelection::AddInstance(HighlightMode const &mode, SdfPath const &renderIndexPath,
                              VtIntArray const &instanceIndex) {
    if (mode < HighlightModeSelect || mode >= HighlightModeCount) {
        TF_CODING_ERROR("Invalid highlight mode %d", int(mode));
        return;
    }
    // No indices select every instance.
    if (instanceIndex.empty())
        _selMap[mode][renderIndexPath].fullySelected = true;
    else
        _selMap[mode][renderIndexPath].instanceIndices.push_back(instanceIndex);
}

// Lists the paths that have an entry in this mode, whether selected whole or by instance. Here an
// invalid mode quietly gives an empty list, unlike in the Add methods.
SdfPathVector HdSelection::GetSelectedPrimPaths(HighlightMode const &mode) const {
    SdfPathVector out;
    if (mode < HighlightModeSelect || mode >= HighlightModeCount)
        return out;
    for (const auto &kv : _selMap[mode])
        out.push_back(kv.first);
    return out;
}

// Returns null for an invalid mode or an unselected path. Otherwise the pointer leads into this
// selection's own map, so it must not be deleted or outlive the selection.
HdSelection::PrimSelectionState const *HdSelection::GetPrimSelectionState(HighlightMode const &mode,
                                                                          SdfPath const &path) const {
    if (mode < HighlightModeSelect || mode >= HighlightModeCount)
        return nullptr;
    // Uses find because indexing would insert an entry, which a const lookup must not do.
    auto it = _selMap[mode].find(path);
    return it == _selMap[mode].end() ? nullptr : &it->second;
}

// True only when no highlight mode has an entry.
bool HdSelection::IsEmpty() const {
    for (const auto &m : _selMap)
        if (!m.empty())
            return false;
    return true;
}

// --- render delegate and index ---

HdRenderDelegate::HdRenderDelegate() = default;
HdRenderDelegate::~HdRenderDelegate() = default;
TfToken HdRenderDelegate::GetMaterialNetworkSelector() const { return TfToken(); }
// Holds one default token and is not an empty list, unlike GetShaderSourceTypes, so a loop over
// the contexts runs once.
TfTokenVector HdRenderDelegate::GetMaterialRenderContexts() const { return {TfToken()}; }
TfTokenVector HdRenderDelegate::GetShaderSourceTypes() const { return TfTokenVector(); }
bool HdRenderDelegate::IsPrimvarFilteringNeeded() const { return false; }

// Does not check the delegate; New does that before calling it.
HdRenderIndex::HdRenderIndex(HdRenderDelegate *renderDelegate, HdDriverVector const &drivers)
    : _renderDelegate(renderDelegate), _drivers(drivers) {}

// Does not delete the render delegate, which therefore has to be released elsewhere, after the
// last use of the index.
HdRenderIndex::~HdRenderIndex() = default;

// A null delegate is reported as a coding error and gives a null result, which callers must test
// for. Otherwise the index is allocated with new and the caller has to delete it.
HdRenderIndex *HdRenderIndex::New(HdRenderDelegate *renderDelegate, HdDriverVector const &drivers) {
    if (!renderDelegate) {
        TF_CODING_ERROR("Null Render Delegate provided to create render index");
        return nullptr;
    }
    return new HdRenderIndex(renderDelegate, drivers);
}

HdRenderDelegate *HdRenderIndex::GetRenderDelegate() const { return _renderDelegate; }
// The reference leads into the index and is valid only as long as the index lives.
HdDriverVector const &HdRenderIndex::GetDrivers() const { return _drivers; }

PXR_NAMESPACE_CLOSE_SCOPE
