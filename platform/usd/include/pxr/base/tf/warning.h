#ifndef PXR_BASE_TF_WARNING_H
#define PXR_BASE_TF_WARNING_H

#include "pxr/pxr.h"
#include "pxr/base/tf/diagnosticBase.h"

PXR_NAMESPACE_OPEN_SCOPE

/// A warning as handed to diagnostic delegates.
class TfWarning : public TfDiagnosticBase {
private:
    TfWarning(TfDiagnosticType code, TfCallContext const &context, const std::string &commentary, bool quiet)
        : TfDiagnosticBase(code, context, commentary, quiet) {}
    friend class TfDiagnosticMgr;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
