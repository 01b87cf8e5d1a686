#pragma once
// The strand shaping operators of the field grooming pass: bends toward the field direction, waves
// and helices laid along a strand, and turns about the root normal, the strand and the axis between
// normal and field. Each works in place on one strand's vertices (root first) in double precision
// and stores single precision back; the root vertex never moves. Maya-free, so tests reach them
// without a host.

#include <orvo/Yvec3.h>

#include <cstddef>
#include <vector>

namespace YMavoFieldShaping {

// How sinFunc displaces a polyline: sideways along one direction, or wound about the strand.
enum WaveMode { WaveModeWave = 0, WaveModeHelix = 1 };

// The helix value given when no painted helix map applies to a strand.
constexpr float NoHelixValue = -1.0f;

// Most frequency wavyStrand samples for: its dense polyline holds at most 16 points per wave per
// unit length, 16,000 per unit length at this frequency.
constexpr double MaxWaveSampleFrequency = 1000.0;
// Most points of one dense polyline, whatever the strand's length.
constexpr std::size_t MaxWaveSamples = std::size_t(1) << 22;

// Degrees to radians as the rotations convert them.
constexpr double DegreesToRadians = 0.017453292519943295;

// v turned right-handed by angle (radians) about the direction of axis. An axis too short to have a
// direction (squared length up to 1e-20) turns nothing.
Yvec3<double> rotated(const Yvec3<double>& v, const Yvec3<double>& axis, double angle);

// v divided by its length when its squared length exceeds 1e-20; otherwise v.
Yvec3<double> normalised(const Yvec3<double>& v);

// Every vertex after the root turned about the root by angle about axis.
void turnAboutRoot(Yvec3<float>* p, std::size_t n, const Yvec3<double>& axis, double angle);

// Tips the strand rigidly from its root normal toward the field direction by angle (radians).
void follicleBend(Yvec3<float>* p, std::size_t n, double angle, const Yvec3<double>& normal,
                  const Yvec3<double>& field);

// Each segment whose end lies at a fraction t of the strand with bendStart <= t <= bendEnd turns
// everything beyond its start vertex by bendAngleDegrees about normal x field; the turns add up
// toward the tip.
void bend(Yvec3<float>* p, std::size_t n, const Yvec3<double>& normal, const Yvec3<double>& field,
          double bendAngleDegrees, double bendStart, double bendEnd);

// The wave direction used along the normal: the part of the normal perpendicular to the strand's
// mean direction (returned in meanOut), or frameX where the strand runs along its normal.
Yvec3<double> sideVectorAlongNormal(const Yvec3<float>* p, std::size_t n, const Yvec3<double>& normal,
                                    const Yvec3<double>& frameX, Yvec3<double>& meanOut);

// The settings the wave reads.
struct WaveSettings {
    int mode = WaveModeWave;
    bool alongNormal = false;
    // Percentage of the strand's length that stays straight at the root.
    float waveStart = 0.0f;
};

// Displaces the polyline q by |amplitude| sin(2 pi (frequency * s - offset)) at arc length s: along
// direction in the wave mode, about the strand p (n vertices) in the helix mode.
void sinFunc(double frequency, double amplitude, double offset, const Yvec3<double>& direction,
             const Yvec3<float>* p, std::size_t n, float helixValue, const WaveSettings& settings,
             std::vector<Yvec3<float>>& q);

// Points in the dense polyline of a strand of the given length at the given frequency (0: none).
std::size_t waveSampleCount(double frequency, float length);

// Lays a wave or helix onto the strand, keeping its length and vertex count; false (strand
// unchanged) when there is nothing to sample.
bool wavyStrand(Yvec3<float>* p, std::size_t n, double frequency, double amplitude,
                const Yvec3<double>& direction, double offset, float helixValue, const WaveSettings& settings);

// The angle of a ranged rotation: min, or with randomize on (1 - r) min + r max for the draw r.
double rangedAngle(double minimum, double maximum, bool randomize, double draw);

// Arc length of the strand.
float strandLength(const Yvec3<float>* p, std::size_t n);

}  // namespace YMavoFieldShaping
