#include "core/SegmentDistribution.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/Mesh.h"

namespace orvo::trelix {

namespace {

using Edge = std::pair<std::uint64_t, double>;

inline std::uint64_t countOf(const Edge& e) {
    return e.first >> 32;
}

}  // namespace

void DistributeSegmentsAmongEdges(std::vector<Edge>& edges, std::uint64_t N) {
    if (edges.empty()) return;
    double S = 0.0;
    for (std::size_t i = 0; i < edges.size(); ++i) {
        edges[i].first = i;
        S += edges[i].second;
    }
    if (!(S > 0.0)) {
        // No lengths to share by: all points on the first edge keeps the total exact.
        for (auto& e : edges) e.first = 0;
        edges[0].first = N;
        return;
    }
    const double scale = static_cast<double>(N) / S;
    std::uint64_t sum = 0;
    for (auto& e : edges) {
        const double x = e.second * scale;
        const std::uint64_t c = x < 0.1 ? 0 : std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::floor(x + 0.5)));
        e.first |= c << 32;
        sum += c;
    }
    if (sum != N) {
        const double avg = S / static_cast<double>(N);
        auto key = [avg](const Edge& e) {
            return std::fabs(e.second / static_cast<double>(countOf(e) - 1) - avg);
        };
        if (sum < N) {
            // The edge with the smallest key ranks highest.
            auto cmp = [&](const Edge& a, const Edge& b) { return key(a) > key(b); };
            std::make_heap(edges.begin(), edges.end(), cmp);
            for (std::uint64_t k = sum; k < N; ++k) {
                std::pop_heap(edges.begin(), edges.end(), cmp);
                edges.back().first += std::uint64_t(1) << 32;
                std::push_heap(edges.begin(), edges.end(), cmp);
            }
        } else {
            auto tier = [](const Edge& e) {
                const std::uint64_t c = countOf(e);
                if (c == 0) return 3;
                if (e.second < 0.1) return 2;
                return c == 1 ? 1 : 0;
            };
            auto cmp = [&](const Edge& a, const Edge& b) {
                const int ta = tier(a), tb = tier(b);
                if (ta != tb) return ta > tb;
                return ta == 0 && key(a) > key(b);
            };
            std::make_heap(edges.begin(), edges.end(), cmp);
            for (std::uint64_t k = N; k < sum; ++k) {
                std::pop_heap(edges.begin(), edges.end(), cmp);
                edges.back().first -= std::uint64_t(1) << 32;
                std::push_heap(edges.begin(), edges.end(), cmp);
            }
        }
        // Back into the caller's order, by the packed indices.
        for (std::size_t i = 0; i < edges.size(); ++i)
            while ((edges[i].first & 0xFFFFFFFFu) != i) std::swap(edges[i], edges[edges[i].first & 0xFFFFFFFFu]);
    }
    for (auto& e : edges) e.first = countOf(e);
}

bool FindPathOnMesh(std::vector<std::uint32_t>& path, Heap<double, unsigned long>& heap, std::uint32_t source,
                    std::uint32_t target, const Mesh& mesh) {
    if (!mesh.hasEdgeData()) return false;
    auto startVertex = [&](std::uint32_t h) { return mesh.triangles[3 * std::size_t(h & 0x3FFFFFFFu) + (h >> 30)]; };
    const std::uint32_t va = startVertex(source), vb = startVertex(target);
    const std::size_t V = mesh.numVertices();
    path.assign(3 * V, 0xFFFFFFFFu);
    std::uint32_t* handleOf = path.data();
    std::uint32_t* codeOf = path.data() + V;
    std::uint32_t* pred = path.data() + 2 * V;
    auto dist = [&](std::uint32_t a, std::uint32_t b) {
        const double* p = &mesh.vertices[3 * std::size_t(a)];
        const double* q = &mesh.vertices[3 * std::size_t(b)];
        return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
    };
    heap.clear();
    heap.reserve(V);
    const unsigned long first = heap.push(-dist(vb, va));
    handleOf[vb] = static_cast<std::uint32_t>(first);
    codeOf[first] = target;
    std::vector<std::uint32_t> around;
    while (!heap.empty()) {
        const auto [negF, h] = heap.top();
        heap.pop();
        const std::uint32_t u = startVertex(codeOf[h]);
        const double g = -negF - dist(u, va);
        if (u == va) {
            std::vector<std::uint32_t> chain{va};
            for (std::uint32_t v = va; v != vb; v = pred[v]) chain.push_back(pred[v]);
            const std::uint32_t d = static_cast<std::uint32_t>(chain.size());
            path.assign(chain.begin(), chain.end());
            std::printf("A* %u to %u: %u vertices\n", va, vb, d);
            return true;
        }
        mesh.getVertexNeighbours(around, codeOf[h]);
        for (std::uint32_t e : around) {
            const std::uint32_t z = startVertex(e);
            if (handleOf[z] == 0xFFFFFFFFu) {
                const unsigned long nh = heap.push(-std::numeric_limits<double>::max());
                handleOf[z] = static_cast<std::uint32_t>(nh);
                codeOf[nh] = e;
            } else if (!heap.queued(handleOf[z])) {
                continue;
            }
            const double g2 = g + dist(z, u), f2 = g2 + dist(z, va);
            if (heap.key(handleOf[z]) < -f2) {
                heap.raise(handleOf[z], -f2);
                pred[z] = u;
            }
        }
    }
    std::printf("A*: could not find path from vertex %u to vertex %u\n", va, vb);
    return false;
}

}  // namespace orvo::trelix
