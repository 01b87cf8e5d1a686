// Feeds arbitrary text to the SdfPath parser: text it accepts must give a path that prints back
// to text naming the same path, whose prefixes are its prefixes; text it refuses must give the
// empty path. Neither may crash or run away.
#include <pxr/base/tf/diagnosticMgr.h>
#include <pxr/usd/sdf/path.h>

#include <cstddef>
#include <cstdint>
#include <string>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {
// Refused text is reported as a warning; keep the fuzzer's output free of them.
struct Quiet : TfDiagnosticMgr::Delegate {
    void IssueError(TfError const &) override {}
    void IssueFatalError(TfCallContext const &, std::string const &) override {}
    void IssueStatus(TfStatus const &) override {}
    void IssueWarning(TfWarning const &) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static Quiet *quiet = [] {
        auto *q = new Quiet;
        TfDiagnosticMgr::GetInstance().AddDelegate(q);
        return q;
    }();
    (void)quiet;
    const std::string text(reinterpret_cast<const char *>(data), size);
    std::string err;
    const bool valid = SdfPath::IsValidPathString(text, &err);
    const SdfPath path(text);
    if (!valid) {
        if (!path.IsEmpty() || err.empty())
            __builtin_trap();
        return 0;
    }
    if (path.IsEmpty() || SdfPath(path.GetString()) != path)
        __builtin_trap();
    for (const SdfPath &prefix : path.GetPrefixes())
        if (!path.HasPrefix(prefix) || prefix.GetPathElementCount() > path.GetPathElementCount())
            __builtin_trap();
    const SdfPath parent = path.GetParentPath();
    if (!parent.IsEmpty() && path.IsAbsolutePath() && !path.HasPrefix(parent))
        __builtin_trap();
    return 0;
}
