/*
 * Posts errors, warnings, status messages and fatal errors. The issuing helpers format a
 * printf-style message and pass it to the single manager, which hands it to the registered
 * delegates, or prints it to stderr when there are none and it is not quiet. Errors take a detour:
 * while the posting thread has a live TfErrorMark they wait in that thread's list, and what is
 * left there is reported when the thread's last mark goes. A mark is just a serial number, and its
 * errors are those with a higher one. Threads share the delegate list under a mutex, and a fatal
 * error ends the process.
 */
#include "pxr/base/tf/diagnostic.h"
#include "pxr/base/tf/diagnosticMgr.h"
#include "pxr/base/tf/errorMark.h"
#include "pxr/base/tf/stringUtils.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

PXR_NAMESPACE_OPEN_SCOPE

namespace {

// Errors and marks belong to the thread that posts them, as in USD: a mark never sees another
// thread's errors.
struct ThreadErrors {
    // Appended in posting order; _MarkBegin relies on the serials rising along the list.
    TfDiagnosticMgr::ErrorList errors;
    // Count of live marks on this thread. Above zero, posted errors are held instead of reported.
    int marks = 0;
};

ThreadErrors &LocalErrors() {
    thread_local ThreadErrors state;
    return state;
}

std::string Describe(const TfDiagnosticBase &d, const char *label) {
    return TfStringPrintf("%s: in %s at line %zu of %s -- %s\n", label, d.GetSourceFunction().c_str(),
                          d.GetSourceLineNumber(), d.GetSourceFileName().c_str(), d.GetCommentary().c_str());
}

const char *LabelOf(TfDiagnosticType code) {
    switch (code) {
    case TF_DIAGNOSTIC_CODING_ERROR_TYPE:
    case TF_DIAGNOSTIC_FATAL_CODING_ERROR_TYPE:
        return "Coding Error";
    case TF_DIAGNOSTIC_RUNTIME_ERROR_TYPE:
        return "Runtime Error";
    case TF_DIAGNOSTIC_FATAL_ERROR_TYPE:
        return "Fatal Error";
    case TF_DIAGNOSTIC_WARNING_TYPE:
        return "Warning";
    case TF_DIAGNOSTIC_STATUS_TYPE:
        return "Status";
    // Codes without a label of their own, such as the nonfatal error type, end up here.
    default:
        return "Error";
    }
}

std::string VFormat(const char *fmt, va_list ap) { return TfVStringPrintf(fmt, ap); }

}  // namespace

TfDiagnosticBase::TfDiagnosticBase(TfDiagnosticType code, TfCallContext const &context,
                                   const std::string &commentary, bool quiet)
    : _context(context), _commentary(commentary), _code(code),
      _codeString(TfDiagnosticMgr::_GetCodeName(code)), _quiet(quiet) {}

// A fatal coding error satisfies both this test and IsCodingError.
bool TfDiagnosticBase::IsFatal() const {
    return _code == TF_DIAGNOSTIC_FATAL_CODING_ERROR_TYPE || _code == TF_DIAGNOSTIC_FATAL_ERROR_TYPE;
}

bool TfDiagnosticBase::IsCodingError() const {
    return _code == TF_DIAGNOSTIC_CODING_ERROR_TYPE || _code == TF_DIAGNOSTIC_FATAL_CODING_ERROR_TYPE;
}

TfDiagnosticMgr::Delegate::~Delegate() = default;

TfDiagnosticMgr &TfDiagnosticMgr::GetInstance() {
    // Allocated once and never deleted, so diagnostics posted by destructors of static objects
    // still find a manager.
    static TfDiagnosticMgr *mgr = new TfDiagnosticMgr;
    return *mgr;
}

std::string TfDiagnosticMgr::_GetCodeName(TfDiagnosticType code) {
    switch (code) {
    case TF_DIAGNOSTIC_CODING_ERROR_TYPE: return "TF_DIAGNOSTIC_CODING_ERROR_TYPE";
    case TF_DIAGNOSTIC_FATAL_CODING_ERROR_TYPE: return "TF_DIAGNOSTIC_FATAL_CODING_ERROR_TYPE";
    case TF_DIAGNOSTIC_RUNTIME_ERROR_TYPE: return "TF_DIAGNOSTIC_RUNTIME_ERROR_TYPE";
    case TF_DIAGNOSTIC_FATAL_ERROR_TYPE: return "TF_DIAGNOSTIC_FATAL_ERROR_TYPE";
    case TF_DIAGNOSTIC_NONFATAL_ERROR_TYPE: return "TF_DIAGNOSTIC_NONFATAL_ERROR_TYPE";
    case TF_DIAGNOSTIC_WARNING_TYPE: return "TF_DIAGNOSTIC_WARNING_TYPE";
    case TF_DIAGNOSTIC_STATUS_TYPE: return "TF_DIAGNOSTIC_STATUS_TYPE";
    case TF_APPLICATION_EXIT_TYPE: return "TF_APPLICATION_EXIT_TYPE";
    default: return "TF_DIAGNOSTIC_INVALID_TYPE";
    }
}

void TfDiagnosticMgr::AddDelegate(Delegate *delegate) {
    if (!delegate)
        return;
    std::lock_guard<std::mutex> lock(_delegatesMutex);
    // The raw pointer is stored and duplicates are not filtered: a delegate added twice is called
    // twice for each diagnostic.
    _delegates.push_back(delegate);
}

void TfDiagnosticMgr::RemoveDelegate(Delegate *delegate) {
    std::lock_guard<std::mutex> lock(_delegatesMutex);
    // Drops every copy of the pointer, so one removal undoes repeated additions. An unknown
    // pointer changes nothing.
    _delegates.erase(std::remove(_delegates.begin(), _delegates.end(), delegate), _delegates.end());
}

bool TfDiagnosticMgr::HasActiveErrorMark() const { return LocalErrors().marks > 0; }

TfDiagnosticMgr::ErrorIterator TfDiagnosticMgr::GetErrorBegin() { return LocalErrors().errors.begin(); }
TfDiagnosticMgr::ErrorIterator TfDiagnosticMgr::GetErrorEnd() { return LocalErrors().errors.end(); }
// The iterator must come from the calling thread's list. Returns the element after the erased one,
// so a loop can go on from the result; the end iterator comes back unchanged.
TfDiagnosticMgr::ErrorIterator TfDiagnosticMgr::EraseError(ErrorIterator i) {
    ThreadErrors &local = LocalErrors();
    return i == local.errors.end() ? i : local.errors.erase(i);
}

// Delivers one error at once, whether it comes straight from _PostError or was held until
// _PopMark.
void TfDiagnosticMgr::_ReportError(TfError const &err) {
    std::vector<Delegate *> delegates;
    {
        // Copy the list and release the lock before calling out. The mutex is not recursive, so a
        // delegate that posts, adds or removes from its callback would otherwise deadlock.
        std::lock_guard<std::mutex> lock(_delegatesMutex);
        delegates = _delegates;
    }
    for (Delegate *d : delegates)
        d->IssueError(err);
    // Quiet only suppresses this fallback print; delegates receive quiet errors as well.
    if (delegates.empty() && !err.GetQuiet())
        std::fputs(Describe(err, LabelOf(err._code)).c_str(), stderr);
}

void TfDiagnosticMgr::_PostError(TfDiagnosticType code, const char *, TfCallContext const &context,
                                 const std::string &commentary, bool quiet) {
    TfError err(code, context, commentary, quiet);
    // The serial is what later places the error before or after a mark, so it has to be set before
    // the error is stored.
    err._serial = _NextSerial();
    ThreadErrors &local = LocalErrors();
    if (local.marks > 0)
        local.errors.push_back(err);
    else
        _ReportError(err);
}

// Warnings ignore marks: they go out immediately even while the thread is holding back errors.
void TfDiagnosticMgr::_PostWarning(TfDiagnosticType code, const char *, TfCallContext const &context,
                                   std::string const &commentary, bool quiet) const {
    TfWarning w(code, context, commentary, quiet);
    std::vector<Delegate *> delegates;
    {
        std::lock_guard<std::mutex> lock(_delegatesMutex);
        delegates = _delegates;
    }
    for (Delegate *d : delegates)
        d->IssueWarning(w);
    if (delegates.empty() && !quiet)
        std::fputs(Describe(w, "Warning").c_str(), stderr);
}

void TfDiagnosticMgr::_PostStatus(TfDiagnosticType code, const char *, TfCallContext const &context,
                                  std::string const &commentary, bool quiet) const {
    TfStatus s(code, context, commentary, quiet);
    std::vector<Delegate *> delegates;
    {
        std::lock_guard<std::mutex> lock(_delegatesMutex);
        delegates = _delegates;
    }
    for (Delegate *d : delegates)
        d->IssueStatus(s);
    // Unlike errors and warnings, a status prints its text alone, without label or source
    // position.
    if (delegates.empty() && !quiet)
        std::fprintf(stderr, "%s\n", commentary.c_str());
}

// Does not return. No mark can hold this back, and delegates get only the context and message, not
// a diagnostic object.
void TfDiagnosticMgr::_PostFatal(TfCallContext const &context, TfDiagnosticType code, std::string const &msg) const {
    std::vector<Delegate *> delegates;
    {
        std::lock_guard<std::mutex> lock(_delegatesMutex);
        delegates = _delegates;
    }
    for (Delegate *d : delegates)
        d->IssueFatalError(context, msg);
    // Printed even when delegates were told, since this is the last output before the process
    // ends. The function and file names may be null, and passing null to %s is undefined.
    std::fprintf(stderr, "%s: in %s at line %zu of %s -- %s\n", LabelOf(code),
                 context.GetFunction() ? context.GetFunction() : "", context.GetLine(),
                 context.GetFile() ? context.GetFile() : "", msg.c_str());
    // abort runs no destructors or atexit handlers, so held errors on any thread are not reported.
    std::abort();
}

void TfDiagnosticMgr::_PushMark() { ++LocalErrors().marks; }

// Must pair with one _PushMark on the same thread. With two nested marks the first pop takes the
// count from 2 to 1 and leaves the errors to the outer mark.
void TfDiagnosticMgr::_PopMark() {
    ThreadErrors &local = LocalErrors();
    if (--local.marks > 0 || local.errors.empty())
        return;
    // The last mark of the thread is gone: what nobody cleared is reported now.
    ErrorList pending;
    // Empty the thread's list before reporting. A delegate may post errors or use a mark of its
    // own, which would otherwise change the list during the loop or report the same errors again.
    pending.swap(local.errors);
    for (const TfError &e : pending)
        _ReportError(e);
}

// Finds the first error of this thread that is newer than the mark. With serials 4, 6, 7 and mark
// 5 it returns the error with serial 6 and sets the count to 2.
TfDiagnosticMgr::ErrorIterator TfDiagnosticMgr::_MarkBegin(size_t mark, size_t *nErrors) {
    ThreadErrors &local = LocalErrors();
    ErrorIterator it = local.errors.begin();
    while (it != local.errors.end() && it->_serial <= mark)
        ++it;
    // The count is optional; callers that need only the position pass null.
    if (nErrors)
        *nErrors = static_cast<size_t>(std::distance(it, local.errors.end()));
    return it;
}

bool TfDiagnosticMgr::_MarkIsClean(size_t mark) { return _MarkBegin(mark, nullptr) == GetErrorEnd(); }

// --- issuing ---

void Tf_DiagnosticLiteHelper::IssueError(char const *fmt, ...) const {
    va_list ap;
    va_start(ap, fmt);
    // Format here, while the variable arguments are available; the manager takes finished text and
    // does not read it as a format again.
    std::string msg = VFormat(fmt, ap);
    va_end(ap);
    TfDiagnosticMgr::GetInstance()._PostError(_type, nullptr, _context, msg, false);
}

void Tf_DiagnosticLiteHelper::IssueFatalError(char const *fmt, ...) const {
    va_list ap;
    va_start(ap, fmt);
    std::string msg = VFormat(fmt, ap);
    va_end(ap);
    TfDiagnosticMgr::GetInstance()._PostFatal(_context, _type, msg);
}

void Tf_DiagnosticLiteHelper::IssueWarning(char const *fmt, ...) const {
    va_list ap;
    va_start(ap, fmt);
    std::string msg = VFormat(fmt, ap);
    va_end(ap);
    TfDiagnosticMgr::GetInstance()._PostWarning(_type, nullptr, _context, msg, false);
}

void Tf_DiagnosticLiteHelper::IssueStatus(char const *fmt, ...) const {
    va_list ap;
    va_start(ap, fmt);
    std::string msg = VFormat(fmt, ap);
    va_end(ap);
    TfDiagnosticMgr::GetInstance()._PostStatus(_type, nullptr, _context, msg, false);
}

// Builds text such as "Failed verification: ' p ' -- no prim" and posts it as a coding error. The
// result is false in every case.
bool Tf_FailedVerifyHelper(TfCallContext const &context, char const *condition, std::string const &msg) {
    std::string text = TfStringPrintf("Failed verification: ' %s '", condition);
    if (!msg.empty())
        text += " -- " + msg;
    // Pass the text through "%s": a condition such as a % b contains a percent sign that must not
    // be read as a conversion.
    Tf_DiagnosticLiteHelper(context, TF_DIAGNOSTIC_CODING_ERROR_TYPE).IssueError("%s", text.c_str());
    return false;
}

// The form without arguments yields an empty message, for which Tf_FailedVerifyHelper leaves out
// the " -- " part.
std::string Tf_VerifyMessage() { return std::string(); }

std::string Tf_VerifyMessage(char const *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string msg = VFormat(fmt, ap);
    va_end(ap);
    return msg;
}

// --- marks ---

TfErrorMark::TfErrorMark() {
    // Raise the count before taking the position, so that errors posted from here on are held
    // rather than reported.
    TfDiagnosticMgr::GetInstance()._PushMark();
    SetMark();
}

TfErrorMark::~TfErrorMark() { TfDiagnosticMgr::GetInstance()._PopMark(); }

// Moves the mark up to now. Earlier errors stay in the list but no longer count as this mark's.
void TfErrorMark::SetMark() { _mark = TfDiagnosticMgr::GetInstance()._nextSerial.load(); }

bool TfErrorMark::IsClean() const { return TfDiagnosticMgr::GetInstance()._MarkIsClean(_mark); }

// Returns whether there was anything to clear. Errors from before the mark are kept, because an
// enclosing mark may still want them.
bool TfErrorMark::Clear() const {
    TfDiagnosticMgr &mgr = TfDiagnosticMgr::GetInstance();
    ThreadErrors &local = LocalErrors();
    Iterator b = mgr._MarkBegin(_mark, nullptr);
    if (b == local.errors.end())
        return false;
    local.errors.erase(b, local.errors.end());
    return true;
}

TfErrorMark::Iterator TfErrorMark::GetBegin(size_t *nErrors) const {
    return TfDiagnosticMgr::GetInstance()._MarkBegin(_mark, nErrors);
}

// The end of the calling thread's list, so a range from GetBegin must be walked on the thread that
// obtained it.
TfErrorMark::Iterator TfErrorMark::GetEnd() const { return TfDiagnosticMgr::GetInstance().GetErrorEnd(); }

PXR_NAMESPACE_CLOSE_SCOPE
