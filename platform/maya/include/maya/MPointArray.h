/*
 * Stores points in a private ArrayTemplate base and can print itself to a stream.
 */
#pragma once
// Array of MPoint values.
#include <maya/MApiNamespace.h>
#include <maya/MPoint.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MPointArray : private MayaInternal::ArrayTemplate<MPoint> {
    MAYA_ARRAY_MEMBERS(MPointArray, MPoint, const MPoint&)
    MPointArray(unsigned int initialSize, const MPoint& initialValue = MPoint())
        : Base(initialSize, initialValue) {}
    // Being a friend allows the cast to the private base, whose stream operator does the printing.
    friend std::ostream& operator<<(std::ostream& os, const MPointArray& array) {
        return os << static_cast<const Base&>(array);
    }
};

OPENMAYA_NAMESPACE_CLOSE
