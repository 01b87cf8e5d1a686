#pragma once

// What one bend stroke remembers of a strand from the first drag that touched it: the weight applied
// last, the stroke's random angles (drawn once and then reused), and the strand's shape at that touch.

#include <orvo/Yvec3.h>

#include <vector>

struct YmMavoBendStrandData {
    /// An angle still holding this has not been drawn yet.
    static constexpr double kUnset = 100000.0;

    double weight = 0.0;
    double bendAngle = kUnset;
    bool tangentRotationDone = false;
    double tangentRotationAngle = kUnset;
    bool tangentBendDone = false;
    double tangentBendAngle = kUnset;
    bool affected = false;
    double polarAngle = kUnset;
    double follicleAngle = kUnset;
    std::vector<float> segmentLengths;
    std::vector<Yvec3<float>> originalPositions;

    /// A fresh record of a strand's current shape: every angle unset, both done-flags clear.
    static YmMavoBendStrandData fromStrand(const Yvec3<float>* positions, std::size_t count, double weight);
};
