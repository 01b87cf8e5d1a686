#pragma once

// The eccentricity tool's wave: a strand sampled densely, every sample pushed sideways by a sine of its
// distance along the undisplaced samples (flat along the frame vector, or turning about the strand), the
// waved polyline cut at the strand's former length, a smooth curve fitted through it and the strand's
// vertices written back from that curve. Stateless; calls for different strands may run in parallel.

#include <orvo/Yvec3.h>

#include <vector>

class YMavoStrand;
class YsplineAttr;

class YmMavoEccentricityGlobal {
public:
    /// Moves points 1 .. n-1 by ramp x |amplitude| x sin(2 pi (f s - offset)) along the governing vertex's
    /// frame vector (turned by the phase about the strand unless `wavy`; reversed for an amplitude that is
    /// not positive). Reads the strand only; a strand of fewer than 2 vertices moves nothing.
    static void sinFunc(double frequency, double amplitude, double offset, YMavoStrand* strand, bool wavy,
                        const YsplineAttr& ramp, std::vector<Yvec3<float>>& points);
    /// Waves the strand in place (never its root); with `fixLength`, equal segments adding up to the
    /// length it had before. Null strands and strands of fewer than 2 vertices are left as they are.
    static void wavyStrand(YMavoStrand* strand, double frequency, double amplitude, double offset, bool wavy,
                           const YsplineAttr& ramp, bool fixLength);
};
