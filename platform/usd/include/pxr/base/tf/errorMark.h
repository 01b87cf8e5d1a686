#ifndef PXR_BASE_TF_ERROR_MARK_H
#define PXR_BASE_TF_ERROR_MARK_H

#include "pxr/pxr.h"
#include "pxr/base/tf/api.h"
#include "pxr/base/tf/diagnosticMgr.h"

PXR_NAMESPACE_OPEN_SCOPE

/// Keeps the calling thread's errors from the point it is set: while any mark lives on a thread,
/// errors posted there are kept for the marks to inspect or clear; when the last mark goes, the
/// errors still kept are reported.
class TfErrorMark {
public:
    TfErrorMark(const TfErrorMark &) = delete;
    TfErrorMark &operator=(const TfErrorMark &) = delete;

    typedef TfDiagnosticMgr::ErrorIterator Iterator;

    /// Sets the mark at construction.
    TF_API TfErrorMark();
    TF_API ~TfErrorMark();

    /// Errors posted from now on belong to this mark.
    TF_API void SetMark();
    /// True when no error was posted on this thread since SetMark() (or since they were cleared).
    TF_API bool IsClean() const;
    /// Removes this mark's errors; true if there were any.
    TF_API bool Clear() const;

    TF_API Iterator GetBegin(size_t *nErrors = 0) const;
    TF_API Iterator GetEnd() const;
    Iterator begin() const { return GetBegin(); }
    Iterator end() const { return GetEnd(); }

private:
    size_t _mark = 0;
};

/// Evaluates expr and tells whether it posted errors visible to the mark (which it re-sets first).
#define TF_HAS_ERRORS(mark, expr) ((mark).SetMark(), (void)(expr), !(mark).IsClean())

PXR_NAMESPACE_CLOSE_SCOPE

#endif
