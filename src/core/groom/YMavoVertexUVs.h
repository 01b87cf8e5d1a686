#pragma once
// Texture coordinates at every strand vertex: a per-strand attribute of one (u, v) pair per vertex,
// filled by projecting each vertex onto the nearest of several surfaces and blending the UVs of the
// level-1 face there.
#include <orvo/Yvec2.h>
#include <orvo/Yvec3.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "YMavoBVH.h"
#include "YSubdF1Index.h"

class YMavoFur;
class YMavoSubd;
class YMavoSubdPartition;

/// Nearest point over several surfaces: a hierarchy over their boxes prunes whole surfaces, and each
/// surface's own partition finds the point on it.
class YMavoMeshesPartition {
public:
    /// The surfaces are held by reference and must outlive the partition.
    explicit YMavoMeshesPartition(const std::vector<YMavoSubd>& surfaces);
    ~YMavoMeshesPartition();
    YMavoMeshesPartition(const YMavoMeshesPartition&) = delete;
    YMavoMeshesPartition& operator=(const YMavoMeshesPartition&) = delete;

    /// Builds the box hierarchy and the surfaces' partitions.
    void initialize();
    /// The index of the surface nearest to `point` with its level-1 face and (s, t) there; the number
    /// of surfaces (face 0, (0, 0)) when none was found. On equal distances the surface met first wins.
    std::size_t nearestMeshPoint(YSubdF1Index& face, Yvec2<float>& st, const Yvec3<float>& point) const;

private:
    const std::vector<YMavoSubd>& m_surfaces;
    std::vector<std::size_t> m_items;  ///< surface index of each hierarchy item
    std::vector<std::unique_ptr<YMavoSubdPartition>> m_partitions;  ///< by hierarchy item
    YMavoBVH::BVH m_bvh;
};

namespace YMavoVertexUVs {

/// The attribute's flags: resized with the strands, interpolated, displayable, renderable.
constexpr unsigned int kFlags = 0x71;

/// Adds the two-float attribute of one pair per vertex, sized to the strands; false (nothing done)
/// when the name exists, of any type.
bool createAttribute(YMavoFur& fur, const std::string& name);

/// Why a groom was not projected.
enum class Result { Done, Missing, WrongType, WrongDimension };
/// Fills the attribute of every enabled strand's vertices from the nearest surface, in parallel;
/// the groom's vertices go to world space through its surface transformation first.
Result project(YMavoFur& fur, const std::string& name, const std::vector<YMavoSubd>& surfaces,
               const YMavoMeshesPartition& partition);

}  // namespace YMavoVertexUVs
