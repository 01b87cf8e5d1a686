#include <maya/MAnimControl.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>

#include "detail/AnimCurveTypes.h"
#include "detail/Callbacks.h"
#include "detail/Graph.h"

namespace {

struct Range {
    MTime min = MTime(1.0, MTime::kFilm), max = MTime(120.0, MTime::kFilm);
    MTime start = MTime(1.0, MTime::kFilm), end = MTime(200.0, MTime::kFilm);
};

Range& range() {
    static Range r;
    return r;
}

MPlug outTime() {
    MFnDependencyNode fn(MayaInternal::Graph::instance().time1()->object());
    return fn.findPlug("outTime", true);
}

}  // namespace

MTime MAnimControl::currentTime() {
    return outTime().asMTime();
}

MStatus MAnimControl::setCurrentTime(const MTime& time) {
    MStatus s = outTime().setValue(time);
    if (!s) return s;
    // Curves whose input is free follow the scene's time, as time1 drives them without a connection.
    MayaInternal::dirtyTimeDrivenCurves();
    MayaInternal::Callbacks::instance().timeChange(time);
    return s;
}

MTime MAnimControl::minTime() {
    return range().min;
}
MTime MAnimControl::maxTime() {
    return range().max;
}

MStatus MAnimControl::setMinTime(MTime time) {
    range().min = time;
    return MStatus::kSuccess;
}

MStatus MAnimControl::setMaxTime(MTime time) {
    range().max = time;
    return MStatus::kSuccess;
}

MStatus MAnimControl::setMinMaxTime(const MTime& min, const MTime& max) {
    if (max < min) return MStatus::kInvalidParameter;
    range().min = min;
    range().max = max;
    return MStatus::kSuccess;
}

MTime MAnimControl::animationStartTime() {
    return range().start;
}
MTime MAnimControl::animationEndTime() {
    return range().end;
}

MStatus MAnimControl::setAnimationStartTime(MTime time) {
    range().start = time;
    return MStatus::kSuccess;
}

MStatus MAnimControl::setAnimationEndTime(MTime time) {
    range().end = time;
    return MStatus::kSuccess;
}
