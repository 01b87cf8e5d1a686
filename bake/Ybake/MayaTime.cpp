/*
 * Turns values in a unit into ticks and times into text. ticksPerUnit() is the common factor: it
 * takes hours to milliseconds from a switch and frame rates from the rate table. setValueAndUnit()
 * and setTicks() saturate the total first, then split it into a whole count and a remainder, so
 * that the two add up to the total again.
 */
#include "MayaTime.h"

#include <cmath>
#include <iostream>
#include <string>

#include "YbakeDiag.h"

namespace Ybake {

namespace {
// Entry i belongs to unit i + 5, so the order must follow the enum: kRates[0] is FPS15 and
// kRates[37] is FPS6000.
const int kRates[38] = {15,  24,  25,  30,  48,  50,  60,  2,   3,   4,    5,    6,    8,    10,   12,   16,   20,  40,  75,
                        80,  100, 120, 125, 150, 200, 240, 250, 300, 375, 400, 500, 600, 750, 1200, 1500, 2000, 3000, 6000};

int rateOf(MayaTime::Unit u) { return (u >= 5 && u <= 42) ? kRates[u - 5] : 0; }

// Keeps a tick total inside the 32-bit tick count: totals beyond it (or not finite) saturate instead of
// converting out of range, which would be undefined.
double clampTicks(double s) {
    if (std::isnan(s)) return 0.0;
    return std::fmax(std::fmin(s, 2147483647.0), -2147483648.0);
}
}  // namespace

double MayaTime::ticksPerUnit(Unit u) {
    switch (u) {
    case Hours: return 21600000.0;
    case Minutes: return 360000.0;
    case Seconds: return 6000.0;
    case Milliseconds: return 6.0;
    default: break;
    }
    // FPS24 gives 6000 / 24 = 250. Invalid, UserDef and Last have rate 0 and count one tick per
    // unit, which keeps value() from dividing by zero.
    const int r = rateOf(u);
    return r ? 6000.0 / r : 1.0;
}

const char* MayaTime::unitName(Unit u) {
    // Static strings keep the returned pointer valid after the call.
    static std::string names[45];
    static const bool ready = [] {
        names[0] = "Invalid", names[1] = "hours", names[2] = "mins", names[3] = "secs", names[4] = "ms";
        for (int i = 5; i <= 42; ++i) names[i] = "@ " + std::to_string(kRates[i - 5]) + "fps";
        names[43] = "UserDef", names[44] = "Last";
        return true;
    }();
    (void)ready;
    return validUnit(static_cast<std::uint32_t>(u)) ? names[u].c_str() : "Invalid";
}

MayaTime::Unit MayaTime::getUnitForIntegerFPS(int fps) {
    for (int u = 5; u <= 42; ++u)
        if (kRates[u - 5] == fps) return Unit(u);
    if (EnvVars::get().verbosity > 1)
        std::cout << "[Bake-" << g_BAKE_KVER << "] warning :: unable to convert given FPS: " << fps
                  << " into Ybake:MayaTime using Ybake::MayaTime::getUnitForIntegerFPS(int)" << std::endl;
    return UserDef;
}

bool MayaTime::representable(double value, Unit u) {
    if (!validUnit(static_cast<std::uint32_t>(u))) return false;
    const double x = value * ticksPerUnit(u);
    return std::isfinite(x) && std::fabs(x) < 2147483000.0;
}

void MayaTime::setValueAndUnit(double value, Unit u) {
    m_unit = validUnit(static_cast<std::uint32_t>(u)) ? u : Invalid;
    const double x = clampTicks(value * ticksPerUnit(m_unit));
    const double r = std::rint(x);
    m_ticks = static_cast<std::int32_t>(r);
    m_fraction = x - r;
}

MayaTime& MayaTime::setTicks(double s) {
    s = clampTicks(s);
    // Rounds up where setValueAndUnit() rounds to nearest: a total of 10.25 is stored here as 11
    // and -0.75, there as 10 and 0.25.
    const double c = std::ceil(s);
    m_ticks = static_cast<std::int32_t>(c);
    m_fraction = s - c;
    return *this;
}

std::ostream& operator<<(std::ostream& os, const MayaTime& t) {
    return os << t.value() << " " << MayaTime::unitName(t.unit());
}

}  // namespace Ybake
