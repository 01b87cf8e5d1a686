#ifndef PXR_BASE_TF_DIAGNOSTIC_H
#define PXR_BASE_TF_DIAGNOSTIC_H

#include "pxr/pxr.h"
#include "pxr/base/tf/api.h"
#include "pxr/base/tf/diagnosticLite.h"

#include <string>

PXR_NAMESPACE_OPEN_SCOPE

/// Posts a coding error "Failed verification: ' cond '" (with the optional printf-style message
/// appended) when the condition is false, and yields the condition's truth.
#define TF_VERIFY(cond, ...)                                                                      \
    (static_cast<bool>(cond) ? true : Tf_FailedVerifyHelper(TF_CALL_CONTEXT, #cond, Tf_VerifyMessage(__VA_ARGS__)))

TF_API bool Tf_FailedVerifyHelper(TfCallContext const &context, char const *condition, std::string const &msg);
TF_API std::string Tf_VerifyMessage();
TF_API std::string Tf_VerifyMessage(char const *fmt, ...) __attribute__((format(printf, 1, 2)));

PXR_NAMESPACE_CLOSE_SCOPE

#endif
