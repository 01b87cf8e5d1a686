#pragma once
// The numeric feedback line tools fill while they work: a title, a format with ^N placeholders and values.
#include <maya/MApiNamespace.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFeedbackLine {
public:
    static MStatus setFormat(const MString& format);
    static MStatus setTitle(const MString& title);
    // Refused with kInvalidParameter for a negative index.
    static MStatus setValue(short index, double value);
    static void clear();
    static bool showFeedback();
    static void setShowFeedback(bool showFeedback);
    static const char* className();
};

OPENMAYA_NAMESPACE_CLOSE
