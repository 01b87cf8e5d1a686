#pragma once

// Reading a clump's central curve from the scene, on the thread that owns the scene, so that clump
// application's workers compute from the samples without calling the host.

#include <maya/MDagPath.h>

#include <cstddef>

#include "YMavoSingleClump.h"

/// The curve's start, length, `sampleCount` world points and tangents at even arc lengths, and its
/// transform's scaleY when `wantScale`. A curve that cannot be opened gives samples marked not valid;
/// a failed query is reported through the host's status report and the rest is still read.
YMavoClumpCurveSamples yClumpGatherCurve(const MDagPath& curve, std::size_t sampleCount, bool wantScale);
