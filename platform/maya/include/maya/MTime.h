#pragma once
// A moment in time with its unit.
#include <maya/MApiNamespace.h>
#include <maya/MStatus.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MTime {
public:
    enum Unit {
        kInvalid = 0,
        kHours,
        kMinutes,
        kSeconds,
        kMilliseconds,
        kGames,
        kFilm,
        kPALFrame,
        kNTSCFrame,
        kShowScan,
        kPALField,
        kNTSCField,
        kLast
    };

    MTime() = default;
    MTime(double value, Unit unit = uiUnit());
    MTime(const MTime&) = default;
    MTime& operator=(const MTime&) = default;

    Unit unit() const { return fUnit; }
    double value() const { return fValue; }
    MStatus setUnit(Unit unit);
    MStatus setValue(double value) {
        fValue = value;
        return MStatus::kSuccess;
    }
    double as(Unit unit) const;
    double asUnits(Unit unit) const { return as(unit); }

    MTime operator+(const MTime& o) const;
    MTime operator-(const MTime& o) const;
    MTime operator+(double frames) const { return MTime(fValue + frames, fUnit); }
    MTime operator-(double frames) const { return MTime(fValue - frames, fUnit); }
    MTime& operator+=(const MTime& o);
    MTime& operator-=(const MTime& o);
    MTime operator*(double s) const { return MTime(fValue * s, fUnit); }
    bool operator==(const MTime& o) const;
    bool operator!=(const MTime& o) const { return !(*this == o); }
    bool operator<(const MTime& o) const;
    bool operator>(const MTime& o) const { return o < *this; }
    bool operator<=(const MTime& o) const { return !(o < *this); }
    bool operator>=(const MTime& o) const { return !(*this < o); }

    // The unit of time the user interface shows (film, 24 per second, in a new session).
    static Unit uiUnit();
    static MStatus setUIUnit(Unit unit);
    // Seconds per one of `unit`.
    static double secondsPerUnit(Unit unit);

private:
    double fValue = 0;
    Unit fUnit = kFilm;
};

OPENMAYA_NAMESPACE_CLOSE
