#pragma once
// What a bind-pose reader takes from a file before the deformer is changed: the whole body is
// read and checked first, so that a refused or damaged file leaves the binding as it was.

#include <orvo/Yhmat3.h>
#include <orvo/Yvec3.h>

#include <map>
#include <string>
#include <vector>

#include "YMavoBindPoseRecords.h"
#include "YMavoGuideCurve.h"
#include "YSubdF1Index.h"

class YMavoGzInput;

namespace YMavoGuideCurveInternal {

/// One curve record of a file.
struct StagedCurve {
    int index = -1;
    Yhmat3<float> surfaceMatrix;
    YSubdF1Index face;
    float u = 0.0f, v = 0.0f;
    std::vector<Yvec3<float>> cvs;
    long base = 0, sub = 0;  // the surface link as the record holds it, before it is packed into `face`
};

/// The strands and curve records of one file.
struct StagedBinding {
    std::map<int, YMavoGCDStrand> strands;
    std::vector<StagedCurve> curves;
};

/// Negates elements 8 to 10 (the third axis), as formats 04 and 05 store it.
inline void flipThirdAxis(Yhmat3<float>& m) {
    m.m[8] = -m.m[8];
    m.m[9] = -m.m[9];
    m.m[10] = -m.m[10];
}

/// An integer of a record: 64-bit in formats 04 and 05 (`wide`), 32-bit in 06.
inline long getInteger(RecordReader& in, bool wide) {
    return wide ? in.get<long>() : static_cast<long>(in.get<int>());
}

/// The surface link of a curve record: base face, sub-face, u and v (doubles, kept as floats).
inline void getSurfaceLink(RecordReader& in, bool wide, StagedCurve& curve) {
    const long base = getInteger(in, wide);
    const long sub = getInteger(in, wide);
    curve.base = base;
    curve.sub = sub;
    curve.face = YSubdF1Index(static_cast<std::uint32_t>(static_cast<std::uint64_t>(base) << 4) |
                              static_cast<std::uint32_t>(sub & 15));
    curve.u = static_cast<float>(in.get<double>());
    curve.v = static_cast<float>(in.get<double>());
}

/// What makes a curve record one the writer cannot have written, or null: a surface matrix or
/// surface parameter that is not a finite number, or a surface link outside what a face index
/// packs (a base face of 28 bits and a sub-face of 4; an unlinked curve is stored as both full).
const char* curveRecordFault(const StagedCurve& curve);

/// True when `count` records of `size` bytes can still be in the stream: the stream's upper
/// bound on the bytes to come, or true when the stream cannot say.
bool countFits(const YMavoGzInput& stream, unsigned long long count, unsigned long long size);

/// Gives each staged record's curve its bind pose and surface link; with `setIndex` also the
/// record's index (format 04 leaves the curve's own).
void applyStagedCurves(std::map<int, YMavoGCDCurve>& curves, const std::vector<StagedCurve>& records,
                       bool setIndex);

/// Reads `count` points of 3 floats, growing the list only as the bytes arrive.
bool readPoints(YMavoGzInput& stream, unsigned long long count, std::vector<Yvec3<float>>& points);

}  // namespace YMavoGuideCurveInternal
