#ifndef PXR_USD_PCP_DETAIL_DYNAMIC_FILE_FORMAT_CONTEXT_ACCESS_H
#define PXR_USD_PCP_DETAIL_DYNAMIC_FILE_FORMAT_CONTEXT_ACCESS_H

// How the stage makes the context a dynamic file format reads. Internal: not part of the public
// Pcp API.

#include "pxr/pxr.h"
#include "pxr/usd/pcp/dynamicFileFormatContext.h"

PXR_NAMESPACE_OPEN_SCOPE

class Pcp_DynamicFileFormatContextAccess {
public:
    /// A context over the opinions stack gives for a field, strongest first.
    static PcpDynamicFileFormatContext Make(std::function<void(const TfToken &, std::vector<VtValue> *)> stack) {
        return PcpDynamicFileFormatContext(std::move(stack));
    }
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
