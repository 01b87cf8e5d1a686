/*
 * Reads a time code's number and prints time codes as text; the Default time is tested first, so
 * printing it never reaches GetValue's coding error.
 */
#include "pxr/usd/usd/timeCode.h"

#include "pxr/base/tf/diagnostic.h"

#include <ostream>

PXR_NAMESPACE_OPEN_SCOPE

double UsdTimeCode::GetValue() const {
    if (IsDefault())
        TF_CODING_ERROR("Called UsdTimeCode::GetValue() on the Default time code");
    return _value;
}

std::ostream &operator<<(std::ostream &os, const UsdTimeCode &time) {
    if (time.IsDefault())
        return os << "DEFAULT";
    if (time.IsEarliestTime())
        return os << "EARLIEST";
    return os << time.GetValue();
}

PXR_NAMESPACE_CLOSE_SCOPE
