#ifndef USDSIM_DIAGNOSTIC_CAPTURE_H
#define USDSIM_DIAGNOSTIC_CAPTURE_H

// Test control for the USD host layer: collects the diagnostics that reach the delegates (errors
// no mark keeps, warnings, status messages) while it lives, so tests can read them and fuzz
// targets can keep expected refusals out of their output. Host code never includes this.

#include <pxr/base/tf/diagnosticMgr.h>

#include <string>
#include <vector>

namespace usdsim {

class DiagnosticCapture : public PXR_NS::TfDiagnosticMgr::Delegate {
public:
    /// With keep false the diagnostics are only swallowed (fuzz targets run for millions of inputs).
    explicit DiagnosticCapture(bool keep = true);
    ~DiagnosticCapture() override;
    DiagnosticCapture(const DiagnosticCapture &) = delete;
    DiagnosticCapture &operator=(const DiagnosticCapture &) = delete;

    const std::vector<std::string> &Errors() const { return _errors; }
    const std::vector<std::string> &Warnings() const { return _warnings; }
    const std::vector<std::string> &Statuses() const { return _statuses; }

    void IssueError(PXR_NS::TfError const &err) override;
    void IssueFatalError(PXR_NS::TfCallContext const &, std::string const &) override {}
    void IssueStatus(PXR_NS::TfStatus const &status) override;
    void IssueWarning(PXR_NS::TfWarning const &warning) override;

private:
    bool _keep;
    std::vector<std::string> _errors, _warnings, _statuses;
};

}  // namespace usdsim

#endif
