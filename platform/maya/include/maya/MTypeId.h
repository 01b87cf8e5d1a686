#pragma once
// The unique numeric id of a node or data type.
#include <maya/MApiNamespace.h>
#include <maya/MStatus.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MTypeId {
public:
    MTypeId() = default;
    MTypeId(unsigned int id) : fId(id) {}
    // Block prefix in the high 24 bits, number in the low 8.
    MTypeId(unsigned int prefix, unsigned int number) : fId((prefix << 8) | (number & 0xffu)) {}

    unsigned int id(MStatus* status = nullptr) const {
        if (status) *status = MStatus::kSuccess;
        return fId;
    }
    bool operator==(const MTypeId& o) const { return fId == o.fId; }
    bool operator!=(const MTypeId& o) const { return fId != o.fId; }

private:
    unsigned int fId = 0;
};

OPENMAYA_NAMESPACE_CLOSE
