#pragma once
// The braid library's bounding-volume hierarchy, in doubles, over points, boxes or the triangles
// of a mesh. Built without top-down partitioning: 30-bit Morton codes on a 1024^3 grid,
// radix-sorted, turned into a binary radix tree, boxes fitted bottom-up in parallel.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvo::trelix {

struct Mesh;

/// Bit 31 of leftOrBegin marks a leaf, whose primitives are the slots [leftOrBegin & 0x7FFFFFFF,
/// rightOrEnd); an internal node's children are leftOrBegin (always the next node) and
/// rightOrEnd.
struct BVHNode {
    std::uint32_t leftOrBegin;
    std::uint32_t rightOrEnd;
};

/// Nodes are in preorder, node 0 the root; no leaf is empty; primitives with equal codes share a
/// leaf (which may then exceed the leaf size); no path has more than 30 internal nodes.
struct BVH {
    std::vector<BVHNode> nodes;
    /// 6 per node: min x, y, z, max x, y, z.
    std::vector<double> bboxes;
    /// The primitive indices in leaf order (the sort keys while a build runs).
    std::vector<std::uint64_t> primitives;
};

constexpr std::uint32_t kBVHLeafBit = 0x80000000u;
/// Leaf slots have 31 bits: builds over more primitives leave the hierarchy empty with a
/// "[Trelix] " line.
constexpr std::size_t kBVHMaxPrimitives = 0x7FFFFFFFu;

void BVHBuildFromPoints(BVH& bvh, const double (*points)[3], std::size_t count, std::size_t leafSize);
/// Node boxes are fitted only with `fitBoxes`; otherwise `bboxes` stays empty until
/// BVHUpdateBBoxes.
void BVHBuildFromBBoxes(BVH& bvh, const double (*boxes)[2][3], std::size_t count, std::size_t leafSize,
                        bool fitBoxes);
/// Over the mesh's triangles; a mesh without triangles empties the hierarchy, as the other builds
/// do for a count of 0.
void BVHBuildFromMesh(BVH& bvh, const Mesh& mesh, std::size_t leafSize);
/// Refits every node box to new per-primitive boxes on the unchanged tree.
void BVHUpdateBBoxes(BVH& bvh, const double (*boxes)[2][3]);
void BVHClear(BVH& bvh);
/// Structural check with statistics on standard output; false with one "[Trelix] " line on
/// standard error at the first fault.
bool BVHCheckSanity(const BVH& bvh);

namespace bvhdetail {
/// Builds and refits of fewer primitives than this run their loops on the calling thread alone: below
/// it a team costs more in waking and joining than it saves. The tree is the same either way.
constexpr std::size_t kParallelPrimitives = 65536;
/// Grid of the bounds: the interleave position (0, 1, 2) of each axis, and the scale that maps
/// the largest extent just below 2^53.
void GridSetup(int position[3], double& scale, const double min[3], const double max[3]);
/// key = code << 32 | index for every position; non-finite positions land in cell 0 (NaN) or the
/// nearest end cell.
void ComputeSpatialHashes(std::uint64_t* keys, const double min[3], const double (*positions)[3],
                          std::size_t n, double scale, const int position[3]);
/// Ascending sort of the keys' low 62 bits' code digits (bits 32-61), stable: by code, then index.
void SortHashes(std::vector<std::uint64_t>& keys);
std::uint32_t MortonSpread(std::uint32_t cell);
}  // namespace bvhdetail

}  // namespace orvo::trelix
