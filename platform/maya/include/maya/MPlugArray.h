/*
 * Builds a list of plugs on a private ArrayTemplate base; the sized constructor's default
 * initialValue is a plug with an empty fRef.
 */
#pragma once
// Array of MPlug values.
#include <maya/MApiNamespace.h>
#include <maya/MPlug.h>
#include <maya/internal/ArrayTemplate.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MPlugArray : private MayaInternal::ArrayTemplate<MPlug> {
    MAYA_ARRAY_MEMBERS(MPlugArray, MPlug, const MPlug&)
    MPlugArray(unsigned int initialSize, const MPlug& initialValue = MPlug())
        : Base(initialSize, initialValue) {}
};

OPENMAYA_NAMESPACE_CLOSE
