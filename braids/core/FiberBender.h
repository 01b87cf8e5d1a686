#pragma once
// Bends a piece of a fiber out of its bundle: the piece is read as turning angles in a plane that
// leans towards a target direction (from the strand's centreline to its outer hull), the angles
// are smoothed, and the piece is rebuilt segment by segment, each segment turned further towards
// the target in proportion to how much the fiber already turns there. Segment lengths and the
// first point stay.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvo::trelix {

class FiberBender {
public:
    /// Pose scratch, sized by the fibers generator to two entries per strand sample.
    std::vector<double> angles;
    /// One bit per strand sample: the samples a fiber's tips already took.
    std::vector<std::uint32_t> occupancy;

    /// Writes out[1 .. n - 1] from in (which may be out) bent by `amount` towards target - centre.
    /// The blend with a second pose (in2, target2, amount2) is not supported: both must be null.
    void bendFiber(float (*out)[3], const float (*in)[3], const float (*target)[3], const float (*centre)[3],
                   std::size_t n, double amount, const float (*in2)[3] = nullptr,
                   const float (*target2)[3] = nullptr, double amount2 = 0.0);
};

namespace ClumpFibers {
/// Debugging aid: writes each run of equal consecutive non-zero clump ids among `points` as an
/// OBJ tube of radius 0.025 (ids of 0 belong to no clump and are skipped). Nothing is written when
/// the file cannot be opened.
void ExportClumpCurvesAsOBJ(const float (*points)[3], const std::uint32_t* clumpIds, std::size_t count,
                            const char* path);
}  // namespace ClumpFibers

}  // namespace orvo::trelix
