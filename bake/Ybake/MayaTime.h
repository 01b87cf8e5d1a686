/*
 * Holds a time as a whole tick count plus a fraction, with a unit that matters when a number goes
 * in or comes out. Readers divide the tick total by ticksPerUnit(); setters and arithmetic
 * multiply by it and store through setValueAndUnit() or setTicks(). Two times can therefore be
 * compared or added whatever their units are.
 */
#pragma once
// Times counted in ticks of 1/6000 s, read in a unit of hours, minutes, seconds, milliseconds or a frame rate.
#include <cstdint>
#include <ostream>

namespace Ybake {

class MayaTime {
public:
    // The values index the name table, and value - 5 indexes the rate table, so they cannot be
    // renumbered on their own.
    enum Unit : std::int32_t {
        Invalid = 0, Hours = 1, Minutes = 2, Seconds = 3, Milliseconds = 4,
        FPS15 = 5, FPS24 = 6, FPS25 = 7, FPS30 = 8, FPS48 = 9, FPS50 = 10, FPS60 = 11,
        FPS6000 = 42, UserDef = 43, Last = 44
    };

    MayaTime() = default;
    MayaTime(double value, Unit u) { setValueAndUnit(value, u); }
    // An int first argument counts ticks, a double counts units: MayaTime(24, FPS24) is 24 ticks,
    // MayaTime(24.0, FPS24) is 24 frames or 6000 ticks.
    MayaTime(int ticks, Unit u) : m_ticks(ticks), m_unit(u) {}
    MayaTime(int ticks, Unit u, double fraction) : m_ticks(ticks), m_unit(u), m_fraction(fraction) {}

    static double ticksPerUnit(Unit u);
    static const char* unitName(Unit u);
    static bool validUnit(std::uint32_t u) { return u <= Last; }
    static Unit getUnitForIntegerFPS(int fps);
    /// True when `value` in `u` gives a finite tick total that fits the 32-bit tick count.
    static bool representable(double value, Unit u);

    double value() const { return (m_ticks + m_fraction) / ticksPerUnit(m_unit); }
    // Leaves out the tick fraction, not the fraction of a unit: 375 ticks at FPS24 still give 1.5.
    double rounded() const { return m_ticks / ticksPerUnit(m_unit); }
    double fps() const { return 6000.0 / ticksPerUnit(m_unit); }
    double as(Unit u) const { return (m_ticks + m_fraction) / ticksPerUnit(u); }
    // With secondsPerUnit 0.5, 6000 ticks read as 6000 / 3000 = 2.
    double as(double secondsPerUnit) const { return (m_ticks + m_fraction) / (secondsPerUnit * 6000.0); }
    double totalTicks() const { return m_ticks + m_fraction; }
    int ticks() const { return m_ticks; }
    double fraction() const { return m_fraction; }
    Unit unit() const { return m_unit; }
    void setValue(double value) { setValueAndUnit(value, m_unit); }
    void setValueAndUnit(double value, Unit u);
    void setUIUnit(Unit) {}

    // Units do not take part: 24 frames at FPS24 equal 1 second, both being 6000 ticks.
    bool operator==(const MayaTime& o) const { return totalTicks() == o.totalTicks(); }
    bool operator!=(const MayaTime& o) const { return totalTicks() != o.totalTicks(); }
    bool operator<(const MayaTime& o) const { return totalTicks() < o.totalTicks(); }
    bool operator<=(const MayaTime& o) const { return totalTicks() <= o.totalTicks(); }
    bool operator>(const MayaTime& o) const { return totalTicks() > o.totalTicks(); }
    bool operator>=(const MayaTime& o) const { return totalTicks() >= o.totalTicks(); }

    // The left operand keeps its unit.
    MayaTime& operator+=(const MayaTime& o) { return setTicks(totalTicks() + o.totalTicks()); }
    MayaTime& operator-=(const MayaTime& o) { return setTicks(totalTicks() - o.totalTicks()); }
    // A plain number counts in this time's own unit: adding 1.0 at FPS24 adds 250 ticks.
    MayaTime& operator+=(double x) { return setTicks(totalTicks() + x * ticksPerUnit(m_unit)); }
    MayaTime& operator-=(double x) { return setTicks(totalTicks() - x * ticksPerUnit(m_unit)); }
    MayaTime& operator*=(double x) { return setTicks(totalTicks() * x); }
    MayaTime& operator/=(double x) { return setTicks(totalTicks() / x); }
    MayaTime operator+(const MayaTime& o) const { MayaTime t(*this); return t += o; }
    MayaTime operator-(const MayaTime& o) const { MayaTime t(*this); return t -= o; }
    MayaTime operator+(double x) const { MayaTime t(*this); return t += x; }
    MayaTime operator-(double x) const { MayaTime t(*this); return t -= x; }
    MayaTime operator*(double x) const { MayaTime t(*this); return t *= x; }
    MayaTime operator/(double x) const { MayaTime t(*this); return t /= x; }
    MayaTime& operator++() { return *this += 1.0; }
    MayaTime& operator--() { return *this -= 1.0; }

private:
    MayaTime& setTicks(double s);
    // A default time is one frame at 24 fps.
    std::int32_t m_ticks = 250;
    Unit m_unit = FPS24;
    double m_fraction = 0.0;
};

std::ostream& operator<<(std::ostream& os, const MayaTime& t);

}  // namespace Ybake
