/*
 * Picks the strands worth clumping, seeds clump candidates among them, lets k-means reassign the
 * strands, and turns each resulting candidate into a named world-space curve with its member
 * strands. Candidates live in domains, and a domain's allowed ids are the strands its refinement
 * may hand out. Refinement takes a candidate's first usable member as its centre and then discards
 * the old members, so seeding has to come first. Colouring and curve layout read a candidate's
 * position in its domain, so any sorting belongs before them. The random draws follow from the
 * seed and the order in which strands are visited, which makes that order part of the result.
 */
#include "YmMavoDetectClumpsCmd_kMeans.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>

#include "YMavoBVH.h"
#include "YMavoClump.h"
#include "YMavoFur.h"
#include "YMavoMath.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "detail/YMavoRand48.h"

namespace YmMavoDetectClumps {

// These labels also carry meaning: they become the prefix of the curve names, and colouring
// searches a domain's label for the subdivided one to choose how it assigns hues.
const std::string NormalClumpLabel("clump");
const std::string OriginalClumpLabel("originalClump");
const std::string SubdividedClumpLabel("subdividedClump");
const std::string GloveClumpLabel("gloveClump");

namespace {

// First vertex and count of the subset's feature points for n vertices; count 0 for none.
void subsetRange(int subset, std::size_t n, std::size_t& first, std::size_t& count) {
    // Counts round down: for n = 10 the lower third is vertices 0 to 2 and the upper third 7 to 9,
    // leaving four vertices in neither. For n below 3 a third is empty.
    first = 0;
    count = 0;
    switch (subset) {
        case kLowerThird: count = n / 3; break;
        case kUpperThird: count = n / 3; first = n - count; break;
        case kLowerHalf: count = n / 2; break;
        case kUpperHalf: count = n / 2; first = n - count; break;
        case kAll: count = n; break;
        default: break;
    }
}

// The range test has to come first, since it guards the array access. An id out of range reads as
// not enabled, so a caller looking for disabled strands must test the range itself.
bool isEnabled(const YMavoFur& fur, unsigned long id) {
    return id < fur.numStrands() && fur.strands()[id]->isEnabled();
}

// The desired candidate count of a seeding over `count` strands, compared unsigned: a negative
// count or product wraps to a very large one. A product beyond the 64-bit range (an infinite or
// huge fraction) stays a very large count, and one that is not a number asks for none.
std::uint64_t desiredCount(const Context& context, std::size_t count) {
    if (context.process() == 1) return context.desiredStrandCount();
    if (context.process() == 2) {
        // The cast below drops the fraction: 0.25 of 10 strands is 2.5 and asks for 2 candidates.
        // The range tests come before it because converting a float that does not fit a 64-bit
        // integer is undefined behaviour.
        const float product = context.desiredStrandFraction() * float(count);
        if (std::isnan(product)) return 0;
        constexpr float kRange = 9223372036854775808.0f;  // 2^63
        if (product >= kRange) return std::numeric_limits<std::uint64_t>::max();
        if (product < -kRange) return std::uint64_t(1) << 63;
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(product));
    }
    // Any other process asks for no candidates; seeding then still fills the allowed ids but
    // creates nothing.
    return 0;
}

}  // namespace

// The number of floats per feature vector, three for each chosen vertex: kUpperThird of 10
// vertices gives 9. It has to agree with what FeatureVector writes, because YKMean::add refuses a
// point of another size. An unknown subset is reported and gives 0, which callers take as "do not
// set a dimension".
int KMeanDimension(int subset, std::size_t n) {
    switch (subset) {
        case kRoots:
        case kTips: return 3;
        case kBoth: return 6;
        case kTriple: return 9;
        case kLowerThird:
        case kUpperThird:
        case kLowerHalf:
        case kUpperHalf:
        case kAll: {
            std::size_t first, count;
            subsetRange(subset, n, first, count);
            return int(3 * count);
        }
        default:
            yMavoMsg << yMavoError << "ymMavoDetectClumps -- numComponents() -- unknown subset ( " << subset << " )"
                     << std::endl;
            return 0;
    }
}

std::vector<float> FeatureVector(const YMavoFur& fur, std::size_t strand, int subset) {
    std::vector<float> out;
    FeatureVector(fur, strand, subset, out);
    return out;
}

// Clears out before any test, so an unknown subset, a strand out of range or a fur without
// vertices leaves it empty rather than holding the previous strand's values. The range test on
// subset relies on kRoots and kAll being the lowest and highest subset values.
void FeatureVector(const YMavoFur& fur, std::size_t strand, int subset, std::vector<float>& out) {
    out.clear();
    const std::size_t n = fur.numVerticesPerStrand();
    if (subset < kRoots || subset > kAll || n == 0 || strand >= fur.numStrands()) return;
    const Yvec3<float>* v = fur.strands()[strand]->vertices();
    const auto put = [&](std::size_t k) {
        out.push_back(v[k].x);
        out.push_back(v[k].y);
        out.push_back(v[k].z);
    };
    switch (subset) {
        case kRoots: put(0); break;
        case kTips: put(n - 1); break;
        case kBoth:
            put(0);
            put(n - 1);
            break;
        case kTriple:
            put(0);
            // The middle vertex rounds down in index terms: 5 vertices give 0, 2 and 4, while 4
            // vertices give 0, 2 and 3. Short strands may repeat a vertex, which keeps the vector
            // at 9 floats.
            put(n / 2);
            put(n - 1);
            break;
        default: {
            std::size_t first, count;
            subsetRange(subset, n, first, count);
            out.reserve(3 * count);
            for (std::size_t k = 0; k < count; ++k) put(first + k);
        }
    }
}

// Setting a dimension also restarts the object, so members and sums gathered before are lost. Zero
// is refused and leaves the object as it was.
bool YKMean::dimension(std::size_t d) {
    if (d == 0) {
        std::cerr << "YKMean::dimension() - cannot choose zero dimension" << std::endl;
        return false;
    }
    m_sum.resize(d);
    restart();
    return true;
}

// Zeroes the sums but keeps their number, so the dimension survives and the object can be filled
// again straight away. A sorting id of -1 stands for no members.
void YKMean::restart() {
    m_ids.clear();
    m_sortingId = -1;
    std::fill(m_sum.begin(), m_sum.end(), 0.0f);
    m_weightTotal = 0.0f;
}

// Returns true only when the id is new, so the count stays equal to the number of set flags.
// Storage grows to the largest id seen, not to the number of ids: inserting 1000 into an empty set
// makes 1001 flags.
bool YStrandIdSet::insert(int id) {
    if (id < 0) return false;
    const std::size_t i = std::size_t(id);
    if (i >= m_flags.size()) m_flags.resize(i + 1, 0);
    if (m_flags[i]) return false;
    m_flags[i] = 1;
    ++m_count;
    return true;
}

// The first id in the set at or after the given one. With flags 0, 1, 0, 1 a start of 2 gives 3;
// when nothing is left the result is the flag count, or the start itself if that already lies
// beyond it.
std::size_t YStrandIdSet::nextFrom(std::size_t id) const {
    while (id < m_flags.size() && !m_flags[id]) ++id;
    return id;
}

// Without a feature the strand becomes a member but adds nothing to the sums or the weight. A
// candidate filled only this way has a total weight of 0, and mean() returns an empty vector for
// it.
bool YKMean::add(int id, const std::optional<std::vector<float>>& feature, float weight) {
    if (feature) return add(id, feature->data(), feature->size(), weight);
    addMember(id);
    return true;
}

bool YKMean::add(int id, const float* feature, std::size_t size, float weight) {
    if (size == 0) {
        std::cerr << "YKMean::add() - point dimension is zero" << std::endl;
        return false;
    }
    // An object with no dimension yet takes that of its first point; every later point must match
    // it or is rejected before anything is changed.
    if (dimension() == 0) dimension(size);
    if (size != dimension()) {
        std::cerr << "YKMean::add() - point dimension ( " << size << " ) "
                  << "not equal to k-mean's internal dimension ( " << dimension() << " )" << std::endl;
        return false;
    }
    // A NaN weight stays NaN: the comparison fails and keeps it.
    const float w = weight < 0.00001f ? 0.00001f : weight;
    // Sums are kept weighted and divided only in mean(): values 1 and 4 with weights 1 and 2 give
    // a sum of 9 over a total of 3, a mean of 3. The floor on the weight keeps zero or negative
    // weights from making that total 0.
    for (std::size_t i = 0; i < m_sum.size(); ++i) m_sum[i] += feature[i] * w;
    m_weightTotal += w;
    addMember(id);
    return true;
}

void YKMean::addMember(int id) {
    // Members mostly come in ascending order and are appended; any other is put in its place, once.
    if (m_ids.empty() || m_ids.back() < id) {
        m_ids.push_back(id);
    } else {
        // The last id is not below the new one here, so the search always finds an element and can
        // be dereferenced without an end test. A duplicate is found as an equal id and not
        // inserted again.
        const std::vector<int>::iterator at = std::lower_bound(m_ids.begin(), m_ids.end(), id);
        if (*at != id) m_ids.insert(at, id);
    }
    if (m_sortingId < 0 || id < m_sortingId) m_sortingId = id;
}

// Returns the weighted sum over the total weight, or an empty vector after a message when there is
// nothing to divide. Callers have to check for empty before indexing the result.
std::vector<float> YKMean::mean() const {
    if (m_weightTotal <= 0.0f && !m_ids.empty()) {
        std::cerr << "YKMean::mean() - can't calculate total mean for weight=0 -"
                  << " ids.size:" << m_ids.size() << " mean.size:" << dimension() << " m_weightTotal:" << m_weightTotal
                  << std::endl;
        return {};
    }
    if (dimension() == 0) {
        std::cerr << "YKMean::mean() - Mean should never be size zero. "
                  << "You must call dimension() to initialize this class to a non-zero sized mean." << std::endl;
        return {};
    }
    if (m_ids.empty()) {
        std::cerr << "YKMean::mean() - Attempt to get a mean from an empty k-means object. "
                  << "You should skip empty k-means objects completely." << std::endl;
        return {};
    }
    std::vector<float> out(m_sum.size());
    for (std::size_t i = 0; i < m_sum.size(); ++i) out[i] = m_sum[i] / m_weightTotal;
    return out;
}

std::size_t YKMeanDomain::countKMeans(int type) const {
    if (m_kMeans.empty()) return 0;
    if (type == kAll) return m_kMeans.size();
    if (type != kValid) return 0;
    return std::size_t(std::count_if(m_kMeans.begin(), m_kMeans.end(), [](const YKMean& k) { return k.isValid(); }));
}

Yvec3<double> FurToWorld(const YMavoFur& fur, const Yvec3<float>& p) {
    return Yvec3<double>(double(p.x), double(p.y), double(p.z)) * fur.surfaceMatrix();
}

// Gives each strand the value of the mesh vertex nearest its root, both taken in world space. An
// empty result means no densities, which seeding and refinement read as 1 for every strand. Too
// few values for the points returns false with densities empty; a tree that cannot be built
// returns true with every density 1.
bool DensitiesFromMeshVertices(const YMavoFur& fur, const std::vector<Yvec3<float>>& worldPoints,
                               const double* values, std::size_t valueCount, std::vector<float>& densities) {
    densities.clear();
    if (valueCount == 0) return true;
    if (valueCount < worldPoints.size()) return false;
    densities.assign(fur.numStrands(), 1.0f);
    YMavoBVH::PointsPartition partition;
    partition.points.reserve(worldPoints.size());
    for (std::size_t i = 0; i < worldPoints.size(); ++i)
        partition.points.emplace_back(worldPoints[i], static_cast<std::uint32_t>(i));
    if (!partition.build(16)) return true;
    for (std::size_t s = 0; s < fur.numStrands(); ++s) {
        const Yvec3<double> root = FurToWorld(fur, fur.strands()[s]->calculateSurfacePosition());
        const float q[3] = {float(root.x), float(root.y), float(root.z)};
        YMavoBVH::SearchRecord found;
        if (!YMavoBVH::FindNearest(found, partition, partition.bvh, q)) continue;
        // The search answers with a position in the partition's point list; the index stored
        // beside each point leads back to the mesh vertex, which is how values is ordered. A
        // strand for which nothing is found keeps its 1.
        densities[s] = static_cast<float>(values[partition.points[std::size_t(found.index)].second]);
    }
    return true;
}

std::vector<int> GoodStrands(const YMavoFur& fur, const Context& context) {
    std::vector<int> good;
    const std::size_t n = fur.numVerticesPerStrand();
    for (std::size_t s = 0; s < fur.numStrands(); ++s) {
        const YMavoStrand* strand = fur.strands()[s];
        if (!strand->isEnabled()) continue;
        const Yvec3<float>* v = strand->vertices();
        // The vertex count is tested because n - 1 would wrap for an empty strand. The limits are
        // exclusive: with a squared minimum of 4, a tip exactly 2 away from its root is dropped.
        if (context.useMinTipToRootDistanceFilter() && n > 0) {
            const float dx = v[n - 1].x - v[0].x, dy = v[n - 1].y - v[0].y, dz = v[n - 1].z - v[0].z;
            if (context.minTipToRootDistanceSq() >= dx * dx + dy * dy + dz * dz) continue;
        }
        if (context.useMinStrandLengthFilter()) {
            float length = 0.0f;
            for (std::size_t k = 1; k < n; ++k) {
                const float dx = v[k].x - v[k - 1].x, dy = v[k].y - v[k - 1].y, dz = v[k].z - v[k - 1].z;
                length += std::sqrt(dx * dx + dy * dy + dz * dz);
            }
            if (context.minStrandLength() >= length) continue;
        }
        good.push_back(int(s));
    }
    return good;
}

// Collects the disabled strands of the existing clumps, one candidate per clump, in a locked
// domain that CountCandidates leaves out. A clump whose strands are all enabled leaves its
// candidate without members.
YKMeanDomain OriginalClumpsDomain(const YMavoFur& fur, const ClumpRecords& existing, const Context& context) {
    YKMeanDomain domain;
    domain.label() = OriginalClumpLabel;
    domain.isLocked() = true;
    const int subset = context.strandVertexPositionSubset();
    const int d = KMeanDimension(subset, fur.numVerticesPerStrand());
    for (const auto& record : existing) {
        YKMean candidate;
        if (d > 0) candidate.dimension(std::size_t(d));
        for (const unsigned long m : record) {
            // The range test is not redundant: isEnabled is false for an id out of range, which
            // would otherwise pass as a disabled strand.
            if (m >= fur.numStrands() || isEnabled(fur, m)) continue;
            domain.allowedIDs().insert(int(m));
            candidate.add(int(m), FeatureVector(fur, m, subset), 1.0f);
        }
        if (candidate.isValid()) domain.kMeans().push_back(candidate);
    }
    return domain;
}

namespace {

// The member rule of the seeding: every member in range becomes an allowed id, and while fewer than
// D candidates exist each draws against its density; the last one is forced when none exists yet.
void seedMembers(const std::vector<unsigned long>& members, const YMavoFur& fur,
                 const std::vector<float>& densities, const Context& context, std::uint64_t desired,
                 bool validOnly, YKMeanDomain& domain, YMavoRand48& random) {
    const int subset = context.strandVertexPositionSubset();
    const int d = KMeanDimension(subset, fur.numVerticesPerStrand());
    const std::size_t c = members.size();
    std::uint64_t D = desired;
    for (std::size_t j = 0; j < c; ++j) {
        const bool last = domain.kMeans().empty() && j + 1 == c;
        const unsigned long m = members[j];
        if (m >= fur.numStrands()) continue;
        // Done before the count is checked, so that strands visited after the last candidate was
        // made can still be assigned to one by RefineDomain.
        domain.allowedIDs().insert(int(m));
        if (domain.kMeans().size() >= D) continue;
        const float p = densities.empty() || last ? 1.0f : densities[m];
        // Drawn even when the density is 1 or the member is forced, so each member that reaches
        // this point uses exactly one number. Skipping a draw would shift the outcome for all
        // members after it.
        const double r = random.drand48();
        if (r <= double(p) || last) {
            YKMean candidate;
            if (d > 0) candidate.dimension(std::size_t(d));
            candidate.add(int(m), FeatureVector(fur, m, subset), p);
            if (!validOnly || candidate.isValid()) domain.kMeans().push_back(candidate);
        } else if (context.process() == 2) {
            // With a fractional count a rejected strand also lowers the target, so sparse areas
            // get fewer clumps: a target of 4 with one rejection stops at 3. With a fixed count a
            // rejection just moves on to the next member. D cannot wrap, as this is reached only
            // while it exceeds the number of candidates.
            --D;
        }
    }
}

}  // namespace

void BuildInitialKMeansByProbability(const std::vector<int>& goodIds, const YMavoFur& fur,
                                     const std::vector<float>& densities, const ClumpRecords& existing,
                                     const Context& context, std::vector<YKMeanDomain>& domains, YMavoRand48& random) {
    // Reseeding on each call makes the result repeatable for the same input. When subdividing, all
    // clumps draw from this one sequence in turn, so a change to an early clump can change the
    // seeds of later ones.
    random.seed(long(context.seed()));
    // Densities that do not cover every strand count as none: a density is read by strand index.
    const std::vector<float> none;
    const std::vector<float>& weights = densities.size() == fur.numStrands() ? densities : none;
    if (context.doSubdivideExistingClumps()) {
        for (std::size_t k = 0; k < existing.size(); ++k) {
            YKMeanDomain domain;
            char label[96];
            std::snprintf(label, sizeof label, "%s_%d", SubdividedClumpLabel.c_str(), int(k));
            domain.label() = label;
            seedMembers(existing[k], fur, weights, context, desiredCount(context, existing[k].size()), true, domain,
                        random);
            domains.push_back(std::move(domain));
        }
        return;
    }
    YKMeanDomain domain;
    domain.label() = NormalClumpLabel;
    std::vector<unsigned long> a(goodIds.begin(), goodIds.end());
    const std::size_t N = a.size();
    // Only the first half of the positions is visited: the draws are part of the result.
    for (std::size_t i = 0; i < N / 2; ++i) {
        // The loop body runs only for N of 2 or more, so the remainder is never taken by 0. For N
        // = 5, positions 0 and 1 are each swapped with a position drawn from all five.
        const std::size_t j = static_cast<std::size_t>(random.lrand48()) % N;
        std::swap(a[i], a[j]);
    }
    seedMembers(a, fur, weights, context, desiredCount(context, N), false, domain, random);
    domains.push_back(std::move(domain));
}

// Replaces each candidate's members with the strands k-means assigns to its centre, then drops as
// many candidates as there are centres left without strands. The strand, weight and assignment
// arrays run in parallel, so an id skipped in one must be skipped in all.
void RefineDomain(YKMeanDomain& domain, const YMavoFur& fur, const std::vector<float>& densities,
                  const Context& context) {
    std::vector<const YMavoStrand*> strands;
    std::vector<float> weights;
    for (const int id : domain.allowedIDs()) {
        if (id < 0 || std::size_t(id) >= fur.numStrands()) continue;
        strands.push_back(fur.strands()[std::size_t(id)]);
        weights.push_back(std::size_t(id) < densities.size() ? densities[std::size_t(id)] : 1.0f);
    }
    std::vector<const YMavoStrand*> centres;
    for (YKMean& candidate : domain.kMeans()) {
        for (const int id : candidate.ids()) {
            if (id >= 0 && std::size_t(id) < fur.numStrands()) {
                centres.push_back(fur.strands()[std::size_t(id)]);
                break;
            }
        }
        // Must follow the search for a centre, since it clears the ids that search reads. A
        // candidate with no member in range contributes no centre.
        candidate.restart();
    }
    std::vector<unsigned int> assignment(strands.size(), 0u);
    if (!strands.empty() && !centres.empty()) {
        // The iteration count is raised to at least 0 because a negative one would become a huge
        // unsigned number.
        YMavoClump::ComputeClumpsKMeans(assignment.data(), strands.data(), strands.size(), centres.data(),
                                        centres.size(), std::size_t(std::max(context.numIterations(), 0)),
                                        YMavoClump::SelectStrandMaskFromPositionSubset(
                                            static_cast<unsigned int>(context.strandVertexPositionSubset())),
                                        weights.data(), false);
    }
    // Used centres, numbered in centre order.
    std::vector<int> number(centres.size(), -1);
    std::size_t used = 0;
    // Marks the centres in use with 0, then the next loop turns the marks into consecutive
    // numbers. If centres 0, 2 and 3 of four are used, the marks 0, -1, 0, 0 become 0, -1, 1, 2
    // and three candidates remain. With no centres every assignment is out of range and all
    // candidates go.
    for (std::size_t s = 0; s < strands.size(); ++s)
        if (assignment[s] < centres.size()) number[assignment[s]] = 0;
    for (int& k : number)
        if (k == 0) k = int(used++);
    if (domain.kMeans().size() > used) domain.kMeans().resize(used);
    for (std::size_t s = 0; s < strands.size(); ++s) {
        if (assignment[s] >= centres.size() || number[assignment[s]] < 0) continue;
        const std::size_t k = std::size_t(number[assignment[s]]);
        if (k < domain.kMeans().size()) domain.kMeans()[k].add(int(strands[s]->index()), std::nullopt, 1.0f);
    }
}

// Reorders candidates inside each domain and leaves the domains in place. Curve names and hues
// follow a candidate's position, so sorting between colouring and layout would make the two
// disagree.
void SortDomains(std::vector<YKMeanDomain>& domains) {
    // Sorting ids are distinct within a domain (a strand belongs to one candidate), so the order is
    // that of the smallest members whatever order the candidates were made in.
    for (YKMeanDomain& domain : domains) std::stable_sort(domain.kMeans().begin(), domain.kMeans().end());
}

void CountCandidates(const std::vector<YKMeanDomain>& domains, std::size_t& valid, std::size_t& invalid) {
    valid = invalid = 0;
    for (const YKMeanDomain& domain : domains) {
        if (domain.isLocked()) continue;
        const std::size_t v = domain.countKMeans(YKMeanDomain::kValid);
        valid += v;
        invalid += domain.countKMeans(YKMeanDomain::kAll) - v;
    }
}

void ColourStrandsByClump(YMavoFur& fur, const std::vector<YKMeanDomain>& domains) {
    fur.startUpdatingStrands();
    const std::size_t n = fur.numVerticesPerStrand();
    for (std::size_t s = 0; s < fur.numStrands(); ++s) {
        // Everything starts out grey, so strands in no valid candidate stay grey and colours from
        // an earlier run do not linger. All colour writes sit between the start and stop calls.
        auto* c = fur.strand(s)->colours();
        for (std::size_t k = 0; k < n; ++k) c[k].r = c[k].g = c[k].b = 128;
    }
    for (std::size_t i = 0; i < domains.size(); ++i) {
        const YKMeanDomain& domain = domains[i];
        const bool subdivided = domain.label().find(SubdividedClumpLabel) != std::string::npos;
        for (std::size_t j = 0; j < domain.kMeans().size(); ++j) {
            const YKMean& candidate = domain.kMeans()[j];
            if (!candidate.isValid()) continue;
            // All candidates of a subdivided clump share one hue, set by the domain's position;
            // elsewhere each candidate has its own. Four candidates get 0, 90, 180 and 270
            // degrees; the ratio stays below 1, so 360, the same hue as 0, is not reached.
            const float h = subdivided ? float(i) / float(domains.size()) : float(j) / float(domain.kMeans().size());
            const Yvec3<float> rgb = YMavoMath::hsvToRgb(Yvec3<float>(h * 360.0f, 0.8f, 0.8f), true);
            const unsigned char r = static_cast<unsigned char>(double(rgb.x) * 255.0);
            const unsigned char g = static_cast<unsigned char>(double(rgb.y) * 255.0);
            const unsigned char b = static_cast<unsigned char>(double(rgb.z) * 255.0);
            for (const int id : candidate.ids()) {
                if (id < 0 || std::size_t(id) >= fur.numStrands()) continue;
                auto* c = fur.strand(std::size_t(id))->colours();
                for (std::size_t k = 0; k < n; ++k) {
                    c[k].r = r;
                    c[k].g = g;
                    c[k].b = b;
                }
            }
        }
    }
    fur.stopUpdatingStrands(YMavoFur::ColoursChanged);
}

namespace {

// The clump's longest member, the smallest index winning a tie; null when no member is a strand of
// the fur. The members that are, ascending, go to `members` when it is given.
const YMavoStrand* representativeOf(const YMavoFur& fur, const YKMean& candidate,
                                    std::vector<unsigned long>* members) {
    const YMavoStrand* representative = nullptr;
    // Starting below any real length lets a strand of length 0 still be chosen; starting at 0
    // would leave a clump of such strands without a representative.
    float longest = -std::numeric_limits<float>::max();
    for (const int id : candidate.ids()) {
        if (id < 0 || std::size_t(id) >= fur.numStrands()) continue;
        if (members) members->push_back(static_cast<unsigned long>(id));
        const float length = fur.strands()[std::size_t(id)]->length();
        if (length > longest) {
            longest = length;
            representative = fur.strands()[std::size_t(id)];
        }
    }
    return representative;
}

// The points of a clump curve resampled at the segment length; 0 keeps the strand's n vertices.
std::size_t resampledPointCount(const YMavoStrand& representative, std::size_t n, float curveSegmentLen) {
    // Written as a negation so that a NaN segment length also falls back to the strand's own
    // vertices.
    if (!(curveSegmentLen > 0.0f) || n < 2) return 0;
    const Yvec3<float>* v = representative.vertices();
    double L = 0.0;
    for (std::size_t k = 1; k < n; ++k) {
        const float dx = v[k].x - v[k - 1].x, dy = v[k].y - v[k - 1].y, dz = v[k].z - v[k - 1].z;
        L += double(std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    const double t = std::floor(L / double(curveSegmentLen));
    // A spacing far below the strand's length would ask for more points than memory holds.
    const std::size_t cap = std::size_t(1) << 20;
    // The cap is compared as a double before the cast, since a quotient too large for the integer
    // type could not be converted. A length of 10.5 at spacing 2 gives 5 points, a length of 5
    // gives 2 and is raised to 4, and a length of 1.5 gives 0, which keeps the original vertices.
    const std::size_t ti = t >= double(cap) ? cap : std::size_t(t);
    return ti == 0 ? 0 : std::max<std::size_t>(ti, 4);
}

}  // namespace

// Adds up the points LayOutClumpRegion would produce without building the curves. Both skip the
// same candidates and share resampledPointCount, so a change to either one's rules has to be made
// in both.
std::uint64_t ClumpRegionPointCount(const YMavoFur& fur, const std::vector<YKMeanDomain>& domains,
                                    float curveSegmentLen) {
    const std::size_t n = fur.numVerticesPerStrand();
    std::uint64_t total = 0;
    for (const YKMeanDomain& domain : domains) {
        for (const YKMean& candidate : domain.kMeans()) {
            if (!candidate.isValid()) continue;
            const YMavoStrand* representative = representativeOf(fur, candidate, nullptr);
            if (!representative || n == 0) continue;
            const std::size_t c = resampledPointCount(*representative, n, curveSegmentLen);
            total += c == 0 ? n : c;
        }
    }
    return total;
}

// Fills names, members and curves in step: entry i of each describes the same clump. A valid
// candidate with no usable strand still gets an entry, with an empty curve, so the three stay
// aligned.
void LayOutClumpRegion(const YMavoFur& fur, const std::vector<YKMeanDomain>& domains, float curveSegmentLen,
                       ClumpRegionLayout& layout) {
    layout = ClumpRegionLayout();
    const std::size_t n = fur.numVerticesPerStrand();
    for (const YKMeanDomain& domain : domains) {
        for (std::size_t j = 0; j < domain.kMeans().size(); ++j) {
            const YKMean& candidate = domain.kMeans()[j];
            if (!candidate.isValid()) continue;
            std::vector<unsigned long> members;
            const YMavoStrand* representative = representativeOf(fur, candidate, &members);
            std::vector<Yvec3<float>> points;
            if (representative && n > 0) {
                const Yvec3<float>* v = representative->vertices();
                const std::size_t c = resampledPointCount(*representative, n, curveSegmentLen);
                if (c == 0) {
                    points.assign(v, v + n);
                } else {
                    // Phantom end points make the cubic pass through the strand's ends.
                    std::vector<Yvec3<float>> q(n + 2);
                    for (std::size_t k = 0; k < n; ++k) q[k + 1] = v[k];
                    // A uniform cubic B-spline starts at (q0 + 4 q1 + q2) / 6, and this choice of
                    // q0 makes that equal v[0]. With v[0] = 1 and v[1] = 3, q0 is -1 and (-1 + 4 +
                    // 3) / 6 = 1. A non-zero c implies at least two vertices, so the neighbours
                    // read here exist.
                    q[0] = Yvec3<float>(2.0f * v[0].x - v[1].x, 2.0f * v[0].y - v[1].y, 2.0f * v[0].z - v[1].z);
                    q[n + 1] = Yvec3<float>(2.0f * v[n - 1].x - v[n - 2].x, 2.0f * v[n - 1].y - v[n - 2].y,
                                            2.0f * v[n - 1].z - v[n - 2].z);
                    // One knot per control point plus the degree less one: (n + 2) + 3 - 1 = n +
                    // 4. Even spacing is what makes the end weights 1, 4, 1 hold, so other knots
                    // would pull the curve off the strand's ends.
                    std::vector<float> knots(n + 4);
                    for (std::size_t k = 0; k < knots.size(); ++k) knots[k] = float(k);
                    points.resize(c);
                    YMavoClump::SampleBSplineUniformly(points.data(), c, q.data(), q.size(), 3, knots.data());
                }
            }
            std::vector<Yvec3<double>> curve;
            curve.reserve(points.size());
            for (const Yvec3<float>& p : points) curve.push_back(FurToWorld(fur, p));
            char name[160];
            // The number is the candidate's position in its domain, counting invalid ones that
            // were skipped, so numbers may have gaps. For a subdivided clump the label already
            // ends in a number, giving names such as subdividedClump_2_0.
            std::snprintf(name, sizeof name, "%s_%d", domain.label().c_str(), int(j));
            layout.names.emplace_back(name);
            layout.members.push_back(std::move(members));
            layout.curves.push_back(std::move(curve));
        }
    }
}

}  // namespace YmMavoDetectClumps
