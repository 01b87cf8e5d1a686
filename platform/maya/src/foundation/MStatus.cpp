#include <maya/MStatus.h>
#include <maya/MString.h>

#include <ostream>
#include <string>

#include "HostLog.h"

namespace {

const char* codeName(MStatus::MStatusCode code) {
    switch (code) {
        case MStatus::kSuccess:
            return "kSuccess";
        case MStatus::kFailure:
            return "kFailure";
        case MStatus::kInsufficientMemory:
            return "kInsufficientMemory";
        case MStatus::kInvalidParameter:
            return "kInvalidParameter";
        case MStatus::kLicenseFailure:
            return "kLicenseFailure";
        case MStatus::kUnknownParameter:
            return "kUnknownParameter";
        case MStatus::kNotImplemented:
            return "kNotImplemented";
        case MStatus::kNotFound:
            return "kNotFound";
        case MStatus::kEndOfFile:
            return "kEndOfFile";
    }
    return "kFailure";
}

const char* description(MStatus::MStatusCode code) {
    switch (code) {
        case MStatus::kSuccess:
            return "No error";
        case MStatus::kFailure:
            return "Unexpected Internal Failure";
        case MStatus::kInsufficientMemory:
            return "Insufficient Memory";
        case MStatus::kInvalidParameter:
            return "Invalid Parameter";
        case MStatus::kLicenseFailure:
            return "License Failure";
        case MStatus::kUnknownParameter:
            return "Unknown Parameter";
        case MStatus::kNotImplemented:
            return "Not Implemented";
        case MStatus::kNotFound:
            return "Not Found";
        case MStatus::kEndOfFile:
            return "End of File";
    }
    return "Unexpected Internal Failure";
}

}  // namespace

MString MStatus::errorString() const {
    return MString((std::string("(") + codeName(fCode) + "): " + description(fCode)).c_str());
}

void MStatus::perror(const char* text) const {
    std::string line = text && *text ? std::string(text) + ": " : std::string();
    line += errorString().asChar();
    MayaInternal::HostLog::instance().add(MayaInternal::MessageKind::StatusError, line);
}

void MStatus::perror(const MString& text) const {
    perror(text.asChar());
}

void MStatus::pAPIerror(const char* file, int line) const {
    std::string text = "API error detected in ";
    text += file ? file : "";
    text += " at line " + std::to_string(line) + ": ";
    text += errorString().asChar();
    MayaInternal::HostLog::instance().add(MayaInternal::MessageKind::ApiError, text);
}

OPENMAYA_MAJOR_NAMESPACE_OPEN
std::ostream& operator<<(std::ostream& os, MStatus& status) {
    return os << status.errorString();
}
OPENMAYA_NAMESPACE_CLOSE
