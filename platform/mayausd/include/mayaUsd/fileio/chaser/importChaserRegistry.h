#ifndef MAYAUSD_FILEIO_CHASER_IMPORT_CHASER_REGISTRY_H
#define MAYAUSD_FILEIO_CHASER_IMPORT_CHASER_REGISTRY_H

#include <mayaUsd/base/api.h>
#include <mayaUsd/fileio/chaser/importChaser.h>
#include <mayaUsd/fileio/jobs/jobArgs.h>

#include <pxr/base/tf/declarePtrs.h>
#include <pxr/base/tf/registryManager.h>
#include <pxr/base/tf/weakBase.h>
#include <pxr/pxr.h>
#include <pxr/usd/sdf/path.h>
#include <pxr/usd/usd/common.h>
#include <pxr/usd/usd/primFlags.h>

#include <maya/MDagPathArray.h>

#include <functional>
#include <string>
#include <vector>

namespace MayaUsdInternal {
struct ImportJob;
}

PXR_NAMESPACE_OPEN_SCOPE

TF_DECLARE_WEAK_PTRS(UsdMayaImportChaserRegistry);

/// Import-chaser factories by chaser name, filled from registry functions keyed by this type.
class UsdMayaImportChaserRegistry : public TfWeakBase {
public:
    class FactoryContext {
    public:
        MAYAUSD_CORE_PUBLIC
        UsdStagePtr GetStage() const;

        /// The top-level DAG paths the import made.
        MAYAUSD_CORE_PUBLIC
        const MDagPathArray& GetImportedDagPaths() const;

        /// The prims those DAG paths came from.
        MAYAUSD_CORE_PUBLIC
        const SdfPathVector& GetImportedPrims() const;

        MAYAUSD_CORE_PUBLIC
        const UsdMayaJobImportArgs& GetJobArgs() const;

    private:
        friend struct MayaUsdInternal::ImportJob;
        FactoryContext(Usd_PrimFlagsPredicate& returnPredicate, const UsdStagePtr& stage,
                       const MDagPathArray& dagPaths, const SdfPathVector& sdfPaths,
                       const UsdMayaJobImportArgs& jobArgs);
        UsdStagePtr _stage;
        const MDagPathArray& _dagPaths;
        const SdfPathVector& _sdfPaths;
        const UsdMayaJobImportArgs& _jobArgs;
    };

    using FactoryFn = std::function<UsdMayaImportChaser*(const FactoryContext&)>;

    MAYAUSD_CORE_PUBLIC
    bool RegisterFactory(const char* name, FactoryFn fn, bool fromPython = false);

    MAYAUSD_CORE_PUBLIC
    UsdMayaImportChaserRefPtr Create(const char* name, const FactoryContext& context) const;

    MAYAUSD_CORE_PUBLIC
    std::vector<std::string> GetAllRegisteredChasers() const;

    MAYAUSD_CORE_PUBLIC
    static UsdMayaImportChaserRegistry& GetInstance();
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
