#include "YmMavoDetectClumpsCmd_gloveTask.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "YMavoFur.h"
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

}  // namespace

int GloveProgressDecile(std::size_t q, std::size_t length) {
    if (length <= 1) return 0;
    return int(float(q) * 10.0f / float(length - 1));
}

GloveTask::GloveTask(const Context& context, std::size_t n, const YMavoFur& fur,
                     const std::vector<int>& goodIds, std::size_t maxThreads)
    : m_context(context),
      m_halfRadiusSq((context.gloveRadius() * 0.5f * 0.5f) * context.gloveRadius()),
      m_fur(fur),
      m_goodIds(goodIds),
      m_n(n),
      m_G(goodIds.size()),
      // A negative sub-sample count means none: only the tips are sampled.
      m_s(context.gloveNumSubSamples() > 0 ? std::size_t(context.gloveNumSubSamples()) : 0),
      m_S(m_s * (n > 0 ? n - 1 : 0) + 1),
      m_threads(maxThreads == 0 ? hardwareThreads() : maxThreads),
      m_parent(fur.numStrands(), -1),
      m_size(fur.numStrands(), 0),
      m_groupIdOfRoot(fur.numStrands(), -1) {
    const float r = context.gloveRadius();
    for (const Yvec3<float>& base : baseProbes()) {
        const float scale = r / (std::sqrt(lengthSq(base)) + std::numeric_limits<float>::min());
        m_offsets.emplace_back(base.x * scale, base.y * scale, base.z * scale);
    }
    if (n == 0) return;
    // Sample indices travel as 32-bit payloads, and the tree holds fewer than 2^31 elements.
    if (m_G != 0 && m_S > (YMavoBVH::MaxElements - 1) / m_G) {
        yMavoMsg << yMavoError << "ymMavoDetectClumps -- " << m_G << " strands of " << m_S
                 << " samples each are too many for the glove; use fewer sub-samples." << std::endl;
        return;
    }
    // Each strand writes its own run of samples and tree points, so the threads share nothing.
    m_samples.resize(m_G * m_S);
    m_tree.points.resize(m_samples.size());
    forEachSlice(goodIds.begin(), goodIds.end(), m_threads, [&](Iterator from, Iterator to) {
        for (Iterator it = from; it != to; ++it) {
            const std::size_t first = std::size_t(it - goodIds.begin()) * m_S;
            writeSamples(*fur.strands()[std::size_t(*it)], &m_samples[first]);
            for (std::size_t k = first; k < first + m_S; ++k)
                m_tree.points[k] =
                    YMavoBVH::PointsPartition::Point(m_samples[k], static_cast<std::uint32_t>(k));
        }
    });
    m_ready = m_tree.build(16) || m_samples.empty();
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
    out.clear();
    std::vector<YMavoBVH::SearchRecord> found;
    const float q[3] = {p.x, p.y, p.z};
    const float r = m_context.gloveRadius();
    YMavoBVH::FindNearest(found, m_tree, m_tree.bvh, q, r > 0 ? r : 0.0f, -1, false);
    out.reserve(found.size());
    for (const YMavoBVH::SearchRecord& f : found) out.push_back(m_tree.points[std::size_t(f.index)].second);
    std::sort(out.begin(), out.end());
}

bool GloveTask::evaluate(Iterator begin, Iterator end) {
    if (begin == end || !m_ready) return true;
    const std::size_t length = std::size_t(end - begin);
    const float penetration = m_context.glovePenetration();
    int previous = -1;
    std::vector<std::uint32_t> near;
    std::set<int> A, B;
    // B's members in the order they came, so that the tips touched up to a probe are a prefix.
    std::vector<int> tips;
    std::size_t q = 0;
    for (Iterator it = begin; it != end; ++it, ++q) {
        const int pct = GloveProgressDecile(q, length);
        if (pct != previous) {
            std::fprintf(stderr, "    .. %d%% (thread)\n", pct * 10);
            previous = pct;
        }
        const Yvec3<float> T = m_fur.strands()[std::size_t(*it)]->vertices()[m_n - 1];
        neighbours(T, near);
        // What the strand touches grows from probe to probe; each probe that passes the test makes
        // a group of the tips touched so far, joined with the groups they are in.
        int accepted = 0, acceptedEmpty = 0;
        std::size_t joined = 0;
        for (const Yvec3<float>& o : m_offsets) {
            for (const std::uint32_t k : near) {
                const Yvec3<float>& P = m_samples[k];
                const Yvec3<float> D(P.x - T.x, P.y - T.y, P.z - T.z);
                const bool touched = lengthSq(D) <= m_halfRadiusSq ||
                                     lengthSq(Yvec3<float>(D.x - o.x, D.y - o.y, D.z - o.z)) <= m_halfRadiusSq ||
                                     lengthSq(Yvec3<float>(D.x - o.x * 0.5f, D.y - o.y * 0.5f, D.z - o.z * 0.5f)) <=
                                         m_halfRadiusSq;
                if (!touched) continue;
                const int strand = m_goodIds[k / m_S];
                A.insert(strand);
                if (k % m_S == m_S - 1 && B.insert(strand).second) tips.push_back(strand);
            }
            if (A.empty() || !((1.0f - penetration) <= float(B.size()) / float(A.size()))) continue;
            ++accepted;
            if (B.empty()) ++acceptedEmpty;
            joined = tips.size();
        }
        // The strand's groups, taken in one step: since the touched tips only grow, every group but
        // the last is joined into the next, and the last holds them all. Groups of no tip stay
        // empty, each with its own id. Every merge joins whole groups, so the final partition does
        // not depend on which thread merged first; only the ids do.
        if (accepted > 0) {
            std::lock_guard<std::mutex> guard(m_lock);
            const int first = m_nextGroupId;
            m_nextGroupId += accepted;
            for (int e = 0; e < acceptedEmpty; ++e) m_emptyGroupIds.push_back(first + e);
            if (joined > 0) join(tips.data(), joined, first + accepted - 1);
        }
        A.clear();
        B.clear();
        tips.clear();
    }
    return true;
}

int GloveTask::root(int strand) {
    while (m_parent[std::size_t(strand)] != strand) {
        int& up = m_parent[std::size_t(strand)];
        up = m_parent[std::size_t(up)];
        strand = up;
    }
    return strand;
}

void GloveTask::join(const int* strands, std::size_t count, int groupId) {
    int r = -1;
    for (std::size_t i = 0; i < count; ++i) {
        const int s = strands[i];
        if (m_parent[std::size_t(s)] < 0) {
            m_parent[std::size_t(s)] = s;
            m_size[std::size_t(s)] = 1;
        }
        int t = root(s);
        if (r < 0) {
            r = t;
        } else if (t != r) {
            // The smaller tree goes under the larger, so roots stay near.
            if (m_size[std::size_t(t)] > m_size[std::size_t(r)]) std::swap(t, r);
            m_parent[std::size_t(t)] = r;
            m_size[std::size_t(r)] += m_size[std::size_t(t)];
        }
    }
    // The joined group takes the newest id, as a group made anew from all it touched would.
    m_groupIdOfRoot[std::size_t(r)] = groupId;
}

void GloveTask::collectGroups() {
    m_groups.clear();
    for (const int id : m_emptyGroupIds) m_groups[id];
    // Strands come in ascending order, so each joins the end of its group's set; a root's set is
    // looked up once.
    std::vector<std::set<int>*> groupOfRoot(m_parent.size(), nullptr);
    for (std::size_t s = 0; s < m_parent.size(); ++s) {
        if (m_parent[s] < 0) continue;
        std::set<int>*& group = groupOfRoot[std::size_t(root(int(s)))];
        if (group == nullptr) group = &m_groups[m_groupIdOfRoot[std::size_t(root(int(s)))]];
        group->insert(group->end(), int(s));
    }
}

namespace {

// The nearest sample found for an interior strand's tip: its group, or none.
constexpr int NoGroup = -1;
// More than one group holds a sample at the nearest distance.
constexpr int TiedGroups = -2;

}  // namespace

int GloveTask::nearestGroup(const Yvec3<float>& tip, const std::vector<int>& groupOfStrand) const {
    const float q[3] = {tip.x, tip.y, tip.z};
    if (m_tree.bvh.empty() || !YMavoBVH::detail::IsFinitePoint(q)) return NoGroup;
    // The search over all samples keeps the grouped strands' ones. Boxes at the nearest distance
    // are still opened, so that every sample at that distance is met and a second group there is
    // seen.
    float best = std::numeric_limits<float>::max();
    int group = NoGroup;
    bool tied = false;
    YMavoBVH::detail::Traverse(
        m_tree.bvh, q, [&best](float d) { return d <= best; },
        [&](std::uint32_t first, std::uint32_t end) {
            for (std::uint32_t j = first; j < end; ++j) {
                const int g = groupOfStrand[std::size_t(m_goodIds[m_tree.points[j].second / m_S])];
                if (g < 0) continue;
                const float d = m_tree(j, q);
                if (d < best) {
                    best = d;
                    group = g;
                    tied = false;
                } else if (d == best && g != group) {
                    tied = true;
                }
            }
        });
    return tied ? TiedGroups : group;
}

bool GloveTask::clumpInteriorStrands() {
    collectGroups();
    // Every good strand the glove left out takes the group of the grouped strands' sample nearest
    // its tip. The tree over all samples answers wherever the nearest distance belongs to one group;
    // which sample is met first matters only where several groups tie, and those strands ask a tree
    // over the grouped strands alone, in the order of the groups' smallest members, not of their
    // ids: ids depend on which worker merged first, and the tie-break must not.
    std::vector<int> groupOfStrand(m_fur.numStrands(), NoGroup);
    bool anyGrouped = false;
    for (const auto& [id, members] : m_groups) {
        for (const int m : members) groupOfStrand[std::size_t(m)] = id;
        anyGrouped = anyGrouped || !members.empty();
    }
    if (!anyGrouped) return true;
    std::vector<int> interior;
    for (const int id : m_goodIds)
        if (groupOfStrand[std::size_t(id)] == NoGroup) interior.push_back(id);
    std::vector<int> found(interior.size(), NoGroup);
    forEachSlice(interior.cbegin(), interior.cend(), m_threads, [&](Iterator from, Iterator to) {
        for (Iterator it = from; it != to; ++it)
            found[std::size_t(it - interior.cbegin())] =
                nearestGroup(m_fur.strands()[std::size_t(*it)]->vertices()[m_n - 1], groupOfStrand);
    });
    if (std::find(found.begin(), found.end(), TiedGroups) != found.end()) resolveTies(interior, found);
    for (std::size_t i = 0; i < interior.size(); ++i)
        if (found[i] >= 0) m_groups[found[i]].insert(interior[i]);
    return true;
}

void GloveTask::resolveTies(const std::vector<int>& interior, std::vector<int>& found) const {
    std::vector<std::pair<int, int>> order;  // smallest member, group id
    for (const auto& [id, members] : m_groups)
        if (!members.empty()) order.emplace_back(*members.begin(), id);
    std::sort(order.begin(), order.end());
    YMavoBVH::PointsPartition tree;
    std::vector<int> tags;
    std::vector<Yvec3<float>> samples(m_S);
    for (const auto& [smallest, id] : order) {
        for (const int m : m_groups.at(id)) {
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
    const std::map<int, std::set<int>>& groups = task.groupId_to_group();

    // One candidate per group in the order of the ids, each summing its members in ascending order
    // on whichever thread takes it.
    YKMeanDomain domain;
    domain.label() = GloveClumpLabel;
    const int subset = context.strandVertexPositionSubset();
    std::vector<const std::set<int>*> members;
    members.reserve(groups.size());
    for (const auto& group : groups) members.push_back(&group.second);
    domain.kMeans().resize(members.size());
    using Group = std::vector<const std::set<int>*>::const_iterator;
    forEachSlice(members.cbegin(), members.cend(), threads, [&](Group from, Group to) {
        for (Group g = from; g != to; ++g) {
            YKMean& candidate = domain.kMeans()[std::size_t(g - members.cbegin())];
            for (const int m : **g) candidate.add(m, FeatureVector(fur, std::size_t(m), subset), 1.0f);
        }
    });
    if (!groups.empty()) domain.allowedIDs().insert(goodIds.begin(), goodIds.end());
    domains.push_back(std::move(domain));
    return true;
}

}  // namespace YmMavoDetectClumps
