// Time, angle and distance units.
#include <maya/MAngle.h>
#include <maya/MDistance.h>
#include <maya/MTime.h>

#include <cmath>

#include "detail/TimeUnits.h"

namespace {

// The UI units are shared by the whole process. Changing one affects later default-constructed
// times and UI conversions, but objects that already exist keep their own unit.
MTime::Unit gTimeUnit = MTime::kFilm;
MAngle::Unit gAngleUnit = MAngle::kDegrees;
MDistance::Unit gDistanceUnit = MDistance::kCentimeters;

// Size of one unit in radians. 0.0 marks an unknown unit, which is safe as a marker because no
// real unit has size zero; the helpers below test for it.
double radiansPer(MAngle::Unit unit) {
    switch (unit) {
        case MAngle::kRadians:
            return 1.0;
        case MAngle::kDegrees:
            return M_PI / 180.0;
        case MAngle::kAngMinutes:
            return M_PI / (180.0 * 60.0);
        case MAngle::kAngSeconds:
            return M_PI / (180.0 * 3600.0);
        default:
            return 0.0;
    }
}

// Size of one unit in centimetres, with the same 0.0 marker. One foot in inches is 30.48 / 2.54 =
// 12.
double centimetresPer(MDistance::Unit unit) {
    switch (unit) {
        case MDistance::kInches:
            return 2.54;
        case MDistance::kFeet:
            return 30.48;
        case MDistance::kYards:
            return 91.44;
        case MDistance::kMiles:
            return 160934.4;
        case MDistance::kMillimeters:
            return 0.1;
        case MDistance::kCentimeters:
            return 1.0;
        case MDistance::kKilometers:
            return 100000.0;
        case MDistance::kMeters:
            return 100.0;
        default:
            return 0.0;
    }
}

// Converts a value between two units given the size of each unit in the internal unit.
template <class U>
double convert(double value, U from, U to, double (*per)(U)) {
    // An unknown target would mean dividing by zero, so the result is 0. An unknown source also
    // gives 0, since its size is 0. For example, 48 frames at 24 per second are 48 * (1/24) / 1 =
    // 2 seconds.
    const double p = per(to);
    return p == 0.0 ? 0.0 : value * per(from) / p;
}

// Changes the unit while keeping the quantity the same.
template <class U>
MStatus changeUnit(double& value, U& unit, U to, double (*per)(U)) {
    // Tested first, so that a bad unit leaves both value and unit as they were.
    if (per(to) == 0.0) return MStatus::kInvalidParameter;
    // The conversion needs the old unit, so unit is overwritten only afterwards.
    value = convert(value, unit, to, per);
    unit = to;
    return MStatus::kSuccess;
}

// Replaces a UI unit setting. There is no value to convert, just the check for a known unit.
template <class U>
MStatus setUnitOf(U& target, U unit, double (*per)(U)) {
    if (per(unit) == 0.0) return MStatus::kInvalidParameter;
    target = unit;
    return MStatus::kSuccess;
}

}  // namespace

// Takes the UI unit in force at the moment of construction.
MTime::MTime() : fUnit(uiUnit()) {}

MTime::MTick MTime::ticksPerSecond() {
    return MayaInternal::kTicksPerSecond;
}

MTime::MTime(double value, Unit unit) : fValue(value), fUnit(unit) {}

MStatus MTime::setUnit(Unit unit) {
    return changeUnit(fValue, fUnit, unit, &MayaInternal::secondsPerTimeUnit);
}

// Has no status argument: an unknown unit simply gives 0.
double MTime::as(Unit unit) const {
    return convert(fValue, fUnit, unit, &MayaInternal::secondsPerTimeUnit);
}

// The right operand is converted first, and the result carries the left operand's unit: 1 second
// plus 12 frames at 24 per second is 1.5 seconds.
MTime MTime::operator+(const MTime& o) const {
    return MTime(fValue + o.as(fUnit), fUnit);
}
MTime MTime::operator-(const MTime& o) const {
    return MTime(fValue - o.as(fUnit), fUnit);
}

MTime& MTime::operator+=(const MTime& o) {
    fValue += o.as(fUnit);
    return *this;
}

MTime& MTime::operator-=(const MTime& o) {
    fValue -= o.as(fUnit);
    return *this;
}

// Compares whole ticks instead of the stored doubles, so 24 frames at 24 per second equal 1 second
// despite different units and rounding. Times that round to the same tick count as equal.
bool MTime::operator==(const MTime& o) const {
    return MayaInternal::ticksOf(*this) == MayaInternal::ticksOf(o);
}

// Uses the same rounding as operator==, so two times can't be both equal and ordered.
bool MTime::operator<(const MTime& o) const {
    return MayaInternal::ticksOf(*this) < MayaInternal::ticksOf(o);
}

MTime::Unit MTime::uiUnit() {
    return gTimeUnit;
}

MStatus MTime::setUIUnit(Unit unit) {
    return setUnitOf(gTimeUnit, unit, &MayaInternal::secondsPerTimeUnit);
}

MStatus MAngle::setUnit(Unit unit) {
    return changeUnit(fValue, fUnit, unit, radiansPer);
}

double MAngle::as(Unit unit, MStatus* status) const {
    // A result of 0 can be a true zero or the mark of an unknown unit; the status tells which.
    if (status) *status = radiansPer(unit) == 0.0 ? MStatus::kInvalidParameter : MStatus::kSuccess;
    return convert(fValue, fUnit, unit, radiansPer);
}

MAngle::Unit MAngle::uiUnit() {
    return gAngleUnit;
}

MStatus MAngle::setUIUnit(Unit unit) {
    return setUnitOf(gAngleUnit, unit, radiansPer);
}

// The internal unit for angles is radians. With the UI set to degrees, an internal value of pi
// comes back as 180.
double MAngle::internalToUI(double internalValue) {
    return MAngle(internalValue, kRadians).as(gAngleUnit);
}
double MAngle::uiToInternal(double uiValue) {
    return MAngle(uiValue, gAngleUnit).as(kRadians);
}

MStatus MDistance::setUnit(Unit unit) {
    return changeUnit(fValue, fUnit, unit, centimetresPer);
}

double MDistance::as(Unit unit, MStatus* status) const {
    if (status) *status = centimetresPer(unit) == 0.0 ? MStatus::kInvalidParameter : MStatus::kSuccess;
    return convert(fValue, fUnit, unit, centimetresPer);
}

MDistance::Unit MDistance::uiUnit() {
    return gDistanceUnit;
}

MStatus MDistance::setUIUnit(Unit unit) {
    return setUnitOf(gDistanceUnit, unit, centimetresPer);
}

// The internal unit for distances is centimetres, so with the initial UI unit both conversions
// leave the number unchanged. With inches, uiToInternal turns 1 into 2.54.
double MDistance::internalToUI(double internalValue) {
    return MDistance(internalValue, kCentimeters).as(gDistanceUnit);
}
double MDistance::uiToInternal(double uiValue) {
    return MDistance(uiValue, gDistanceUnit).as(kCentimeters);
}

namespace MayaInternal {

// Length of one unit in seconds; for frame rates this is the duration of one frame. The time
// functions above pass it to the shared helpers in place of radiansPer or centimetresPer.
double secondsPerTimeUnit(MTime::Unit unit) {
    switch (unit) {
        case MTime::kHours:
            return 3600.0;
        case MTime::kMinutes:
            return 60.0;
        case MTime::kSeconds:
            return 1.0;
        case MTime::kMilliseconds:
            return 0.001;
        case MTime::k15FPS:
            return 1.0 / 15.0;
        case MTime::k24FPS:
            return 1.0 / 24.0;
        case MTime::k25FPS:
            return 1.0 / 25.0;
        case MTime::k30FPS:
            return 1.0 / 30.0;
        case MTime::k48FPS:
            return 1.0 / 48.0;
        case MTime::k50FPS:
            return 1.0 / 50.0;
        case MTime::k60FPS:
            return 1.0 / 60.0;
        case MTime::k2FPS:
            return 1.0 / 2.0;
        case MTime::k3FPS:
            return 1.0 / 3.0;
        case MTime::k4FPS:
            return 1.0 / 4.0;
        case MTime::k5FPS:
            return 1.0 / 5.0;
        case MTime::k6FPS:
            return 1.0 / 6.0;
        case MTime::k8FPS:
            return 1.0 / 8.0;
        case MTime::k10FPS:
            return 1.0 / 10.0;
        case MTime::k12FPS:
            return 1.0 / 12.0;
        case MTime::k16FPS:
            return 1.0 / 16.0;
        case MTime::k20FPS:
            return 1.0 / 20.0;
        case MTime::k40FPS:
            return 1.0 / 40.0;
        case MTime::k75FPS:
            return 1.0 / 75.0;
        case MTime::k80FPS:
            return 1.0 / 80.0;
        case MTime::k100FPS:
            return 1.0 / 100.0;
        case MTime::k120FPS:
            return 1.0 / 120.0;
        case MTime::k125FPS:
            return 1.0 / 125.0;
        case MTime::k150FPS:
            return 1.0 / 150.0;
        case MTime::k200FPS:
            return 1.0 / 200.0;
        case MTime::k240FPS:
            return 1.0 / 240.0;
        case MTime::k250FPS:
            return 1.0 / 250.0;
        case MTime::k300FPS:
            return 1.0 / 300.0;
        case MTime::k375FPS:
            return 1.0 / 375.0;
        case MTime::k400FPS:
            return 1.0 / 400.0;
        case MTime::k500FPS:
            return 1.0 / 500.0;
        case MTime::k600FPS:
            return 1.0 / 600.0;
        case MTime::k750FPS:
            return 1.0 / 750.0;
        case MTime::k1200FPS:
            return 1.0 / 1200.0;
        case MTime::k1500FPS:
            return 1.0 / 1500.0;
        case MTime::k2000FPS:
            return 1.0 / 2000.0;
        case MTime::k3000FPS:
            return 1.0 / 3000.0;
        case MTime::k6000FPS:
            return 1.0 / 6000.0;
        // The NTSC-derived rates run 1000/1001 of their whole-number twins.
        case MTime::k23_976FPS:
            // At this rate 24 frames last 24 * 1001 / 24000 = 1.001 seconds.
            return 1001.0 / 24000.0;
        case MTime::k29_97FPS:
        // Drop-frame changes how frames are numbered, not how long they last, so both share one
        // value.
        case MTime::k29_97DF:
            return 1001.0 / 30000.0;
        case MTime::k47_952FPS:
            return 1001.0 / 48000.0;
        case MTime::k59_94FPS:
            return 1001.0 / 60000.0;
        case MTime::k44100FPS:
            return 1.0 / 44100.0;
        case MTime::k48000FPS:
            return 1.0 / 48000.0;
        case MTime::k90FPS:
            return 1.0 / 90.0;
        // A unit without a case above is treated as unknown: setUnit and setUIUnit refuse it, and
        // as() returns 0. A new unit therefore needs an entry here.
        default:
            return 0.0;
    }
}

// Rounds to the nearest tick, with halves going away from zero, so negative times round as mirror
// images of positive ones. Truncating instead could put a time that falls just short of a tick
// through floating-point error one tick too low and break operator==.
long long ticksOf(const MTime& t) {
    return std::llround(t.as(MTime::kSeconds) * static_cast<double>(kTicksPerSecond));
}

}  // namespace MayaInternal
