/*
 * Provides the macros that issue errors, warnings and status messages without pulling in the full
 * diagnostic manager. Each issuing macro builds a temporary helper from the current call context
 * and a diagnostic kind, then names the member function to call. The axiom macro tests its
 * condition first and issues a fatal error only on failure.
 */
#ifndef PXR_BASE_TF_DIAGNOSTIC_LITE_H
#define PXR_BASE_TF_DIAGNOSTIC_LITE_H

#include "pxr/pxr.h"
#include "pxr/base/tf/api.h"
#include "pxr/base/tf/callContext.h"

PXR_NAMESPACE_OPEN_SCOPE

/// Kinds of diagnostic.
enum TfDiagnosticType : int {
    // Values run consecutively from 0, so a kind inserted in the middle renumbers those after it.
    TF_DIAGNOSTIC_INVALID_TYPE = 0,
    TF_DIAGNOSTIC_CODING_ERROR_TYPE,
    TF_DIAGNOSTIC_FATAL_CODING_ERROR_TYPE,
    TF_DIAGNOSTIC_RUNTIME_ERROR_TYPE,
    TF_DIAGNOSTIC_FATAL_ERROR_TYPE,
    TF_DIAGNOSTIC_NONFATAL_ERROR_TYPE,
    TF_DIAGNOSTIC_WARNING_TYPE,
    TF_DIAGNOSTIC_STATUS_TYPE,
    TF_APPLICATION_EXIT_TYPE,
};

struct Tf_DiagnosticLiteHelper {
    constexpr Tf_DiagnosticLiteHelper(TfCallContext const &context, TfDiagnosticType type)
        : _context(context), _type(type) {}

    // The format attribute counts the implicit this as argument 1, so fmt is 2 and the checked
    // values start at 3.
    TF_API void IssueError(char const *fmt, ...) const __attribute__((format(printf, 2, 3)));
    // Being noreturn lets the compiler treat code after a fatal error as unreachable.
    [[noreturn]] TF_API void IssueFatalError(char const *fmt, ...) const
        __attribute__((format(printf, 2, 3)));
    TF_API void IssueWarning(char const *fmt, ...) const __attribute__((format(printf, 2, 3)));
    TF_API void IssueStatus(char const *fmt, ...) const __attribute__((format(printf, 2, 3)));

private:
    TfCallContext _context;
    TfDiagnosticType _type;
};

// The macro stops at the member name so that the caller's parentheses complete the call:
// TF_CODING_ERROR("bad index %d", 3) passes both arguments to IssueError.
#define TF_CODING_ERROR Tf_DiagnosticLiteHelper(TF_CALL_CONTEXT, TF_DIAGNOSTIC_CODING_ERROR_TYPE).IssueError
#define TF_CODING_WARNING Tf_DiagnosticLiteHelper(TF_CALL_CONTEXT, TF_DIAGNOSTIC_CODING_ERROR_TYPE).IssueWarning
#define TF_FATAL_CODING_ERROR                                                                     \
    Tf_DiagnosticLiteHelper(TF_CALL_CONTEXT, TF_DIAGNOSTIC_CODING_ERROR_TYPE).IssueFatalError
#define TF_RUNTIME_ERROR Tf_DiagnosticLiteHelper(TF_CALL_CONTEXT, TF_DIAGNOSTIC_RUNTIME_ERROR_TYPE).IssueError
#define TF_FATAL_ERROR Tf_DiagnosticLiteHelper(TF_CALL_CONTEXT, TF_DIAGNOSTIC_FATAL_ERROR_TYPE).IssueFatalError
#define TF_DIAGNOSTIC_FATAL_ERROR                                                                 \
    Tf_DiagnosticLiteHelper(TF_CALL_CONTEXT, TF_DIAGNOSTIC_RUNTIME_ERROR_TYPE).IssueFatalError
#define TF_DIAGNOSTIC_NONFATAL_ERROR                                                              \
    Tf_DiagnosticLiteHelper(TF_CALL_CONTEXT, TF_DIAGNOSTIC_WARNING_TYPE).IssueWarning
#define TF_DIAGNOSTIC_WARNING Tf_DiagnosticLiteHelper(TF_CALL_CONTEXT, TF_DIAGNOSTIC_WARNING_TYPE).IssueWarning
#define TF_WARN Tf_DiagnosticLiteHelper(TF_CALL_CONTEXT, TF_DIAGNOSTIC_WARNING_TYPE).IssueWarning
#define TF_STATUS Tf_DiagnosticLiteHelper(TF_CALL_CONTEXT, TF_DIAGNOSTIC_STATUS_TYPE).IssueStatus

/// Aborts with a fatal error when the condition is false, in every build.
#define TF_AXIOM(cond)                                                                            \
    do {                                                                                          \
        if (!(cond))                                                                              \
            Tf_DiagnosticLiteHelper(TF_CALL_CONTEXT, TF_DIAGNOSTIC_FATAL_CODING_ERROR_TYPE)       \
                .IssueFatalError("Failed axiom: ' %s '", #cond);                                  \
    } while (0)
// Same as TF_AXIOM, so its condition is also evaluated in every build. The condition's text is
// passed as a %s argument, which keeps a percent sign in it from being read as a format.
#define TF_DEV_AXIOM(cond) TF_AXIOM(cond)

PXR_NAMESPACE_CLOSE_SCOPE

#endif
