#ifndef TRELIXUSD_UPDATEFLAGS_H
#define TRELIXUSD_UPDATEFLAGS_H
// The bits of a braid procedural's dirty and time-varying flags: inputs that callers mark, stages
// that an update runs, and outputs that the output operations rebuild.
#include <cstdint>

namespace orvo::trelix::usd {

enum UpdateFlags : std::uint32_t {
    InputBraidProperties = 0x1,
    InputRefCurves = 0x2,
    InputCurvesPoints = 0x4,
    InputCurvesSamples = 0x8,
    InputCurvesTopology = 0x10,
    InputDebrisProperties = 0x20,
    InputDeformerPose = 0x40,
    InputDeformerBindPose = 0x80,
    InputWindMotion = 0x100,
    InputRenderMode = 0x200,
    InputWorldXform = 0x400,
    InputMask = 0x7FF,

    StageDebrisInstances = 0x800,
    StageDeformerApply = 0x1000,
    StageDeformerBindings = 0x2000,
    StageStrandsRebuild = 0x4000,
    StageStrandsPose = 0x8000,
    StageStrandsPoints = 0x10000,

    OutputHullTopology = 0x20000,
    OutputHullPoints = 0x40000,
    OutputFiberTopology = 0x80000,
    OutputFiberPoints = 0x100000,
    OutputDebrisTopology = 0x200000,
    OutputDebrisXforms = 0x400000,
    OutputWorldXform = 0x800000,
};

/// The output bits that the input bits (0x1 to 0x400; higher bits are ignored) make stale. With
/// valid reference curves the topology is locked, so points and samples move the outputs without
/// changing their topology.
std::uint32_t IdentifyDirtyOutputFlags(std::uint32_t inputFlags, bool refCurvesValid);

}  // namespace orvo::trelix::usd

#endif
