#include "core/Voronoi.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvo::trelix {

VoronoiDiagram::~VoronoiDiagram() = default;

namespace {

using u128 = unsigned __int128;
using i128 = __int128;

constexpr std::int64_t kGrid = 16383;
constexpr double kPi = 3.14159265358979323846;

// Generator ids 0 to 3 are the sides of the square [-1, 1]^2 (y = -1, x = 1, y = 1, x = -1); id
// 4 + i is site i.
constexpr std::uint32_t kFirstSite = 4;
constexpr std::uint32_t kOutside = 2;  // the vertex lies outside the unit disk
constexpr std::uint32_t kPositive = 1;  // orientation of the vertex on its bisector

struct Site {
    double x, y;
    std::int32_t ix, iy;
};

// A vertex V = N / (2 den) in grid units, kept exactly: every topological test is made on N and
// den with 128-bit integers.
struct Vertex {
    double x, y;
    std::int64_t nx, ny;
    std::uint64_t den;
    u128 key;  // |2 den (g0 - V)|^2: the scaled squared distance to the first generator
    std::uint32_t g0, g1, g2;
    std::uint32_t flags;
};

// The triangular numbers j (j - 1) / 2 below 2048 as a bit set, and per word the count of those
// below its first bit: a generator pair (i, j), i < j, is bit j (j - 1) / 2 + i.
struct TriangularTables {
    std::uint64_t words[32];
    std::uint32_t before[32];
};

constexpr TriangularTables makeTriangularTables() {
    TriangularTables t{};
    for (std::uint32_t m = 1; m * (m - 1) / 2 < 2048; ++m) {
        const std::uint32_t v = m * (m - 1) / 2;
        t.words[v / 64] |= std::uint64_t(1) << (v % 64);
    }
    std::uint32_t count = 0;
    for (int w = 0; w < 32; ++w) {
        t.before[w] = count;
        for (int b = 0; b < 64; ++b) count += (t.words[w] >> b) & 1u;
    }
    return t;
}

constexpr TriangularTables sTriangular = makeTriangularTables();

void decodePair(std::uint32_t bit, std::uint32_t& i, std::uint32_t& j) {
    const std::uint32_t w = bit / 64, b = bit % 64;
    const std::uint64_t upTo = b == 63 ? ~std::uint64_t(0) : (std::uint64_t(1) << (b + 1)) - 1;
    j = sTriangular.before[w] + static_cast<std::uint32_t>(__builtin_popcountll(sTriangular.words[w] & upTo));
    i = bit - j * (j - 1) / 2;
}

std::int32_t snapCoordinate(double v) {
    const double r = std::round(v * static_cast<double>(kGrid));  // halves away from zero
    if (!(r >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
          r <= static_cast<double>(std::numeric_limits<std::int32_t>::max())))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

u128 scaledDistance2(const Vertex& v, std::int64_t sx, std::int64_t sy) {
    const i128 dx = static_cast<i128>(2 * v.den) * sx - v.nx;
    const i128 dy = static_cast<i128>(2 * v.den) * sy - v.ny;
    return static_cast<u128>(dx * dx) + static_cast<u128>(dy * dy);
}

void setPosition(Vertex& v) {
    const double scale = static_cast<double>(v.den) * 2.0 * static_cast<double>(kGrid);
    v.x = static_cast<double>(v.nx) / scale;
    v.y = static_cast<double>(v.ny) / scale;
}

// One clipped edge of a cell, counter-clockwise: output vertex indices and whether each end lies on
// the circle.
struct CellSegment {
    std::uint32_t cell;
    std::uint64_t from, to;
    bool fromOnCircle, toOnCircle;
};

}  // namespace

struct VoronoiBuilder {
    std::vector<Site> sites;
    std::vector<Vertex> vertices;
    std::vector<std::uint64_t> words;  // the generator pair bit set, then the sorted edge keys
    // Scratch of one pass's output.
    std::vector<double> outVertices;
    std::vector<std::uint64_t> outOffsets, outCycles;
    std::vector<std::int64_t> outIndexOf;
    std::vector<CellSegment> segments;
    std::vector<double> centroids;
};

VoronoiBuilder* VoronoiBuilderMake() {
    return new VoronoiBuilder();
}

void VoronoiBuilderDelete(VoronoiBuilder* builder) {
    delete builder;
}

namespace {

void resetToCorners(VoronoiBuilder& B) {
    B.vertices.clear();
    const std::int64_t c[4][2] = {{-kGrid, -kGrid}, {kGrid, -kGrid}, {kGrid, kGrid}, {-kGrid, kGrid}};
    const std::uint32_t sides[4][2] = {{3, 0}, {0, 1}, {1, 2}, {2, 3}};
    const Site& s0 = B.sites[0];
    for (int k = 0; k < 4; ++k) {
        Vertex v{};
        v.den = 2;
        v.nx = 4 * c[k][0];
        v.ny = 4 * c[k][1];
        v.g0 = kFirstSite;
        v.g1 = sides[k][0];
        v.g2 = sides[k][1];
        setPosition(v);
        v.key = scaledDistance2(v, s0.ix, s0.iy);
        B.vertices.push_back(v);
    }
}

void togglePair(std::vector<std::uint64_t>& bits, std::uint32_t a, std::uint32_t b) {
    const std::uint32_t i = std::min(a, b), j = std::max(a, b);
    const std::uint32_t bit = j * (j - 1) / 2 + i;
    bits[bit / 64] ^= std::uint64_t(1) << (bit % 64);
}

// Inserts site `index`: removes the vertices it is strictly closer to than their generators and
// closes the hole with the vertices of its cell. False on a degenerate vertex (parallel bisectors).
bool insertSite(VoronoiBuilder& B, std::uint32_t index) {
    const std::uint32_t K = kFirstSite + index;
    const Site& k = B.sites[index];
    B.words.assign(32, 0);
    std::size_t keep = 0;
    for (std::size_t n = 0; n < B.vertices.size(); ++n) {
        Vertex v = B.vertices[n];
        const u128 d = scaledDistance2(v, k.ix, k.iy);
        if (d < v.key) {
            togglePair(B.words, v.g0, v.g1);
            togglePair(B.words, v.g0, v.g2);
            togglePair(B.words, v.g1, v.g2);
            if (n >= 4) continue;  // removed; the square's corners stay with the new site
            v.g0 = K;
            v.key = d;
        }
        B.vertices[keep++] = v;
    }
    B.vertices.resize(keep);
    for (std::uint32_t w = 0; w < 32; ++w)
        for (std::uint64_t bits = B.words[w]; bits != 0; bits &= bits - 1) {
            std::uint32_t i, j;
            decodePair(w * 64 + static_cast<std::uint32_t>(__builtin_ctzll(bits)), i, j);
            if (j < kFirstSite) continue;  // two sides meet at a corner, which stays
            const Site& b = B.sites[j - kFirstSite];
            const std::int64_t Ax = k.ix, Ay = k.iy, Bx = b.ix, By = b.iy;
            const std::int64_t Dx = Bx - Ax, Dy = By - Ay;
            i128 num, den;
            bool positive;
            if (i < kFirstSite) {
                if (i == 1 || i == 3) {
                    const std::int64_t X = i == 1 ? kGrid : -kGrid;
                    num = Ax + Bx - 2 * X;
                    den = 2 * Dy;
                } else {
                    const std::int64_t Y = i == 2 ? kGrid : -kGrid;
                    num = 2 * Y - Ay - By;
                    den = 2 * Dx;
                }
                if (den < 0) {
                    num = -num;
                    den = -den;
                }
                positive = num > 0;
            } else {
                const Site& c = B.sites[i - kFirstSite];
                const std::int64_t Cx = c.ix, Cy = c.iy;
                const i128 cross = static_cast<i128>(Dx) * (Cy - Ay) - static_cast<i128>(Dy) * (Cx - Ax);
                num = static_cast<i128>(Cx - Ax) * (Cx - Bx) + static_cast<i128>(Cy - Ay) * (Cy - By);
                den = 2 * cross;
                positive = cross > 0;
                if (den < 0) {
                    num = -num;
                    den = -den;
                }
            }
            if (den == 0) return false;
            Vertex v{};
            v.den = static_cast<std::uint64_t>(den);
            v.nx = static_cast<std::int64_t>((Ax + Bx) * den - 2 * num * Dy);
            v.ny = static_cast<std::int64_t>((Ay + By) * den + 2 * num * Dx);
            v.g0 = K;
            v.g1 = j;
            v.g2 = i;
            v.flags = positive ? kPositive : 0;
            setPosition(v);
            v.key = scaledDistance2(v, Ax, Ay);
            B.vertices.push_back(v);
        }
    return true;
}

double circleAngle(const double* p) {
    return std::atan2(p[1], p[0]);
}

std::uint64_t addOutputVertex(VoronoiBuilder& B, double x, double y) {
    B.outVertices.push_back(x);
    B.outVertices.push_back(y);
    return B.outVertices.size() / 2 - 1;
}

bool samePosition(const Vertex& p, const Vertex& q) {
    return static_cast<i128>(p.nx) * static_cast<i128>(q.den) == static_cast<i128>(q.nx) * static_cast<i128>(p.den) &&
           static_cast<i128>(p.ny) * static_cast<i128>(q.den) == static_cast<i128>(q.ny) * static_cast<i128>(p.den);
}

// Where four or more sites are cocircular the construction makes one vertex per triple at the same
// place, joined by edges of length zero: they become one output vertex and those edges are dropped.
std::size_t representative(const VoronoiBuilder& B, std::size_t vertex) {
    for (std::size_t m = 4; m < vertex; ++m)
        if (!(B.vertices[m].flags & kOutside) && samePosition(B.vertices[m], B.vertices[vertex])) return m;
    return vertex;
}

std::uint64_t outputIndexOf(VoronoiBuilder& B, std::size_t vertex) {
    vertex = representative(B, vertex);
    if (B.outIndexOf[vertex] < 0)
        B.outIndexOf[vertex] =
            static_cast<std::int64_t>(addOutputVertex(B, B.vertices[vertex].x, B.vertices[vertex].y));
    return static_cast<std::uint64_t>(B.outIndexOf[vertex]);
}

// Cuts the edge from vertex p to vertex q (counter-clockwise in `cell`) to the unit disk and records
// it in both cells.
void addClippedEdge(VoronoiBuilder& B, std::uint32_t cell, std::uint32_t neighbour, std::size_t p, std::size_t q) {
    const Vertex& S = B.vertices[p];
    const Vertex& E = B.vertices[q];
    const bool sIn = !(S.flags & kOutside), eIn = !(E.flags & kOutside);
    if (samePosition(S, E)) return;
    CellSegment seg{cell, 0, 0, false, false};
    // A vertex of the diagram that lies on the circle (within rounding) ends a straight run of the
    // boundary as a crossing point does: the walk goes on along the circle from it.
    const auto touches = [](const Vertex& v) { return v.x * v.x + v.y * v.y >= 1.0 - 1e-12; };
    if (sIn && eIn) {
        seg.from = outputIndexOf(B, p);
        seg.to = outputIndexOf(B, q);
        seg.fromOnCircle = touches(S);
        seg.toOnCircle = touches(E);
    } else {
        const double dx = E.x - S.x, dy = E.y - S.y;
        const double a = dx * dx + dy * dy, b = 2.0 * (S.x * dx + S.y * dy), c = S.x * S.x + S.y * S.y - 1.0;
        double disc = b * b - 4.0 * a * c;
        if (!(a > 0.0)) return;  // a point outside the disk
        if (sIn || eIn)
            disc = std::max(disc, 0.0);  // an end inside: rounding must not lose the crossing
        else if (!(disc > 0.0))
            return;  // the line misses the disk or touches it in one point
        const double root = std::sqrt(disc);
        double s0 = (-b - root) / (2.0 * a), s1 = (-b + root) / (2.0 * a);
        if (!sIn && !eIn && !(s0 > 0.0 && s1 < 1.0 && s0 < s1)) return;
        auto onCircle = [&](double s) {
            double x = S.x + s * dx, y = S.y + s * dy;
            const double r = std::sqrt(x * x + y * y);
            return addOutputVertex(B, x / r, y / r);
        };
        s0 = std::min(std::max(s0, 0.0), 1.0);
        s1 = std::min(std::max(s1, 0.0), 1.0);
        if (sIn) {
            seg.from = outputIndexOf(B, p);
            seg.fromOnCircle = touches(S);
        } else {
            seg.from = onCircle(s0);
            seg.fromOnCircle = true;
        }
        if (eIn) {
            seg.to = outputIndexOf(B, q);
            seg.toOnCircle = touches(E);
        } else {
            seg.to = onCircle(s1);
            seg.toOnCircle = true;
        }
    }
    B.segments.push_back(seg);
    B.segments.push_back({neighbour, seg.to, seg.from, seg.toOnCircle, seg.fromOnCircle});
}

// True when, walking cell `a`'s boundary counter-clockwise along the bisector of a and b (direction
// perp(b - a)), vertex q comes after vertex p. Exact.
bool comesAfter(const VoronoiBuilder& B, std::uint32_t a, std::uint32_t b, const Vertex& p, const Vertex& q) {
    const Site& sa = B.sites[a - kFirstSite];
    const Site& sb = B.sites[b - kFirstSite];
    const i128 px = -(static_cast<i128>(sb.iy) - sa.iy), py = static_cast<i128>(sb.ix) - sa.ix;
    const i128 tp = (p.nx * px + p.ny * py) * static_cast<i128>(q.den);
    const i128 tq = (q.nx * px + q.ny * py) * static_cast<i128>(p.den);
    return tq > tp;
}

// Builds the clipped cells of the current vertices into the output scratch. False when the edges do
// not pair up.
//
// Every pair of a vertex's site generators gives a key. A vertex's first generator is the site
// whose insertion made it, which need not be a cell of both edges the vertex ends: an edge
// between two earlier sites can end at a vertex a later site made. Keys only for the pairs that
// hold the first generator leave such edges with one end, and the cells do not close (random sets
// of four sites already show it).
bool assembleCells(VoronoiBuilder& B, std::uint32_t numSites) {
    B.words.clear();
    for (std::size_t n = 0; n < B.vertices.size(); ++n) {
        Vertex& v = B.vertices[n];
        if (v.x * v.x + v.y * v.y > 1.0) v.flags |= kOutside;
        const std::uint32_t g[3] = {v.g0, v.g1, v.g2};
        for (int s = 0; s < 3; ++s)
            for (int t = s + 1; t < 3; ++t) {
                if (g[s] < kFirstSite || g[t] < kFirstSite) continue;
                const std::uint64_t lo = std::min(g[s], g[t]) - kFirstSite, hi = std::max(g[s], g[t]) - kFirstSite;
                B.words.push_back((lo << 48) | (hi << 40) | n);
            }
    }
    std::sort(B.words.begin(), B.words.end());
    if (B.words.size() % 2 != 0) return false;
    B.outVertices.clear();
    B.segments.clear();
    B.outIndexOf.assign(B.vertices.size(), -1);
    const std::uint64_t pairMask = ~((std::uint64_t(1) << 40) - 1);
    for (std::size_t e = 0; e < B.words.size(); e += 2) {
        const std::uint64_t k0 = B.words[e], k1 = B.words[e + 1];
        if ((k0 & pairMask) != (k1 & pairMask)) return false;
        if (e > 0 && (B.words[e - 1] & pairMask) == (k0 & pairMask)) return false;
        const std::uint32_t a = static_cast<std::uint32_t>(k0 >> 48) + kFirstSite;
        const std::uint32_t b = static_cast<std::uint32_t>((k0 >> 40) & 0xFFu) + kFirstSite;
        const std::size_t p = k0 & ((std::uint64_t(1) << 40) - 1), q = k1 & ((std::uint64_t(1) << 40) - 1);
        if (comesAfter(B, a, b, B.vertices[p], B.vertices[q]))
            addClippedEdge(B, a - kFirstSite, b - kFirstSite, p, q);
        else
            addClippedEdge(B, a - kFirstSite, b - kFirstSite, q, p);
    }

    B.outOffsets.assign(numSites + 1, 0);
    B.outCycles.clear();
    if (B.segments.empty()) {
        // Every site in one place: the cell that holds the corners is the whole disk.
        const std::uint64_t v0 = addOutputVertex(B, 1.0, 0.0), v1 = addOutputVertex(B, -1.0, 0.0);
        const std::uint32_t owner = B.vertices[0].g0 - kFirstSite;
        for (std::uint32_t c = 0; c <= numSites; ++c) {
            B.outOffsets[c] = B.outCycles.size();
            if (c == owner) B.outCycles.insert(B.outCycles.end(), {v0, v1 | kVoronoiArcStep, v0 | kVoronoiArcStep});
        }
        B.outOffsets[numSites] = B.outCycles.size();
        return true;
    }
    std::stable_sort(B.segments.begin(), B.segments.end(),
                     [](const CellSegment& l, const CellSegment& r) { return l.cell < r.cell; });
    std::size_t first = 0;
    for (std::uint32_t c = 0; c < numSites; ++c) {
        B.outOffsets[c] = B.outCycles.size();
        std::size_t last = first;
        while (last < B.segments.size() && B.segments[last].cell == c) ++last;
        if (last > first) {
            // Follow the segments; after one that ends on the circle, run counter-clockwise along
            // the circle to the nearest segment of this cell that starts on it.
            std::size_t current = first;
            B.outCycles.push_back(B.segments[current].from);
            std::size_t steps = 0;
            const std::size_t maxSteps = 2 * (last - first) + 2;
            for (;;) {
                const CellSegment& s = B.segments[current];
                B.outCycles.push_back(s.to);
                std::size_t next = last;
                if (s.toOnCircle) {
                    const double from = circleAngle(&B.outVertices[2 * s.to]);
                    double best = 3.0 * kPi;
                    for (std::size_t o = first; o < last; ++o) {
                        if (!B.segments[o].fromOnCircle) continue;
                        double turn = circleAngle(&B.outVertices[2 * B.segments[o].from]) - from;
                        while (turn < 0.0) turn += 2.0 * kPi;
                        if (turn < best) {
                            best = turn;
                            next = o;
                        }
                    }
                    if (next == last) return false;
                    if (B.segments[next].from != s.to) B.outCycles.push_back(B.segments[next].from | kVoronoiArcStep);
                } else {
                    for (std::size_t o = first; o < last; ++o)
                        if (B.segments[o].from == s.to && !B.segments[o].fromOnCircle) {
                            next = o;
                            break;
                        }
                    if (next == last) return false;
                }
                if (next == first) break;
                current = next;
                if (++steps > maxSteps) return false;
            }
        }
        first = last;
    }
    B.outOffsets[numSites] = B.outCycles.size();
    return true;
}

// Moves every site to its cell's area centroid (circular segments included). A cell without a
// boundary keeps its site.
void moveToCentroids(VoronoiBuilder& B, std::uint32_t numSites) {
    for (std::uint32_t c = 0; c < numSites; ++c) {
        const std::uint64_t begin = B.outOffsets[c], end = B.outOffsets[c + 1];
        if (end - begin < 2) continue;
        double area = 0.0, mx = 0.0, my = 0.0;
        for (std::uint64_t e = begin + 1; e < end; ++e) {
            const double* p = &B.outVertices[2 * (B.outCycles[e - 1] & ~kVoronoiArcStep)];
            const double* q = &B.outVertices[2 * (B.outCycles[e] & ~kVoronoiArcStep)];
            if (B.outCycles[e] & kVoronoiArcStep) {
                const double dx = p[0] - q[0], dy = p[1] - q[1];
                double alpha = std::acos(std::max(-1.0, 1.0 - (dx * dx + dy * dy) / 2.0)) / 2.0;
                if ((p[1] + q[1]) * (p[0] - q[0]) - (p[0] + q[0]) * (p[1] - q[1]) < 0.0) alpha = kPi - alpha;
                area += alpha;
                mx += q[1] - p[1];
                my += p[0] - q[0];
            } else {
                const double a = (p[0] * q[1] - p[1] * q[0]) / 2.0;
                area += a;
                mx += (p[0] + q[0]) * a;
                my += (p[1] + q[1]) * a;
            }
        }
        B.sites[c].x = mx / (3.0 * area);
        B.sites[c].y = my / (3.0 * area);
    }
}

}  // namespace

bool VoronoiBuilderRelax(VoronoiDiagram& diagram, VoronoiBuilder* builder, unsigned passes) {
    const std::uint64_t n = diagram.numSites;
    if (n == 0 || n > kVoronoiMaxSites || !diagram.sites || passes == 0) return false;
    VoronoiBuilder& B = *builder;
    B.sites.resize(n);
    for (std::uint64_t i = 0; i < n; ++i) {
        const double x = diagram.sites[2 * i], y = diagram.sites[2 * i + 1];
        if (!std::isfinite(x) || !std::isfinite(y)) return false;
        const std::int64_t ix = snapCoordinate(x), iy = snapCoordinate(y);
        if (ix * ix + iy * iy > kGrid * kGrid) return false;  // the construction needs sites in the disk
        B.sites[i] = {x, y, 0, 0};
    }
    const auto numSites = static_cast<std::uint32_t>(n);
    for (unsigned pass = 0; pass < passes; ++pass) {
        for (Site& s : B.sites) {
            s.ix = snapCoordinate(s.x);
            s.iy = snapCoordinate(s.y);
        }
        resetToCorners(B);
        for (std::uint32_t i = 1; i < numSites; ++i)
            if (!insertSite(B, i)) return false;
        if (!assembleCells(B, numSites)) return false;
        moveToCentroids(B, numSites);
    }
    diagram.doubleStorage.resize(2 * n + B.outVertices.size());
    for (std::uint64_t i = 0; i < n; ++i) {
        diagram.doubleStorage[2 * i] = B.sites[i].x;
        diagram.doubleStorage[2 * i + 1] = B.sites[i].y;
    }
    std::copy(B.outVertices.begin(), B.outVertices.end(), diagram.doubleStorage.begin() + 2 * n);
    diagram.indexStorage.assign(B.outOffsets.begin(), B.outOffsets.end());
    diagram.indexStorage.insert(diagram.indexStorage.end(), B.outCycles.begin(), B.outCycles.end());
    diagram.sites = diagram.doubleStorage.data();
    diagram.vertices = diagram.doubleStorage.data() + 2 * n;
    diagram.cellOffsets = diagram.indexStorage.data();
    diagram.cellVertices = diagram.indexStorage.data() + n + 1;
    return true;
}

bool VoronoiBuilderUpdate(VoronoiDiagram& diagram, VoronoiBuilder* builder) {
    return VoronoiBuilderRelax(diagram, builder, 101);
}

}  // namespace orvo::trelix
