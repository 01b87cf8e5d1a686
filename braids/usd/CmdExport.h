#ifndef TRELIXUSD_CMDEXPORT_H
#define TRELIXUSD_CMDEXPORT_H
// The braid export: one braid-curves prim written as plain USD geometry that needs no braid
// library to read, either its fibers as a basis-curves prim or its strand hulls as a mesh, with
// an optional "debris" point instancer below it and time samples wherever the braid changes.
#include <pxr/base/gf/interval.h>
#include <pxr/base/tf/weakPtr.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/stage.h>

#include <string>
#include <vector>

#include "schema/api.h"

namespace orvo::trelix::usd {

struct CmdExportParams {
    /// The output stage; empty or expired: the input prim's own stage.
    PXR_NS::TfWeakPtr<PXR_NS::UsdStage> stage;
    /// Also export the baked debris as a point instancer "debris" below the output prim.
    bool exportDebris = true;
    /// The braid's animation range (only its two end values count); static outside it.
    PXR_NS::GfInterval interval = PXR_NS::GfInterval::GetFullInterval();
    /// The times to sample; empty: every time the braid changes within the interval.
    std::vector<double> timeCodes;
    /// "RenderModeStrands" or "RenderModeFibers" override the prim's render mode.
    std::string renderMode;
    /// The fiber primvars to generate, as a name list.
    std::string primvars;
    /// The output prim's path, absolute or relative to the input prim; empty: the input prim's.
    std::string outPrimPath;
};

/// Exports `braidCurvesPrim`; 0 on success, otherwise a code CmdExportResultToString explains.
/// `outPrims`, when given, ends with the output prim and the debris instancer (when made).
MAVOUSD_API int CmdExport(std::vector<PXR_NS::UsdPrim>* outPrims, const PXR_NS::UsdPrim& braidCurvesPrim,
                          const CmdExportParams& params);
/// The text of a result code: "" for success and for any code outside the table.
MAVOUSD_API const char* CmdExportResultToString(int code);
/// Folds `source` onto `destination` spec by spec, `source` the stronger: the destination keeps
/// its sublayer list and every spec the source does not have.
MAVOUSD_API void MergePrimSpecsOntoLayer(const PXR_NS::TfWeakPtr<PXR_NS::SdfLayer>& source,
                                         const PXR_NS::TfWeakPtr<PXR_NS::SdfLayer>& destination);

}  // namespace orvo::trelix::usd

#endif
