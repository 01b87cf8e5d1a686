#include "vertcopy/YmVertMatch.h"

#include "yfrange/Yfrange.h"
#include "ygmath/Ymath.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace ymVertCopy {

namespace {

// Multipliers of the cell coordinates in the hash keys.
constexpr int64_t kHashX = 16411, kHashY = 16417, kHashZ = 16421;
// Each pass hashes with cells slightly more than twice its radius wide.
constexpr double kCellPerRadius = 2.0078125;
// The radius doubles per pass up to the tolerance; beyond this it can only be a run-away.
constexpr double kMaxRadius = 1e37;

int bucketOf(int64_t ix, int64_t iy, int64_t iz, int nbuckets) {
    const int64_t key = ix * kHashX + iy * kHashY + iz * kHashZ;
    return int(((key % nbuckets) + nbuckets) % nbuckets);
}

int cellOf(double offset, double cell) {
    return int(std::trunc(offset / cell));
}

}  // namespace

std::vector<vert_t> makeRecords(const Yvec3<double>* points, int n, const Yhmat3<double>* m) {
    std::vector<vert_t> out(size_t(std::max(n, 0)));
    for (int k = 0; k < n; ++k) {
        double p[3] = {points[k].x, points[k].y, points[k].z};
        if (m) {
            const double* a = m->m;
            const double w = p[0] * a[3] + p[1] * a[7] + p[2] * a[11] + a[15];
            double q[3];
            for (int c = 0; c < 3; ++c) q[c] = (p[0] * a[c] + p[1] * a[4 + c] + p[2] * a[8 + c] + a[12 + c]) / w;
            std::copy(q, q + 3, p);
        }
        out[size_t(k)] = vert_t{{p[0], p[1], p[2]}, Ymath<double>::PMax, nullptr, -1};
    }
    return out;
}

void _calcbounds(Ybbox3<double>& box, const std::vector<vert_t>& records) {
    box.setempty();
    if (records.empty()) return;
    for (int c = 0; c < 3; ++c) box.min[c] = box.max[c] = records[0].pos[c];
    for (size_t k = 1; k < records.size(); ++k)
        for (int c = 0; c < 3; ++c) {
            const double v = records[k].pos[c];
            if (v <= box.min[c]) box.min[c] = v;
            else if (v > box.max[c]) box.max[c] = v;
        }
    for (int c = 0; c < 3; ++c) {
        const double g = std::max({(box.max[c] - box.min[c]) * std::ldexp(1.0, -16),
                                   (std::fabs(box.min[c]) + std::fabs(box.max[c])) * std::ldexp(1.0, -24),
                                   Ymath<double>::Min});
        box.min[c] -= g;
        box.max[c] += g;
    }
}

Ybbox3<double> matchingBox(const std::vector<vert_t>& A, const std::vector<vert_t>& B) {
    Ybbox3<double> a, b;
    _calcbounds(a, A);
    _calcbounds(b, B);
    for (int c = 0; c < 3; ++c) {
        a.min[c] = std::min(a.min[c], b.min[c]);
        a.max[c] = std::max(a.max[c], b.max[c]);
    }
    return a;
}

int _calchashsz(const Yvec3<double>& size, float cell, int limit) {
    const double c = cell;
    const double cells = std::ceil(size.x / c) * std::ceil(size.y / c) * std::ceil(size.z / c);
    // A count that is not finite or not an int counts as above the limit.
    int64_t n = limit;
    if (std::isfinite(cells) && cells >= double(INT_MIN) && cells <= double(INT_MAX) && cells < double(limit))
        n = int64_t(cells);
    n = std::max<int64_t>(n, 30);
    n &= ~int64_t(1);
    for (;; n += 2) {
        const int64_t r[6] = {kHashX % n, kHashY % n, kHashZ % n, n - kHashX % n, n - kHashY % n, n - kHashZ % n};
        bool ok = true;
        for (int i = 0; i < 6 && ok; ++i)
            for (int j = i + 1; j < 6 && ok; ++j) ok = r[i] != r[j] && std::gcd(r[i], r[j]) <= 1;
        if (ok) break;
    }
    return int(std::min<int64_t>(n, INT_MAX - 1));
}

void decodeVertSet(Yfrange_bv& bits, int n, const int* tokens, int ntokens) {
    bits.zap();
    if (n <= 0) return;
    const int64_t last = int64_t(n) - 1;
    int64_t c = 0;
    for (int i = 0; i < ntokens; ++i) {
        const int64_t t = tokens[i];
        if (t >= 0) {
            if (t <= last) bits.mark(int(t));
            c = t;
            continue;
        }
        // A range to e; the token -2^31 ends at the last vertex.
        const int64_t e = std::min<int64_t>(-t, INT_MAX);
        int64_t s = 1;
        if (i + 1 < ntokens && tokens[i + 1] < 0) s = -int64_t(tokens[++i]);
        if (e >= c) {
            for (int64_t v = c; v <= std::min(e, last); v += s) bits.mark(int(v));
        } else {
            // Downwards from c: start at the first member of the grid that is a vertex.
            int64_t v = c;
            if (v > last) v -= ((v - last + s - 1) / s) * s;
            for (; v >= e; v -= s) bits.mark(int(v));
        }
        c = e;
    }
}

bool useVertSet(std::vector<vert_t>& records, const int* tokens, int ntokens) {
    if (ntokens < 1) return false;
    const int n = int(records.size());
    Yfrange_bv bits;
    decodeVertSet(bits, n, tokens, ntokens);
    for (vert_t& r : records) r.best = Ymath<double>::NMax;
    int marked = 0;
    if (bits.lowest <= bits.highest)
        for (int v = std::max(bits.lowest, 0); v <= std::min(bits.highest, n - 1); ++v)
            if (bits.ismarked(v) && records[size_t(v)].best < 0) {
                records[size_t(v)].best = Ymath<double>::PMax;
                ++marked;
            }
    return marked < n;
}

std::vector<int> encodeVertSet(const Yfrange_bv& marks, int n) {
    Yfrange ranges(0, std::max(n - 1, 0));
    if (n > 0 && marks.lowest <= marks.highest) {
        // Only the vertices of the shape count.
        Yfrange_bv inside;
        for (int v = std::max(marks.lowest, 0); v <= std::min(marks.highest, n - 1); ++v)
            if (marks.ismarked(v)) inside.mark(v);
        ranges.build(inside, 0);
    }
    std::vector<int> out;
    if (ranges.nranges == 0) return {kNoVertex};
    const Yfrange_node* node = ranges.head;
    if (ranges.nranges == 1 && node->first == 0 && node->last == n - 1 && node->step == 1) return out;
    int f = 0, d = 0, e = 2;  // the previous subrange
    for (int k = 0; k < ranges.nranges; ++k, node = node->next) {
        const int g = node->first, h = node->last, l = node->step;
        if (g == h) {
            out.push_back(h);
        } else if (h - g == l) {
            out.push_back(g);
            out.push_back(h);
        } else {
            if (g == d && e != 1) {
                out.push_back(-h);
            } else if (f != d && d - f != e && e != 1 && d <= g && g < d + e) {
                // The previous range may end at g instead: it names the same values and leaves the
                // current value where this one starts. Its end token stands before its step token.
                out[out.size() - 2] = -g;
                out.push_back(-h);
            } else {
                out.push_back(g);
                out.push_back(-h);
            }
            if (l != 1) out.push_back(-l);
        }
        f = g;
        d = h;
        e = l;
    }
    return out;
}

std::vector<int> storedMap(const std::vector<vert_t>& A) {
    size_t len = A.size();
    while (len > 0 && A[len - 1].match < 0) --len;
    std::vector<int> out(len);
    for (size_t k = 0; k < len; ++k) out[k] = A[k].match;
    return out;
}

std::vector<int> matchByIndex(const std::vector<vert_t>& A, const std::vector<vert_t>& B) {
    std::vector<vert_t> pairs(A);
    for (size_t k = 0; k < pairs.size(); ++k)
        pairs[k].match = k < B.size() && A[k].best >= 0 && B[k].best >= 0 ? int(k) : -1;
    return storedMap(pairs);
}

namespace {

// The B records that take part, in a k-d tree for nearest-candidate searches. The passes of the
// matcher look through hash buckets of cells about twice their radius wide; what a vertex takes is
// the nearest acceptable record within the radius, ties going to the record the bucket walk meets
// last. The tree finds that record without walking every record of the cells, whose number grows
// with the shape's density while the first radius does not shrink with it.
class CandidateTree {
public:
    explicit CandidateTree(std::vector<vert_t>& B) : fB(B) {
        for (size_t k = 0; k < B.size(); ++k)
            if (B[k].best >= 0) fIndex.push_back(int(k));
        if (!fIndex.empty()) build(0, int(fIndex.size()));
    }

    // The records within sqrt(limit2) of q in order of search; `visit` sees each with its squared
    // distance and answers the bound for the rest of the search (its best so far).
    template <class Visit>
    void search(const double q[3], double limit2, Visit&& visit) const {
        if (!fNodes.empty()) descend(0, q, limit2, visit);
    }

private:
    static constexpr int kLeaf = 12;
    struct Node {
        int begin, end;
        int left = -1, right = -1;
        int axis = 0;
        double split = 0;
    };

    int build(int begin, int end) {
        const int id = int(fNodes.size());
        fNodes.push_back(Node{begin, end});
        if (end - begin <= kLeaf) return id;
        double lo[3] = {Ymath<double>::PMax, Ymath<double>::PMax, Ymath<double>::PMax};
        double hi[3] = {Ymath<double>::NMax, Ymath<double>::NMax, Ymath<double>::NMax};
        for (int i = begin; i < end; ++i)
            for (int c = 0; c < 3; ++c) {
                lo[c] = std::min(lo[c], fB[size_t(fIndex[size_t(i)])].pos[c]);
                hi[c] = std::max(hi[c], fB[size_t(fIndex[size_t(i)])].pos[c]);
            }
        int axis = 0;
        for (int c = 1; c < 3; ++c)
            if (hi[c] - lo[c] > hi[axis] - lo[axis]) axis = c;
        const int mid = begin + (end - begin) / 2;
        std::nth_element(fIndex.begin() + begin, fIndex.begin() + mid, fIndex.begin() + end,
                         [&](int a, int b) { return fB[size_t(a)].pos[axis] < fB[size_t(b)].pos[axis]; });
        // The split is read before the halves are ordered in their turn.
        const double split = fB[size_t(fIndex[size_t(mid)])].pos[axis];
        const int left = build(begin, mid);
        const int right = build(mid, end);
        Node& n = fNodes[size_t(id)];
        n.left = left;
        n.right = right;
        n.axis = axis;
        n.split = split;
        return id;
    }

    template <class Visit>
    double descend(int id, const double q[3], double bound, Visit& visit) const {
        const Node& n = fNodes[size_t(id)];
        if (n.left < 0) {
            for (int i = n.begin; i < n.end; ++i) {
                vert_t& p = fB[size_t(fIndex[size_t(i)])];
                const double dx = p.pos[0] - q[0], dy = p.pos[1] - q[1], dz = p.pos[2] - q[2];
                const double d2 = dx * dx + dy * dy + dz * dz;
                if (d2 <= bound) bound = visit(p, d2);
            }
            return bound;
        }
        // Records on the split plane lie on either side: the far side is searched while the plane
        // is within the bound, equal distances included, so that ties are all seen.
        const double diff = q[n.axis] - n.split;
        bound = descend(diff < 0 ? n.left : n.right, q, bound, visit);
        if (diff * diff <= bound) bound = descend(diff < 0 ? n.right : n.left, q, bound, visit);
        return bound;
    }

    std::vector<vert_t>& fB;
    std::vector<int> fIndex;
    std::vector<Node> fNodes;
};

}  // namespace

std::vector<int> matchByPosition(std::vector<vert_t>& A, bool restrictedA, std::vector<vert_t>& B,
                                 const Ybbox3<double>& box, double maxdist) {
    const double sx = box.max.x - box.min.x, sy = box.max.y - box.min.y, sz = box.max.z - box.min.z;
    const double ext[3] = {sx, sy, sz};
    const double m = (sx + sy + sz) / 100.0;
    const double tol = maxdist >= 0 ? maxdist : m;
    const double tol2 = tol * tol;

    // The queue of A records still looking for a partner, in index order.
    vert_t* head = nullptr;
    vert_t** tail = &head;
    for (vert_t& a : A) {
        a.next = nullptr;
        if (restrictedA && a.best < 0) continue;
        *tail = &a;
        tail = &a.next;
    }
    if (!head || B.empty()) return storedMap(A);

    const int nbuckets = _calchashsz(Yvec3<double>(sx, sy, sz), float(2.0 * m), int(std::min<size_t>(2 * B.size(), INT_MAX)));
    const CandidateTree tree(B);
    for (double rho = m;;) {
        const double cell = kCellPerRadius * rho;
        const double limit2 = std::min(tol2, rho * rho);
        vert_t** link = &head;  // the link that points at q
        while (vert_t* q = *link) {
            // The cells the bucket walk covers for q, x outermost.
            const double o[3] = {q->pos[0] - box.min.x, q->pos[1] - box.min.y, q->pos[2] - box.min.z};
            int lo[3], hi[3];
            for (int c = 0; c < 3; ++c) {
                lo[c] = cellOf(std::max(o[c] - rho, 0.0), cell);
                hi[c] = cellOf(std::min(o[c] + rho, ext[c]), cell);
            }
            vert_t* candidate = nullptr;
            long lastVisit = -1;  // when the walk would last reach the candidate's bucket
            // When the walk last reaches the bucket of a record of the covered cells.
            auto visitOf = [&](const vert_t& p) {
                const int bucket = bucketOf(cellOf(p.pos[0] - box.min.x, cell), cellOf(p.pos[1] - box.min.y, cell),
                                            cellOf(p.pos[2] - box.min.z, cell), nbuckets);
                long t = 0, last = -1;
                for (int x = lo[0]; x <= hi[0]; ++x)
                    for (int y = lo[1]; y <= hi[1]; ++y)
                        for (int z = lo[2]; z <= hi[2]; ++z, ++t)
                            if (bucketOf(x, y, z, nbuckets) == bucket) last = t;
                return last;
            };
            if (lo[0] <= hi[0]) {
                double bound = std::min(limit2, q->best);
                tree.search(q->pos, bound, [&](vert_t& p, double d2) {
                    if (!(p.match < 0 || d2 < p.best)) return bound;
                    for (int c = 0; c < 3; ++c) {
                        const int k = cellOf(p.pos[c] - box.min[c], cell);
                        if (k < lo[c] || k > hi[c]) return bound;
                    }
                    if (d2 < bound || !candidate) {
                        candidate = &p;
                        lastVisit = -2;  // worked out only when another record ties
                        bound = d2;
                        return bound;
                    }
                    // As near as the candidate: the walk takes the one it meets last, the later
                    // bucket visit and, within a bucket (pushed in index order), the lower index.
                    if (lastVisit == -2) lastVisit = visitOf(*candidate);
                    const long visit = visitOf(p);
                    if (visit > lastVisit || (visit == lastVisit && &p < candidate)) {
                        candidate = &p;
                        lastVisit = visit;
                    }
                    return bound;
                });
                if (candidate) q->best = bound;
            }
            if (!candidate) {
                link = &q->next;
                continue;
            }
            // A partnered B record goes to the nearer A record; its former partner searches again,
            // directly behind this one.
            if (candidate->match >= 0) {
                vert_t& r = A[size_t(candidate->match)];
                r.best = Ymath<double>::PMax;
                r.match = -1;
                r.next = q->next;
                q->next = &r;
            }
            candidate->best = q->best;
            candidate->match = int(q - A.data());
            q->match = int(candidate - B.data());
            *link = q->next;  // q leaves the queue
            q->next = nullptr;
        }
        if (!head || rho >= tol) break;
        rho *= 2;
        if (rho >= kMaxRadius) break;
    }
    return storedMap(A);
}

}  // namespace ymVertCopy
