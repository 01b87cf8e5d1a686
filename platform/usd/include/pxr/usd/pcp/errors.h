#ifndef PXR_USD_PCP_ERRORS_H
#define PXR_USD_PCP_ERRORS_H

#include "pxr/pxr.h"
#include "pxr/usd/pcp/api.h"
#include "pxr/usd/sdf/layer.h"

#include <memory>
#include <string>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

/// A composition error.
class PcpErrorBase {
public:
    PCP_API virtual ~PcpErrorBase();
    /// The error as text for people.
    virtual std::string ToString() const = 0;
};

typedef std::shared_ptr<PcpErrorBase> PcpErrorBasePtr;
typedef std::vector<PcpErrorBasePtr> PcpErrorVector;

class PcpErrorInvalidSublayerPath;
typedef std::shared_ptr<PcpErrorInvalidSublayerPath> PcpErrorInvalidSublayerPathPtr;

/// A sublayer that could not be opened.
class PcpErrorInvalidSublayerPath : public PcpErrorBase {
public:
    static PcpErrorInvalidSublayerPathPtr New() { return PcpErrorInvalidSublayerPathPtr(new PcpErrorInvalidSublayerPath); }
    PCP_API ~PcpErrorInvalidSublayerPath() override;
    PCP_API std::string ToString() const override;

    /// The layer that names the sublayer.
    SdfLayerHandle layer;
    std::string sublayerPath;
    std::string messages;
};

class PcpErrorSublayerCycle;
typedef std::shared_ptr<PcpErrorSublayerCycle> PcpErrorSublayerCyclePtr;

/// A sublayer that is already in the stack above it.
class PcpErrorSublayerCycle : public PcpErrorBase {
public:
    static PcpErrorSublayerCyclePtr New() { return PcpErrorSublayerCyclePtr(new PcpErrorSublayerCycle); }
    PCP_API ~PcpErrorSublayerCycle() override;
    PCP_API std::string ToString() const override;

    SdfLayerHandle layer;
    SdfLayerHandle sublayer;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
