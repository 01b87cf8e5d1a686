#include "YmMavoDetectClumpsCmd_gloveTask.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <utility>

#include <omp.h>
#include <sys/mman.h>
#include <unistd.h>

#include "YMavoFur.h"
#include "YMavoFurGrowth.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"

namespace YmMavoDetectClumps {

namespace {

// The glove's finger directions, in the order the test runs them: cube corners, edge midpoints,
// face centres, then three rings between them.
std::vector<Yvec3<float>> baseProbes() {
    const float a = 0.509259f, b = 0.643229f, c = 0.878472f, d = 0.302083f, e = 0.598958f, f = 0.350694f,
                g = 0.819444f, h = 0.326389f, i = 0.763889f;
    using V = Yvec3<float>;
    return {
        V(-a, -a, a), V(a, -a, a), V(-a, a, a), V(a, a, a), V(-a, a, -a), V(a, a, -a), V(-a, -a, -a), V(a, -a, -a),
        V(0, -b, b), V(0, b, b), V(0, b, -b), V(0, -b, -b), V(-b, 0, b), V(b, 0, b), V(-b, b, 0), V(b, b, 0),
        V(-b, 0, -b), V(b, 0, -b), V(-b, -b, 0), V(b, -b, 0),
        V(0, 0, c), V(0, c, 0), V(0, 0, -c), V(0, -c, 0), V(c, 0, 0), V(-c, 0, 0),
        V(-d, -e, e), V(d, -e, e), V(-d, e, e), V(d, e, e), V(-d, e, -e), V(d, e, -e), V(-d, -e, -e), V(d, -e, -e),
        V(-e, -d, e), V(-e, d, e), V(e, -d, e), V(e, d, e), V(-e, e, d), V(-e, e, -d), V(e, e, d), V(e, e, -d),
        V(-e, d, -e), V(-e, -d, -e), V(e, d, -e), V(e, -d, -e), V(-e, -e, -d), V(-e, -e, d), V(e, -e, -d),
        V(e, -e, d),
        V(0, -f, g), V(f, 0, g), V(0, f, g), V(-f, 0, g), V(0, g, f), V(f, g, 0), V(0, g, -f), V(-f, g, 0),
        V(0, f, -g), V(f, 0, -g), V(0, -f, -g), V(-f, 0, -g), V(0, -g, -f), V(f, -g, 0), V(0, -g, f), V(-f, -g, 0),
        V(g, -f, 0), V(g, 0, -f), V(g, f, 0), V(g, 0, f), V(-g, -f, 0), V(-g, 0, f), V(-g, f, 0), V(-g, 0, -f),
        V(h, -h, i), V(h, h, i), V(-h, h, i), V(-h, -h, i), V(h, i, h), V(h, i, -h), V(-h, i, -h), V(-h, i, h),
        V(h, h, -i), V(h, -h, -i), V(-h, -h, -i), V(-h, h, -i), V(h, -i, -h), V(h, -i, h), V(-h, -i, h),
        V(-h, -i, -h), V(i, -h, -h), V(i, h, -h), V(i, h, h), V(i, -h, h), V(-i, -h, h), V(-i, h, h), V(-i, h, -h),
        V(-i, -h, -h),
    };
}

float lengthSq(const Yvec3<float>& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

// Runs body(begin, end) over contiguous slices of [begin, end) on up to `threads` worker threads
// (on the calling thread for one); what a body throws reaches the caller.
template <class Iterator, class Body>
void forEachSlice(Iterator begin, Iterator end, std::size_t threads, const Body& body) {
    if (threads <= 1 || end - begin < 2) {
        body(begin, end);
        return;
    }
    struct Task : YParallelTask<Iterator, bool> {
        const Body& body;
        explicit Task(const Body& b) : body(b) {}
        bool evaluate(Iterator first, Iterator last) override {
            body(first, last);
            return true;
        }
        void combine(const bool&) override {}
    } task(body);
    task.execute(begin, end, threads);
}

// Runs body(first, last) over [0, count) cut into a fixed number of contiguous parts on up to
// `threads` threads, so that part p's bounds do not depend on which thread takes it.
template <class Body>
void forEachPart(std::size_t count, std::size_t parts, std::size_t threads, const Body& body) {
    std::vector<std::size_t> ids(parts);
    for (std::size_t p = 0; p < parts; ++p) ids[p] = p;
    using It = std::vector<std::size_t>::const_iterator;
    forEachSlice(ids.cbegin(), ids.cend(), threads, [&](It from, It to) {
        for (It p = from; p != to; ++p) body(*p, count * *p / parts, count * (*p + 1) / parts);
    });
}

// Maps the pages wholly inside [begin, begin + bytes) on up to `threads` threads, part by part,
// leaving their contents as they are, so that the serial pass that writes the range next (the
// construction of a container's elements in storage it has reserved) takes no page faults. Advice
// only: where the kernel does not know it, the pages are mapped by that pass as before.
void mapPagesAhead(void* begin, std::size_t bytes, std::size_t threads) {
#ifdef MADV_POPULATE_WRITE
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page;
    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(begin) + bytes) / page;
    // Below a few hundred pages the faults cost less than starting the threads.
    if (threads <= 1 || last < first + 256) return;
    forEachPart(std::size_t(last - first), threads, threads,
                [&](std::size_t, std::size_t from, std::size_t to) {
                    if (to > from)
                        madvise(reinterpret_cast<void*>((first + from) * page), (to - from) * page,
                                MADV_POPULATE_WRITE);
                });
#else
    (void)begin;
    (void)bytes;
    (void)threads;
#endif
}

// The OpenMP regions started while it lives (the tree build's) use at most `threads` threads.
class OmpThreadLimit {
public:
    explicit OmpThreadLimit(std::size_t threads) : m_saved(omp_get_max_threads()) {
        omp_set_num_threads(int(std::min<std::size_t>(threads, std::size_t(m_saved))));
    }
    ~OmpThreadLimit() { omp_set_num_threads(m_saved); }
    OmpThreadLimit(const OmpThreadLimit&) = delete;
    OmpThreadLimit& operator=(const OmpThreadLimit&) = delete;

private:
    int m_saved;
};

// The radius the glove test searches around a tip. A glove radius of 0 or less sets no limit on
// the neighbours, yet a finger only touches a sample within |r| / 2 of the tip, of its probe point
// (|r| away) or of the point halfway, so never one farther than 1.5 |r| from the tip: searching that
// far (with a margin for rounding, and more than 0 so that a tip finds the tips at its very point)
// touches what the unlimited list would, without going over every sample of the groom for each tip.
// A NaN radius sets no limit, as before.
float touchRadius(float r) {
    if (r > 0) return r;
    return 1.5f * std::fabs(r) * 1.001f + std::sqrt(std::numeric_limits<float>::min());
}

}  // namespace

int GloveProgressDecile(std::size_t q, std::size_t length) {
    if (length <= 1) return 0;
    return int(float(q) * 10.0f / float(length - 1));
}

GloveTask::GloveTask(const Context& context, std::size_t n, const YMavoFur& fur,
                     const std::vector<int>& goodIds, std::size_t maxThreads)
    : m_context(context),
      m_halfRadiusSq((context.gloveRadius() * 0.5f * 0.5f) * context.gloveRadius()),
      m_touchRadius(touchRadius(context.gloveRadius())),
      m_fur(fur),
      m_goodIds(goodIds),
      m_n(n),
      m_G(goodIds.size()),
      // A negative sub-sample count means none: only the tips are sampled.
      m_s(context.gloveNumSubSamples() > 0 ? std::size_t(context.gloveNumSubSamples()) : 0),
      m_S(m_s * (n > 0 ? n - 1 : 0) + 1),
      m_threads(maxThreads == 0 ? hardwareThreads() : maxThreads),
      m_strands(fur.numStrands()),
      m_parent(new std::atomic<int>[fur.numStrands()]),
      m_groupIdOfRoot(new std::atomic<int>[fur.numStrands()]) {
    // The forest's first writes are made by the threads, part by part.
    forEachPart(m_strands, m_threads, m_threads, [&](std::size_t, std::size_t from, std::size_t to) {
        for (std::size_t s = from; s < to; ++s) {
            m_parent[s].store(-1, std::memory_order_relaxed);
            m_groupIdOfRoot[s].store(-1, std::memory_order_relaxed);
        }
    });
    const float r = context.gloveRadius();
    for (const Yvec3<float>& base : baseProbes()) {
        const float scale = r / (std::sqrt(lengthSq(base)) + std::numeric_limits<float>::min());
        m_offsets.emplace_back(base.x * scale, base.y * scale, base.z * scale);
    }
    if (n == 0) return;
    // Sample indices travel as 32-bit payloads, and the tree holds fewer than 2^31 elements.
    if (m_G != 0 && m_S > (YMavoBVH::MaxElements - 1) / m_G) {
        yMavoMsg << yMavoError << "ymMavoDetectClumps -- " << m_G << " strands of " << m_S
                 << " samples each are too many for the glove; use fewer sub-samples (-numSubSamples)."
                 << std::endl;
        return;
    }
    // The samples and their leaf-order copy are held together while the tree is built.
    const std::uint64_t need =
        std::uint64_t(m_G) * m_S * (sizeof(SampleArray::value_type) + sizeof(LeafArray::value_type));
    const std::uint64_t bound = YMavoFurGrowth::processMemoryBound();
    if (bound != 0 && need > bound) {
        yMavoMsg << yMavoError << "ymMavoDetectClumps -- " << m_G << " strands of " << m_S
                 << " samples each need at least " << need << " bytes for the glove; this process can hold "
                 << bound << " bytes. Use fewer sub-samples." << std::endl;
        return;
    }
    // Each strand writes its own run of samples, so the threads share nothing; the first write of
    // a page is made by the thread that fills it.
    static_assert(sizeof(Yvec3<float>) == 3 * sizeof(float), "samples are read with a stride of 3 values");
    m_samples.resize(m_G * m_S);
    forEachSlice(goodIds.begin(), goodIds.end(), m_threads, [&](Iterator from, Iterator to) {
        for (Iterator it = from; it != to; ++it)
            writeSamples(*fur.strands()[std::size_t(*it)],
                         &m_samples[std::size_t(it - goodIds.begin()) * m_S]);
    });
    if (m_samples.empty()) {
        m_ready = true;
        return;
    }
    // The tree's box fit reads every sample once in leaf order and writes the copy as it goes.
    m_leaves.resize(m_samples.size());
    {
        const OmpThreadLimit limit(m_threads);
        if (!YMavoBVH::BuildFromPointsInLeafOrder(m_tree, &m_samples[0].x, 3, m_samples.size(), 16,
                                                  &m_leaves[0].x, 3)) {
            LeafArray().swap(m_leaves);
            return;
        }
    }
    m_ready = true;
}

void GloveTask::writeSamples(const YMavoStrand& strand, Yvec3<float>* out) const {
    const Yvec3<float>* V = strand.vertices();
    for (std::size_t u = 0; u + 1 < m_n; ++u) {
        for (std::size_t t = 0; t < m_s; ++t) {
            const float alpha = float(t) / float(m_s);
            *out++ = Yvec3<float>(V[u].x * (1 - alpha) + V[u + 1].x * alpha,
                                  V[u].y * (1 - alpha) + V[u + 1].y * alpha,
                                  V[u].z * (1 - alpha) + V[u + 1].z * alpha);
        }
    }
    *out = V[m_n - 1];
}

void GloveTask::neighbours(const Yvec3<float>& p, std::vector<std::uint32_t>& out) const {
    std::vector<std::uint64_t> found;
    gather(p, m_context.gloveRadius(), found);
    out.resize(found.size());
    for (std::size_t i = 0; i < found.size(); ++i) out[i] = std::uint32_t(found[i] >> 32);
}

void GloveTask::gather(const Yvec3<float>& p, float radius, std::vector<std::uint64_t>& out) const {
    out.clear();
    const float q[3] = {p.x, p.y, p.z};
    // The tree's radius search, each sample met kept with its leaf-order position.
    YMavoBVH::ForEachWithin(
        m_tree, LeafDistance{m_leaves.data()}, q, radius,
        [&out](std::uint32_t j, std::uint64_t sample, float) { out.push_back(sample << 32 | j); });
    // Sample indices are distinct, so this orders by sample index.
    std::sort(out.begin(), out.end());
}

std::size_t GloveTask::firstProbeTouching(const Yvec3<float>& D) const {
    // The finger sphere at the tip is the same for every probe.
    if (lengthSq(D) <= m_halfRadiusSq) return 0;
    for (std::size_t i = 0; i < m_offsets.size(); ++i) {
        const Yvec3<float>& o = m_offsets[i];
        if (lengthSq(Yvec3<float>(D.x - o.x, D.y - o.y, D.z - o.z)) <= m_halfRadiusSq ||
            lengthSq(Yvec3<float>(D.x - o.x * 0.5f, D.y - o.y * 0.5f, D.z - o.z * 0.5f)) <= m_halfRadiusSq)
            return i;
    }
    return m_offsets.size();
}

bool GloveTask::evaluate(Iterator begin, Iterator end) {
    if (begin == end || !m_ready) return true;
    const std::size_t length = std::size_t(end - begin);
    const float penetration = m_context.glovePenetration();
    const std::size_t probes = m_offsets.size();
    int previous = -1;
    // A sample's strand is in A from the first probe that touches the sample on, and in B as well
    // when the sample is the tip; so what a glove touches up to each probe follows from the first
    // probe that touches each sample, taken as the tree's search meets it. Nothing is kept per
    // sample: a large radius finds a large share of the groom's samples around every tip (all of
    // them once it spans the groom), and a list of them on every worker took many times the
    // samples' own memory. Per good position: the first probe that touched one of the strand's
    // samples, and its tip (`probes` for none), reset after each glove.
    // (The 98 probe numbers fit in a byte.)
    std::vector<std::uint8_t> firstA(m_G, std::uint8_t(probes)), firstB(m_G, std::uint8_t(probes));
    // The good positions the glove touched.
    std::vector<std::uint32_t> touched;
    // How many strands enter A, and B, at each probe.
    std::vector<std::size_t> enterA(probes), enterB(probes);
    // B's members up to the last accepted probe, all joined into one group: their order does not
    // matter.
    std::vector<int> tips;
    SliceJoins joins;
    joins.first = std::size_t(begin - m_goodIds.begin());
    joins.accepted.reserve(length);
    joins.acceptedEmpty.reserve(length);
    joins.tipEnds.reserve(length);
    std::size_t q = 0;
    for (Iterator it = begin; it != end; ++it, ++q) {
        const int pct = GloveProgressDecile(q, length);
        if (pct != previous) {
            std::fprintf(stderr, "    .. %d%% (thread)\n", pct * 10);
            previous = pct;
        }
        const Yvec3<float> T = m_fur.strands()[std::size_t(*it)]->vertices()[m_n - 1];
        const float query[3] = {T.x, T.y, T.z};
        touched.clear();
        YMavoBVH::ForEachWithin(m_tree, LeafDistance{m_leaves.data()}, query, m_touchRadius,
                                [&](std::uint32_t j, std::uint64_t sample, float) {
                                    const Yvec3<float>& P = m_leaves[j];
                                    const std::size_t first =
                                        firstProbeTouching(Yvec3<float>(P.x - T.x, P.y - T.y, P.z - T.z));
                                    if (first == probes) return;
                                    const std::size_t k = std::size_t(sample);
                                    const std::size_t p = k / m_S;
                                    if (firstA[p] == probes) touched.push_back(std::uint32_t(p));
                                    if (first < firstA[p]) firstA[p] = std::uint8_t(first);
                                    if (k % m_S == m_S - 1 && first < firstB[p])
                                        firstB[p] = std::uint8_t(first);
                                });
        std::fill(enterA.begin(), enterA.end(), 0);
        std::fill(enterB.begin(), enterB.end(), 0);
        for (const std::uint32_t p : touched) {
            ++enterA[firstA[p]];
            if (firstB[p] < probes) ++enterB[firstB[p]];
        }
        // What the strand touches grows from probe to probe; each probe that passes the test makes
        // a group of the tips touched so far, joined with the groups they are in.
        int accepted = 0, acceptedEmpty = 0;
        std::size_t sizeA = 0, sizeB = 0, last = probes;
        for (std::size_t i = 0; i < probes; ++i) {
            sizeA += enterA[i];
            sizeB += enterB[i];
            if (sizeA == 0 || !((1.0f - penetration) <= float(sizeB) / float(sizeA))) continue;
            ++accepted;
            if (sizeB == 0) ++acceptedEmpty;
            last = i;
        }
        tips.clear();
        for (const std::uint32_t p : touched) {
            if (last < probes && firstB[p] <= last) tips.push_back(m_goodIds[p]);
            firstA[p] = firstB[p] = std::uint8_t(probes);
        }
        // The strand's groups: since the touched tips only grow, every group but the last is
        // joined into the next, and the last holds them all. Groups of no tip stay empty, each
        // with its own id. The tips are joined now (joins are safe while other workers join), so
        // that a worker keeps one tip of each glove, not all it touched: a glove that spans the
        // groom touches every tip. The ids are given once every strand is tested.
        if (!tips.empty()) join(tips.data(), tips.size());
        joins.accepted.push_back(accepted);
        joins.acceptedEmpty.push_back(acceptedEmpty);
        joins.acceptedTotal += accepted;
        joins.acceptedEmptyTotal += std::size_t(acceptedEmpty);
        if (!tips.empty()) joins.tips.push_back(tips.front());
        joins.tipEnds.push_back(joins.tips.size());
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_slices.push_back(std::move(joins));
    return true;
}

void GloveTask::releaseSearch() {
    m_tree = YMavoBVH::BVH();
    LeafArray().swap(m_leaves);
    SampleArray().swap(m_samples);
}

int GloveTask::root(int strand) const {
    // Each step moves a strand's parent to its grandparent, an ancestor all the same, so that the
    // paths halve; a strand that stops being a root never becomes one again.
    for (;;) {
        int up = m_parent[std::size_t(strand)].load(std::memory_order_acquire);
        if (up == strand) return strand;
        const int above = m_parent[std::size_t(up)].load(std::memory_order_acquire);
        if (above != up)
            m_parent[std::size_t(strand)].compare_exchange_weak(up, above, std::memory_order_release,
                                                                std::memory_order_relaxed);
        strand = above;
    }
}

void GloveTask::join(const int* strands, std::size_t count) {
    // A strand in a group never leaves it, so one seen in a group is not written again: every glove
    // of a wide radius joins the same tips, and the workers then only read their entries.
    for (std::size_t i = 0; i < count; ++i) {
        int unset = -1;
        std::atomic<int>& parent = m_parent[std::size_t(strands[i])];
        if (parent.load(std::memory_order_relaxed) == -1)
            parent.compare_exchange_strong(unset, strands[i], std::memory_order_release,
                                           std::memory_order_relaxed);
    }
    for (std::size_t i = 1; i < count; ++i) {
        int a = strands[0], b = strands[i];
        for (;;) {
            a = root(a);
            b = root(b);
            if (a == b) break;
            // The later strand goes under the earlier, so that no path runs in a circle.
            if (a < b) std::swap(a, b);
            int expected = a;
            if (m_parent[std::size_t(a)].compare_exchange_strong(expected, b, std::memory_order_release,
                                                                 std::memory_order_relaxed))
                break;
        }
    }
}

void GloveTask::mergeGroups() {
    // Ids are handed out in the order of the good strands, as one worker testing them all in turn
    // would: each strand's accepted probes take the next ids, its groups of no tip the first of them.
    std::sort(m_slices.begin(), m_slices.end(),
              [](const SliceJoins& a, const SliceJoins& b) { return a.first < b.first; });
    std::vector<int> firstId(m_slices.size() + 1, 0);
    std::vector<std::size_t> firstEmpty(m_slices.size() + 1, 0);
    for (std::size_t t = 0; t < m_slices.size(); ++t) {
        firstId[t + 1] = firstId[t] + m_slices[t].acceptedTotal;
        firstEmpty[t + 1] = firstEmpty[t] + m_slices[t].acceptedEmptyTotal;
    }
    m_nextGroupId = firstId.back();
    m_emptyGroupIds.resize(firstEmpty.back());
    // The workers made the joins as they went. Every join joins whole groups, so the partition does
    // not depend on their order; a group takes the newest id of the joins it holds, as when the joins
    // are made in turn.
    forEachPart(m_slices.size(), m_slices.size(), m_threads, [&](std::size_t t, std::size_t, std::size_t) {
        const SliceJoins& s = m_slices[t];
        int id = firstId[t];
        std::size_t empty = firstEmpty[t];
        for (std::size_t p = 0; p < s.accepted.size(); ++p) {
            for (int e = 0; e < s.acceptedEmpty[p]; ++e) m_emptyGroupIds[empty++] = id + e;
            id += s.accepted[p];
        }
    });
    forEachPart(m_slices.size(), m_slices.size(), m_threads, [&](std::size_t t, std::size_t, std::size_t) {
        const SliceJoins& s = m_slices[t];
        int id = firstId[t];
        std::size_t from = 0;
        for (std::size_t p = 0; p < s.accepted.size(); ++p) {
            id += s.accepted[p];
            if (s.tipEnds[p] > from) {
                std::atomic<int>& groupId = m_groupIdOfRoot[std::size_t(root(s.tips[from]))];
                int seen = groupId.load(std::memory_order_relaxed);
                while (seen < id - 1 && !groupId.compare_exchange_weak(seen, id - 1, std::memory_order_relaxed)) {
                }
            }
            from = s.tipEnds[p];
        }
    });
    std::vector<SliceJoins>().swap(m_slices);
}

GloveIntArray GloveTask::groupsOfStrands() const {
    // The joins are over, so the forest is only read: each strand climbs to its root without
    // halving the path.
    GloveIntArray groupOf(m_strands);
    forEachPart(m_strands, m_threads, m_threads, [&](std::size_t, std::size_t from, std::size_t to) {
        for (std::size_t s = from; s < to; ++s) {
            groupOf[s] = -1;
            if (m_parent[s].load(std::memory_order_relaxed) < 0) continue;
            std::size_t r = s;
            for (std::size_t up; (up = std::size_t(m_parent[r].load(std::memory_order_relaxed))) != r;) r = up;
            groupOf[s] = m_groupIdOfRoot[r].load(std::memory_order_relaxed);
        }
    });
    return groupOf;
}

void GloveTask::collectGroups(const GloveIntArray& groupOfStrand) {
    // Ids run far past the groups (every accepted probe took one), so nothing is kept per id. The
    // ids are cut into ascending ranges, one per part. Each slice of the strands, walked in
    // ascending order, hands each grouped strand to the part of its id; each part then takes what
    // the slices handed it, slice after slice (so each group's strands still ascend), orders it by
    // id keeping that order, and merges in the empty groups of its range (their ids ascend, as they
    // were taken under the lock). The parts' runs then go one after the other.
    const std::size_t ids = std::size_t(m_nextGroupId);
    const std::size_t parts = m_threads > 1 ? 4 * m_threads : 1;
    const auto partOf = [ids, parts](int id) { return std::size_t(std::uint64_t(id) * parts / ids); };
    using Held = std::vector<std::pair<int, int>>;  // (id, strand)
    std::vector<std::vector<Held>> handed(parts, std::vector<Held>(parts));
    forEachPart(groupOfStrand.size(), parts, m_threads, [&](std::size_t t, std::size_t from, std::size_t to) {
        std::vector<Held>& out = handed[t];
        for (std::size_t s = from; s < to; ++s) {
            const int id = groupOfStrand[s];
            if (id >= 0) out[partOf(id)].emplace_back(id, int(s));
        }
    });
    struct Part {
        std::vector<int> ids;
        std::vector<std::size_t> ends;  // where each group's run ends within the part's members
        std::vector<int> members;
    };
    std::vector<Part> partial(parts);
    forEachPart(parts, parts, m_threads, [&](std::size_t p, std::size_t, std::size_t) {
        Held held;
        for (std::size_t t = 0; t < parts; ++t) {
            held.insert(held.end(), handed[t][p].begin(), handed[t][p].end());
            Held().swap(handed[t][p]);
        }
        std::stable_sort(held.begin(), held.end(),
                         [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first < b.first; });
        const auto before = [&](std::size_t q) {
            return std::partition_point(m_emptyGroupIds.begin(), m_emptyGroupIds.end(),
                                        [&](int id) { return partOf(id) < q; });
        };
        const auto emptiesEnd = before(p + 1);
        auto e = before(p);
        Part& part = partial[p];
        part.members.reserve(held.size());
        std::size_t h = 0;
        while (h < held.size() || e != emptiesEnd) {
            const int id = h < held.size() && (e == emptiesEnd || held[h].first <= *e) ? held[h].first : *e;
            while (e != emptiesEnd && *e == id) ++e;
            while (h < held.size() && held[h].first == id) part.members.push_back(held[h++].second);
            part.ids.push_back(id);
            part.ends.push_back(part.members.size());
        }
    });
    GloveGroups groups;
    std::vector<std::size_t> firstGroup(parts + 1, 0), firstMember(parts + 1, 0);
    for (std::size_t p = 0; p < parts; ++p) {
        firstGroup[p + 1] = firstGroup[p] + partial[p].ids.size();
        firstMember[p + 1] = firstMember[p] + partial[p].members.size();
    }
    groups.ids.resize(firstGroup[parts]);
    groups.offsets.resize(firstGroup[parts] + 1);
    groups.members.resize(firstMember[parts]);
    forEachPart(parts, parts, m_threads, [&](std::size_t p, std::size_t, std::size_t) {
        const Part& part = partial[p];
        std::copy(part.ids.begin(), part.ids.end(), groups.ids.begin() + std::ptrdiff_t(firstGroup[p]));
        std::copy(part.members.begin(), part.members.end(), groups.members.begin() + std::ptrdiff_t(firstMember[p]));
        for (std::size_t g = 0; g < part.ends.size(); ++g)
            groups.offsets[firstGroup[p] + g + 1] = firstMember[p] + part.ends[g];
    });
    m_groups = std::move(groups);
}

namespace {

// The nearest sample found for an interior strand's tip: its group, or none.
constexpr int NoGroup = -1;
// More than one group holds a sample at the nearest distance.
constexpr int TiedGroups = -2;

}  // namespace

int GloveTask::nearestGroup(const Yvec3<float>& tip, const GloveIntArray& groupOfStrand) const {
    const float q[3] = {tip.x, tip.y, tip.z};
    // The search over all samples keeps the grouped strands' ones: the others are left out by their
    // distance. Boxes at the nearest distance are still opened, so that every sample at that
    // distance is met and a second group there is seen.
    const auto groupOf = [&](std::uint64_t sample) {
        return groupOfStrand[std::size_t(m_goodIds[std::size_t(sample) / m_S])];
    };
    const std::uint64_t* sampleAt = m_tree.indices.data();
    const LeafDistance leafDistance{m_leaves.data()};
    const auto distance = [&](std::uint32_t j, const float* query) {
        return groupOf(sampleAt[j]) < 0 ? std::numeric_limits<float>::max() : leafDistance(j, query);
    };
    float best = std::numeric_limits<float>::max();
    int group = NoGroup;
    bool tied = false;
    YMavoBVH::ForEachWithin(
        m_tree, distance, q, 0.0f, [&best](float d) { return d <= best; },
        [&](std::uint32_t, std::uint64_t sample, float d) {
            const int g = groupOf(sample);
            if (d < best) {
                best = d;
                group = g;
                tied = false;
            } else if (d == best && g != group) {
                tied = true;
            }
        });
    return tied ? TiedGroups : group;
}

bool GloveTask::clumpInteriorStrands() {
    // Every good strand the glove left out takes the group of the grouped strands' sample nearest
    // its tip. The tree over all samples answers wherever the nearest distance belongs to one group;
    // which sample is met first matters only where several groups tie, and those strands ask a tree
    // over the grouped strands alone, in the order of the groups' smallest members, not of their
    // ids: ids depend on which worker merged first, and the tie-break must not.
    mergeGroups();
    GloveIntArray groupOfStrand = groupsOfStrands();
    // Only good strands' tips are joined, so the good strands tell whether any group has members.
    std::vector<int> interior;
    bool anyGrouped = false;
    for (const int id : m_goodIds) {
        if (groupOfStrand[std::size_t(id)] == NoGroup)
            interior.push_back(id);
        else
            anyGrouped = true;
    }
    if (anyGrouped) {
        std::vector<int> found(interior.size(), NoGroup);
        forEachSlice(interior.cbegin(), interior.cend(), m_threads, [&](Iterator from, Iterator to) {
            for (Iterator it = from; it != to; ++it)
                found[std::size_t(it - interior.cbegin())] =
                    nearestGroup(m_fur.strands()[std::size_t(*it)]->vertices()[m_n - 1], groupOfStrand);
        });
        if (std::find(found.begin(), found.end(), TiedGroups) != found.end())
            resolveTies(groupOfStrand, interior, found);
        for (std::size_t i = 0; i < interior.size(); ++i)
            if (found[i] >= 0) groupOfStrand[std::size_t(interior[i])] = found[i];
    }
    collectGroups(groupOfStrand);
    return true;
}

void GloveTask::resolveTies(const GloveIntArray& groupOfStrand, const std::vector<int>& interior,
                            std::vector<int>& found) const {
    // The grouped strands by group, in ascending order; groups in the order of their smallest
    // members, which is the order in which an ascending walk meets them.
    std::vector<int> order;
    std::map<int, std::vector<int>> membersOf;
    for (std::size_t s = 0; s < groupOfStrand.size(); ++s) {
        const int id = groupOfStrand[s];
        if (id < 0) continue;
        std::vector<int>& members = membersOf[id];
        if (members.empty()) order.push_back(id);
        members.push_back(int(s));
    }
    YMavoBVH::PointsPartition tree;
    std::vector<int> tags;
    std::vector<Yvec3<float>> samples(m_S);
    for (const int id : order) {
        for (const int m : membersOf.at(id)) {
            writeSamples(*m_fur.strands()[std::size_t(m)], samples.data());
            for (const Yvec3<float>& p : samples) {
                tree.points.emplace_back(p, static_cast<std::uint32_t>(tags.size()));
                tags.push_back(id);
            }
        }
    }
    if (!tree.build(16)) return;
    for (std::size_t i = 0; i < interior.size(); ++i) {
        if (found[i] != TiedGroups) continue;
        const Yvec3<float>& tip = m_fur.strands()[std::size_t(interior[i])]->vertices()[m_n - 1];
        const float q[3] = {tip.x, tip.y, tip.z};
        YMavoBVH::SearchRecord nearest;
        found[i] = YMavoBVH::FindNearest(nearest, tree, tree.bvh, q)
                       ? tags[tree.points[std::size_t(nearest.index)].second]
                       : NoGroup;
    }
}

bool BuildAllKMeansByGloveFit(const std::vector<int>& goodIds, const YMavoFur& fur, const Context& context,
                              std::vector<YKMeanDomain>& domains, std::size_t maxThreads) {
    std::fprintf(stderr, "ymMavoDetectClumps -- Detect exterior clump strands..\n");
    const std::size_t n = fur.numStrands() > 0 ? fur.strands()[0]->numVertices() : 0;
    const std::size_t threads = maxThreads == 0 ? GloveTask::hardwareThreads() : maxThreads;
    GloveTask task(context, n, fur, goodIds, threads);
    if (!task.isReady()) return false;
    task.execute(goodIds.begin(), goodIds.end(), threads);
    std::fprintf(stderr, "ymMavoDetectClumps -- Detect interior clump strands..\n");
    task.clumpInteriorStrands();
    // The gigabytes of samples go back before the candidates' storage is taken, which can then be
    // made of the pages just given back, and the fit's peak holds one of the two, not both.
    task.releaseSearch();
    const GloveGroups& groups = task.groupId_to_group();

    // One candidate per group in the order of the ids, each summing its members in ascending order.
    // Groups differ widely in size, so each part takes the groups whose runs start in one equal
    // share of the members.
    YKMeanDomain domain;
    domain.label() = GloveClumpLabel;
    const int subset = context.strandVertexPositionSubset();
    // Hundreds of thousands of candidates: their storage is mapped on all threads before the
    // candidates are made in it.
    domain.kMeans().reserve(groups.size());
    mapPagesAhead(domain.kMeans().data(), groups.size() * sizeof(YKMean), threads);
    domain.kMeans().resize(groups.size());
    const std::size_t parts = threads > 1 ? 4 * threads : 1;
    const std::size_t total = groups.members.size();
    const auto firstGroupFrom = [&](std::size_t member) {
        return std::size_t(std::lower_bound(groups.offsets.begin(), groups.offsets.end() - 1, member) -
                           groups.offsets.begin());
    };
    forEachPart(total, parts, threads, [&](std::size_t p, std::size_t low, std::size_t high) {
        // The last part also takes the empty groups at the end.
        const std::size_t first = firstGroupFrom(low);
        const std::size_t last = p + 1 == parts ? groups.size() : firstGroupFrom(high);
        std::vector<float> feature;
        for (std::size_t g = first; g < last; ++g) {
            YKMean& candidate = domain.kMeans()[g];
            for (const int* m = groups.begin(g); m != groups.end(g); ++m) {
                FeatureVector(fur, std::size_t(*m), subset, feature);
                candidate.add(*m, feature.data(), feature.size(), 1.0f);
            }
        }
    });
    if (!groups.empty()) domain.allowedIDs().insert(goodIds.begin(), goodIds.end());
    domains.push_back(std::move(domain));
    return true;
}

}  // namespace YmMavoDetectClumps
