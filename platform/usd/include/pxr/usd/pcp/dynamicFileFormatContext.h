#ifndef PXR_USD_PCP_DYNAMIC_FILE_FORMAT_CONTEXT_H
#define PXR_USD_PCP_DYNAMIC_FILE_FORMAT_CONTEXT_H

#include "pxr/pxr.h"
#include "pxr/base/tf/token.h"
#include "pxr/base/vt/value.h"
#include "pxr/usd/pcp/api.h"

#include <functional>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

/// What a dynamic file format may read while composing its arguments: the fields of the prim
/// whose payload names the format's asset, composed over the prim's layers.
class PcpDynamicFileFormatContext {
public:
    using VtValueVector = std::vector<VtValue>;

    /// The strongest opinion of the field (dictionaries composed over weaker ones); false when no
    /// layer authors it. Only fields a plug-in declares (SdfMetadata) may be read: others are a
    /// coding error and give false.
    PCP_API bool ComposeValue(const TfToken &field, VtValue *value) const;
    /// Every opinion of the field, strongest first.
    PCP_API bool ComposeValueStack(const TfToken &field, VtValueVector *values) const;

private:
    friend class Pcp_DynamicFileFormatContextAccess;
    using _ValueStack = std::function<void(const TfToken &field, VtValueVector *values)>;
    explicit PcpDynamicFileFormatContext(_ValueStack stack) : _stack(std::move(stack)) {}
    _ValueStack _stack;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
