#pragma once
// Glove clump fitting: clumps found without a wanted count. A glove of 98 three-sphere fingers at
// each good strand's tip merges the strands it touches into one group when what it touches is
// (nearly) only tips, strands sticking out together at the outside of the hair mass; interior
// strands then join the group of the nearest grouped strand.

#include <orvo/Yvec3.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "YAlignedAllocator.h"
#include "YLargePageAllocator.h"
#include "YMavoBVH.h"
#include "YParallelTask.h"
#include "YmMavoDetectClumpsCmd_context.h"
#include "YmMavoDetectClumpsCmd_kMeans.h"

class YMavoFur;
class YMavoStrand;

namespace YmMavoDetectClumps {

/// An array of ints whose added elements are left unset: each is written by the pass that fills it,
/// on the threads that fill it, so that no thread zero-fills it first.
using GloveIntArray = std::vector<int, YAlignedAllocator<int>>;

/// The groups a glove fit made, by ascending id, as runs of one array of strand ids: group g (id
/// ids[g]) holds members[offsets[g]] up to members[offsets[g + 1]], ascending; a group of no
/// strands has an empty run.
struct GloveGroups {
    GloveIntArray ids;
    std::vector<std::size_t, YAlignedAllocator<std::size_t>> offsets{0};
    GloveIntArray members;

    std::size_t size() const { return ids.size(); }
    bool empty() const { return ids.empty(); }
    const int* begin(std::size_t g) const { return members.data() + offsets[g]; }
    const int* end(std::size_t g) const { return members.data() + offsets[g + 1]; }
};

/// The glove test over chunks of the good strands on worker threads; each worker joins the tips its
/// gloves touched as it goes and keeps the counts it found, and the groups are numbered once all are
/// done, on all threads, with no lock.
/// The samples, their tree and the probe offsets are built once and only read.
class GloveTask : public YParallelTask<std::vector<int>::const_iterator, bool> {
public:
    using Iterator = std::vector<int>::const_iterator;
    /// The samples: written in full by the threads that make them, never zero-filled first, on
    /// large pages where the kernel gives them.
    using SampleArray = std::vector<Yvec3<float>, YLargePageAllocator<Yvec3<float>>>;

    /// Builds the probe offsets, the strands' samples and the tree over them. The samples, the tree
    /// build, the group collection and the interior strands' searches run on up to maxThreads
    /// threads (one per hardware thread for 0).
    GloveTask(const Context& context, std::size_t n, const YMavoFur& fur, const std::vector<int>& goodIds,
              std::size_t maxThreads = 0);
    ~GloveTask() override = default;

    bool evaluate(Iterator begin, Iterator end) override;
    void combine(const bool& result) override { m_allSucceeded = m_allSucceeded && result; }

    /// Collects the groups the glove made, then gives every good strand the glove left out the group
    /// of the sample nearest its tip.
    bool clumpInteriorStrands();

    /// Frees the samples, their tree and its leaf-order copy, which only the searches read: searches
    /// made after it find nothing.
    void releaseSearch();

    /// The groups by id, once clumpInteriorStrands has run.
    const GloveGroups& groupId_to_group() const { return m_groups; }
    /// The sample indices whose squared distance to p is below the squared glove radius (no limit
    /// for a radius of 0 or less), ascending.
    void neighbours(const Yvec3<float>& p, std::vector<std::uint32_t>& out) const;
    /// Sample k of good position k / S; a tip when k % S == S - 1.
    const SampleArray& samples() const { return m_samples; }
    std::size_t samplesPerStrand() const { return m_S; }
    const std::vector<Yvec3<float>>& probeOffsets() const { return m_offsets; }
    /// False when the samples could not be indexed (too many of them, or not finite).
    bool isReady() const { return m_ready; }

private:
    /// The samples within `radius` of p (no limit for a radius of 0 or less), each found sample as
    /// its index times 2^32 plus its leaf-order position, ascending; out keeps its storage from call
    /// to call.
    void gather(const Yvec3<float>& p, float radius, std::vector<std::uint64_t>& out) const;
    /// The first probe (in table order) whose fingers touch a sample at D from the tip; the probe
    /// count for none.
    std::size_t firstProbeTouching(const Yvec3<float>& D) const;
    /// Writes the strand's S samples from out on.
    void writeSamples(const YMavoStrand& strand, Yvec3<float>* out) const;
    /// What one worker's glove test found, strand by strand from good position `first` on: the
    /// probes each strand accepted, those of them that touched no tip, and one of the tips its
    /// last accepted probe touched, all of which the worker has joined (tips[tipEnds[p - 1]] up to
    /// tips[tipEnds[p]]: that one tip, or none).
    struct SliceJoins {
        std::size_t first = 0;
        // The slice's accepted probes and those of no tip, in all.
        int acceptedTotal = 0;
        std::size_t acceptedEmptyTotal = 0;
        std::vector<int> accepted;
        std::vector<int> acceptedEmpty;
        std::vector<std::size_t> tipEnds;
        std::vector<int> tips;
    };
    /// The representative of a grouped strand's group (halving the path on the way); safe while
    /// other threads join.
    int root(int strand) const;
    /// Joins the strands (at least one), and every group any of them is in, into one group; safe
    /// while other threads join.
    void join(const int* strands, std::size_t count);
    /// Numbers the groups the workers found and makes their joins, on all threads.
    void mergeGroups();
    /// Each fur strand's group id from the joins (-1 for none), on all threads.
    GloveIntArray groupsOfStrands() const;
    /// The groups by id: the given strands' groups (-1 for none), each run of members ascending,
    /// and the empty groups.
    void collectGroups(const GloveIntArray& groupOfStrand);
    /// The group of the grouped strands' sample nearest the tip, -1 when there is none, -2 when
    /// samples of several groups lie at the nearest distance.
    int nearestGroup(const Yvec3<float>& tip, const GloveIntArray& groupOfStrand) const;
    /// Settles the interior strands whose nearest samples tie between groups (found[i] == -2): the
    /// nearest sample of a tree over the grouped strands, groups in the order of their smallest
    /// members, decides.
    void resolveTies(const GloveIntArray& groupOfStrand, const std::vector<int>& interior,
                     std::vector<int>& found) const;

    /// The samples' positions in the tree's leaf order; the tree's indices give each one's sample
    /// index.
    using LeafArray = SampleArray;
    /// The squared distance from a query to the sample at a leaf-order position.
    struct LeafDistance {
        const Yvec3<float>* leaves;
        float operator()(std::uint32_t j, const float* q) const {
            const Yvec3<float>& p = leaves[j];
            const float dx = p.x - q[0], dy = p.y - q[1], dz = p.z - q[2];
            return dx * dx + dy * dy + dz * dz;
        }
    };

    bool m_allSucceeded = true;
    const Context& m_context;
    float m_halfRadiusSq;
    // How far from a tip the glove test looks for samples it may touch.
    float m_touchRadius;
    const YMavoFur& m_fur;
    const std::vector<int>& m_goodIds;
    std::size_t m_n;
    std::size_t m_G;
    std::size_t m_s;
    std::size_t m_S;
    std::size_t m_threads;
    std::vector<Yvec3<float>> m_offsets;
    SampleArray m_samples;
    // The tree over the samples, and the samples' positions again in its leaf order, so that a
    // leaf's samples lie together.
    YMavoBVH::BVH m_tree;
    LeafArray m_leaves;
    bool m_ready = false;

    // Guards the workers' hand-over of what they found.
    std::mutex m_lock;
    std::vector<SliceJoins> m_slices;
    int m_nextGroupId = 0;
    // The groups as a disjoint-set forest over the fur's strands: -1 for a strand in no group, and
    // for each root its group's id.
    std::size_t m_strands;
    std::unique_ptr<std::atomic<int>[]> m_parent;
    std::unique_ptr<std::atomic<int>[]> m_groupIdOfRoot;
    std::vector<int> m_emptyGroupIds;
    GloveGroups m_groups;
};

/// The progress decile a worker reports at position q of a chunk of `length` strands: a chunk of
/// one strand reads 0 (there is no span to divide by).
int GloveProgressDecile(std::size_t q, std::size_t length);

/// Runs the glove over the good strands on one worker per hardware thread (at most maxThreads when
/// given, at most one per strand), attaches the interior strands and appends the "gloveClump"
/// domain, one candidate per group. False, nothing appended, when the samples cannot be indexed.
bool BuildAllKMeansByGloveFit(const std::vector<int>& goodIds, const YMavoFur& fur, const Context& context,
                              std::vector<YKMeanDomain>& domains, std::size_t maxThreads = 0);

}  // namespace YmMavoDetectClumps
