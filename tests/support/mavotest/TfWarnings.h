#pragma once
// The warnings USD's diagnostics receive while a capture lives, for tests of code that says what it
// left out or changed through TF_WARN. Header-only: only the USD tests, which link Tf, include it.
#include <pxr/base/tf/diagnosticMgr.h>
#include <pxr/base/tf/error.h>
#include <pxr/base/tf/status.h>
#include <pxr/base/tf/warning.h>

#include <string>

namespace mavotest {

class TfWarnings : public PXR_NS::TfDiagnosticMgr::Delegate {
public:
    TfWarnings() { PXR_NS::TfDiagnosticMgr::GetInstance().AddDelegate(this); }
    ~TfWarnings() override { PXR_NS::TfDiagnosticMgr::GetInstance().RemoveDelegate(this); }
    TfWarnings(const TfWarnings&) = delete;
    TfWarnings& operator=(const TfWarnings&) = delete;
    void IssueError(PXR_NS::TfError const&) override {}
    void IssueFatalError(PXR_NS::TfCallContext const&, std::string const&) override {}
    void IssueStatus(PXR_NS::TfStatus const&) override {}
    void IssueWarning(PXR_NS::TfWarning const& warning) override { text += warning.GetCommentary() + "\n"; }
    /// Every warning's commentary so far, each followed by a newline.
    std::string text;
};

}  // namespace mavotest
