/*
 * Keeps MObject values in a privately inherited ArrayTemplate; the macro declares the public
 * members and the extra constructor passes size and initial value to Base.
 */
#pragma once
// Array of MObject values.
#include <maya/MApiNamespace.h>
#include <maya/MObject.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MObjectArray : private MayaInternal::ArrayTemplate<MObject> {
    MAYA_ARRAY_MEMBERS(MObjectArray, MObject, const MObject&)
    MObjectArray(unsigned int initialSize, const MObject& initialValue = MObject())
        : Base(initialSize, initialValue) {}
};

OPENMAYA_NAMESPACE_CLOSE
