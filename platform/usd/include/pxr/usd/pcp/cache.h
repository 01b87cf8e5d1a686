#ifndef PXR_USD_PCP_CACHE_H
#define PXR_USD_PCP_CACHE_H

#include "pxr/pxr.h"
#include "pxr/usd/pcp/api.h"
#include "pxr/usd/pcp/errors.h"
#include "pxr/usd/pcp/layerStack.h"
#include "pxr/usd/pcp/layerStackIdentifier.h"

#include <map>
#include <mutex>
#include <string>

PXR_NAMESPACE_OPEN_SCOPE

/// Composed layer stacks of one root layer stack, computed once each.
class PcpCache {
public:
    PCP_API PcpCache(const PcpLayerStackIdentifier &layerStackIdentifier,
                     const std::string &fileFormatTarget = std::string(), bool usd = false);
    PcpCache(const PcpCache &) = delete;
    PcpCache &operator=(const PcpCache &) = delete;
    PCP_API ~PcpCache();

    PCP_API const PcpLayerStackIdentifier &GetLayerStackIdentifier() const;
    /// The cache's own layer stack (computed on first use).
    PCP_API PcpLayerStackPtr GetLayerStack() const;
    PCP_API bool IsUsd() const;
    PCP_API const std::string &GetFileFormatTarget() const;

    /// The layer stack of the identifier: computed on first request, then the same object; the
    /// errors of composing it are appended to allErrors.
    PCP_API PcpLayerStackRefPtr ComputeLayerStack(const PcpLayerStackIdentifier &identifier, PcpErrorVector *allErrors);

private:
    PcpLayerStackIdentifier _identifier;
    std::string _fileFormatTarget;
    bool _usd;
    mutable std::mutex _mutex;
    mutable std::map<PcpLayerStackIdentifier, PcpLayerStackRefPtr> _layerStacks;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
