#pragma once
// Evaluation context: the normal context, or a time.
#include <maya/MApiNamespace.h>
#include <maya/MTime.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MDGContext {
public:
    MDGContext() = default;
    MDGContext(const MTime& when) : fTimed(true), fTime(when) {}
    bool isNormal(MStatus* status = nullptr) const {
        if (status) *status = MStatus::kSuccess;
        return !fTimed;
    }
    bool isCurrent(MStatus* status = nullptr) const {
        if (status) *status = MStatus::kSuccess;
        return !fTimed;
    }
    MStatus getTime(MTime& time) const {
        time = fTime;
        return fTimed ? MStatus::kSuccess : MStatus::kFailure;
    }
    static MDGContext fsNormal;
    static MDGContext current() { return fsNormal; }

private:
    bool fTimed = false;
    MTime fTime;
};

OPENMAYA_NAMESPACE_CLOSE
