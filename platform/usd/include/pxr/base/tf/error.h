#ifndef PXR_BASE_TF_ERROR_H
#define PXR_BASE_TF_ERROR_H

#include "pxr/pxr.h"
#include "pxr/base/tf/diagnosticBase.h"

PXR_NAMESPACE_OPEN_SCOPE

/// A posted error, kept on its thread's error list while an error mark is active.
class TfError : public TfDiagnosticBase {
public:
    const std::string &GetErrorCodeAsString() const { return GetDiagnosticCodeAsString(); }

private:
    TfError(TfDiagnosticType code, TfCallContext const &context, const std::string &commentary, bool quiet)
        : TfDiagnosticBase(code, context, commentary, quiet) {}
    size_t _serial = 0;

    friend class TfDiagnosticMgr;
    friend class TfErrorMark;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
