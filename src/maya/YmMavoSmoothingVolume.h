#pragma once

// A regular grid of cubic voxels over a box, in which the smoothing tool gathers strand directions.

#include <orvo/Yvec3.h>

#include <cstdint>
#include <vector>

/// One cell: three integers the grid leaves to its user, and the user's accumulated direction.
struct YmMavoSmoothingVoxel {
    std::int32_t cell[3] = {-1, -1, -1};
    float direction[3] = {0.0f, 0.0f, 0.0f};
};

class YmMavoSmoothingVolume {
public:
    YmMavoSmoothingVolume(Yvec3<float> minimum, Yvec3<float> maximum, double voxelSize);
    ~YmMavoSmoothingVolume();

    /// Sizes the grid to the box: floor(extent / size) + 1 cells per axis, all at their initial value.
    /// False, with an error message and no cells, for a size that is not positive or cells that cannot
    /// be allocated.
    bool setup(Yvec3<float> minimum, Yvec3<float> maximum, double voxelSize);
    /// Inside the box, faces included.
    bool isInsideVolume(const Yvec3<float>& point) const;
    /// The cell of the point per axis, (-1, -1, -1) outside.
    Yvec3<int> quantize(const Yvec3<float>& point) const;
    /// The cell's index (z fastest, then y, then x); -1, with an error message, outside.
    long voxelIndex(const Yvec3<float>& point) const;
    /// The cell of the point; outside, the shared null voxel (which callers must not change).
    YmMavoSmoothingVoxel& voxel(const Yvec3<float>& point);
    /// The cell at an index voxelIndex gave; the caller keeps it below numVoxels().
    const YmMavoSmoothingVoxel& voxelAt(std::size_t index) const { return m_voxels[index]; }
    /// Empties the cells, keeping their storage.
    void clear();

    int countX() const { return m_countX; }
    int countY() const { return m_countY; }
    int countZ() const { return m_countZ; }
    std::size_t numVoxels() const { return m_voxels.size(); }

private:
    Yvec3<float> m_minimum;
    Yvec3<float> m_maximum;
    double m_voxelSize = 0.0;
    int m_countX = 0;
    int m_countY = 0;
    int m_countZ = 0;
    std::vector<YmMavoSmoothingVoxel> m_voxels;
};
