#include "usdsim/DiagnosticCapture.h"

#include <pxr/base/tf/error.h>
#include <pxr/base/tf/status.h>
#include <pxr/base/tf/warning.h>

namespace usdsim {

DiagnosticCapture::DiagnosticCapture(bool keep) : _keep(keep) { PXR_NS::TfDiagnosticMgr::GetInstance().AddDelegate(this); }
DiagnosticCapture::~DiagnosticCapture() { PXR_NS::TfDiagnosticMgr::GetInstance().RemoveDelegate(this); }

void DiagnosticCapture::IssueError(PXR_NS::TfError const &err) {
    if (_keep)
        _errors.push_back(err.GetCommentary());
}
void DiagnosticCapture::IssueStatus(PXR_NS::TfStatus const &status) {
    if (_keep)
        _statuses.push_back(status.GetCommentary());
}
void DiagnosticCapture::IssueWarning(PXR_NS::TfWarning const &warning) {
    if (_keep)
        _warnings.push_back(warning.GetCommentary());
}

}  // namespace usdsim
