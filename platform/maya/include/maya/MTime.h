#pragma once
// A moment in time with its unit.
#include <maya/MApiNamespace.h>
#include <maya/MStatus.h>

#include <cstdint>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MTime {
public:
    enum Unit {
        kInvalid,
        kHours,
        kMinutes,
        kSeconds,
        kMilliseconds,
        kGames,
        k15FPS = kGames,
        kFilm,
        k24FPS = kFilm,
        kPALFrame,
        k25FPS = kPALFrame,
        kNTSCFrame,
        k30FPS = kNTSCFrame,
        kShowScan,
        k48FPS = kShowScan,
        kPALField,
        k50FPS = kPALField,
        kNTSCField,
        k60FPS = kNTSCField,
        k2FPS,
        k3FPS,
        k4FPS,
        k5FPS,
        k6FPS,
        k8FPS,
        k10FPS,
        k12FPS,
        k16FPS,
        k20FPS,
        k40FPS,
        k75FPS,
        k80FPS,
        k100FPS,
        k120FPS,
        k125FPS,
        k150FPS,
        k200FPS,
        k240FPS,
        k250FPS,
        k300FPS,
        k375FPS,
        k400FPS,
        k500FPS,
        k600FPS,
        k750FPS,
        k1200FPS,
        k1500FPS,
        k2000FPS,
        k3000FPS,
        k6000FPS,
        k23_976FPS,
        k29_97FPS,
        k29_97DF,
        k47_952FPS,
        k59_94FPS,
        k44100FPS,
        k48000FPS,
        k90FPS,
        kUserDef,
        kLast
    };

    typedef int64_t MTick;

    // Zero in the UI unit.
    MTime();
    MTime(const MTime&) = default;
    MTime(double value, Unit unit = kFilm);
    ~MTime() = default;
    Unit unit() const { return fUnit; }
    double value() const { return fValue; }
    MStatus setUnit(Unit unit);
    MStatus setValue(double value) {
        fValue = value;
        return MStatus::kSuccess;
    }
    double as(Unit unit) const;
    double asUnits(Unit unit) const { return as(unit); }

    // The unit of time the user interface shows (film, 24 per second, in a new session).
    static Unit uiUnit();
    static MStatus setUIUnit(Unit unit);

    MTime& operator=(const MTime&) = default;
    // Times compare in whole ticks, as the host stores them.
    bool operator==(const MTime& o) const;
    bool operator!=(const MTime& o) const { return !(*this == o); }
    bool operator<=(const MTime& o) const { return !(o < *this); }
    bool operator>=(const MTime& o) const { return !(*this < o); }
    bool operator<(const MTime& o) const;
    bool operator>(const MTime& o) const { return o < *this; }
    MTime operator+(const MTime& o) const;
    MTime& operator+=(const MTime& o);
    MTime operator+(double rhs) const { return MTime(fValue + rhs, fUnit); }
    MTime& operator+=(double rhs) {
        fValue += rhs;
        return *this;
    }
    MTime operator-(const MTime& o) const;
    MTime& operator-=(const MTime& o);
    MTime operator-(double rhs) const { return MTime(fValue - rhs, fUnit); }
    MTime& operator-=(double rhs) {
        fValue -= rhs;
        return *this;
    }
    MTime operator*(double rhs) const { return MTime(fValue * rhs, fUnit); }
    MTime& operator*=(double rhs) {
        fValue *= rhs;
        return *this;
    }
    MTime operator/(double rhs) const { return MTime(fValue / rhs, fUnit); }
    MTime& operator/=(double rhs) {
        fValue /= rhs;
        return *this;
    }

    static const char* className() { return "MTime"; }
    // 141,120,000 ticks per second since Maya 2017.
    static MTick ticksPerSecond();

private:
    double fValue = 0;
    Unit fUnit = kFilm;
};

OPENMAYA_NAMESPACE_CLOSE
