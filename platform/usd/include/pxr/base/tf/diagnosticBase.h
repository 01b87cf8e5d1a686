/*
 * Holds the data common to posted diagnostics and gives read access to it. The protected
 * constructor means objects are made through derived types such as TfError, and TfDiagnosticMgr is
 * a friend with access to the fields.
 */
#ifndef PXR_BASE_TF_DIAGNOSTIC_BASE_H
#define PXR_BASE_TF_DIAGNOSTIC_BASE_H

#include "pxr/pxr.h"
#include "pxr/base/tf/api.h"
#include "pxr/base/tf/callContext.h"
#include "pxr/base/tf/diagnosticLite.h"

#include <string>

PXR_NAMESPACE_OPEN_SCOPE

class TfDiagnosticMgr;

/// What every diagnostic records: where it was issued, its kind and its text.
class TfDiagnosticBase {
public:
    const TfCallContext &GetContext() const { return _context; }
    // A context without a file gives an empty string, since building a std::string from a null
    // pointer is undefined.
    std::string GetSourceFileName() const { return _context.GetFile() ? _context.GetFile() : ""; }
    size_t GetSourceLineNumber() const { return _context.GetLine(); }
    std::string const &GetCommentary() const { return _commentary; }
    std::string GetSourceFunction() const { return _context.GetFunction() ? _context.GetFunction() : ""; }
    void AugmentCommentary(const std::string &s) {
        // Added text goes on its own line: "a" augmented with "b" becomes "a\nb", while an empty
        // commentary takes the text without a leading newline.
        _commentary += _commentary.empty() ? s : "\n" + s;
    }
    /// The kind's name, e.g. "TF_DIAGNOSTIC_CODING_ERROR_TYPE".
    const std::string &GetDiagnosticCodeAsString() const { return _codeString; }
    bool GetQuiet() const { return _quiet; }
    TF_API bool IsFatal() const;
    TF_API bool IsCodingError() const;

protected:
    TfDiagnosticBase(TfDiagnosticType code, TfCallContext const &context, const std::string &commentary,
                     bool quiet);

    TfCallContext _context;
    std::string _commentary;
    TfDiagnosticType _code;
    std::string _codeString;
    bool _quiet;

    friend class TfDiagnosticMgr;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
