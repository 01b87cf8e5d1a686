#pragma once
// The export chaser "trelix": it turns the NURBS-curve prims that maya-usd wrote for braid curves
// (curves carrying "TrelixEnable") into braid-curves prims, writes their braid properties (the
// static ones once, the normal and radius samples and the velocities wherever they change), and at
// the end relates each braid to the prims of the braid debris, deformer and wind-motion nodes that
// feed its curve.
#include <maya/MApiNamespace.h>
#include <maya/MDagPath.h>

#include <mayaUsd/fileio/chaser/exportChaser.h>
#include <mayaUsd/fileio/chaser/exportChaserRegistry.h>

#include <pxr/pxr.h>
#include <pxr/usd/usd/timeCode.h>

#include <memory>

namespace jentra::trelix::usd {
class BraidCurves;
}

namespace TrelixUsd {

class ExportChaser : public PXR_NS::UsdMayaExportChaser {
public:
    explicit ExportChaser(const PXR_NS::UsdMayaExportChaserRegistry::FactoryContext& context);
    ~ExportChaser() override;

    bool ExportDefault() override;
    bool ExportFrame(const PXR_NS::UsdTimeCode& time) override;
    bool PostExport() override;

    struct Internals;

private:
    std::unique_ptr<Internals> m_internals;
};

// The scalar table, the reference arrays with their counts, the sample counts, the render mode and
// the attribute version, at the default time.
void ExportStaticBraidProps(jentra::trelix::usd::BraidCurves& curves, const MDagPath& curve);
// The normal and radius samples and the curve velocities at `time`, by the sample rule with
// `lastFrameTime` as the previous write.
void ExportDynamicBraidProps(jentra::trelix::usd::BraidCurves& curves, const MDagPath& curve,
                             const PXR_NS::UsdTimeCode& time, const PXR_NS::UsdTimeCode& lastFrameTime);

}  // namespace TrelixUsd
