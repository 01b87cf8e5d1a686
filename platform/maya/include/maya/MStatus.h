#pragma once
// Result code of every API call, with the host's own report texts.
#include <maya/MApiNamespace.h>
#include <maya/MIOStream.h>
#include <maya/MTypes.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MString;

class MStatus {
public:
    enum MStatusCode {
        kSuccess = 0,
        kFailure,
        kInsufficientMemory,
        kInvalidParameter,
        kLicenseFailure,
        kUnknownParameter,
        kNotImplemented,
        kNotFound,
        kEndOfFile
    };

    MStatus() = default;
    MStatus(MStatusCode code) : fCode(code) {}
    MStatus(const MStatus&) = default;
    MStatus& operator=(const MStatus&) = default;

    bool operator==(const MStatus& rhs) const { return fCode == rhs.fCode; }
    bool operator==(MStatusCode rhs) const { return fCode == rhs; }
    bool operator!=(const MStatus& rhs) const { return fCode != rhs.fCode; }
    bool operator!=(MStatusCode rhs) const { return fCode != rhs; }
    operator bool() const { return fCode == kSuccess; }
    bool error() const { return fCode != kSuccess; }
    void clear() { fCode = kSuccess; }
    MStatusCode statusCode() const { return fCode; }

    // The host's description of the code, "(kName): text".
    MString errorString() const;
    // Reports the description, after `text` and ": ", as one error line of the host.
    void perror(const char* text) const;
    void perror(const MString& text) const;
    // Reports this status as an API error found at a source position.
    void pAPIerror(const char* file, int line) const;

    friend bool operator==(MStatusCode code, const MStatus& status) { return status.fCode == code; }
    friend bool operator!=(MStatusCode code, const MStatus& status) { return status.fCode != code; }
    friend std::ostream& operator<<(std::ostream& os, MStatus& status);

private:
    MStatusCode fCode = kSuccess;
};

OPENMAYA_NAMESPACE_CLOSE

using MS = MStatus;

// The checks are plain blocks, as the SDK's are, so they compose the same way in calling code.
#define CHECK_MSTATUS_AND_RETURN(_status, _retVal)      \
    {                                                   \
        MStatus _maya_status = (_status);               \
        if (MStatus::kSuccess != _maya_status) {        \
            _maya_status.pAPIerror(__FILE__, __LINE__); \
            return (_retVal);                           \
        }                                               \
    }

#define CHECK_MSTATUS_AND_RETURN_IT(_status) CHECK_MSTATUS_AND_RETURN((_status), (_status))

#define CHECK_MSTATUS(_status)                          \
    {                                                   \
        MStatus _maya_status = (_status);               \
        if (MStatus::kSuccess != _maya_status) {        \
            _maya_status.pAPIerror(__FILE__, __LINE__); \
        }                                               \
    }

#define MFAIL(_status) (MStatus::kSuccess != (_status))
