#ifndef MAYAUSD_FILEIO_JOBS_JOB_ARGS_H
#define MAYAUSD_FILEIO_JOBS_JOB_ARGS_H

#include <mayaUsd/base/api.h>

#include <pxr/base/gf/interval.h>
#include <pxr/pxr.h>

#include <map>
#include <string>
#include <vector>

namespace MayaUsdInternal {
struct JobArgsAccess;
}

PXR_NAMESPACE_OPEN_SCOPE

/// The arguments of one export job, as the export command's flags give them.
struct UsdMayaJobExportArgs {
    /// Arguments of one chaser: argument name to value.
    using ChaserArgs = std::map<std::string, std::string>;

    /// The chasers the job runs, in the order given.
    const std::vector<std::string> chaserNames;
    /// Per chaser name, the arguments given for it.
    const std::map<std::string, ChaserArgs> allChaserArgs;
    /// The USD file the job writes.
    const std::string file;
    /// The frames the job writes after the default time, ascending.
    std::vector<double> timeSamples;

private:
    friend struct MayaUsdInternal::JobArgsAccess;
    UsdMayaJobExportArgs(std::vector<std::string> chasers, std::map<std::string, ChaserArgs> chaserArgs,
                         std::string file, std::vector<double> times);
};

/// The arguments of one import job.
struct UsdMayaJobImportArgs {
    using ChaserArgs = std::map<std::string, std::string>;

    const std::vector<std::string> chaserNames;
    const std::map<std::string, ChaserArgs> allChaserArgs;
    /// The frames whose samples the readers import; empty to import no animated data.
    const GfInterval timeInterval;

private:
    friend struct MayaUsdInternal::JobArgsAccess;
    UsdMayaJobImportArgs(std::vector<std::string> chasers, std::map<std::string, ChaserArgs> chaserArgs,
                         GfInterval interval);
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
