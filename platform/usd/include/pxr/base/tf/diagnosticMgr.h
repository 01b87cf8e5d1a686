/*
 * Declares the single manager that diagnostics pass through on their way to the registered
 * delegates or to a thread's kept errors. Posting is private and reached through friends: the lite
 * helper behind the macros, and TfErrorMark, which also needs the mark functions. Kept errors
 * carry serial numbers, which let a mark tell errors posted after it from earlier ones.
 */
#ifndef PXR_BASE_TF_DIAGNOSTIC_MGR_H
#define PXR_BASE_TF_DIAGNOSTIC_MGR_H

#include "pxr/pxr.h"
#include "pxr/base/tf/api.h"
#include "pxr/base/tf/error.h"
#include "pxr/base/tf/status.h"
#include "pxr/base/tf/warning.h"

#include <atomic>
#include <list>
#include <mutex>
#include <string>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

/// Receives diagnostics: errors each thread's error list does not keep (no active mark), warnings
/// and status messages. Without delegates they are written to standard error.
class TfDiagnosticMgr {
public:
    typedef std::list<TfError> ErrorList;
    // Erasing from a std::list invalidates only iterators to the erased element, so others into
    // the same list stay usable.
    typedef ErrorList::iterator ErrorIterator;

    /// Receiver of diagnostics; called on the thread that issued them.
    class Delegate {
    public:
        // Pure to keep the class abstract, yet it still needs a definition because destructors of
        // derived delegates call it.
        TF_API virtual ~Delegate() = 0;
        virtual void IssueError(TfError const &err) = 0;
        virtual void IssueFatalError(TfCallContext const &context, std::string const &msg) = 0;
        virtual void IssueStatus(TfStatus const &status) = 0;
        virtual void IssueWarning(TfWarning const &warning) = 0;
    };

    TF_API static TfDiagnosticMgr &GetInstance();

    TF_API void AddDelegate(Delegate *delegate);
    TF_API void RemoveDelegate(Delegate *delegate);

    /// Whether the calling thread has an error mark alive.
    TF_API bool HasActiveErrorMark() const;

    /// The calling thread's kept errors.
    TF_API ErrorIterator GetErrorBegin();
    TF_API ErrorIterator GetErrorEnd();
    TF_API ErrorIterator EraseError(ErrorIterator i);

private:
    TfDiagnosticMgr() = default;
    void _PostError(TfDiagnosticType code, const char *codeString, TfCallContext const &context,
                          const std::string &commentary, bool quiet);
    void _PostWarning(TfDiagnosticType code, const char *codeString, TfCallContext const &context,
                            std::string const &commentary, bool quiet) const;
    void _PostStatus(TfDiagnosticType code, const char *codeString, TfCallContext const &context,
                           std::string const &commentary, bool quiet) const;
    [[noreturn]] void _PostFatal(TfCallContext const &context, TfDiagnosticType statusCode,
                                       std::string const &msg) const;

    static std::string _GetCodeName(TfDiagnosticType code);

    void _ReportError(TfError const &err);
    void _PopMark();
    void _PushMark();
    // fetch_add returns the old value, so the first serial is 1, leaving 0 as the initial value a
    // TfError starts with. The atomic step gives concurrent threads different numbers.
    size_t _NextSerial() { return _nextSerial.fetch_add(1) + 1; }
    ErrorIterator _MarkBegin(size_t mark, size_t *nErrors);
    bool _MarkIsClean(size_t mark);

    // Mutable so that const members, such as those posting warnings and status messages, can lock
    // it.
    mutable std::mutex _delegatesMutex;
    std::vector<Delegate *> _delegates;
    std::atomic<size_t> _nextSerial{0};

    friend class TfErrorMark;
    friend class TfDiagnosticBase;
    friend struct Tf_DiagnosticLiteHelper;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
