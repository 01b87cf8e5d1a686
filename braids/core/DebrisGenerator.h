#pragma once
// Debris on a braid: small prototype meshes scattered over the strand hulls. Placement draws per
// strand a number of instances proportional to its hull area and records where on the hull each
// sits, its scale and turn, and which fibers under that spot may carry it; it depends only on the
// hulls and the settings, so it runs once per debris slot. Baking turns the records into one
// transform per instance for the strands' current shape, on the hull or on a fiber.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/BoundScale.h"
#include "core/BraidInput.h"

namespace orvo::trelix {

class FiberBundle;
class Strand;

/// One instance transform: three rows (X_r, Y_r, Z_r, t_r) of the scaled prototype axes and the
/// translation. All zero marks an instance that fiber baking found no fiber for.
struct Transform {
    float m[3][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
};

/// The settings of one debris slot.
struct DebrisProperties {
    /// Expected instances per unit of world-space hull area.
    double DebrisDensity = 0.0;
    /// Half-ranges, in degrees, of the random tilt about the strand and spin about the hull normal.
    double DebrisTiltAngle = 0.0;
    double DebrisSpinAngle = 0.0;
    /// How far below the hull, as a fraction of the section radius, instances reach fibers.
    double DebrisMaxDepth = 0.0;
    double DebrisScaleMin = 1.0;
    double DebrisScaleMax = 1.0;
    /// Shape of the scale distribution (0, 0: uniform).
    double DebrisScaleDistrBalance = 0.0;
    double DebrisScaleDistrBias = 0.0;
    /// Bits 0-1 the flip (none, up, front, up and front), bits 2-4 the axis pair (X/Y, X/Z, Y/Z,
    /// Y/X, Z/X, Z/Y; 6 and 7 as 0 and 1), bits 5-31 the random seed.
    std::int32_t DebrisFrameAndSeed = 0;
};

/// One placed instance.
struct DebrisInstance {
    /// Bits 0-23 the segment j (between samples j and j + 1), bits 24-31 the ring face k.
    std::uint32_t faceId = 0;
    /// Five strand-local fiber picks: bits 0-9 among the first 1023 fibers, 10-17 among the first
    /// 256, 18-23 among 64, 24-27 among 16, 28-29 among 4.
    std::uint32_t fiberIds = 0;
    float u = 0, v = 0, scale = 0, tilt = 0, spin = 0;
    /// Radial place in the strand's unit section, in [1 - DebrisMaxDepth, 1].
    float radius = 0;
};

/// The instances of one debris slot over a braid's strands; empty when either list is.
struct LocalDebrisInstances {
    /// numStrands + 1 entries; strand i owns instances [offsets[i], offsets[i + 1]).
    std::vector<std::uint64_t> offsets;
    std::vector<DebrisInstance> instances;

    bool empty() const { return offsets.empty() || instances.empty(); }
    /// Sizes both lists for `counts` instances per strand; records already at the front stay,
    /// new ones are zero.
    void setNumInstances(std::size_t numStrands, const std::size_t* counts);
};

/// A debris slot refused before anything was placed or baked: the instances (or, for a baked
/// mesh, the items) it asked for, their bytes and the bound they passed; all 0 when none was.
struct DebrisRefusal {
    std::uint64_t instances = 0;
    std::uint64_t bytes = 0;
    std::uint64_t bound = 0;
};

class DebrisGenerator {
public:
    struct Internals;

    /// What one instance holds while its slot is placed and baked: its record, its place in the
    /// placement's shuffle and its baked transform (80 bytes an instance measured at the peak).
    static constexpr std::uint64_t kInstanceBytes = sizeof(DebrisInstance) + sizeof(std::uint32_t) + sizeof(Transform);
    /// The most one debris slot's instances, or its baked mesh, may hold: 1 GiB (about 12.8 million
    /// instances, seconds of placement). Densities come from scenes and prims and have no maximum.
    static constexpr std::uint64_t kMaxDebrisBytes = ScaledBound(std::uint64_t(1) << 30);
    /// The bound `bytes` are weighed against: the least of kMaxDebrisBytes and what the process may
    /// still take (YMemoryHeadroom). Sets `refusal` and returns false past it.
    static bool FitsDebrisBytes(std::uint64_t items, std::uint64_t bytes, DebrisRefusal& refusal);

    DebrisGenerator();
    ~DebrisGenerator();
    DebrisGenerator(const DebrisGenerator&) = delete;
    DebrisGenerator& operator=(const DebrisGenerator&) = delete;

    void setDebrisProperties(const DebrisProperties& properties);
    /// Only NumFibers and FiberTwisting are read.
    void setFiberProperties(const FiberProperties& properties);
    /// Copies the strands twisted by FiberTwisting and their world hulls; the face areas are
    /// recomputed by the next update. For fiber baking these are the strands the bundle grew on.
    void setStrands(const Strand* const* strands, std::size_t count);
    /// Places the current slot's instances on the strands, replacing `out` (left as it is without
    /// strands). Strands of fewer than 2 samples or more than 256 ring vertices get none. The
    /// instances are counted and weighed (kInstanceBytes each) before any is placed: past the bound,
    /// or when an allocation fails, `out` is left empty, refused() says what was asked and false is
    /// returned.
    bool update(LocalDebrisInstances& out);
    /// What the last update refused; all 0 when it refused nothing.
    const DebrisRefusal& refused() const;
    /// One transform per instance on the hull surface.
    void bakeHullInstances(std::vector<Transform>& out, const LocalDebrisInstances& in);
    /// One transform per instance on a fiber of `bundle` (grown on the strands given, in order).
    void bakeFiberInstances(std::vector<Transform>& out, const LocalDebrisInstances& in, const FiberBundle& bundle);

private:
    Internals* m;
};

/// The reordering every bake ends with: groups of four transforms of each of the `numStrands`
/// equal strand blocks at the front are exchanged through a 4 x numStrands matrix, so consecutive
/// runs of the baked array spread over the strands. 0 or more than 16 strands reorder nothing.
void InterleaveStrandInstances(Transform* xforms, std::size_t count, std::size_t numStrands);

/// The bounding box of the transforms' translations; without transforms min is +FLT_MAX and
/// max -FLT_MAX in every component.
void ComputeXformsBBox(float* min, float* max, const Transform* xforms, std::size_t count);

/// The inverse cumulative distribution over [0, 1] of the density whose curve is the quadratic
/// Bezier through (0, 1 - balance), ((bias + 1) / 2, 1 - balance x bias) and (1, 1 + balance),
/// at 257 steps; uniform (table[j] = j / 256) with balance 0.
void ComputeSimpleCDFTable(double (&table)[257], double balance, double bias);
/// A draw from such a table: the entry of the state's top 8 bits, interpolated by its low 56.
double DrawFromCDFTable(const double (&table)[257], std::uint64_t state);

}  // namespace orvo::trelix
