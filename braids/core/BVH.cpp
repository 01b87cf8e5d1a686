#include "core/BVH.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/Mesh.h"

namespace orvo::trelix {

namespace bvhdetail {

namespace {
constexpr std::array<std::uint32_t, 1024> makeMortonLut() {
    std::array<std::uint32_t, 1024> t{};
    for (std::uint32_t i = 0; i < 1024; ++i) {
        std::uint32_t v = 0;
        for (int j = 0; j < 10; ++j) v |= ((i >> j) & 1u) << (3 * j);
        t[i] = v;
    }
    return t;
}
constexpr std::array<std::uint32_t, 1024> sMortonLut = makeMortonLut();
}  // namespace

std::uint32_t MortonSpread(std::uint32_t cell) {
    return sMortonLut[cell & 1023];
}

void GridSetup(int position[3], double& scale, const double min[3], const double max[3]) {
    const double e[3] = {max[0] - min[0], max[1] - min[1], max[2] - min[2]};
    int top;
    if (e[2] > std::max(e[0], e[1]))
        top = 2;
    else if (e[1] > e[0])
        top = 1;
    else
        top = 0;
    const int a = (top + 1) % 3, b = (top + 2) % 3;  // b comes before top in the cycle x -> y -> z
    int second;
    if (e[a] > e[b])
        second = a;
    else if (e[b] > e[a])
        second = b;
    else
        second = b;
    position[top] = 2;
    position[second] = 1;
    position[3 - top - second] = 0;
    const double E = e[top];
    double s = 9007199254740992.0 / E;
    // Lowered one double at a time until s * E truncates below 2^53. Finite extents settle within
    // a step or two; infinite or NaN ones never would, so the search is bounded and then falls
    // back on one cell for everything.
    auto exceeds = [&](double x) {
        const double p = x * E;
        return !(p < 9007199254740992.0) || static_cast<std::uint64_t>(p) > 9007199254740991ull;
    };
    int steps = 0;
    while (exceeds(s) && steps < 64) {
        s = std::nextafter(s, 0.0);
        ++steps;
    }
    if (exceeds(s) || !(s >= 0.0)) s = 0.0;
    scale = s;
}

void ComputeSpatialHashes(std::uint64_t* keys, const double min[3], const double (*positions)[3], std::size_t n,
                          double scale, const int position[3]) {
    const long long count = static_cast<long long>(n);
#pragma omp parallel for schedule(static) if (n >= kParallelPrimitives)
    for (long long i = 0; i < count; ++i) {
        std::uint32_t code = 0;
        for (int a = 0; a < 3; ++a) {
            const double v = (positions[i][a] - min[a]) * scale;
            std::uint32_t c;
            if (!(v >= 0.0))
                c = 0;  // NaN, or below the bounds
            else if (!(v < 9007199254740992.0))
                c = 1023;
            else
                c = static_cast<std::uint32_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(v) >> 43, 1023));
            code |= sMortonLut[c] << position[a];
        }
        keys[i] = static_cast<std::uint64_t>(code) << 32 | static_cast<std::uint64_t>(i);
    }
}

void SortHashes(std::vector<std::uint64_t>& keys) {
    const std::size_t n = keys.size();
    if (n < 2) return;
    // Below a few thousand keys the radix passes' fixed cost (three scans of 8 x 1024 counters)
    // outweighs the sort itself, and a scalp update builds many trees of that size. The comparison
    // sort keeps the radix passes' order: stable, on the same code digits.
    if (n <= 4096) {
        std::stable_sort(keys.begin(), keys.end(), [](std::uint64_t a, std::uint64_t b) {
            return (a >> 32 & 0x3FFFFFFFu) < (b >> 32 & 0x3FFFFFFFu);
        });
        return;
    }
    const std::size_t chunk = ((n + 63) / 64 + 7) / 8 * 64;
    std::vector<std::uint64_t> scratch(n);
    std::vector<std::uint32_t> counts(8 * 1024);
    std::uint64_t* src = keys.data();
    std::uint64_t* dst = scratch.data();
    for (int pass = 0; pass < 3; ++pass) {
        const int shift = 32 + 10 * pass;
#pragma omp parallel for schedule(static) if (n >= kParallelPrimitives)
        for (int c = 0; c < 8; ++c) {
            std::uint32_t* cnt = &counts[1024 * c];
            std::fill(cnt, cnt + 1024, 0u);
            const std::size_t b = std::min(n, c * chunk), e = std::min(n, (c + 1) * chunk);
            for (std::size_t i = b; i < e; ++i) ++cnt[(src[i] >> shift) & 1023];
        }
        std::size_t acc = 0;
        for (int g = 0; g < 1024; ++g)
            for (int c = 0; c < 8; ++c) {
                const std::uint32_t k = counts[1024 * c + g];
                counts[1024 * c + g] = static_cast<std::uint32_t>(acc);
                acc += k;
            }
#pragma omp parallel for schedule(static) if (n >= kParallelPrimitives)
        for (int c = 0; c < 8; ++c) {
            std::uint32_t* off = &counts[1024 * c];
            const std::size_t b = std::min(n, c * chunk), e = std::min(n, (c + 1) * chunk);
            for (std::size_t i = b; i < e; ++i) dst[off[(src[i] >> shift) & 1023]++] = src[i];
        }
        std::swap(src, dst);
    }
    // Three passes leave the result in the scratch array.
    keys.swap(scratch);
}

}  // namespace bvhdetail

namespace {

using namespace bvhdetail;

/// The radix tree of the sorted codes, in preorder: a range is a leaf when its codes are equal or
/// it holds at most leafSize keys, else it splits where its highest differing code bit turns on.
void InitBVHUsingSpatialHash(BVH& bvh, std::size_t n, std::size_t leafSize) {
    std::vector<std::uint32_t> codes(n);
    for (std::size_t i = 0; i < n; ++i) {
        codes[i] = static_cast<std::uint32_t>(bvh.primitives[i] >> 32);
        bvh.primitives[i] &= 0xFFFFFFFFull;
    }
    bvh.nodes.clear();
    bvh.nodes.reserve(2 * n - 1);
    struct Item {
        std::uint32_t lo, hi;
        std::uint32_t parent;  // for a right child: the node whose rightOrEnd it fills
        bool right;
    };
    Item stack[64];
    int top = 0;
    stack[top++] = {0, static_cast<std::uint32_t>(n), 0, false};
    while (top > 0) {
        const Item it = stack[--top];
        const std::uint32_t self = static_cast<std::uint32_t>(bvh.nodes.size());
        if (it.right) bvh.nodes[it.parent].rightOrEnd = self;
        const std::uint32_t a = codes[it.lo], b = codes[it.hi - 1];
        if (a == b || it.hi - it.lo <= leafSize) {
            bvh.nodes.push_back({it.lo | kBVHLeafBit, it.hi});
            continue;
        }
        const int bit = 31 - __builtin_clz(a ^ b);
        const std::uint32_t mask = 1u << bit;
        // Codes in the range share the bits above `bit`, so the ones with it set come last.
        const std::uint32_t m = static_cast<std::uint32_t>(
            std::partition_point(codes.begin() + it.lo, codes.begin() + it.hi,
                                 [&](std::uint32_t c) { return (c & mask) == 0; }) -
            codes.begin());
        bvh.nodes.push_back({self + 1, 0});
        stack[top++] = {m, it.hi, self, true};
        stack[top++] = {it.lo, m, self, false};
    }
}

void unionInto(double* box, const double* a, const double* b) {
    for (int k = 0; k < 3; ++k) {
        box[k] = std::min(a[k], b[k]);
        box[3 + k] = std::max(a[3 + k], b[3 + k]);
    }
}

/// The last node of a subtree in preorder: its rightmost leaf.
std::uint32_t subtreeEnd(const BVH& bvh, std::uint32_t root) {
    std::uint32_t k = root;
    while (!(bvh.nodes[k].leftOrBegin & kBVHLeafBit)) k = bvh.nodes[k].rightOrEnd;
    return k;
}

/// Fits leaves from their primitives' boxes and internal nodes from their children. Subtrees
/// below depth 8 (at most 256) are fitted in parallel; each occupies a contiguous preorder range,
/// walked backwards so children come before parents. The nodes above follow serially.
template <typename LeafBox>
void BVHUpdateBBoxesGeneric(BVH& bvh, LeafBox leafBox) {
    bvh.bboxes.resize(6 * bvh.nodes.size());
    if (bvh.nodes.empty()) return;
    std::vector<std::uint32_t> upper, roots;
    struct Entry {
        std::uint32_t node;
        int depth;
    };
    Entry stack[32];
    int top = 0;
    stack[top++] = {0, 0};
    while (top > 0) {
        const Entry e = stack[--top];
        const BVHNode& nd = bvh.nodes[e.node];
        if (e.depth == 8 || (nd.leftOrBegin & kBVHLeafBit)) {
            roots.push_back(e.node);
            continue;
        }
        upper.push_back(e.node);
        stack[top++] = {nd.rightOrEnd, e.depth + 1};
        stack[top++] = {nd.leftOrBegin, e.depth + 1};
    }
    const long long numRoots = static_cast<long long>(roots.size());
#pragma omp parallel for schedule(static) if (bvh.primitives.size() >= kParallelPrimitives)
    for (long long r = 0; r < numRoots; ++r) {
        const std::uint32_t root = roots[r], last = subtreeEnd(bvh, root);
        for (std::uint32_t k = last + 1; k-- > root;) {
            const BVHNode& nd = bvh.nodes[k];
            double* box = &bvh.bboxes[6 * std::size_t(k)];
            if (nd.leftOrBegin & kBVHLeafBit) {
                box[0] = box[1] = box[2] = 1.7976931348623157e308;
                box[3] = box[4] = box[5] = -1.7976931348623157e308;
                for (std::uint32_t s = nd.leftOrBegin & ~kBVHLeafBit; s < nd.rightOrEnd; ++s)
                    leafBox(box, bvh.primitives[s]);
            } else {
                unionInto(box, &bvh.bboxes[6 * std::size_t(nd.leftOrBegin)], &bvh.bboxes[6 * std::size_t(nd.rightOrEnd)]);
            }
        }
    }
    for (auto it = upper.rbegin(); it != upper.rend(); ++it) {
        const BVHNode& nd = bvh.nodes[*it];
        unionInto(&bvh.bboxes[6 * std::size_t(*it)], &bvh.bboxes[6 * std::size_t(nd.leftOrBegin)],
                  &bvh.bboxes[6 * std::size_t(nd.rightOrEnd)]);
    }
}

void fitBoxes(BVH& bvh, const double (*boxes)[2][3]) {
    BVHUpdateBBoxesGeneric(bvh, [boxes](double* box, std::uint64_t p) {
        for (int k = 0; k < 3; ++k) {
            box[k] = std::min(box[k], boxes[p][0][k]);
            box[3 + k] = std::max(box[3 + k], boxes[p][1][k]);
        }
    });
}

bool startBuild(BVH& bvh, std::size_t count) {
    bvh.nodes.clear();
    bvh.bboxes.clear();
    bvh.primitives.clear();
    if (count > kBVHMaxPrimitives) {
        std::fprintf(stderr, "[Trelix] BVH error: %zu primitives exceed the leaf slot limit\n", count);
        return false;
    }
    return count > 0;
}

void buildFromPositions(BVH& bvh, const double (*positions)[3], std::size_t count, std::size_t leafSize,
                        const double min[3], const double max[3]) {
    int position[3];
    double scale;
    GridSetup(position, scale, min, max);
    bvh.primitives.resize(count);
    ComputeSpatialHashes(bvh.primitives.data(), min, positions, count, scale, position);
    SortHashes(bvh.primitives);
    InitBVHUsingSpatialHash(bvh, count, leafSize);
}

}  // namespace

void BVHBuildFromPoints(BVH& bvh, const double (*points)[3], std::size_t count, std::size_t leafSize) {
    if (!startBuild(bvh, count)) return;
    double min[3], max[3];
    for (int k = 0; k < 3; ++k) min[k] = max[k] = points[0][k];
    for (std::size_t i = 1; i < count; ++i)
        for (int k = 0; k < 3; ++k) {
            min[k] = std::min(min[k], points[i][k]);
            max[k] = std::max(max[k], points[i][k]);
        }
    buildFromPositions(bvh, points, count, leafSize, min, max);
    BVHUpdateBBoxesGeneric(bvh, [points](double* box, std::uint64_t p) {
        for (int k = 0; k < 3; ++k) {
            box[k] = std::min(box[k], points[p][k]);
            box[3 + k] = std::max(box[3 + k], points[p][k]);
        }
    });
}

void BVHBuildFromBBoxes(BVH& bvh, const double (*boxes)[2][3], std::size_t count, std::size_t leafSize,
                        bool fit) {
    if (!startBuild(bvh, count)) return;
    double min[3], max[3];
    for (int k = 0; k < 3; ++k) {
        min[k] = boxes[0][0][k];
        max[k] = boxes[0][1][k];
    }
    std::vector<double> centres(3 * count);
    for (std::size_t i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) {
            min[k] = std::min(min[k], boxes[i][0][k]);
            max[k] = std::max(max[k], boxes[i][1][k]);
            centres[3 * i + k] = (boxes[i][0][k] + boxes[i][1][k]) * 0.5;
        }
    buildFromPositions(bvh, reinterpret_cast<const double(*)[3]>(centres.data()), count, leafSize, min, max);
    if (fit) fitBoxes(bvh, boxes);
}

void BVHBuildFromMesh(BVH& bvh, const Mesh& mesh, std::size_t leafSize) {
    const std::size_t n = mesh.numTriangles();
    if (n == 0) {
        BVHClear(bvh);
        return;
    }
    std::vector<double> boxes(6 * n);
    const long long count = static_cast<long long>(n);
#pragma omp parallel for schedule(static) if (n >= kParallelPrimitives)
    for (long long t = 0; t < count; ++t) {
        const std::uint32_t* tri = &mesh.triangles[3 * t];
        for (int k = 0; k < 3; ++k) {
            const double a = mesh.vertices[3 * tri[0] + k], b = mesh.vertices[3 * tri[1] + k],
                         c = mesh.vertices[3 * tri[2] + k];
            boxes[6 * t + k] = std::min(a, std::min(b, c));
            boxes[6 * t + 3 + k] = std::max(a, std::max(b, c));
        }
    }
    BVHBuildFromBBoxes(bvh, reinterpret_cast<const double(*)[2][3]>(boxes.data()), n, leafSize, true);
}

void BVHUpdateBBoxes(BVH& bvh, const double (*boxes)[2][3]) {
    fitBoxes(bvh, boxes);
}

void BVHClear(BVH& bvh) {
    std::vector<BVHNode>().swap(bvh.nodes);
    std::vector<double>().swap(bvh.bboxes);
    std::vector<std::uint64_t>().swap(bvh.primitives);
}

bool BVHCheckSanity(const BVH& bvh) {
    const std::size_t N = bvh.nodes.size(), P = bvh.primitives.size();
    std::uint64_t nodeSum = 0, primSum = 0;
    std::uint32_t leaves = 0;
    std::vector<std::uint32_t> sizes;
    if (N > 0) {
        std::uint32_t stack[33];
        int top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const std::uint32_t k = stack[--top];
            if (k >= N) break;
            nodeSum += k + 1;
            const BVHNode& nd = bvh.nodes[k];
            if (nd.leftOrBegin & kBVHLeafBit) {
                const std::uint32_t b = nd.leftOrBegin & ~kBVHLeafBit;
                if (!(b < nd.rightOrEnd)) {
                    std::fprintf(stderr, "[Trelix] BVH error: empty leaf (%u)\n", k);
                    return false;
                }
                for (std::uint32_t s = b; s < nd.rightOrEnd && s < P; ++s) primSum += bvh.primitives[s] + 1;
                ++leaves;
                sizes.push_back(nd.rightOrEnd - b);
                continue;
            }
            if (nd.leftOrBegin <= k || nd.rightOrEnd <= k) {
                std::fprintf(stderr, "[Trelix] BVH error: node %u has invalid child id\n", k);
                return false;
            }
            if (top + 2 > 33) break;  // deeper than any built tree: the node sum fails below
            stack[top++] = nd.leftOrBegin;
            stack[top++] = nd.rightOrEnd;
        }
    }
    if (2 * nodeSum != std::uint64_t(N) * (N + 1)) {
        std::fprintf(stderr, "[Trelix] BVH error: some nodes cannot be reached\n");
        return false;
    }
    if (2 * primSum != std::uint64_t(P) * (P + 1)) {
        std::fprintf(stderr, "[Trelix] BVH error: some primitives cannot be reached\n");
        return false;
    }
    std::printf(" BVH status: %d nodes (%d leaves)  %d primitives\n", static_cast<int>(N), static_cast<int>(leaves),
                static_cast<int>(P));
    std::printf(" Leaves: ");
    const std::uint32_t largest = sizes.empty() ? 0 : *std::max_element(sizes.begin(), sizes.end());
    if (largest <= 8) {
        for (std::uint32_t s = 1; s <= 8; ++s)
            std::printf("[%u]:%u  ", s, static_cast<unsigned>(std::count(sizes.begin(), sizes.end(), s)));
    } else {
        const int p = static_cast<int>(std::floor(std::log2(static_cast<double>(largest - 1))));
        const std::uint32_t D = 1u << (p - 2);
        for (std::uint32_t r = 0; r < 8; ++r) {
            const std::uint32_t lo = r * D + 1, hi = (r + 1) * D;
            unsigned c = 0;
            for (std::uint32_t s : sizes) c += s >= lo && s <= hi;
            std::printf("[%u-%u]:%u  ", lo, hi, c);
        }
    }
    std::printf("\n");
    return true;
}

}  // namespace orvo::trelix
