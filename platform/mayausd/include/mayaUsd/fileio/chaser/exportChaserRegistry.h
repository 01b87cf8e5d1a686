#ifndef MAYAUSD_FILEIO_CHASER_EXPORT_CHASER_REGISTRY_H
#define MAYAUSD_FILEIO_CHASER_EXPORT_CHASER_REGISTRY_H

#include <mayaUsd/base/api.h>
#include <mayaUsd/fileio/chaser/exportChaser.h>
#include <mayaUsd/fileio/jobs/jobArgs.h>
#include <mayaUsd/utils/util.h>

#include <pxr/base/tf/declarePtrs.h>
#include <pxr/base/tf/registryManager.h>
#include <pxr/base/tf/weakBase.h>
#include <pxr/pxr.h>
#include <pxr/usd/sdf/path.h>
#include <pxr/usd/usd/stage.h>

#include <functional>
#include <string>
#include <vector>

namespace MayaUsdInternal {
struct ExportJob;
}

PXR_NAMESPACE_OPEN_SCOPE

TF_DECLARE_WEAK_PTRS(UsdMayaExportChaserRegistry);

/// Export-chaser factories by chaser name, filled from registry functions keyed by this type.
class UsdMayaExportChaserRegistry : public TfWeakBase {
public:
    /// What a chaser factory is given: valid while the factory runs; the stage and the map may be
    /// kept for the chaser's lifetime.
    class FactoryContext {
    public:
        typedef UsdMayaUtil::MDagPathMap<SdfPath> DagToUsdMap;

        MAYAUSD_CORE_PUBLIC
        FactoryContext(const UsdStagePtr& stage, const DagToUsdMap& dagToUsdMap,
                       const UsdMayaJobExportArgs& jobArgs);

        MAYAUSD_CORE_PUBLIC
        UsdStagePtr GetStage() const;

        /// Every exported DAG path to its prim path, in full-path-name order.
        MAYAUSD_CORE_PUBLIC
        const DagToUsdMap& GetDagToUsdMap() const;

        MAYAUSD_CORE_PUBLIC
        const UsdMayaJobExportArgs& GetJobArgs() const;

    private:
        UsdStagePtr _stage;
        const DagToUsdMap& _dagToUsdMap;
        const UsdMayaJobExportArgs& _jobArgs;
    };

    typedef std::function<UsdMayaExportChaser*(const FactoryContext&)> FactoryFn;

    MAYAUSD_CORE_PUBLIC
    bool RegisterFactory(const std::string& name, FactoryFn fn);

    MAYAUSD_CORE_PUBLIC
    UsdMayaExportChaserRefPtr Create(const std::string& name, const FactoryContext& context) const;

    MAYAUSD_CORE_PUBLIC
    std::vector<std::string> GetAllRegisteredChasers() const;

    MAYAUSD_CORE_PUBLIC
    static UsdMayaExportChaserRegistry& GetInstance();

private:
    UsdMayaExportChaserRegistry();
    ~UsdMayaExportChaserRegistry();
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
