#pragma once
// For the fuzz targets that drive maya-usd prim readers directly: the import job's arguments, picked
// by a byte of the input among no interval, a closed frame range and everything.

#include <mayaUsd/fileio/jobs/jobArgs.h>
#include <mayausdsim/Registries.h>

#include <pxr/base/gf/interval.h>

#include <cstdint>

namespace fuzzusd {

inline const PXR_NS::UsdMayaJobImportArgs& ImportArgsFor(std::uint8_t byte) {
    static const PXR_NS::UsdMayaJobImportArgs kArgs[3] = {
        mayausdsim::importArgs(PXR_NS::GfInterval()), mayausdsim::importArgs(PXR_NS::GfInterval(1.0, 30.0)),
        mayausdsim::importArgs(PXR_NS::GfInterval::GetFullInterval())};
    return kArgs[byte % 3];
}

}  // namespace fuzzusd
