/*
 * Builds a set of braids held in numbered slots: strands first, then their join to one shared
 * scalp, then fibers, fly-away guides, wind runs and debris taken from those strands.
 * updateAllEmptyBraidStrands sends the slots through one scratch braid and leaves the hull work
 * spent in strandHullWork; updateScalpConnections uses that total up, hands over pointers to the
 * strands and notes each slot's place in scalpIndex. Fibers read both results through
 * fiberSources, so strands come first, the scalp second and fibers last. Work or memory past a
 * bound leaves out the one braid concerned, with a text saying why, and the others go on.
 */
#include "core/BraidSet.h"

#include <orvo/YMemoryHeadroom.h>

#include <algorithm>
#include <new>
#include <sstream>
#include <utility>

#include "core/Braid.h"
#include "core/CurveGenerator.h"
#include "core/FiberBundle.h"
#include "core/FiberBytes.h"
#include "core/FibersGenerator.h"
#include "core/Mesh.h"
#include "core/Scalp.h"
#include "core/ScalpInternals.h"

namespace orvo::trelix {

namespace {

/// Results leave the scratch braid by swapping buffers, so its next run reuses the previous
/// results' allocations.
void TransferDataFromBraid(Strand& rootOut, std::vector<std::unique_ptr<Strand>>& finalOut, Braid& braid) {
    std::uint64_t count = 0;
    Strand* const* finals = braid.getFinalStrands(count);
    Strand* root = braid.editRootStrand();
    // A braid that made nothing empties the results, so the strands of an earlier run do not stay
    // behind as if they were current.
    if (count == 0 || !root) {
        rootOut = Strand();
        finalOut.clear();
        return;
    }
    // From here the scratch braid holds the caller's old strands, so its strands mean nothing
    // until the next updateRootCurve and updateFinalStrands.
    std::swap(rootOut, *root);
    finalOut.resize(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        // Entries that resize kept still own a strand, whose buffers go back to the braid in the
        // swap; only entries that resize added are null.
        if (!finalOut[i]) finalOut[i] = std::make_unique<Strand>();
        std::swap(*finalOut[i], *finals[i]);
    }
}

/// The layout and ring counts become strand and hull sizes: a stored or imported value out of
/// the range the attributes offer is brought into it here.
void SetUpScratchBraid(Braid& braid, const InputBraidData& in) {
    // A copy is clamped, so the stored attributes keep the value that was set: NumRadialDiv 1000
    // stays 1000 in the slot while the braid is built with 256, and 2 is built as 4.
    CurveProperties curve = in.curveProperties;
    curve.NumRadialDiv = std::clamp<std::int32_t>(curve.NumRadialDiv, 4, 256);
    StandardBraidLayoutParameters layout;
    layout.copyValuesFrom(in.layoutParameters);
    layout.NumStrands = std::clamp(layout.NumStrands, 3, 10);
    braid.setCurveProperties(curve);
    braid.setLayoutParams(0, &layout);
    braid.setTuftProperties(in.tuftProperties);
    braid.setHullProperties(in.hullProperties);
}

// The knot vector holds numCVs + degree - 1 values, so 7 control points with 9 knots give 9 - 7 +
// 1 = 3. The subtraction is unsigned; both callers test isUsable() before they come here.
unsigned CurveDegree(const CurveData& c) {
    return static_cast<unsigned>(c.knots.size() - c.numCVs() + 1);
}

// Destroys the final strands instead of recycling them as the transfer does, so raw pointers taken
// to them earlier end here.
void ClearStrands(Strand& root, std::vector<std::unique_ptr<Strand>>& finals) {
    root = Strand();
    finals.clear();
}

/// Exact comparison, NaN never equal.
bool SameValues(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    // Written as a negated equality so that a NaN on either side counts as a difference; a curve
    // that holds one is therefore reported as out of date by refCurvesAreUpToDate.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

}  // namespace

// The scalp is made here and lives until the destructor, which is why the methods below use it
// without a null test.
BraidSet::BraidSet() : scalp(std::make_unique<Scalp>()) {}

// The braids go before the scalp that was given pointers to their strands.
BraidSet::~BraidSet() {
    clearBraidRange(0, braids.size());
    scalp.reset();
}

// An index past the end and an empty slot both give null, so callers need one test for "no braid
// here".
const SingleBraidData* BraidSet::getBraid(std::uint64_t index) const {
    return index < braids.size() ? braids[index].get() : nullptr;
}

// The clearing comes before the resize because it also resets the scalp positions of the slots
// that go; the resize alone would leave those in scalpIndex. When the count grows the range to
// clear is empty and the new slots are null.
void BraidSet::setNumBraids(std::uint64_t count) {
    count = std::min(count, kMaxNumBraids);
    clearBraidRange(count, braids.size());
    braids.resize(count);
}

// Null comes back only for an index at or past kMaxNumBraids. Growing the vector moves the owning
// pointers and not the data, so pointers to other braids' data stay valid. Index 5 on an empty set
// makes six slots, of which 0 to 4 stay null.
InputBraidData* BraidSet::editBraidData(std::uint64_t index) {
    if (index >= kMaxNumBraids) return nullptr;
    if (index >= braids.size()) braids.resize(index + 1);
    if (!braids[index]) {
        braids[index] = std::make_unique<SingleBraidData>();
        // A new braid in a slot is not the one the scalp last saw there.
        if (index < scalpIndex.size()) scalpIndex[index] = kNoScalpIndex;
    }
    return braids[index].get();
}

// The slot stays in the list as null, so the indices of the other braids do not move. scalpIndex
// has the length of the last scalp update, not that of braids, and so needs its own range test.
void BraidSet::clearBraidData(std::uint64_t index) {
    if (index >= braids.size() || !braids[index]) return;
    braids[index].reset();
    if (index < scalpIndex.size()) scalpIndex[index] = kNoScalpIndex;
}

void BraidSet::clearBraidRange(std::uint64_t first, std::uint64_t last) {
    last = std::min<std::uint64_t>(last, braids.size());
    for (std::uint64_t i = first; i < last; ++i) clearBraidData(i);
}

// Moves the parent frame's origin to the weighted mean of the braids' control points in world
// space and leaves its axes as they are. Points are homogeneous with x, y, z already multiplied by
// the weight, so plain sums are enough: (0,0,0,1) and (4,0,0,1) under an identity matrix sum to x
// = 4 with weight 2, which gives x = 2.
void BraidSet::centerParentFrame() {
    double point[3] = {0, 0, 0}, weight = 0;
    for (const auto& b : braids) {
        if (!b || b->curve.numCVs() == 0) continue;
        double s[4] = {0, 0, 0, 0};
        for (std::size_t i = 0; i < b->curve.numCVs(); ++i)
            for (int k = 0; k < 4; ++k) s[k] += b->curve.cvs[4 * i + k];
        // Written this way round so that a NaN weight sum is skipped together with zero and
        // negative ones; one bad curve then cannot spoil the mean of the others.
        if (!(s[3] > 0)) continue;
        const double(*M)[4] = b->worldMatrix;
        for (int c = 0; c < 3; ++c) point[c] += s[0] * M[0][c] + s[1] * M[1][c] + s[2] * M[2][c] + s[3] * M[3][c];
        weight += s[3];
    }
    // With no usable weight the origin goes to zero, which also avoids a division by zero.
    for (int c = 0; c < 3; ++c) parentFrame[3][c] = weight > 0 ? point[c] * (parentFrame[3][3] / weight) : 0.0;
}

// Rebuilds the strands of the empty slots, or of all filled ones with updateAll. Each slot makes
// its reference pose before its current one, because the current pose takes the reference root and
// final strands as its input. The scratch braid, the parent list and the point buffer are shared
// by the slots to save allocations, so each slot has to set them afresh.
void BraidSet::updateAllEmptyBraidStrands(bool updateAll, bool updateReference) {
    Braid braid;
    std::vector<const Strand*> parents;
    std::vector<double> transformed;
    // The evaluation's one bound: every pass of every braid it builds takes from what the passes
    // before it left, in slot order, so that many braids each within the bound cannot together
    // hold the session for many times it.
    std::uint64_t spent = 0;
    for (const auto& slot : braids) {
        // A skipped slot keeps its strands and its refusal records and adds nothing to spent.
        if (!slot || !(updateAll || slot->isEmpty())) continue;
        SingleBraidData& b = *slot;
        // a. The reference pose, whose hulls take from the edit's bound first.
        const SampledCurve* refCurve = nullptr;
        parents.clear();
        // The records of the last run are reset first, since strandRefusal reads them and would
        // otherwise report a refusal that no longer holds.
        b.refusedNumSamples = 0;
        b.refusedSmoothing = SmoothingWork();
        b.hullWorkBefore = 0;
        // Without a locked topology there is no reference: the old one is dropped, refCurve stays
        // null and parents stays empty, so the current pose is built by itself.
        if (!lockTopology) {
            ClearStrands(b.refRootStrand, b.refFinalStrands);
            b.refHullWork = 0;
        } else {
            // A reference that is already there is used again unless an update is asked for; only
            // a rebuilt one adds its work to spent.
            if ((updateReference || b.refFinalStrands.empty()) && b.refCurve.isUsable()) {
                const CurveData& c = b.refCurve;
                SetUpScratchBraid(braid, b);
                // The min keeps the unsigned subtraction from wrapping: with a bound of 100 and
                // 130 spent the rest is 0 and not a huge number.
                braid.setMaxHullWork(maxHullWork - std::min(maxHullWork, spent));
                // The reference curve goes in as stored, with no parent frame applied and with
                // neither an up vector nor a reference of its own.
                braid.updateRootCurve(reinterpret_cast<const double(*)[4]>(c.cvs.data()),
                                      static_cast<unsigned>(c.numCVs()), c.knots.data(), CurveDegree(c),
                                      c.numNormals(), reinterpret_cast<const double(*)[3]>(c.normalValues.data()),
                                      c.normalParams.data(), c.numRadii(), c.radiusValues.data(),
                                      c.radiusParams.data(), nullptr, nullptr);
                braid.updateFinalStrands(nullptr, nullptr);
                b.refHullWork = braid.getHullWork();
                TransferDataFromBraid(b.refRootStrand, b.refFinalStrands, braid);
                // Past the bound the edit makes nothing for the braid: not its current pose either.
                if (braid.getRefusedSmoothing().work != 0) {
                    b.refusedSmoothing = braid.getRefusedSmoothing();
                    b.hullWorkBefore = spent;
                    b.refHullWork = 0;
                    b.hullWork = 0;
                    ClearStrands(b.rootStrand, b.finalStrands);
                    // The refused work is not added to spent, so the next slot still finds the
                    // whole remainder.
                    continue;
                }
                spent = SaturatingAdd(spent, b.refHullWork);
            }
            if (!b.refFinalStrands.empty()) {
                // These pointers go to the slot's own strands and not to the scratch braid's, so
                // they stay good while the scratch braid is set up again for the current pose.
                refCurve = &b.refRootStrand;
                for (const auto& s : b.refFinalStrands) parents.push_back(s.get());
            }
        }
        // b. The current pose, in the parent frame.
        const CurveData& c = b.curve;
        b.hullWork = 0;
        // A slot with an unusable curve ends up empty, even if its reference pose has just been
        // made and its work counted.
        if (!c.isUsable()) {
            ClearStrands(b.rootStrand, b.finalStrands);
            continue;
        }
        // Set again even though the reference may just have done so: when the reference was kept,
        // the scratch braid still carries the attributes of an earlier slot.
        SetUpScratchBraid(braid, b);
        braid.setMaxHullWork(maxHullWork - std::min(maxHullWork, spent));
        // L = worldMatrix x inverse(parentFrame), the parent frame taken as rigid.
        double L[4][4];
        const double* p = parentFrame[3];
        // Each row loses the frame's origin times its own fourth value, so the axis rows (0) keep
        // their direction and only the translation row (1) moves. The dot products with the
        // frame's axes then multiply by its transpose, which is the inverse for a rigid frame. For
        // an unrotated frame at (10,0,0), a braid translated to (12,0,0) gets the translation
        // (2,0,0).
        for (int r = 0; r < 4; ++r) {
            const double* M = b.worldMatrix[r];
            const double q[3] = {M[0] - M[3] * p[0], M[1] - M[3] * p[1], M[2] - M[3] * p[2]};
            for (int k = 0; k < 3; ++k)
                L[r][k] = q[0] * parentFrame[k][0] + q[1] * parentFrame[k][1] + q[2] * parentFrame[k][2];
            L[r][3] = M[3];
        }
        const std::size_t numCVs = c.numCVs(), numNormals = c.numNormals();
        // One buffer holds the control points, four values each, and after them the normals, three
        // each: 5 points and 2 normals take 26 doubles, with the normals starting at 20. It is
        // sized before the pointers into it are taken, as a later resize could move it.
        transformed.resize(4 * numCVs + 3 * numNormals);
        for (std::size_t i = 0; i < numCVs; ++i) {
            const double* v = &c.cvs[4 * i];
            double* o = &transformed[4 * i];
            // The weight multiplies the translation row because x, y, z are stored already
            // multiplied by it; the weight itself passes through unchanged.
            for (int k = 0; k < 3; ++k) o[k] = v[0] * L[0][k] + v[1] * L[1][k] + v[2] * L[2][k] + v[3] * L[3][k];
            o[3] = v[3];
        }
        // Normals are directions, so the translation row is left out for them.
        for (std::size_t i = 0; i < numNormals; ++i) {
            const double* v = &c.normalValues[3 * i];
            double* o = &transformed[4 * numCVs + 3 * i];
            for (int k = 0; k < 3; ++k) o[k] = v[0] * L[0][k] + v[1] * L[1][k] + v[2] * L[2][k];
        }
        // The braid's own y axis, seen in the parent frame.
        const double up[3] = {L[1][0], L[1][1], L[1][2]};
        braid.updateRootCurve(reinterpret_cast<const double(*)[4]>(transformed.data()), static_cast<unsigned>(numCVs),
                              c.knots.data(), CurveDegree(c), numNormals,
                              reinterpret_cast<const double(*)[3]>(transformed.data() + 4 * numCVs),
                              c.normalParams.data(), c.numRadii(), c.radiusValues.data(), c.radiusParams.data(), up,
                              refCurve);
        b.refusedNumSamples = braid.getRefusedNumSamples();
        // refCurve and parents are filled together, so the parent list goes in only when it has
        // entries; otherwise both arguments are null.
        braid.updateFinalStrands(refCurve, refCurve ? parents.data() : nullptr);
        b.refusedSmoothing = braid.getRefusedSmoothing();
        if (b.refusedSmoothing.work != 0) b.hullWorkBefore = spent;
        // Only work that was carried out counts. A refused pass records 0 here, and hullWorkBefore
        // keeps what the earlier passes had taken, for the text of the refusal.
        b.hullWork = b.refusedSmoothing.work != 0 ? 0 : braid.getHullWork();
        spent = SaturatingAdd(spent, b.hullWork);
        TransferDataFromBraid(b.rootStrand, b.finalStrands, braid);
    }
    // This total includes the reference poses rebuilt above, so the scalp update starts from what
    // both poses took.
    strandHullWork = spent;
}

namespace {

/// Why a braid's hull work was refused, naming the braid, the passes and the work, what the edit's
/// other passes took of the bound, and the attributes the work follows from with their values.
std::string SmoothingRefusalText(std::uint64_t index, const SingleBraidData& b, const SmoothingWork& refused,
                                 std::uint64_t bound, std::uint64_t spent, const char* leftOut) {
    // The values printed are the stored ones and not the clamped ones of SetUpScratchBraid, so the
    // reader finds the numbers that were set on the braid.
    std::ostringstream attributes;
    attributes << " (StrandsSmoothness " << b.hullProperties.StrandsSmoothness << ", FlyAwayLoopOffset "
               << b.hullProperties.FlyAwayLoopOffset << ", SamplingRate " << b.curveProperties.SamplingRate
               << ", MaxNumSamples " << b.curveProperties.MaxNumSamples << ", NumRadialDiv "
               << b.curveProperties.NumRadialDiv << ")";
    const std::string braid = "braid " + std::to_string(index) + ": ";
    // A failed allocation is told apart first, because no bound was passed and quoting one would
    // mislead. The work is still given for scale: 2,500,000 picoseconds print as 2500 ns.
    if (refused.unallocated)
        return braid + "the memory of its hulls (" + std::to_string(refused.work / 1000u) +
               " ns of one core's work) could not be allocated" + attributes.str() + "; " + leftOut;
    // Picoseconds of one core, given in nanoseconds.
    std::string text = braid + "hulls of " + std::to_string(refused.passes) + " smoothing passes (" +
                       std::to_string(refused.smoothed) + " value updates), " + std::to_string(refused.rays) +
                       " ray-segment meetings and " + std::to_string(refused.separation) +
                       " separation tests would take " + std::to_string(refused.work / 1000u) +
                       " ns of one core, more than the " + std::to_string(bound / 1000u) +
                       " ns one evaluation of the braids' hulls may take";
    // The min keeps the text from saying that more was taken than the bound allows in total.
    if (spent != 0)
        text += " (" + std::to_string(std::min(spent, bound) / 1000u) +
                " ns of it taken by the hull passes before it)";
    return text + attributes.str() + "; " + leftOut;
}

}  // namespace

// An empty text means that nothing was refused, or that the slot is empty. A hull refusal is
// reported ahead of a refused sample count when both are recorded.
std::string BraidSet::strandRefusal(std::uint64_t index) const {
    const SingleBraidData* b = getBraid(index);
    if (!b) return std::string();
    if (b->refusedSmoothing.work != 0)
        return SmoothingRefusalText(index, *b, b->refusedSmoothing, maxHullWork, b->hullWorkBefore,
                                    "its hulls and fibers are left out");
    if (b->refusedNumSamples == 0) return std::string();
    // The same clamp as in SetUpScratchBraid, so the bytes named are those of the ring the strand
    // would have been built with.
    const std::uint32_t ring =
        static_cast<std::uint32_t>(std::clamp(b->curveProperties.NumRadialDiv, 4, 256));
    return "braid " + std::to_string(index) + ": " + std::to_string(b->refusedNumSamples) +
           " samples would take " + std::to_string(CurveGenerator::StrandBytes(b->refusedNumSamples, ring)) +
           " bytes a strand, more than the " + std::to_string(CurveGenerator::kMaxStrandBytes) +
           " a strand's samples may take; the braid is left out";
}

std::string BraidSet::scalpRefusal(std::uint64_t index) const {
    const SingleBraidData* b = getBraid(index);
    if (!b || b->refusedScalpSmoothing.work == 0) return std::string();
    // The bound that held it back: the scalp's own, or the evaluation's with what the strands' passes
    // and the scalp pieces of the braids before it took.
    const std::uint64_t spent = b->scalpHullWorkBefore;
    const std::uint64_t own = scalp->internals().maxSmoothingWork;
    // The tighter of the two limits is the one to name. With a bound of 100 for the evaluation and
    // 50 for the scalp, 70 spent leaves 30, so the text names 100 with 70 taken; 20 spent leaves
    // 80, so it names the scalp's 50 and no earlier work.
    const bool edit = maxHullWork - std::min(maxHullWork, spent) < own;
    return SmoothingRefusalText(index, *b, b->refusedScalpSmoothing, edit ? maxHullWork : own,
                                edit ? spent : 0, "its scalp hulls are left out and it keeps its own");
}

// Gives the scalp the strands of the filled slots in slot order and notes the position each one
// got. Positions skip empty slots: with slots 0 and 2 filled and 1 empty, scalpIndex becomes 0,
// kNoScalpIndex, 1. A second call with no strand pass in between starts from the full bound,
// because the work of the strands has already been used up.
void BraidSet::updateScalpConnections() {
    // The strands' work is spent once, by the pass that follows them.
    const std::uint64_t strandWork = std::exchange(strandHullWork, 0);
    scalpIndex.clear();
    ScalpHandOver& h = handOver;
    for (const auto& b : braids)
        if (b) b->refusedScalpSmoothing = SmoothingWork();
    // With no mesh scalpIndex stays empty, so scalpPosition answers false for each slot. The
    // refusals are cleared before this return so that none from an earlier mesh lives on.
    if (!scalp->hasValidMesh()) return;
    scalpIndex.assign(braids.size(), kNoScalpIndex);
    // The lists are kept in a member and not in locals, since scalpPosition later compares
    // childCounts with the strands a braid has by then.
    h = ScalpHandOver();
    for (std::size_t i = 0; i < braids.size(); ++i) {
        SingleBraidData* b = braids[i].get();
        if (!b) continue;
        // Taken before the push, so it is the index that this braid's root is about to get.
        scalpIndex[i] = h.roots.size();
        h.roots.push_back(&b->rootStrand);
        std::vector<Strand*> children;
        children.reserve(b->finalStrands.size());
        for (const auto& s : b->finalStrands) children.push_back(s.get());
        h.children.push_back(std::move(children));
        h.childCounts.push_back(b->finalStrands.size());
        h.properties.push_back(&b->scalpProperties);
        // A braid without stored connections passes null with length 0, which keeps the lists
        // parallel to the roots.
        h.connections.push_back(b->refScalpConnections.empty() ? nullptr : b->refScalpConnections.data());
        h.connectionLengths.push_back(b->refScalpConnections.size());
    }
    // The pointer lists are taken once every per-braid list has its final place.
    for (const auto& c : h.children) h.childLists.push_back(c.data());
    // The braids' scalp pieces take, in order, what the strands' passes of the evaluation left of its
    // bound (each within the scalp's own bound).
    scalp->setSmoothingWorkLeft({});
    scalp->setSharedSmoothingWork(maxHullWork - std::min(maxHullWork, strandWork));
    // Stored connections are passed only with a locked topology; otherwise the whole list is null.
    scalp->updateScalpStrands(h.roots.data(), h.childLists.data(), h.childCounts.data(), h.properties.data(),
                              h.roots.size(), parentFrame, lockTopology ? h.connections.data() : nullptr,
                              h.connectionLengths.data());
    // A braid whose scalp pieces were refused their smoothing is off the scalp: it keeps its own
    // hulls and its fibers grow from them.
    const std::vector<SmoothingWork>& refused = scalp->internals().refusedSmoothing;
    for (std::size_t i = 0; i < braids.size(); ++i) {
        SingleBraidData* b = braids[i].get();
        if (!b) continue;
        // The refusal list is read by scalp position, not by slot, and a position past its end
        // counts as not refused.
        const std::uint64_t r = scalpIndex[i];
        b->refusedScalpSmoothing = r < refused.size() ? refused[r] : SmoothingWork();
        b->scalpHullWorkBefore = 0;
        if (b->refusedScalpSmoothing.work != 0) {
            const std::vector<std::uint64_t>& before = scalp->internals().sharedSmoothingTakenBefore;
            // Both parts are needed for the text: what the strand passes took, and what the scalp
            // pieces of earlier braids took after them.
            b->scalpHullWorkBefore = SaturatingAdd(strandWork, r < before.size() ? before[r] : 0);
            // scalpPosition finds no child count for this value, and that is what sends the
            // braid's strand and fiber queries back to its own strands.
            scalpIndex[i] = kNoScalpIndex;
        }
    }
}

// The scalp knows the damaged braid by its position among the roots, so the position is searched
// in scalpIndex to give the caller a slot index. If no slot holds that position any more the
// answer is false, and reason and index stay untouched.
bool BraidSet::damagedScalpConnections(std::string& reason, std::uint64_t& index) const {
    const Scalp::Internals& in = scalp->internals();
    if (in.damagedConnections.empty()) return false;
    for (std::size_t i = 0; i < scalpIndex.size(); ++i)
        if (scalpIndex[i] == in.damagedConnectionsRoot) {
            reason = in.damagedConnections;
            index = i;
            return true;
        }
    return false;
}

// True only while the braid still has as many final strands as were handed to the scalp: after 3
// were handed over, a braid rebuilt with 5 answers false until the next scalp update. That count
// is what keeps child indices within the scalp's lists. position may be written even when the
// answer is false, so use it only after true.
bool BraidSet::scalpPosition(std::uint64_t index, std::uint64_t& position) const {
    if (index >= scalpIndex.size() || index >= braids.size() || !braids[index]) return false;
    position = scalpIndex[index];
    return position < handOver.childCounts.size() &&
           handOver.childCounts[position] == braids[index]->finalStrands.size();
}

// Lists the final strands first and the scalp patches after them, so indices below the final
// strand count mean the same with or without a scalp. With 3 final strands of 2 patches each,
// strands has 9 entries. The pointers are borrowed from the braid and the scalp.
void BraidSet::getBraidFinalStrands(std::vector<Strand*>& strands, std::vector<std::uint64_t>& startIndices,
                                    std::uint64_t index) const {
    strands.clear();
    startIndices.clear();
    const SingleBraidData* b = getBraid(index);
    if (!b) return;
    for (const auto& s : b->finalStrands) strands.push_back(s.get());
    startIndices.assign(strands.size(), 0);
    std::uint64_t position = 0;
    if (scalp->hasValidStrandPatches() && scalpPosition(index, position)) {
        for (std::size_t i = 0; i < b->finalStrands.size(); ++i) {
            std::uint64_t* values = nullptr;
            std::uint64_t count = 0;
            Strand* patches = scalp->getPatchesForChildStrand(values, count, position, i);
            if (patches)
                for (std::uint64_t k = 0; k < count; ++k) strands.push_back(patches + k);
            // A final strand takes the value of its first patch; one without values keeps the 0
            // set above.
            if (values) startIndices[i] = values[0];
        }
    }
    // Patches get 0, which makes the two lists equally long.
    startIndices.resize(strands.size(), 0);
}

// Makes the current state the new reference: the curve under its world matrix, and the scalp
// connections if there are patches.
void BraidSet::initRefAttributesFromCurrentState() {
    std::vector<std::vector<double>> connections;
    if (scalp->hasValidStrandPatches()) scalp->getSerializedConnectionData(connections);
    // The serialized lists follow the order of the roots, which leaves out empty slots, so this
    // counter advances only on filled slots and the slot index would not do. Braids beyond the end
    // of the lists keep the connections they had.
    std::size_t next = 0;
    for (const auto& b : braids) {
        if (!b) continue;
        UpdateRefCurve(b->refCurve, b->curve, b->worldMatrix);
        if (next < connections.size()) b->refScalpConnections = std::move(connections[next++]);
    }
}

// Builds the curve that initRefAttributesFromCurrentState would store and compares it value by
// value, with no tolerance. The scalp connections are not part of the comparison, and a set with
// no braids counts as up to date.
bool BraidSet::refCurvesAreUpToDate() const {
    CurveData tmp;
    for (const auto& b : braids) {
        if (!b) continue;
        UpdateRefCurve(tmp, b->curve, b->worldMatrix);
        const CurveData& r = b->refCurve;
        if (!SameValues(tmp.cvs, r.cvs) || !SameValues(tmp.knots, r.knots) ||
            !SameValues(tmp.normalValues, r.normalValues) || !SameValues(tmp.normalParams, r.normalParams) ||
            !SameValues(tmp.radiusValues, r.radiusValues) || !SameValues(tmp.radiusParams, r.radiusParams))
            return false;
    }
    return true;
}

// What one braid's fibers grow from. patches is filled only on the Patches path and parents only
// on the Final path. The strand pointers are borrowed, so this must not outlive a rebuild of the
// braid.
struct BraidSet::FiberSources {
    enum class Path { Patches, Reference, Final } path = Path::Final;
    std::vector<const Strand*> strands, parents;
    ScalpPatchData patches;
};

void BraidSet::fiberSources(FiberSources& sources, const SingleBraidData& b, std::uint64_t index,
                            std::uint32_t options) const {
    // On the scalp: fibers grow from the patches through the final strands; no fly-away
    // deformation on this path.
    std::uint64_t position = 0;
    // The reference option is tested ahead of the scalp, since the patches belong to the current
    // pose and would give the wrong fibers for a reference request.
    if (!(options & FibersInReferencePose) && scalp->hasValidStrandPatches() &&
        scalpPosition(index, position)) {
        sources.path = FiberSources::Path::Patches;
        scalp->getPatchesForRootStrand(sources.patches, position);
        for (const auto& s : b.finalStrands) sources.strands.push_back(s.get());
        return;
    }
    if (options & FibersInReferencePose) {
        sources.path = FiberSources::Path::Reference;
        for (const auto& s : b.refFinalStrands) sources.strands.push_back(s.get());
        return;
    }
    sources.path = FiberSources::Path::Final;
    for (const auto& s : b.finalStrands) sources.strands.push_back(s.get());
    // Parents pair with strands by index, so they are used only when the counts agree; otherwise
    // the list stays empty and computeBraidFibers passes null.
    if (b.refFinalStrands.size() == b.finalStrands.size())
        for (const auto& s : b.refFinalStrands) sources.parents.push_back(s.get());
}

// A null `what` selects the text for a failed allocation, and bound is then not read. From
// admitExportFibers the bytes are the total with the braids admitted before this one.
std::string BraidSet::fiberRefusalText(std::uint64_t index, std::uint64_t bytes, std::uint64_t bound,
                                       const char* what) const {
    const SingleBraidData* b = getBraid(index);
    if (!b) return std::string();
    // The attributes the bytes follow from: the fiber count, and the ring and sampling that
    // size every fiber.
    std::ostringstream attributes;
    attributes << "NumFibers " << b->fiberProperties.NumFibers << ", NumRadialDiv "
               << b->curveProperties.NumRadialDiv << ", SamplingRate " << b->curveProperties.SamplingRate
               << ", MaxNumSamples " << b->curveProperties.MaxNumSamples;
    const std::string asked = "braid " + std::to_string(index) + ": " +
                              std::to_string(b->fiberProperties.NumFibers) + " fibers would take " +
                              std::to_string(bytes) + " bytes (" + attributes.str() + ")";
    if (!what) return asked + ", and an allocation failed while they were made; its fibers are left out";
    return asked + ", more than the " + std::to_string(bound) + " " + what + "; its fibers are left out";
}

// work is this braid's share alone and before is that of the braids already admitted; only their
// sum has passed the bound, so both are printed.
std::string BraidSet::fiberWorkRefusalText(std::uint64_t index, std::uint64_t work,
                                           std::uint64_t before) const {
    const SingleBraidData* b = getBraid(index);
    if (!b) return std::string();
    std::ostringstream attributes;
    attributes << "NumFibers " << b->fiberProperties.NumFibers << ", SamplingRate "
               << b->curveProperties.SamplingRate << ", MaxNumSamples " << b->curveProperties.MaxNumSamples;
    // Picoseconds of one core, given in nanoseconds.
    return "braid " + std::to_string(index) + ": writing its " +
           std::to_string(b->fiberProperties.NumFibers) + " fibers would take the export " +
           std::to_string(work / 1000u) + " ns of one core (" + attributes.str() + "), past the " +
           std::to_string(kMaxOperationWork / 1000u) + " ns one export may take with the " +
           std::to_string(before / 1000u) + " ns of the braids before it; its fibers are left out";
}

// Sets the generator up and chooses the sources just as computeBraidFibers does, so that the
// estimate describes the update that will follow. An empty slot gives an empty estimate.
FibersGenerator::Estimate BraidSet::estimateBraidFibers(FibersGenerator& generator, std::uint64_t index,
                                                        std::uint32_t options) const {
    const SingleBraidData* b = getBraid(index);
    if (!b) return {};
    FiberProperties properties = b->fiberProperties;
    // Changed on the copy, so the braid's stored probability stays as it was.
    if (options & FibersWithoutTipFlyAways) properties.FlyAwayTipProbability = 0.0;
    generator.setFiberProperties(properties);
    FiberSources sources;
    fiberSources(sources, *b, index, options);
    if (sources.path == FiberSources::Path::Patches)
        return generator.estimate(sources.strands.data(), sources.strands.size(), sources.patches);
    return generator.estimate(sources.strands.size(), sources.strands.data());
}

// An empty slot returns true and leaves the bundle alone, since having nothing to make is no
// refusal. False means the fibers were refused, with the reason in refusal if the caller gave one.
// The deformations apply only to fibers grown from the final strands in the current pose.
bool BraidSet::computeBraidFibers(FiberBundle& bundle, FibersGenerator& generator, std::uint64_t index,
                                  std::uint32_t options, std::string* refusal) const {
    const SingleBraidData* b = getBraid(index);
    if (!b) return true;
    // A refused bundle is empty: the braid shows and exports no fibers, and says why.
    auto refused = [&]() {
        // The reason comes from the state of the generator after its last call: a failed
        // allocation first, then a bound below the fixed one, which means the process had less
        // memory left, and last the fixed bound for one braid.
        if (refusal)
            *refusal = generator.lastAllocationFailed()
                           ? fiberRefusalText(index, generator.lastPeakBytes(), 0, nullptr)
                       : generator.lastBoundBytes() < FiberBundle::kMaxBytes
                           ? fiberRefusalText(index, generator.lastPeakBytes(), generator.lastBoundBytes(),
                                              "this process may still take")
                           : fiberRefusalText(index, generator.lastPeakBytes(), FiberBundle::kMaxBytes,
                                              "a braid's fibers may take");
        return false;
    };
    FiberProperties properties = b->fiberProperties;
    if (options & FibersWithoutTipFlyAways) properties.FlyAwayTipProbability = 0.0;
    generator.setFiberProperties(properties);
    FiberSources sources;
    fiberSources(sources, *b, index, options);
    std::vector<const Strand*>& strands = sources.strands;
    if (sources.path == FiberSources::Path::Patches)
        return generator.update(bundle, strands.data(), strands.size(), sources.patches) || refused();
    // Returns before the deformations, since guides are bound and runs are listed on the
    // undeformed reference fibers.
    if (sources.path == FiberSources::Path::Reference)
        return generator.update(bundle, strands.size(), strands.data(), nullptr) || refused();
    const std::vector<const Strand*>& parents = sources.parents;
    if (!generator.update(bundle, strands.size(), strands.data(), parents.empty() ? nullptr : parents.data()))
        return refused();
    // computeFlyAwayGuidesInRefPose needs this exit: it binds guides to the fibers as grown,
    // before any stored guides or wind bend them.
    if (options & FibersWithoutDeformation) return true;
    // The deformations' scratch (a guide's rest frame, a run's bent copy, the sampled velocities)
    // that cannot be allocated, on a team's thread or this one, refuses the braid's fibers as the
    // update's own would: the bundle is left empty and the caller told why.
    try {
        if (b->flyAwayGuides) {
            // Guides replace the wind. Guide points fewer than the bindings ask for bend nothing.
            const DeformerData& d = *b->flyAwayGuides;
            const std::size_t n = d.bindings.numPoints();
            // Each point takes three floats, so bindings that ask for 10 points need at least 30;
            // the test keeps the reads within guidePoints.
            if (n > 0 && d.guidePoints.size() >= 3 * n)
                DeformFlyAwaysFromGuides(bundle, generator.getDeformerXformBuffer(n), d.flyAways, d.bindings,
                                         reinterpret_cast<const float(*)[3]>(d.guidePoints.data()), strands.data(),
                                         d.properties);
            return true;
        }
        // Reached only without guides: a braid that has a guide record returns above, even when
        // its guides bend nothing.
        if (!b->windMotion) return true;
        // Wind, relative to the braid's motion when every control point has a velocity.
        WindMotionData& w = *b->windMotion;
        const std::size_t m = w.curveVelocities.size() / 3, numCVs = b->curve.numCVs();
        const SampledCurve& curve = b->rootStrand;
        // Velocities are used only when there is exactly one for each control point, as they are
        // sampled along the curve with its own knots. Any other count falls back to wind without
        // the braid's own motion.
        if (m == numCVs && m > 0 && b->curve.isUsable()) {
            std::vector<double> sampled(3 * std::size_t(curve.numSamples), 0.0);
            SampleVelocities(reinterpret_cast<double(*)[3]>(sampled.data()), curve,
                             reinterpret_cast<const double(*)[3]>(w.curveVelocities.data()), m,
                             b->curve.knots.data(), 3, b->worldMatrix, parentFrame);
            DeformFlyAwaysFromWind(bundle, w.flyAways, w.properties, curve,
                                   reinterpret_cast<const double(*)[3]>(sampled.data()), parentFrame);
        } else {
            DeformFlyAwaysFromWind(bundle, w.flyAways, w.properties, curve, nullptr, parentFrame);
        }
    } catch (const std::bad_alloc&) {
        // Has to come before refused(), which reads the reason from the generator.
        generator.refuseAllocation(bundle);
        return refused();
    }
    return true;
}

// Finds and clumps the runs on the reference pose when there is one, then reads the guide curves
// off the current pose, so that the grouping does not change as the braid moves. Both outputs are
// emptied first and stay empty if the slot is empty or the clumping is left out.
void BraidSet::generateBraidFlyAwayGuides(std::vector<float>& guidePoints,
                                          std::vector<std::uint32_t>& guideCounts, std::uint64_t index,
                                          float ratio, std::uint32_t iterations, std::string* why,
                                          FlyAwayClumpWork* work) const {
    guidePoints.clear();
    guideCounts.clear();
    const SingleBraidData* b = getBraid(index);
    if (!b) return;
    const bool reference = lockTopology && b->refCurve.isUsable();
    FibersGenerator generator;
    // ExtractFlyAways is called in this class only on bundles made with the mask on.
    generator.setFlyAwayMaskEnabled(true);
    FiberBundle bundle;
    computeBraidFibers(bundle, generator, index, reference ? std::uint32_t(FibersInReferencePose) : 0u);
    std::vector<FlyAwayTopo> runs;
    ExtractFlyAways(runs, bundle);
    ComputeFlyAwayClumps(runs, bundle, ratio, iterations, why, kMaxOperationWork, work);
    if (work && work->leftOut) return;
    if (reference) {
        // The bundle is made again in the current pose while runs keeps its reference topology.
        // Without a reference the first bundle already is the current pose and serves for both
        // steps.
        generator.setFlyAwayMaskEnabled(false);
        computeBraidFibers(bundle, generator, index, 0);
    }
    GenerateGuideCurves(guidePoints, guideCounts, runs, bundle);
}

namespace {

/// Whether the points hold every point the counts ask for.
bool GuidesFit(const std::vector<float>& points, const std::vector<std::uint32_t>& counts) {
    // Summed in 64 bits, as the 32-bit counts together could wrap. An incomplete triple does not
    // count as a point: 11 floats hold 3 points.
    std::uint64_t total = 0;
    for (std::uint32_t c : counts) total += c;
    return points.size() / 3 >= total;
}

}  // namespace

void BraidSet::bindFlyAwayGuides(const std::vector<float>& guidePoints, const std::vector<std::uint32_t>& guideCounts,
                                 std::uint64_t index) {
    SingleBraidData* b = index < braids.size() ? braids[index].get() : nullptr;
    if (!b) return;
    // The old bindings go before the early returns, so a bind that cannot be done does not leave
    // the previous one in force.
    if (b->flyAwayGuides) b->flyAwayGuides->bindings.clear();
    if (!lockTopology || !b->refCurve.isUsable()) return;
    if (!b->flyAwayGuides) b->flyAwayGuides = std::make_unique<DeformerData>();
    DeformerData& d = *b->flyAwayGuides;
    d.flyAways.clear();
    // The runs are cleared by now, so guides with too few points leave a record with neither runs
    // nor bindings.
    if (!GuidesFit(guidePoints, guideCounts)) return;
    FibersGenerator generator;
    generator.setFlyAwayMaskEnabled(true);
    FiberBundle bundle;
    computeBraidFibers(bundle, generator, index, FibersInReferencePose);
    ExtractFlyAways(d.flyAways, bundle);
    std::vector<const Strand*> strands;
    for (const auto& s : b->refFinalStrands) strands.push_back(s.get());
    // Bundle and strands are both of the reference pose, and the guide points are expected in it
    // too. They are only read here: d.guidePoints keeps its contents.
    BindFlyAwayGuides(d.bindings, d.flyAways, reinterpret_cast<const float(*)[3]>(guidePoints.data()), guideCounts,
                      bundle, strands.data());
}

// Carries guide points from the current pose to the reference pose in place: it binds them to the
// current fibers, makes the same braid's fibers in the reference pose and moves the points along
// with the bindings. On false the points are unchanged.
bool BraidSet::computeFlyAwayGuidesInRefPose(std::vector<float>& guidePoints,
                                             const std::vector<std::uint32_t>& guideCounts,
                                             std::uint64_t index) const {
    const SingleBraidData* b = getBraid(index);
    if (!b || !lockTopology || !b->refCurve.isUsable() || !GuidesFit(guidePoints, guideCounts)) return false;
    FibersGenerator generator;
    generator.setFlyAwayMaskEnabled(true);
    FiberBundle bundle;
    computeBraidFibers(bundle, generator, index, FibersWithoutDeformation);
    std::vector<FlyAwayTopo> runs;
    ExtractFlyAways(runs, bundle);
    std::vector<const Strand*> strands;
    for (const auto& s : b->finalStrands) strands.push_back(s.get());
    // Local to this call, so the bindings stored on the braid are not disturbed.
    FlyAwayGuideBindings bindings;
    auto* cvs = reinterpret_cast<float(*)[3]>(guidePoints.data());
    BindFlyAwayGuides(bindings, runs, cvs, guideCounts, bundle, strands.data());
    generator.setFlyAwayMaskEnabled(false);
    computeBraidFibers(bundle, generator, index, FibersInReferencePose);
    // The list is filled again with the reference strands, to match the bundle that has just been
    // remade.
    strands.clear();
    for (const auto& s : b->refFinalStrands) strands.push_back(s.get());
    ReposeFlyAwayGuides(cvs, runs, bindings, bundle, strands.data());
    return true;
}

// Null when the braid has no guides yet; this does not create them, bindFlyAwayGuides does.
DeformerData* BraidSet::editFlyAwayGuides(std::uint64_t index) {
    SingleBraidData* b = index < braids.size() ? braids[index].get() : nullptr;
    return b ? b->flyAwayGuides.get() : nullptr;
}

// Null until setupWindMotion has made the record.
WindMotionData* BraidSet::editWindMotion(std::uint64_t index) {
    SingleBraidData* b = index < braids.size() ? braids[index].get() : nullptr;
    return b ? b->windMotion.get() : nullptr;
}

// Lists the runs that the wind will bend. A record that exists loses only its runs; its properties
// and velocities stay, so this can be called again after the fibers change.
void BraidSet::setupWindMotion(std::uint64_t index) {
    SingleBraidData* b = index < braids.size() ? braids[index].get() : nullptr;
    if (!b) return;
    if (b->windMotion)
        b->windMotion->flyAways.clear();
    else
        b->windMotion = std::make_unique<WindMotionData>();
    FibersGenerator generator;
    generator.setFlyAwayMaskEnabled(true);
    FiberBundle bundle;
    // The runs are listed on the reference pose, where they keep their topology.
    computeBraidFibers(bundle, generator, index, FibersInReferencePose);
    ExtractFlyAways(b->windMotion->flyAways, bundle);
}

// Places debris on braids that carry some, either everywhere or only for entries that have no
// instances yet. With a locked topology and a usable reference curve it is placed on the reference
// strands, otherwise on the final ones.
void BraidSet::updateAllEmptyBraidDebris(bool updateAll) {
    DebrisGenerator generator;
    std::vector<const Strand*> strands;
    for (const auto& slot : braids) {
        if (!slot || slot->debris.empty()) continue;
        SingleBraidData& b = *slot;
        const bool reference = lockTopology && b.refCurve.isUsable();
        strands.clear();
        for (const auto& s : reference ? b.refFinalStrands : b.finalStrands) strands.push_back(s.get());
        generator.setFiberProperties(b.fiberProperties);
        generator.setStrands(strands.data(), strands.size());
        for (const auto& d : b.debris) {
            if (!d || !(updateAll || d->instances.empty())) continue;
            generator.setDebrisProperties(d->properties);
            generator.update(d->instances);
            // One generator serves all entries, so its refusal is copied before the next update.
            d->refused = generator.refused();
        }
    }
}

// Gives the braid's own list, so changes act on the braid directly; the pointer ends when the slot
// is cleared.
std::vector<std::unique_ptr<DebrisData>>* BraidSet::editBraidDebris(std::uint64_t index) {
    SingleBraidData* b = index < braids.size() ? braids[index].get() : nullptr;
    return b ? &b->debris : nullptr;
}

// Turns the placed instances into transforms on the current final strands. transforms runs
// parallel to the debris list, and a null entry stands for debris that is missing or has no
// instances.
void BraidSet::bakeBraidDebris(std::vector<std::unique_ptr<std::vector<Transform>>>& transforms,
                               DebrisGenerator& generator, const FiberBundle* bundle, std::uint64_t index) const {
    const SingleBraidData* b = getBraid(index);
    if (!b) return;
    // Resized before the empty test, so a braid without debris drops the transforms of an earlier
    // bake.
    transforms.resize(b->debris.size());
    if (b->debris.empty()) return;
    std::vector<const Strand*> strands;
    for (const auto& s : b->finalStrands) strands.push_back(s.get());
    generator.setFiberProperties(b->fiberProperties);
    generator.setStrands(strands.data(), strands.size());
    for (std::size_t k = 0; k < b->debris.size(); ++k) {
        const DebrisData* d = b->debris[k].get();
        if (!d || d->instances.empty()) {
            transforms[k].reset();
            continue;
        }
        // An entry from an earlier bake is used again.
        if (!transforms[k]) transforms[k] = std::make_unique<std::vector<Transform>>();
        generator.setDebrisProperties(d->properties);
        // A null bundle selects the hull surface; bakeBraidHullDebris relies on it.
        if (bundle)
            generator.bakeFiberInstances(*transforms[k], d->instances, *bundle);
        else
            generator.bakeHullInstances(*transforms[k], d->instances);
    }
}

void BraidSet::bakeBraidFiberDebris(std::vector<std::unique_ptr<std::vector<Transform>>>& transforms,
                                    DebrisGenerator& generator, const FiberBundle& bundle, std::uint64_t index) const {
    bakeBraidDebris(transforms, generator, &bundle, index);
}

void BraidSet::bakeBraidHullDebris(std::vector<std::unique_ptr<std::vector<Transform>>>& transforms,
                                   DebrisGenerator& generator, std::uint64_t index) const {
    bakeBraidDebris(transforms, generator, nullptr, index);
}

// Decides slot by slot, before any fibers are made, which braids the export can hold. With
// headroom 100, a braid that keeps 40 and needs 30 of scratch totals 70 and is admitted; the same
// again would total 80 + 30 = 110 and is left out; a smaller one that keeps 20 with 10 of scratch
// totals 60 + 30 = 90 and still gets in.
std::vector<bool> BraidSet::admitExportFibers(FibersGenerator& generator, std::uint32_t options,
                                              const FiberExportCopies& copies,
                                              std::vector<std::string>* refusals,
                                              std::uint64_t* estimatedBytes) const {
    std::vector<bool> admitted(braids.size(), false);
    const auto add = SaturatingAdd;
    const auto mul = SaturatingMul;
    // A count of 0 is taken as one key, as otherwise the bundles would cost nothing.
    const std::uint64_t keys = std::max<std::uint32_t>(copies.keys, 1);
    // Measured once, before any fiber is made: what each admitted slot keeps counts against it.
    const std::uint64_t headroom = YMemoryHeadroom::processHeadroom();
    std::uint64_t kept = 0, scratch = 0, work = 0;
    for (std::size_t i = 0; i < braids.size(); ++i) {
        if (!braids[i]) continue;
        const FibersGenerator::Estimate e = estimateBraidFibers(generator, i, options);
        // Each key's bundle and copy of the points, and what is copied once for all keys; a bundle
        // the export does not keep is scratch of the braid's update.
        const std::uint64_t perKey =
            add(copies.keepsBundles ? e.bundleBytes : 0, mul(e.vertices, copies.perVertexAndKey));
        const std::uint64_t once = add(mul(e.vertices, copies.perVertex), mul(e.fibers, copies.perFiber));
        const std::uint64_t keptWith = add(kept, add(mul(perKey, keys), once));
        const std::uint64_t own = copies.keepsBundles ? e.scratchBytes : e.peakBytes();
        // Scratch enters as the largest single need and not as a sum, because the braids are made
        // one after another.
        const std::uint64_t total = add(keptWith, std::max(scratch, own));
        // A slot past the braid bound is left to its own update, which refuses it and says so.
        if (headroom != 0 && total > headroom && e.peakBytes() <= FiberBundle::kMaxBytes) {
            if (refusals)
                refusals->push_back(fiberRefusalText(
                    i, total, headroom,
                    keys > 1 ? "this process may still take for the export's braids and motion keys together"
                             : "this process may still take for the export's braids together"));
            continue;
        }
        // The export's writing, with that of the slots admitted before it.
        const std::uint64_t written = add(mul(e.fibers, copies.picosecondsPerFiber),
                                          mul(mul(e.vertices, keys), copies.picosecondsPerVertex));
        // Fibers are charged once and vertices for each key: 10 fibers at 5 and 100 vertices at 3
        // over 2 keys make 50 + 600 = 650 picoseconds.
        if (add(work, written) > kMaxOperationWork && e.peakBytes() <= FiberBundle::kMaxBytes) {
            if (refusals) refusals->push_back(fiberWorkRefusalText(i, written, work));
            continue;
        }
        admitted[i] = true;
        // The running totals grow only for admitted slots, so a braid left out takes nothing from
        // those after it.
        work = add(work, written);
        kept = keptWith;
        scratch = std::max(scratch, own);
    }
    if (estimatedBytes) *estimatedBytes = add(kept, scratch);
    return admitted;
}

// Makes a bundle for each filled slot, in slot order. An empty slot gets null, while a braid that
// was not admitted or was refused gets an empty bundle, so callers can tell the two apart.
void BraidSet::computeAllBraidFibers(std::vector<std::unique_ptr<FiberBundle>>& bundles,
                                     FibersGenerator& generator, std::uint32_t options,
                                     std::vector<std::string>* refusals,
                                     const std::vector<bool>* admitted) const {
    std::vector<bool> own;
    if (!admitted) {
        // Without a list from the caller the admission runs here with the default copies and
        // reports its own refusals. A caller that brings a list gets no text for the slots it
        // marks false.
        own = admitExportFibers(generator, options, FiberExportCopies(), refusals);
        admitted = &own;
    }
    // The old bundles are freed before new ones are made, so the two sets are not held together.
    bundles.clear();
    bundles.resize(braids.size());
    std::string refusal;
    for (std::size_t i = 0; i < braids.size(); ++i) {
        if (!braids[i]) continue;
        bundles[i] = std::make_unique<FiberBundle>();
        if (i >= admitted->size() || !(*admitted)[i]) continue;
        // A refusal does not stop the loop: the text is collected and the next braid is made.
        if (!computeBraidFibers(*bundles[i], generator, i, options, &refusal) && refusals)
            refusals->push_back(refusal);
    }
}

}  // namespace orvo::trelix
