#pragma once
// The braids of one braid core node: per braid its inputs and its strands (current pose, and the
// reference pose when the topology is locked), one scalp shared by all braids, and the parent
// frame the current-pose strands are built in. Every caller (the Maya core node, the USD braid
// runtime, the render-side procedural and exporters) works through it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/BraidInput.h"
#include "core/DebrisGenerator.h"
#include "core/FibersGenerator.h"
#include "core/FlyAwayGuides.h"
#include "core/FlyAways.h"
#include "core/HullGenerator.h"
#include "core/Strand.h"
#include "core/WindMotion.h"

namespace orvo::trelix {

class FiberBundle;
class FibersGenerator;
class Scalp;

/// The wind on one braid's fly-aways.
struct WindMotionData {
    WindMotionProperties properties;
    /// 3 per control point of the braid's curve, filled by the callers.
    std::vector<double> curveVelocities;
    /// Listed on the braid's fibers by setupWindMotion and kept until the next one.
    std::vector<FlyAwayTopo> flyAways;
};

/// The fly-away guides of one braid: the runs they are bound to, on the reference pose, and the
/// guides' current positions.
struct DeformerData {
    DeformerProperties properties;
    /// Listed on the reference-pose fibers by bindFlyAwayGuides and kept until the next one.
    std::vector<FlyAwayTopo> flyAways;
    /// 3 per guide point, the guides' current positions, filled by the callers.
    std::vector<float> guidePoints;
    FlyAwayGuideBindings bindings;
};

/// One debris slot of a braid: its settings and its placed instances (re-placed while empty).
struct DebrisData {
    DebrisProperties properties;
    LocalDebrisInstances instances;
    /// What the last placement refused (DebrisGenerator::update); all 0 when it refused nothing.
    DebrisRefusal refused;
};

/// One braid slot: its inputs and the strands built from them.
struct SingleBraidData : public InputBraidData {
    /// Root and final strands of the current pose, in the parent frame.
    Strand rootStrand;
    std::vector<std::unique_ptr<Strand>> finalStrands;
    /// Built from the reference curve, only with the topology locked.
    Strand refRootStrand;
    std::vector<std::unique_ptr<Strand>> refFinalStrands;
    /// Created by setupWindMotion.
    std::unique_ptr<WindMotionData> windMotion;
    /// Created by bindFlyAwayGuides; with it the fly-aways follow the guides instead of the wind.
    std::unique_ptr<DeformerData> flyAwayGuides;
    /// The braid's debris slots, created by the callers; null slots are skipped.
    std::vector<std::unique_ptr<DebrisData>> debris;

    /// The sample count the last strand update refused for the current pose (its strands would
    /// take more than CurveGenerator::kMaxStrandBytes), 0 when it refused none.
    std::uint64_t refusedNumSamples = 0;
    /// The hull work the last strand update refused (the reference pose's or the current pose's,
    /// more than was left of the evaluation's bound, see setMaxHullWork), all 0 when it refused
    /// none. A refused reference pose leaves the braid without strands as a refused current pose
    /// does.
    SmoothingWork refusedSmoothing;
    /// What the hulls of the reference strands and of the current strands weighed when they were
    /// made (0 for none): the scalp pass takes what is left of the bound beside them.
    std::uint64_t refHullWork = 0, hullWork = 0;
    /// With refusedSmoothing: what the passes of the evaluation before the refused one took of its
    /// bound (the braids' before it, and its own reference pose's); 0 otherwise.
    std::uint64_t hullWorkBefore = 0;
    /// With refusedScalpSmoothing: the same for its scalp pieces (every strand pass of the
    /// evaluation, and the pieces of the braids on the scalp before it); 0 otherwise.
    std::uint64_t scalpHullWorkBefore = 0;
    /// The same for the braid's scalp patches and colliders at the last updateScalpConnections:
    /// the braid was then left off the scalp.
    SmoothingWork refusedScalpSmoothing;

    /// A braid is rebuilt by the next non-forced update when it has no final strand.
    bool isEmpty() const { return finalStrands.empty(); }
};

class BraidSet {
public:
    /// Slots past this are refused by editBraidData: a sparse index from a scene, a prim or a
    /// render array must not ask for billions of slots.
    static constexpr std::uint64_t kMaxNumBraids = std::uint64_t(1) << 20;
    /// No slot's scalp position: set for null slots and before updateScalpConnections.
    static constexpr std::uint64_t kNoScalpIndex = ~std::uint64_t(0);

    BraidSet();
    ~BraidSet();
    BraidSet(const BraidSet&) = delete;
    BraidSet& operator=(const BraidSet&) = delete;

    std::size_t getNumBraids() const { return braids.size(); }
    /// The slot's braid, or null for a null slot or an index past the end.
    const SingleBraidData* getBraid(std::uint64_t index) const;

    /// Clears the slots from `count` on, then makes the list `count` slots long (new slots null).
    void setNumBraids(std::uint64_t count);
    /// The inputs of slot `index`, growing the list and creating the braid when needed; null for an
    /// index at or past kMaxNumBraids (nothing is allocated then).
    InputBraidData* editBraidData(std::uint64_t index);
    /// Deletes the braid of slot `index` with everything it owns; the slot becomes null.
    void clearBraidData(std::uint64_t index);
    /// clearBraidData for every slot in [first, min(last, slots)).
    void clearBraidRange(std::uint64_t first, std::uint64_t last);

    /// Moves the parent frame's translation to the weighted mean of all control points in world
    /// space (to the origin without any); rotation and last column stay.
    void centerParentFrame();
    /// Builds the strands of every braid without final strands (of every braid with `updateAll`),
    /// and with the topology locked the reference strands when missing or with `updateReference`.
    /// Layout and ring counts are clamped where they enter (3..10 strands, 4..256 ring vertices).
    void updateAllEmptyBraidStrands(bool updateAll, bool updateReference);
    /// The most hull work one evaluation takes on (HullGenerator::kMaxSmoothingWork unless set),
    /// shared by the passes of every braid that updateAllEmptyBraidStrands builds, in slot order
    /// (a braid's reference pose, then its current pose), and then by the next
    /// updateScalpConnections's pieces, braid by braid (each within the scalp's own bound). Each
    /// pass is weighed before it runs against what the passes before it left: past it the braid is
    /// left without strands (or off the scalp), the others unchanged.
    void setMaxHullWork(std::uint64_t work) { maxHullWork = work; }
    std::uint64_t getMaxHullWork() const { return maxHullWork; }
    /// Hands every braid's strands to the scalp, when it has a mesh, and numbers the braids along
    /// the scalp's root strands; without a mesh every braid is without scalp position.
    void updateScalpConnections();
    /// Whether the last updateScalpConnections refused stored connections that no update can have
    /// written (the others are refused without a word: they only no longer fit); then why, and
    /// the slot of the braid that held them.
    bool damagedScalpConnections(std::string& reason, std::uint64_t& index) const;
    /// The final strands of slot `index`, followed by their scalp patch strands when the scalp has
    /// valid patches for this braid's strands as they were at the last updateScalpConnections; the
    /// start indices are each final strand's first patch sample index (0 for the rest).
    void getBraidFinalStrands(std::vector<Strand*>& strands, std::vector<std::uint64_t>& startIndices,
                              std::uint64_t index) const;
    /// Why the last strand update left slot `index` without strands because of its sample count
    /// (naming the braid, the count and the bytes it asked for) or its hull smoothing (naming the
    /// braid, the passes and the work); empty when it did not.
    std::string strandRefusal(std::uint64_t index) const;
    /// Why the last updateScalpConnections left slot `index` off the scalp because of the
    /// smoothing of its scalp pieces (naming the braid, the passes and the work); empty when it
    /// did not.
    std::string scalpRefusal(std::uint64_t index) const;
    /// Makes every braid's current curve (in world space) and scalp connections its reference.
    void initRefAttributesFromCurrentState();
    /// Whether every braid's reference curve equals, value for value, the world-space copy of its
    /// current curve that initRefAttributesFromCurrentState would store now.
    bool refCurvesAreUpToDate() const;

    /// Fiber options of computeBraidFibers.
    enum FiberOptions : std::uint32_t {
        /// Fibers on the reference strands, without parents or deformation.
        FibersInReferencePose = 0x1,
        /// No tip fly-aways: the copy of the fiber properties gets FlyAwayTipProbability 0.
        FibersWithoutTipFlyAways = 0x2,
        /// No fly-away deformation by guides or wind.
        FibersWithoutDeformation = 0x4,
    };
    /// The fibers of slot `index` with the caller's generator, from the braid's fiber properties:
    /// on its final strands, the reference strands as parents when they match one to one; then the
    /// fly-aways bent by the braid's guides, or without guides by its wind, unless the options say
    /// otherwise. On the scalp the fibers
    /// grow from the patches and are not bent. Nothing for a null slot or an index past the end.
    /// Fibers past FiberBundle::kMaxBytes leave the bundle empty and give false, with the reason
    /// (naming the braid, its fiber count and the bytes asked) in `refusal` when given.
    bool computeBraidFibers(FiberBundle& bundle, FibersGenerator& generator, std::uint64_t index,
                            std::uint32_t options, std::string* refusal = nullptr) const;
    /// What computeBraidFibers of the same slot and options would hold at once, under the
    /// generator's settings (the slot's fiber properties are set on it); nothing for a null slot.
    FibersGenerator::Estimate estimateBraidFibers(FibersGenerator& generator, std::uint64_t index,
                                                  std::uint32_t options) const;
    /// One guide curve per fly-away clump of slot `index` (3 floats a point, a point count per
    /// guide): the runs listed and clumped (`ratio` clumps per run, `iterations` k-means passes)
    /// on the reference pose when the topology is locked and the reference curve usable, then the
    /// guides taken from the current pose; otherwise all on the current pose. `why`, when given, says
    /// when the work bound stopped the clumping before it settled (ComputeFlyAwayClumps). With `work`,
    /// the clumping shares the bound with the braids' clumpings before it in one operation, and gives no
    /// guide when they left it not one pass (`work->leftOut`, and `why` says so).
    void generateBraidFlyAwayGuides(std::vector<float>& guidePoints, std::vector<std::uint32_t>& guideCounts,
                                    std::uint64_t index, float ratio, std::uint32_t iterations,
                                    std::string* why = nullptr, FlyAwayClumpWork* work = nullptr) const;

    /// Binds guides (3 floats a point, `guideCounts` points each) to the fly-aways of slot `index`
    /// on the reference pose: clears the braid's bindings, then with the topology locked and a
    /// usable reference curve creates its guide record when missing (envelope and bias 1) and binds.
    /// Points fewer than the counts ask for bind nothing.
    void bindFlyAwayGuides(const std::vector<float>& guidePoints, const std::vector<std::uint32_t>& guideCounts,
                           std::uint64_t index);
    /// Moves guides given on the current pose into the reference pose, in place, by binding them to
    /// the current fibers and reposing them on the reference fibers; false without a locked topology
    /// and a usable reference curve (or with fewer points than the counts ask for).
    bool computeFlyAwayGuidesInRefPose(std::vector<float>& guidePoints, const std::vector<std::uint32_t>& guideCounts,
                                       std::uint64_t index) const;
    /// The slot's fly-away guide record for the caller to fill (guide points, properties), or null.
    DeformerData* editFlyAwayGuides(std::uint64_t index);

    /// Gives slot `index` wind-motion data (default properties when new) and lists its fly-aways
    /// anew on the reference-pose fibers; the curve velocities stay as they are.
    void setupWindMotion(std::uint64_t index);
    /// The slot's wind-motion data for the caller to fill, or null.
    WindMotionData* editWindMotion(std::uint64_t index);

    /// What an export holds at once beside one braid's update: the bundles of every admitted braid
    /// for each of `keys` motion keys, and its own copies of them.
    struct FiberExportCopies {
        std::uint32_t keys = 1;
        /// Bytes the export copies of each key's fiber vertices, of each vertex once for all keys,
        /// and of each fiber (its curve records).
        std::uint64_t perVertexAndKey = 0, perVertex = 0, perFiber = 0;
        /// Whether the export holds every braid's bundle; otherwise one bundle at a time, its
        /// copies of them only.
        bool keepsBundles = true;
        /// The work the export takes to write each fiber and each vertex of every key, in
        /// picoseconds of one core; with either set the slots are also admitted while the
        /// export's work stays within kMaxOperationWork.
        std::uint64_t picosecondsPerFiber = 0, picosecondsPerVertex = 0;
    };
    /// Which slots' fibers one export may make: slot after slot, each admitted while the export's
    /// estimate (for every key the bundles of the slots admitted and the export's copies of them,
    /// and the largest scratch of one braid's update) stays within what the process may still
    /// take; every slot's own update stays within FiberBundle::kMaxBytes. Each slot left out is
    /// said in `refusals` (the braid, its fiber attributes and the bytes), the others unchanged.
    /// With the export's work weighed (FiberExportCopies), a slot whose fibers would take the
    /// export past kMaxOperationWork with the slots admitted before it is left out the same way.
    /// Made from the strands as they stand, before any fiber is.
    /// `estimatedBytes`, when given, gets the estimate of the slots admitted.
    std::vector<bool> admitExportFibers(FibersGenerator& generator, std::uint32_t options,
                                        const FiberExportCopies& copies, std::vector<std::string>* refusals,
                                        std::uint64_t* estimatedBytes = nullptr) const;
    /// One bundle per slot (null for a null slot), each from computeBraidFibers; the reason of
    /// each refused braid is appended to `refusals` when given. Slots that `admitted` leaves out
    /// (or, without it, that admitExportFibers for one key without copies leaves out) keep an empty
    /// bundle.
    void computeAllBraidFibers(std::vector<std::unique_ptr<FiberBundle>>& bundles, FibersGenerator& generator,
                               std::uint32_t options, std::vector<std::string>* refusals = nullptr,
                               const std::vector<bool>* admitted = nullptr) const;

    /// Places the debris of every braid's empty debris slots (of every slot with `updateAll`) on its
    /// reference strands when the reference is usable, else on its final strands.
    void updateAllEmptyBraidDebris(bool updateAll);
    /// The slot's debris slots for the caller to create and fill, or null.
    std::vector<std::unique_ptr<DebrisData>>* editBraidDebris(std::uint64_t index);
    /// One transform list per debris slot of braid `index` (null where a slot is null or has no
    /// instances), baked on the current-pose strands: onto the fibers of `bundle`, or on the hulls.
    void bakeBraidFiberDebris(std::vector<std::unique_ptr<std::vector<Transform>>>& transforms,
                              DebrisGenerator& generator, const FiberBundle& bundle, std::uint64_t index) const;
    void bakeBraidHullDebris(std::vector<std::unique_ptr<std::vector<Transform>>>& transforms,
                             DebrisGenerator& generator, std::uint64_t index) const;

    /// Per slot, the braid's position among the scalp's root strands, or kNoScalpIndex.
    const std::vector<std::uint64_t>& getScalpIndex() const { return scalpIndex; }
    const Scalp& getScalp() const { return *scalp; }
    Scalp& editScalp() { return *scalp; }

    /// Frame of the current-pose strands: row-major, points as row vectors, translation in the
    /// last row; taken as rigid (its rotation is transposed, not inverted).
    double parentFrame[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    /// Strands are first built from the reference curves, and the current pose follows them.
    bool lockTopology = false;

private:
    std::vector<std::unique_ptr<SingleBraidData>> braids;
    std::vector<std::uint64_t> scalpIndex;
    std::uint64_t maxHullWork = HullGenerator::kMaxSmoothingWork;
    /// What the last updateAllEmptyBraidStrands's passes took of the bound, for the scalp pass that
    /// follows it; spent once, by that pass.
    std::uint64_t strandHullWork = 0;
    std::unique_ptr<Scalp> scalp;

    /// What the scalp borrows from the last updateScalpConnections, kept until the next one.
    struct ScalpHandOver {
        std::vector<Strand*> roots;
        std::vector<std::vector<Strand*>> children;
        std::vector<Strand* const*> childLists;
        std::vector<std::uint64_t> childCounts;
        std::vector<const ScalpProperties*> properties;
        std::vector<const double*> connections;
        std::vector<std::uint64_t> connectionLengths;
    } handOver;

    /// Whether slot `index` still holds the braid, with the same number of final strands, that
    /// the scalp received at its last update; its scalp position then.
    bool scalpPosition(std::uint64_t index, std::uint64_t& position) const;
    /// The strands computeBraidFibers makes the fibers of a slot from, and on which path.
    struct FiberSources;
    void fiberSources(FiberSources& sources, const SingleBraidData& braid, std::uint64_t index,
                      std::uint32_t options) const;
    /// The text of a slot whose fibers are refused: its fiber attributes, the bytes asked and the
    /// bound `what` names (null: an allocation failed).
    std::string fiberRefusalText(std::uint64_t index, std::uint64_t bytes, std::uint64_t bound,
                                 const char* what) const;
    /// The text of a slot whose fibers the export leaves out for its work: `work` its own,
    /// `before` that of the slots admitted before it.
    std::string fiberWorkRefusalText(std::uint64_t index, std::uint64_t work, std::uint64_t before) const;
    void bakeBraidDebris(std::vector<std::unique_ptr<std::vector<Transform>>>& transforms, DebrisGenerator& generator,
                         const FiberBundle* bundle, std::uint64_t index) const;
};

}  // namespace orvo::trelix
