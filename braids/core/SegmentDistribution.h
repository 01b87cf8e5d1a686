#pragma once
// Sharing a number of points among a polygon's edges in proportion to their lengths, the A* path
// search along mesh edges, and the max-heap with stable handles that the search runs on.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace orvo::trelix {

struct Mesh;

/// A max-heap on key whose entries keep stable handles (0, 1, 2, ... from the last clear), so a
/// queued entry's key can be raised.
template <typename Key, typename Handle>
class Heap {
public:
    std::vector<std::pair<Key, Handle>> entries;
    /// Per handle its index in `entries`; all ones once popped.
    std::vector<std::uint64_t> handlePositions;

    virtual ~Heap() = default;

    void clear() {
        entries.clear();
        handlePositions.clear();
    }
    void reserve(std::size_t n) {
        entries.reserve(n);
        handlePositions.reserve(n);
    }
    bool empty() const { return entries.empty(); }
    bool queued(Handle h) const { return handlePositions[h] < entries.size(); }
    Key key(Handle h) const { return entries[handlePositions[h]].first; }
    const std::pair<Key, Handle>& top() const { return entries.front(); }

    Handle push(Key k) {
        const Handle h = static_cast<Handle>(handlePositions.size());
        handlePositions.push_back(entries.size());
        entries.emplace_back(k, h);
        siftUp(entries.size() - 1);
        return h;
    }
    void pop() {
        handlePositions[entries.front().second] = ~std::uint64_t(0);
        entries.front() = entries.back();
        entries.pop_back();
        if (entries.empty()) return;
        handlePositions[entries.front().second] = 0;
        siftDown(0);
    }
    void raise(Handle h, Key k) {
        const std::size_t i = handlePositions[h];
        const Key old = entries[i].first;
        entries[i].first = k;
        if (k > old)
            siftUp(i);
        else
            siftDown(i);
    }

private:
    void place(std::size_t i, const std::pair<Key, Handle>& e) {
        entries[i] = e;
        handlePositions[e.second] = i;
    }
    void siftUp(std::size_t i) {
        const auto e = entries[i];
        while (i > 0 && entries[(i - 1) / 2].first < e.first) {
            place(i, entries[(i - 1) / 2]);
            i = (i - 1) / 2;
        }
        place(i, e);
    }
    void siftDown(std::size_t i) {
        const auto e = entries[i];
        const std::size_t n = entries.size();
        for (;;) {
            std::size_t c = 2 * i + 1;
            if (c >= n) break;
            if (c + 1 < n && entries[c + 1].first > entries[c].first) ++c;
            if (!(entries[c].first > e.first)) break;
            place(i, entries[c]);
            i = c;
        }
        place(i, e);
    }
};

/// Shares `total` points among edges in proportion to their weights with an exact integer total:
/// rounded shares first (none below 0.1), then points added to or taken from the edges whose
/// length per segment is furthest from or nearest to the average, in the order of the standard
/// heap operations. Each pair's first becomes its edge's count. Loop points, tuft rings and stored
/// loop data depend on this exact order. All-zero weights give every point to the first edge.
void DistributeSegmentsAmongEdges(std::vector<std::pair<std::uint64_t, double>>& edges, std::uint64_t total);

/// Shortest edge path (A*, Euclidean lengths) from the source vertex to the target vertex, each
/// named by a half-edge code that starts at it. Needs the mesh's edge data; false without it or
/// when the vertices are not connected. `path` runs from source to target.
bool FindPathOnMesh(std::vector<std::uint32_t>& path, Heap<double, unsigned long>& heap, std::uint32_t source,
                    std::uint32_t target, const Mesh& mesh);

}  // namespace orvo::trelix
