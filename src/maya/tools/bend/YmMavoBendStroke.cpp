#include "YmMavoBendStroke.h"

#include "YNoiseField.h"

#include <cstdlib>

double YmMavoBendStroke::noise(int set, int range, const Yvec3<float>* point) const {
    if (noiseMode == 0) {
        double v = 0.0;
        if (point && noiseField && set >= 0 && set < kNumNoiseSets) {
            const float p[3] = {point->x, point->y, point->z};
            const float o[3] = {noiseOffsets[set].x, noiseOffsets[set].y, noiseOffsets[set].z};
            const unsigned long octaves = noiseOctaves > 0 ? (unsigned long)noiseOctaves : 0ul;
            v = double(noiseField->value(p, o, noiseScale, octaves, noisePersistence));
        }
        if (range == kSigned) return v;
        if (range == kUnsigned) return (v + 1.0) * 0.5;
        return 0.0;
    }
    if (noiseMode == 1) {
        const double r = drand48();
        if (range == kSigned) return 2.0 * r - 1.0;
        if (range == kUnsigned) return r;
        return 0.0;
    }
    return 0.0;
}

void YmMavoBendStroke::drawNoiseOffsets(int side) {
    for (Yvec3<float>& o : noiseOffsets) {
        o.x = float(drand48()) * float(side);
        o.y = float(drand48()) * float(side);
        o.z = float(drand48()) * float(side);
    }
}
