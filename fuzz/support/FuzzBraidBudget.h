#pragma once
// For the fuzz targets that evaluate braids read from a prim: what one braid's evaluation may
// take. The braid library sizes a braid's fibers and strands from its settings and refuses those
// past its own bounds (gigabytes); an evaluation that large measures the machine, not the code, so
// the targets evaluate a braid only when the bytes its fibers and strands take fit a budget the
// size of a test. The budget bounds bytes, not counts: fiber counts and sample counts in the
// thousands are reached, each when the other is small.

#include <core/BraidSet.h>
#include <core/CurveGenerator.h>
#include <core/FiberBundle.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzzbraidbudget {

/// The bytes one braid evaluation may take for its fibers and its strands' samples.
constexpr std::uint64_t kBraidBytes = std::uint64_t(8) << 20;

/// The length of the control polygon of homogeneous control points (4 doubles each), which no
/// curve over them exceeds.
inline double PolygonLength(const std::vector<double>& cv) {
    double length = 0.0;
    for (std::size_t k = 4; k + 3 < cv.size(); k += 4)
        length += std::sqrt((cv[k] - cv[k - 4]) * (cv[k] - cv[k - 4]) +
                            (cv[k + 1] - cv[k - 3]) * (cv[k + 1] - cv[k - 3]) +
                            (cv[k + 2] - cv[k - 2]) * (cv[k + 2] - cv[k - 2]));
    return length;
}

/// Whether the braid's fibers and strands fit kBraidBytes: its sample count is bounded by its
/// longer curve's polygon at its sampling rate (at most MaxNumSamples, at least 16, as the sampler
/// counts), and its fibers take every array a bundle can hold.
inline bool Fits(const orvo::trelix::SingleBraidData& b) {
    const orvo::trelix::CurveProperties& c = b.curveProperties;
    const double longest = std::max(PolygonLength(b.curve.cvs), PolygonLength(b.refCurve.cvs));
    double samples = std::floor(longest * c.SamplingRate + 1.5);
    if (!(samples >= 0.0)) samples = 0.0;
    samples = std::max(std::min(samples, double(std::max(c.MaxNumSamples, 0))), 16.0);
    if (!(samples <= 1e9)) return false;
    const std::size_t n = static_cast<std::size_t>(samples);
    const std::size_t fibers = static_cast<std::size_t>(std::max(b.fiberProperties.NumFibers, 0));
    const std::uint32_t ring = static_cast<std::uint32_t>(std::clamp(c.NumRadialDiv, 4, 256));
    const std::uint64_t fiberBytes = orvo::trelix::FiberBundle::BytesFor(1, &fibers, &n, 0x3F);
    // The root strand and the layout's strands (3 to 10, as the braid set clamps them).
    const std::uint64_t strands = 1 + std::uint64_t(std::clamp(b.layoutParameters.NumStrands, 3, 10));
    const std::uint64_t strandBytes = strands * orvo::trelix::CurveGenerator::StrandBytes(n, ring);
    return fiberBytes <= kBraidBytes && strandBytes <= kBraidBytes - fiberBytes;
}

}  // namespace fuzzbraidbudget
