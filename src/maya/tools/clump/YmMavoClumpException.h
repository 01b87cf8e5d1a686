#pragma once

// The clump errors: thrown by value, caught by reference to the base class, kept as the data
// manager's current error and printed by print_error(). An object of exactly the base class means
// "no error".

#include <maya/MApiNamespace.h>
#include <maya/MPoint.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>

#include <ostream>

class YmMavoClumpException {
public:
    YmMavoClumpException() = default;
    virtual ~YmMavoClumpException() = default;
    /// Writes the error's one line to the message stream and returns it.
    virtual std::ostream& print_error() const;
};

class YMavoClumpCurveIsTooShort : public YmMavoClumpException {
public:
    YMavoClumpCurveIsTooShort() = default;
    explicit YMavoClumpCurveIsTooShort(const MDagPath& curve);
    std::ostream& print_error() const override;
    MString curveName;
};

class YMavoClumpCurveHasNoSufficientCVs : public YmMavoClumpException {
public:
    YMavoClumpCurveHasNoSufficientCVs() = default;
    explicit YMavoClumpCurveHasNoSufficientCVs(const MDagPath& curve);
    std::ostream& print_error() const override;
    MString curveName;
};

class YMavoClumpCurveExisted : public YmMavoClumpException {
public:
    YMavoClumpCurveExisted() = default;
    explicit YMavoClumpCurveExisted(const MDagPath& curve);
    explicit YMavoClumpCurveExisted(const MPoint& at) : position(at) {}
    std::ostream& print_error() const override;
    MString curveName;
    MPoint position{0, 0, 0, 1};
};

class YMavoClumpHasOverlaping : public YmMavoClumpException {
public:
    YMavoClumpHasOverlaping() = default;
    explicit YMavoClumpHasOverlaping(const MDagPath& curve);
    explicit YMavoClumpHasOverlaping(const MDagPathArray& curves);
    /// From names already taken (the partial path names of the curves).
    explicit YMavoClumpHasOverlaping(const MStringArray& names) : curveNames(names) {}
    std::ostream& print_error() const override;
    MStringArray curveNames;
};

/// True when `error` is a clump error proper, not the base class that stands for none.
bool yClumpErrorPending(const YmMavoClumpException& error);
