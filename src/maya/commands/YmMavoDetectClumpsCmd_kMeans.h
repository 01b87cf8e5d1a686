#pragma once
// Clump candidates of the clump-detection command and the Maya-free stages that make, refine, colour
// and lay them out: strands of a groom grouped by k-means over feature vectors of their vertex
// positions, seeded at random with probabilities from painted densities.

#include <orvo/Yvec3.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "YMavoClumpRecords.h"
#include "YmMavoDetectClumpsCmd_context.h"

class YMavoFur;
class YMavoRand48;

namespace YmMavoDetectClumps {

/// Domain labels; a clump's name is its domain's label, "_" and its index in the domain.
extern const std::string NormalClumpLabel;      ///< "clump": a plain count or fraction run
extern const std::string OriginalClumpLabel;    ///< "originalClump": existing clumps kept while subdividing
extern const std::string SubdividedClumpLabel;  ///< "subdividedClump": stem of "subdividedClump_<k>"
extern const std::string GloveClumpLabel;       ///< "gloveClump": a glove run

/// Size of the feature vector of a subset for n vertices per strand; 0, with an error message, for
/// a subset outside roots to all.
int KMeanDimension(int subset, std::size_t n);
/// The strand's feature vector: the subset's vertex positions (fur space) one after the other.
std::vector<float> FeatureVector(const YMavoFur& fur, std::size_t strand, int subset);
/// The same feature vector written into `out`, which keeps its storage from call to call.
void FeatureVector(const YMavoFur& fur, std::size_t strand, int subset, std::vector<float>& out);

/// One clump candidate: its member strands and the weighted sum of the features added.
class YKMean {
public:
    YKMean() = default;
    explicit YKMean(std::size_t d) { dimension(d); }
    virtual ~YKMean() = default;
    YKMean(const YKMean&) = default;
    YKMean& operator=(const YKMean&) = default;

    std::size_t dimension() const { return m_sum.size(); }
    /// Resizes the sum and clears the candidate; false (nothing changed) for 0.
    bool dimension(std::size_t d);
    /// Clears members, sorting id, sum and weight, keeping the dimension.
    void restart();
    /// Adds a member, and with a feature its feature times max(weight, 1e-5); false, without the
    /// member, for an empty feature or one of another size.
    bool add(int id, const std::optional<std::vector<float>>& feature, float weight);
    /// The same with a feature of `size` values at `feature` (an empty one is refused as above).
    bool add(int id, const float* feature, std::size_t size, float weight);
    bool isValid() const { return !m_ids.empty() && dimension() != 0; }
    /// The members, ascending, each once.
    const std::vector<int>& ids() const { return m_ids; }
    int sortingID() const { return m_sortingId; }
    float weightTotal() const { return m_weightTotal; }
    bool operator<(const YKMean& other) const { return m_sortingId < other.m_sortingId; }
    /// The weighted mean; empty, with a message, without weight, dimension or members.
    std::vector<float> mean() const;

private:
    void addMember(int id);

    std::vector<int> m_ids;
    int m_sortingId = -1;
    std::vector<float> m_sum;
    float m_weightTotal = 0.0f;
};

/// Strand ids (0 or more) as one flag per id up to the largest held: adding and walking them in
/// ascending order allocate no node per id.
class YStrandIdSet {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = int;
        using difference_type = std::ptrdiff_t;
        using pointer = const int*;
        using reference = int;

        const_iterator() = default;
        int operator*() const { return int(m_id); }
        const_iterator& operator++() {
            m_id = m_set->nextFrom(m_id + 1);
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const const_iterator& other) const { return m_id == other.m_id; }
        bool operator!=(const const_iterator& other) const { return m_id != other.m_id; }

    private:
        friend class YStrandIdSet;
        const_iterator(const YStrandIdSet* set, std::size_t id) : m_set(set), m_id(id) {}
        const YStrandIdSet* m_set = nullptr;
        std::size_t m_id = 0;
    };

    /// Adds the id; false when it was held already or is below 0.
    bool insert(int id);
    /// Adds the ids of [first, last), the flags grown once to the largest.
    template <class Iterator>
    void insert(Iterator first, Iterator last) {
        int largest = -1;
        for (Iterator it = first; it != last; ++it) largest = std::max(largest, int(*it));
        if (largest >= 0 && std::size_t(largest) >= m_flags.size()) m_flags.resize(std::size_t(largest) + 1, 0);
        for (; first != last; ++first) insert(int(*first));
    }
    bool contains(int id) const {
        return id >= 0 && std::size_t(id) < m_flags.size() && m_flags[std::size_t(id)] != 0;
    }
    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    const_iterator begin() const { return const_iterator(this, nextFrom(0)); }
    const_iterator end() const { return const_iterator(this, m_flags.size()); }

private:
    /// The first id held from `id` on, or the flag count when there is none.
    std::size_t nextFrom(std::size_t id) const;

    std::vector<unsigned char> m_flags;
    std::size_t m_count = 0;
};

/// Candidates refined together.
class YKMeanDomain {
public:
    enum CountType { kValid = 0, kAll = 1 };

    std::vector<YKMean>& kMeans() { return m_kMeans; }
    const std::vector<YKMean>& kMeans() const { return m_kMeans; }
    std::string& label() { return m_label; }
    const std::string& label() const { return m_label; }
    bool& isLocked() { return m_locked; }
    bool isLocked() const { return m_locked; }
    /// The strands refinement may distribute over the candidates.
    YStrandIdSet& allowedIDs() { return m_allowedIds; }
    const YStrandIdSet& allowedIDs() const { return m_allowedIds; }
    std::size_t countKMeans(int type) const;

private:
    std::vector<YKMean> m_kMeans;
    std::string m_label;
    bool m_locked = false;
    YStrandIdSet m_allowedIds;
};

using ClumpRecords = std::vector<std::vector<unsigned long>>;

/// Reads a region's packed member records (damaged arrays refused), as the fur node stores them.
using YMavoClump::ReadClumpRecords;

/// A fur-space point of the groom in world space, through its surface transformation, in double.
Yvec3<double> FurToWorld(const YMavoFur& fur, const Yvec3<float>& p);

/// Per-strand densities from per-vertex values of the groom's mesh: each strand takes the value of
/// the mesh vertex nearest to its root on the surface, both taken in world space. `worldPoints` are
/// the mesh's vertices in world space. No values give no densities (true). False, densities
/// empty, when there are fewer values than vertices: such an array was not painted on this mesh.
bool DensitiesFromMeshVertices(const YMavoFur& fur, const std::vector<Yvec3<float>>& worldPoints,
                               const double* values, std::size_t valueCount, std::vector<float>& densities);

/// The enabled strands that pass the run's filters, ascending.
std::vector<int> GoodStrands(const YMavoFur& fur, const Context& context);

/// The locked domain of the existing clumps when they are subdivided: each candidate keeps the
/// members whose strands are not enabled, which the refinement may also move.
YKMeanDomain OriginalClumpsDomain(const YMavoFur& fur, const ClumpRecords& existing, const Context& context);

/// Seeds candidates (one per accepted strand) into new domains: one per existing clump when
/// subdividing, else one "clump" domain over the good strands. The draws come from `random`,
/// seeded here with the run's seed.
void BuildInitialKMeansByProbability(const std::vector<int>& goodIds, const YMavoFur& fur,
                                     const std::vector<float>& densities, const ClumpRecords& existing,
                                     const Context& context, std::vector<YKMeanDomain>& domains, YMavoRand48& random);

/// k-means refinement of one unlocked domain around the smallest member of each candidate; the
/// domain keeps one candidate per centre that got strands, holding those strands.
void RefineDomain(YKMeanDomain& domain, const YMavoFur& fur, const std::vector<float>& densities,
                  const Context& context);

/// Orders every domain's candidates by their smallest member.
void SortDomains(std::vector<YKMeanDomain>& domains);

/// Valid and invalid candidates of the unlocked domains.
void CountCandidates(const std::vector<YKMeanDomain>& domains, std::size_t& valid, std::size_t& invalid);

/// Greys every strand, then gives each valid candidate's members one hue of the HSV circle, as one
/// edit batch closed with the colour flag.
void ColourStrandsByClump(YMavoFur& fur, const std::vector<YKMeanDomain>& domains);

/// A clump region as the fur node stores it: per valid candidate its members, one guide curve in
/// world space (the longest member, resampled when a segment length is given) and its name.
struct ClumpRegionLayout {
    std::vector<std::vector<unsigned long>> members;
    std::vector<std::vector<Yvec3<double>>> curves;
    std::vector<std::string> names;
};
void LayOutClumpRegion(const YMavoFur& fur, const std::vector<YKMeanDomain>& domains, float curveSegmentLen,
                       ClumpRegionLayout& layout);

/// The points of all the guide curves that `LayOutClumpRegion` makes, counted without making them.
std::uint64_t ClumpRegionPointCount(const YMavoFur& fur, const std::vector<YKMeanDomain>& domains,
                                    float curveSegmentLen);

}  // namespace YmMavoDetectClumps
