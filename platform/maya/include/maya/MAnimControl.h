#pragma once
// The scene's current time and playback range; the current time drives time1.outTime.
#include <maya/MApiNamespace.h>
#include <maya/MStatus.h>
#include <maya/MTime.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MAnimControl {
public:
    static MTime currentTime();
    static MStatus setCurrentTime(const MTime& time);
    static MTime minTime();
    static MTime maxTime();
    static MStatus setMinTime(MTime time);
    static MStatus setMaxTime(MTime time);
    static MStatus setMinMaxTime(const MTime& min, const MTime& max);
    static MTime animationStartTime();
    static MTime animationEndTime();
    static MStatus setAnimationStartTime(MTime time);
    static MStatus setAnimationEndTime(MTime time);
    static bool isPlaying() { return false; }
};

OPENMAYA_NAMESPACE_CLOSE
