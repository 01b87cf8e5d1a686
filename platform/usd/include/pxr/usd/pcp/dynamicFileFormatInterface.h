#ifndef PXR_USD_PCP_DYNAMIC_FILE_FORMAT_INTERFACE_H
#define PXR_USD_PCP_DYNAMIC_FILE_FORMAT_INTERFACE_H

#include "pxr/pxr.h"
#include "pxr/base/tf/token.h"
#include "pxr/base/vt/value.h"
#include "pxr/usd/pcp/api.h"
#include "pxr/usd/sdf/fileFormat.h"

#include <string>

PXR_NAMESPACE_OPEN_SCOPE

class PcpDynamicFileFormatContext;

/// A file format whose layers depend on arguments composed from the fields of the prim whose
/// payload names them. Each distinct argument set opens its own layer.
class PcpDynamicFileFormatInterface {
public:
    PCP_API virtual ~PcpDynamicFileFormatInterface();

    /// Fills args from the fields the context composes; contextDependencyData is handed back to
    /// CanFieldChangeAffectFileFormatArguments.
    virtual void ComposeFieldsForFileFormatArguments(const std::string &assetPath,
                                                     const PcpDynamicFileFormatContext &context,
                                                     SdfFileFormat::FileFormatArguments *args,
                                                     VtValue *contextDependencyData) const = 0;
    /// Whether a change of the field from oldValue to newValue may change the arguments.
    virtual bool CanFieldChangeAffectFileFormatArguments(const TfToken &field, const VtValue &oldValue,
                                                         const VtValue &newValue,
                                                         const VtValue &contextDependencyData) const = 0;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
