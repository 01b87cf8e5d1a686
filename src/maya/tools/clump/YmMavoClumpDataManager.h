#pragma once

// The clump state of one groom: a record per strand, a clump per clump curve, and which strands belong
// to which clump. The clump tool node makes one manager per bound groom and drives it; clump
// application reads it on worker threads while no operation of it runs. Membership is decided by
// distance between roots in the groom's local space: a strand joins the clump whose root is nearest
// to its own.

#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>
#include <maya/MDoubleArray.h>
#include <maya/MIntArray.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MStatus.h>
#include <maya/MVector.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "YMavoBVH.h"
#include "YMavoClumpApply.h"
#include "YMavoClumpAttrData.h"
#include "YMavoClumpRoots.h"
#include "YMavoClumpedStrand.h"
#include "YMavoColour3.h"
#include "YMavoSingleClump.h"
#include "YRandomizer.h"
#include "YmMavoClumpException.h"
#include "orvo/Yvec3.h"

class YMavoFur;
class YMavoStrand;

namespace YmMavoClumpGlobals {
/// Which clumps the add brush may fill.
enum AddMode { AddToAll = 0, AddToActiveSet = 1, AddToSelected = 2 };
}  // namespace YmMavoClumpGlobals

class YmMavoClumpDataManager {
public:
    using ClumpMap = std::map<std::uint64_t, std::shared_ptr<YMavoSingleClump>>;
    /// A strand map entry: what clumps list as members. Entries keep their place while they exist.
    using Position = YMavoClumpStrandMap::value_type*;

    explicit YmMavoClumpDataManager(YMavoFur* fur);
    virtual ~YmMavoClumpDataManager();
    YmMavoClumpDataManager(const YmMavoClumpDataManager&) = delete;
    YmMavoClumpDataManager& operator=(const YmMavoClumpDataManager&) = delete;

    // ---- Queries ----
    /// The clump id of a curve: the logical index of the first plug its worldSpace[0] feeds.
    static std::uint64_t clumpIdByLogicicalIndex(const MDagPath& curve);
    bool needBuildClusterMemberShip(const MDagPathArray&) const { return clumpMap.empty(); }
    /// False when a clump root lies within 1e-4 of the local-space position.
    bool isPositionValidForClumping(const Yvec3<float>& position) const;
    /// The "ClumpID" values, one per strand, made or refilled as needed; null without a groom.
    int* getClumpIdAttrValues();
    /// -1 for every strand, then each member's clump id.
    void updateAllClumpIdValues(int* values) const;
    /// A strand's root normal (groom space) as a world-space unit normal.
    MVector normalToWorld(const MVector& local) const;
    /// The curve's root (arc length 0) in the groom's local space, four coordinates.
    MPoint curveRoot(const MDagPath& curve, MStatus* status = nullptr) const;

    // ---- Strand map ----
    void initializeStrandMap();
    std::shared_ptr<YMavoClumpedStrand> createNewClumpedStrand(YMavoStrand* strand) const;
    /// After the groom's density changed (strandsRemoved when it went down).
    void updateStrandsMap(bool strandsRemoved);

    // ---- Membership primitives ----
    void addSingleStrandToClump(const std::shared_ptr<YMavoSingleClump>& clump, Position position);
    void moveStrandToUnClumpedSet(Position position, bool returnToOriginal);

    // ---- Clump roots ----
    /// Refreshes every clump's root from its curve and rebuilds the root tree; false, with the overlap
    /// error stored and printed, when two roots lie closer than 0.001.
    bool rebuildClumpKdTree();

    // ---- Building membership ----
    void buildClumpsForInputCurves(const MDagPathArray& curves, const MDoubleArray* originalLengths);
    void buildClumpStrandDataInLoading(const MDagPathArray& curves, const MDoubleArray* originalLengths);
    void buildClumpMembership(const MDagPathArray& curves, const float* radius);
    void setClumpMemberShip(const std::vector<MIntArray>& strandLists);
    void rebuildMembershipForClumps(const std::vector<std::uint64_t>& clumpIds);
    /// Takes in the curves of one set after curves were added to it; throws YMavoClumpHasOverlaping.
    MStatus updateClumpSet(const MDagPathArray& curves);

    // ---- Map values ----
    void setUpMeshVertexKdtree(const MPointArray& vertexPositions);
    void updateClumpMapValue(const MDagPathArray& curves, const MDoubleArray& values);

    // ---- Application ----
    /// Pulls the enabled members of the listed clumps towards their curves with the parameters, on
    /// `threads` workers (0: one per hardware thread); the curves are read on this thread first. With a
    /// clump error pending only the root tree is rebuilt.
    void applyClumping(const std::vector<std::uint64_t>& clumpIds, const std::shared_ptr<YMavoClumpAttrData>& attrData,
                       unsigned threads = 0);
    /// The indices of the strands the applications since the last call wrote; the list is emptied.
    std::vector<std::uint64_t> takeWrittenStrands();
    /// Another clump node earlier on the groom wrote `strands`: their present shapes become the shapes
    /// this manager clumps from, and the offsets of the clumps holding any of them are made again.
    /// Answers those clumps' ids.
    std::vector<std::uint64_t> followEarlierShapes(const std::vector<std::uint64_t>& strands);

    // ---- Edits ----
    /// Appends the enabled strands whose roots lie in the ellipse about the enabled root nearest to
    /// `centre`, measured in world space as the tool draws it: `centre` and the ellipse's `normal` are world
    /// space, the radii world units. The edits below take their points and directions in world space.
    void findStrandsInEllipse(const MPoint& centre, const MVector& normal, double majorRadius, double minorRadius,
                              double radiusDirection, std::vector<YMavoStrand*>& strands);
    void addStrands(const MPoint& point, const MVector& direction, const double& majorRadius,
                    const double& minorRadius, const double& radiusDirection, MDagPathArray& editedCurves,
                    int addMode);
    /// Lists the curves of the clumps the strands left in `editedCurves` when given.
    void removeStrands(const MPoint& point, const MVector& direction, const double& majorRadius,
                       const double& minorRadius, const double& radiusDirection, bool returnToOriginal,
                       MDagPathArray* editedCurves = nullptr);
    MStatus addClump(const MDagPath& curve, const MVector& direction, const double& majorRadius,
                     const double& minorRadius, const double& radiusDirection, MDagPathArray& editedCurves);
    /// Failure for a curve that names no clump and when the released strands could not be handed on.
    MStatus editClump(const MDagPath& curve, const MVector& direction, const double& majorRadius,
                      const double& minorRadius, const double& radiusDirection, MDagPathArray& editedCurves,
                      double clumpEffectRadius, bool returnToOriginal);
    /// Failure when no curve names a clump or the remaining roots overlap.
    MStatus deleteClump(const MDagPathArray& curves, MDagPathArray& editedCurves, double clumpEffectRadius,
                        bool returnToOriginal);
    /// False when the released strands could not be handed on (overlapping roots): they are unclumped.
    bool reassignStrandMemberShip(std::uint64_t clumpId, std::vector<YMavoStrand*> strands,
                                  MDagPathArray& editedCurves, double clumpEffectRadius, bool returnToOriginal);
    bool removeStrandsFromClump(const std::vector<std::uint64_t>& excludedIds, const std::vector<Position>& positions,
                                MDagPathArray& editedCurves, double clumpEffectRadius, bool returnToOriginal);

    void freezeStrands();
    void lazyClumpingEnabledStrands();
    /// The node's part taken off the groom, as when the node leaves the stack: every strand it clumps,
    /// keeps or scales shows what the nodes before it give, without the node's jitters.
    void takeOwnShapesOff();
    /// The shapes the node writes of its own for strands in none of its clumps (what they keep, a jittered
    /// shape they went back to), put on again.
    void putOwnShapesOn();
    /// Those shapes of the records of these strands alone.
    void putOwnShapesOn(const std::vector<std::uint64_t>& strands);
    /// Every strand in none of the node's clumps shows its own shape, or else what the nodes before this
    /// one give (its record follows them).
    void putUnclumpedShapesOn();
    /// That shape of a record's; null for a record in a clump or with nothing of its own.
    static const std::vector<Yvec3<float>>* unclumpedOwnShape(const YMavoClumpedStrand& record);
    void freezeActiveSet();
    void lazyClumpingEnabledStrandsInActiveSet();

    void jitterClumpStrands(const std::vector<std::uint64_t>& ids, double low, double high, double effect);

    void coloringClumps(const std::vector<std::uint64_t>& ids);
    void customColoringClumps(const std::vector<std::uint64_t>& ids, YMavoColour3<float> rootColour,
                              YMavoColour3<float> tipColour);
    void customColorClumpedStrands(const std::vector<YMavoStrand*>& strands);
    void resetStrandsColor(const std::vector<YMavoStrand*>& strands);
    void resetInactiveClumpStrandsColor(const std::vector<std::uint64_t>& ids);
    void highLightUnBoundStrands(bool highlight);
    std::set<std::uint64_t> getMaskStrands(const std::vector<std::uint64_t>& ids) const;

    /// Takes the clump's curve again; true when its root or its samples now lie elsewhere than before.
    bool updateClumpCentralCurve(std::uint64_t clumpId);
    void updateUnWeightedClumpShapes();
    void updateClumpedStrandsCV(std::uint64_t vertexCount);
    void updateUnClumpedStrandOriginalShapes();

    /// Pulls one clumped strand towards its clump's curve with the first weight profile and the spline
    /// weights, then brings it to its original length. A strand with no record or no clump is left
    /// alone. Curve query failures are reported and returned; the points are written all the same.
    MStatus clumpStrandByCentralCurve(YMavoStrand* strand, const std::shared_ptr<YMavoClumpAttrData>& attrData);

    /// What the clump tool's actions change in the manager, held as values: the strand records, the
    /// clumps with their members by strand index, the root tree and the generators, so that an action
    /// can be undone and redone exactly.
    struct State {
        std::vector<std::pair<std::uint64_t, YMavoClumpedStrand>> strands;
        std::vector<std::pair<YMavoSingleClump, std::vector<std::uint64_t>>> clumps;
        YRandomizer colourRandomizer{0};
        YRandomizer jitterRandomizer{0};
        YMavoClumpRoots clumpRootTree;
        std::shared_ptr<YmMavoClumpException> currentError;
        bool fixLengthEnabled = true;
    };
    State captureState() const;
    /// Puts a captured state back; the groom's "ClumpID" values follow the restored membership.
    void restoreState(const State& state);

    /// The clump's curve read on this thread, then its unweighted shapes.
    void calculateUnweightedShapes(YMavoSingleClump& clump);
    /// Whether a clump's curve belongs to its set node's active set.
    static bool curveInActiveSet(const MDagPath& curve);

    /// The strands a clump node stacked after this manager's clumps: the groom shows that node's shapes
    /// for them, not the ones this manager clumps from. Set by the tool node before an edit reads shapes
    /// from the groom.
    std::set<std::uint64_t> clumpedByLaterNodes;

    YMavoClumpStrandMap strandMap;
    ClumpMap clumpMap;
    YMavoFur* fur = nullptr;  // not owned
    YRandomizer colourRandomizer{0};
    YMavoBVH::PointsPartition meshVertexTree;
    YMavoClumpRoots clumpRootTree;
    YRandomizer jitterRandomizer{0};
    bool fixLengthEnabled = true;
    std::shared_ptr<YmMavoClumpException> currentError;
    short colourMode = 1;
    YMavoColour3<float> customTipColour{0, 0, 0};
    YMavoColour3<float> customRootColour{0, 0, 0};

private:
    using ShapeOf = std::function<const std::vector<Yvec3<float>>*(const YMavoClumpedStrand&)>;
    // Writes into each enabled strand of the node's (of those in `only`, when given) the shape `shapeOf`
    // gives of its record, where it gives one, as one update of the groom.
    void writeEnabledShapes(const ShapeOf& shapeOf, const std::vector<std::uint64_t>* only = nullptr);

    std::vector<std::uint64_t> writtenStrands;
    Position positionOf(std::uint64_t strandIndex);
    std::shared_ptr<YMavoSingleClump> clumpOf(std::uint64_t id) const;
    MPoint toLocal(const MPoint& world) const;
    /// A local point (four coordinates) in world space, three coordinates.
    MPoint toWorld(const MPoint& local) const;
    void writeOriginalShape(Position position);
    /// A strand leaving its clump: back to its shape before the clump, or keeping the one it has.
    void letGo(Position position, bool returnToOriginal);
    /// Points 1 .. n-1 of `shape` into the strand, noted for the later clump nodes.
    void writeShape(Position position, const std::vector<Yvec3<float>>& shape);
    /// The record's shapes to clump from become the groom's, unless a later clump node shows its own there.
    void takeShapeFromGroom(Position position);
    void setClumpIdValue(std::uint64_t strandIndex, std::uint64_t clumpId);
    /// The strands join `clump`; each other clump they leave clumps the members it keeps differently: its
    /// shapes are worked out again and its curve is edited too.
    void joinClump(const std::shared_ptr<YMavoSingleClump>& clump, const std::vector<Position>& joiners,
                   MDagPathArray& editedCurves);
};

/// Clump application's writer into the groom: vertices 1 .. n-1 of the strand of that index, the points
/// that are not finite left out.
YMavoClumpApply::StrandWriter yClumpGroomWriter(YMavoFur* groom);
/// Clump application's eccentric wave on the groom: `wavyStrand` (with `fixLength`) on the strands
/// whose index lies below their density scale times the strand count times `effect` percent, the waved
/// vertices handed back to the record.
YMavoClumpApply::StrandWaver yClumpGroomWaver(YMavoFur* groom, double effect, bool fixLength);

/// The colour byte of a channel: 255 from 1 up, 0 from 0 down, else int(c * 255 + 0.5).
unsigned char yClumpColourByte(float c);
/// Writes the root-to-tip gradient over the strand's vertices (the fourth byte left alone).
void yClumpColourStrand(YMavoStrand& strand, const YMavoColour3<float>& root, const YMavoColour3<float>& tip);
