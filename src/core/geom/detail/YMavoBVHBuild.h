#pragma once
// Build stages of the spatial-hash hierarchy over caller-owned arrays, in any box precision: the
// grid and keys, the key sort, the radix tree and the box fit. Include only from sources compiled
// with OpenMP.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "YMavoBVH.h"

namespace YMavoBVH {
namespace detail {

// Below this many elements a parallel region costs more than it saves; results do not depend on it.
constexpr std::size_t ParallelMinElements = 16384;

// Entry c holds the bits of c spread apart, bit k moving to bit 3k.
constexpr std::array<std::uint32_t, 1024> MakeMortonLut() {
    std::array<std::uint32_t, 1024> lut{};
    for (std::uint32_t c = 0; c < 1024; ++c) {
        std::uint32_t v = 0;
        for (int k = 0; k < 10; ++k) v |= ((c >> k) & 1u) << (3 * k);
        lut[c] = v;
    }
    return lut;
}
inline constexpr std::array<std::uint32_t, 1024> sMortonLut = MakeMortonLut();

/// Cell grid of the bounds: one scale for all axes (cubic cells of the largest extent / 1024) and
/// each axis's shift inside a 3-bit code group (2 for the largest extent).
template <class T>
struct SpatialGrid {
    T min[3];
    double scale;
    unsigned shift[3];
};

/// Grid of the bounds min, max (finite, extents not overflowing).
template <class T>
SpatialGrid<T> MakeSpatialGrid(const T* mn, const T* mx) {
    SpatialGrid<T> grid;
    const T e[3] = {mx[0] - mn[0], mx[1] - mn[1], mx[2] - mn[2]};
    T largest;
    if (e[2] > std::max(e[0], e[1])) {
        largest = e[2];
        grid.shift[2] = 2;
        grid.shift[0] = e[0] > e[1] ? 1 : 0;
        grid.shift[1] = 1 - grid.shift[0];
    } else if (e[1] > e[0]) {
        largest = e[1];
        grid.shift[1] = 2;
        grid.shift[0] = e[2] <= e[0] ? 1 : 0;
        grid.shift[2] = 1 - grid.shift[0];
    } else {
        largest = e[0];
        grid.shift[0] = 2;
        grid.shift[2] = e[1] <= e[2] ? 1 : 0;
        grid.shift[1] = 1 - grid.shift[2];
    }
    for (int a = 0; a < 3; ++a) grid.min[a] = mn[a];
    // Largest scale whose product with the extent stays below 2^53, so that bits 43-52 of a scaled
    // offset are its cell. An extent of 0 gives an infinite quotient, stepped down to the largest
    // finite double, which puts every element in cell 0. Inverted element boxes can make the extent
    // negative; they are treated like a point.
    const double two53 = 9007199254740992.0;
    const double g = largest > 0 ? double(largest) : 0.0;
    double s = two53 / g;
    while (!(g * s < two53)) s = std::nextafter(s, 0.0);
    grid.scale = s;
    return grid;
}

/// 30-bit Morton code of a position in the grid.
template <class T>
inline std::uint32_t SpatialCode(const SpatialGrid<T>& grid, const T* p) {
    const double two53 = 9007199254740992.0;
    std::uint32_t code = 0;
    for (int a = 0; a < 3; ++a) {
        const T d = p[a] - grid.min[a];
        const double x = double(d) * grid.scale;
        // Inside the bounds x lies in [0, 2^53); the clamps only guard positions outside them.
        std::uint64_t c = 0;
        if (!(x < two53)) {
            c = 1023;
        } else if (x > 0) {
            c = (static_cast<std::uint64_t>(x) >> 43) & 1023u;
        }
        code |= sMortonLut[c] << grid.shift[a];
    }
    return code;
}

/// keys[i] = code of element i's position << 32 | i for n elements; position(i, p) writes element i's
/// three coordinates to p.
template <class T, class Position>
void ComputeSpatialHashesOf(BVHArray<std::uint64_t>& keys, const SpatialGrid<T>& grid, std::size_t n,
                            const Position& position) {
    keys.resize(n);
    std::uint64_t* out = keys.data();
    const std::int64_t count = static_cast<std::int64_t>(n);
#pragma omp parallel for schedule(static) if (n >= ParallelMinElements)
    for (std::int64_t i = 0; i < count; ++i) {
        T p[3];
        position(std::size_t(i), p);
        out[i] = std::uint64_t(SpatialCode(grid, p)) << 32 | std::uint64_t(i);
    }
}

/// Stable radix sort of keys by bits 32-61; keys that start in element order end fully ascending.
/// scratch, when given, is room for scratchKeys keys (at least keys.size(); 8-byte aligned, not
/// overlapping keys) that the sort uses instead of arrays of its own; its contents are lost.
void SortHashes(BVHArray<std::uint64_t>& keys, std::uint64_t* scratch = nullptr, std::size_t scratchKeys = 0);

/// Binary radix tree of the sorted keys cut at leafSize; turns the keys into element numbers.
void InitBVHUsingSpatialHash(BVHArray<Node>& nodes, BVHArray<std::uint64_t>& keys, std::size_t leafSize);

// Fits the box of leaf node k over its elements.
template <class T, class AddElement>
inline void FitLeafBox(const Node& node, const std::uint64_t* indices, T* box, const AddElement& addElement) {
    const T big = std::numeric_limits<T>::max();
    box[0] = box[1] = box[2] = big;
    box[3] = box[4] = box[5] = -big;
    for (std::uint32_t j = node.begin(); j < node.end(); ++j) addElement(box, j, indices[j]);
}

// Fits the box of interior node k over its (fitted) children.
template <class T>
inline void FitInteriorBox(const Node& node, T* bboxes, std::size_t k) {
    T* box = bboxes + 6 * k;
    const T* l = bboxes + 6 * std::size_t(node.left());
    const T* r = bboxes + 6 * std::size_t(node.right());
    for (int a = 0; a < 3; ++a) {
        box[a] = std::min(l[a], r[a]);
        box[a + 3] = std::max(l[a + 3], r[a + 3]);
    }
}

// Fits the boxes of the pre-order node range [first, last]: the leaves first, in pre-order and so by
// ascending leaf-order position, then the interior nodes from the last, each after its children.
template <class T, class AddElement>
inline void FitNodeRange(const Node* nodes, const std::uint64_t* indices, T* bboxes, std::size_t first,
                         std::size_t last, const AddElement& addElement) {
    for (std::size_t k = first; k <= last; ++k) {
        if (nodes[k].isLeaf()) FitLeafBox(nodes[k], indices, bboxes + 6 * k, addElement);
    }
    for (std::size_t k = last + 1; k-- > first;) {
        if (!nodes[k].isLeaf()) FitInteriorBox(nodes[k], bboxes, k);
    }
}

// Largest element count of a subtree the box fit hands to one thread as a whole.
constexpr std::size_t FitGrain = 4096;

/// Sets every node box, children before parents; addElement(box, j, element) widens a leaf box by the
/// element at leaf-order position j, each position being visited exactly once, and within a subtree
/// of at most FitGrain elements by ascending position (so addElement may read ahead). Large trees fit
/// those subtrees in parallel, then the nodes above them; the boxes are the same either way.
template <class T, class AddElement>
void FitNodeBoxes(const BVHArray<Node>& nodes, const BVHArray<std::uint64_t>& indices, BVHArray<T>& bboxes,
                  const AddElement& addElement) {
    bboxes.resize(6 * nodes.size());
    const Node* tree = nodes.data();
    const std::uint64_t* order = indices.data();
    T* boxes = bboxes.data();
    if (nodes.empty()) return;
    if (indices.size() < ParallelMinElements) {
        FitNodeRange(tree, order, boxes, 0, nodes.size() - 1, addElement);
        return;
    }
    // The leaf-order positions under node k: from its leftmost leaf's first to its rightmost leaf's end.
    const auto elementCount = [tree](std::uint32_t k) {
        std::uint32_t first = k, last = k;
        while (!tree[first].isLeaf()) first = tree[first].left();
        while (!tree[last].isLeaf()) last = tree[last].right();
        return std::size_t(tree[last].end() - tree[first].begin());
    };
    // Subtree roots, and the nodes above them in pre-order.
    std::vector<std::uint32_t> roots, upper, stack{0};
    while (!stack.empty()) {
        const std::uint32_t k = stack.back();
        stack.pop_back();
        if (tree[k].isLeaf() || elementCount(k) <= FitGrain) {
            roots.push_back(k);
            continue;
        }
        upper.push_back(k);
        stack.push_back(tree[k].right());
        stack.push_back(tree[k].left());
    }
    // Subtrees differ in size: they are handed out one at a time.
    const std::int64_t count = static_cast<std::int64_t>(roots.size());
#pragma omp parallel for schedule(dynamic, 1)
    for (std::int64_t i = 0; i < count; ++i) {
        // A subtree is the contiguous pre-order range up to its rightmost leaf.
        const std::uint32_t first = roots[std::size_t(i)];
        std::uint32_t last = first;
        while (!tree[last].isLeaf()) last = tree[last].right();
        FitNodeRange(tree, order, boxes, first, last, addElement);
    }
    for (std::size_t i = upper.size(); i-- > 0;) FitInteriorBox(tree[upper[i]], boxes, upper[i]);
}

}  // namespace detail
}  // namespace YMavoBVH
