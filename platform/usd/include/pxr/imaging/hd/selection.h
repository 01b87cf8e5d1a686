#ifndef PXR_IMAGING_HD_SELECTION_H
#define PXR_IMAGING_HD_SELECTION_H

#include "pxr/pxr.h"
#include "pxr/base/vt/array.h"
#include "pxr/base/vt/types.h"
#include "pxr/imaging/hd/api.h"
#include "pxr/usd/sdf/path.h"

#include <map>
#include <memory>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

class HdSelection;
typedef std::shared_ptr<HdSelection> HdSelectionSharedPtr;

/// Selected and located prims, whole or by instance, per highlight mode.
class HdSelection {
public:
    enum HighlightMode { HighlightModeSelect = 0, HighlightModeLocate, HighlightModeCount };

    struct PrimSelectionState {
        PrimSelectionState() : fullySelected(false) {}
        bool fullySelected;
        /// The instance indices selected, one array per AddInstance call.
        std::vector<VtIntArray> instanceIndices;
    };

    HD_API virtual ~HdSelection();

    HD_API void AddRprim(HighlightMode const &mode, SdfPath const &renderIndexPath);
    HD_API void AddInstance(HighlightMode const &mode, SdfPath const &renderIndexPath,
                            VtIntArray const &instanceIndex = VtIntArray());

    /// The selected prims, in path order.
    HD_API SdfPathVector GetSelectedPrimPaths(HighlightMode const &mode) const;
    /// The prim's state, or null when it is not selected.
    HD_API PrimSelectionState const *GetPrimSelectionState(HighlightMode const &mode, SdfPath const &path) const;
    HD_API bool IsEmpty() const;

private:
    std::map<SdfPath, PrimSelectionState> _selMap[HighlightModeCount];
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
