/*
 * Keeps a box of voxels in one flat array and finds the voxel for a point. setup() fixes the box,
 * the voxel size and the counts that every lookup relies on. A lookup goes from point to cell per
 * axis in quantize(), on to a single index in voxelIndex(), and to the stored voxel in voxel().
 * After a failed setup() the counts are zero, so voxelIndex() finds no cell for a point.
 */
#include "YmMavoSmoothingVolume.h"

#include "YMavoMsg.h"

#include <cmath>
#include <limits>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

namespace {

// Cells per axis, or -1 when the count does not fit the grid's integers.
long long cellsAlong(float minimum, float maximum, double size) {
    // The extra cell holds points on the maximum face: an extent of 10 with size 2.5 gives 5
    // cells, and a point at 10 falls in cell 4.
    const double cells = std::trunc((double(maximum) - double(minimum)) / size) + 1.0;
    // The negated test also catches NaN and infinity, before the cast to an integer.
    if (!(cells < double(std::numeric_limits<int>::max()))) return -1;
    // Corners swapped by more than a whole cell would give a negative count, which becomes 0.
    return cells < 0.0 ? 0 : (long long)cells;
}

}  // namespace

YmMavoSmoothingVolume::YmMavoSmoothingVolume(Yvec3<float> minimum, Yvec3<float> maximum, double voxelSize)
    : m_minimum(minimum), m_maximum(maximum), m_voxelSize(voxelSize) {
    // The result is not passed on; after a failure numVoxels() is 0.
    setup(minimum, maximum, voxelSize);
}

YmMavoSmoothingVolume::~YmMavoSmoothingVolume() = default;

bool YmMavoSmoothingVolume::setup(Yvec3<float> minimum, Yvec3<float> maximum, double voxelSize) {
    m_voxels.clear();
    if (!(voxelSize > 0.0)) {
        m_countX = m_countY = m_countZ = 0;
        yMavoMsg << yMavoError << "YmMavoSmoothingVolume::setup() - voxel size " << voxelSize << " invalid."
                 << std::endl;
        return false;
    }
    m_minimum = minimum;
    m_maximum = maximum;
    m_voxelSize = voxelSize;
    const long long x = cellsAlong(minimum.x, maximum.x, voxelSize);
    const long long y = cellsAlong(minimum.y, maximum.y, voxelSize);
    const long long z = cellsAlong(minimum.z, maximum.z, voxelSize);
    constexpr std::size_t cellBytes = sizeof(YmMavoSmoothingVoxel);
    // The message is written before the counts are reset, and an axis whose count did not fit
    // appears in it as -1.
    auto refuse = [&](const char* total) {
        yMavoMsg << yMavoError << "YmMavoSmoothingVolume::setup() - allocation failed .. attempt to alloc ( " << x
                 << " x " << y << " x " << z << " ) * " << cellBytes << " = " << total << " bytes" << std::endl;
        m_countX = m_countY = m_countZ = 0;
        m_voxels.clear();
        return false;
    };
    if (x < 0 || y < 0 || z < 0) return refuse("too many");
    m_countX = int(x);
    m_countY = int(y);
    m_countZ = int(z);
    // The product of three counts below 2^31 fits in 128 bits; beyond what a vector can hold it is
    // refused before any allocation is tried.
    const unsigned __int128 cells = (unsigned __int128)x * (unsigned __int128)y * (unsigned __int128)z;
    const unsigned __int128 bytes = cells * cellBytes;
    // This test must come before the cast to std::size_t below, which could otherwise cut a huge
    // count down to a small one. The size is printed through long double because std::to_string
    // takes no 128-bit integer.
    if (cells > m_voxels.max_size()) {
        const long double shown = (long double)bytes;
        char text[64];
        std::snprintf(text, sizeof text, "%.0Lf", shown);
        return refuse(text);
    }
    try {
        m_voxels.assign(std::size_t(cells), YmMavoSmoothingVoxel());
    } catch (const std::bad_alloc&) {
        // The cell count has passed the max_size() test, so the byte total fits in 64 bits here.
        return refuse(std::to_string((unsigned long long)bytes).c_str());
    } catch (const std::length_error&) {
        return refuse(std::to_string((unsigned long long)bytes).c_str());
    }
    return true;
}

bool YmMavoSmoothingVolume::isInsideVolume(const Yvec3<float>& point) const {
    const float p[3] = {point.x, point.y, point.z};
    const float a[3] = {m_minimum.x, m_minimum.y, m_minimum.z};
    const float b[3] = {m_maximum.x, m_maximum.y, m_maximum.z};
    for (int k = 0; k < 3; ++k) {
        // Ordering the two bounds lets a box with swapped corners contain the same points as the
        // ordered one.
        const float lo = a[k] < b[k] ? a[k] : b[k];
        const float hi = a[k] < b[k] ? b[k] : a[k];
        // Negated so that a NaN coordinate counts as outside.
        if (!(lo <= p[k] && p[k] <= hi)) return false;
    }
    return true;
}

Yvec3<int> YmMavoSmoothingVolume::quantize(const Yvec3<float>& point) const {
    if (!isInsideVolume(point)) return Yvec3<int>(-1, -1, -1);
    // Uses double arithmetic as the cell count does, so both agree at the faces. With minimum 0
    // and size 2.5, a coordinate of 7 gives 2.8 and so cell 2.
    return Yvec3<int>(int((double(point.x) - m_minimum.x) / m_voxelSize),
                      int((double(point.y) - m_minimum.y) / m_voxelSize),
                      int((double(point.z) - m_minimum.z) / m_voxelSize));
}

long YmMavoSmoothingVolume::voxelIndex(const Yvec3<float>& point) const {
    const Yvec3<int> c = quantize(point);
    const bool inside = isInsideVolume(point);
    // A box given with its corners swapped has no cells on that axis: its points have no cell either.
    const bool inGrid = inside && c.x >= 0 && c.y >= 0 && c.z >= 0 && c.x < m_countX && c.y < m_countY &&
                        c.z < m_countZ;
    if (!inGrid) {
        yMavoMsg << yMavoError << "YmMavoSmoothingVolume::voxelIndex() - point ( " << point.x << ", " << point.y
                 << ", " << point.z << " ) is not in volume" << std::endl;
        return -1;
    }
    // With countY 4 and countZ 5, cell (1, 2, 3) has index (1 * 4 + 2) * 5 + 3 = 33. Widening c.x
    // first keeps the products out of int.
    return (long(c.x) * m_countY + c.y) * m_countZ + c.z;
}

YmMavoSmoothingVoxel& YmMavoSmoothingVolume::voxel(const Yvec3<float>& point) {
    const long index = voxelIndex(point);
    // The size test matters after clear(), when voxelIndex() can still return an index but no
    // voxel is stored.
    if (index < 0 || std::size_t(index) >= m_voxels.size()) {
        // Each outside query gets the null voxel afresh, so what a caller wrote into an earlier one
        // never shows in a later answer.
        thread_local YmMavoSmoothingVoxel null;
        null = YmMavoSmoothingVoxel();
        return null;
    }
    return m_voxels[std::size_t(index)];
}

// Counts and box stay set, so setup() has to run again before voxels can be stored or read by
// index.
void YmMavoSmoothingVolume::clear() { m_voxels.clear(); }
