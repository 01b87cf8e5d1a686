#pragma once

// The clump tool node: ties one groom to its clump curves. It owns the clump data manager of the fur
// node that its `clumpChanged` feeds, decides on every evaluation which clumps must be applied again
// and hands them to clump application; the fur node pulls it in its tools stage. It stores the clump
// membership and original strand shapes with the scene and reads them back when it binds.

#include <maya/MDagPathArray.h>
#include <maya/MDataBlock.h>
#include <maya/MDoubleArray.h>
#include <maya/MIntArray.h>
#include <maya/MMessage.h>
#include <maya/MNodeMessage.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>
#include <maya/MVector.h>
#include <maya/MVectorArray.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "YMavoClumpAttrData.h"
#include "YmMavoFurNode.h"
#include "orvo/Yvec3.h"

class YMavoFur;
class YMavoStrand;
class YmMavoClumpDataManager;
class YmMavoFurNode;

class YmMavoClumpToolNode : public MPxLocatorNode, public YmMavoFurNode::StrandChangeFollower {
public:
    YmMavoClumpToolNode();
    ~YmMavoClumpToolNode() override;

    static void* creator();
    static MStatus initialize();
    /// Listens for scene saves, so that the stored clump data are written before any value is saved.
    void postConstructor() override;
    MStatus compute(const MPlug& plug, MDataBlock& data) override;
    /// Rewrites the stored clump data from the data manager before the host saves `originalFur`.
    MStatus shouldSave(const MPlug& plug, bool& result) override;
    void draw(M3dView&, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus) override {}
    bool isBounded() const override { return false; }

    // ---- Binding and evaluation ----
    bool initializeFur();
    /// Takes a change of the groom's density or vertex count per strand since the node last followed it
    /// into the records: strands gone or come, shapes resampled. An evaluation follows the groom, and so
    /// does a save, which may come before a node evaluates again.
    void followFur();
    /// The groom's strands changed under the stack: told to each node on the fur, the stack's first node
    /// has every node take the change in and clump all its clumps again, first to last, so that the groom
    /// is what the nodes give on the changed strands whenever they evaluate next.
    void furStrandsChanged() override;
    /// Keeps the node's records as they stand under the fur's key, as the fur keeps its groom before a
    /// change of its strands; drops what it kept under keys the fur no longer keeps.
    void furGroomKept(std::uint64_t key, const std::vector<std::uint64_t>& live) override;
    /// Takes back the records kept under the key, with the groom the fur took back: the node is again as
    /// it was before it followed that change.
    bool furGroomTakenBack(std::uint64_t key) override;
    /// Every node on the fur, first to last, clumps all its clumps again from its records, the nodes after
    /// each following what it wrote.
    void clumpStackAgain();
    /// How many changes of its records no undo step holds: those of the groom's strands `followFur` took
    /// in, and the clump curves the clump command added to its sets.
    std::uint64_t strandChanges = 0;
    /// How many edits of its clumps' members it took that no undo step holds (the clump command's
    /// re-selections and rebuilds of membership): a groom put back whole from before one of them no
    /// longer shows what its records give.
    std::uint64_t memberEdits = 0;
    /// The groom was put back whole from before an edit of `memberEdits` while the records stayed: the
    /// strands in its clumps are clumped again, those in none show their own shapes or what the nodes
    /// before it give, and the nodes after it follow.
    void putRecordsOnAgain();
    /// True when the groom's density or vertex count per strand changed since the last evaluation.
    bool clumpNeedToEvaluate() const;
    bool connectedSetNodeIsVisible() const;
    void getConnectedClumpCurves(MDagPathArray& curves) const;
    /// Each clump's curve path taken again from the curve its element of `inputClumpCurve` is fed by where
    /// the path kept no longer names it: a curve moved into another set's group (a new set made of it, or
    /// a curve moved between sets) keeps its node and its clump, under another parent.
    void followCurvePaths() const;
    void getActiveClumpIDs(std::vector<std::uint64_t>& ids) const;
    void getAllClumpIDs(std::vector<std::uint64_t>& ids) const;
    void getDirtyClumpIDs(MDataBlock& data, std::vector<std::pair<int, std::uint64_t>>& pairs) const;
    MStatus updateClumpMaps(MDataBlock& data);
    MStatus updateClumpsByConnections(const std::shared_ptr<YMavoClumpAttrData>& attrData, MDataBlock& data,
                                      bool allSets);
    bool needUpdateColor(MDataBlock& data);
    MStatus updateActiveClumpColors();
    void updateClumpSetAttribute(const std::shared_ptr<YMavoClumpAttrData>& attrData);
    void updateClumpWeightAssignmentForActiveSet(const std::shared_ptr<YMavoClumpAttrData>& attrData);
    void updateClumpWeightAssignment(std::vector<std::uint64_t> ids, const std::shared_ptr<YMavoClumpAttrData>& attrData);

    // ---- Scene data ----
    MStatus writeOriginalFurStrands();
    MStatus readOriginalFurStrands();

    // ---- Clump operations ----
    MStatus addClump(const MDagPath& curve, const MVector& direction, const double& majorRadius,
                     const double& minorRadius, const double& radiusDirection);
    MStatus editClump(const MDagPath& curve, const MVector& direction, const double& majorRadius,
                      const double& minorRadius, const double& radiusDirection, double clumpEffectRadius,
                      bool returnToOriginal);
    MStatus deleteClump(const MDagPathArray& curves, double clumpEffectRadius, bool returnToOriginal);
    bool isClumpCurveValid(const MDagPath& curve) const;
    /// Pulls the strand towards the curve of the clump it belongs to, with the set node's parameters;
    /// failure without parameters or without a bound groom.
    MStatus clumpStrandByCentralCurve(YMavoStrand* strand);
    /// True where a new clump may start; throws YMavoClumpCurveExisted on an occupied root.
    bool newClumpAllowed(const Yvec3<float>& position) const;
    void addStrands(const MPoint& point, const MVector& direction, const double& majorRadius,
                    const double& minorRadius, const double& radiusDirection, int addMode);
    void removeStrands(const MPoint& point, const MVector& direction, const double& majorRadius,
                       const double& minorRadius, const double& radiusDirection, bool returnToOriginal);
    bool clumpHasException();
    MStatus editClumps(const MDagPathArray& curves, double majorRadius, double minorRadius, double radiusDirection,
                       double clumpEffectRadius);
    void jitterClumpStrands(const MDagPathArray& curves, double low, double high, double effect);
    void resetClumpStrands(const MDagPathArray& curves);
    void updateOriginalStrandShapes(const MDagPathArray& curves);
    void rebuildMemberShipForSelectedClumpCurves(const MDagPathArray& curves);
    void maskSelectedClumps(const MDagPathArray& curves);
    MStatus assignClumpIDs(const std::map<std::uint64_t, std::uint64_t>& strandToClump);
    MStatus updateClumpSet(const std::vector<int>& setIds);
    /// Takes in again, as `updateClumpSet` does, the curves that feed the node and are in a set but have no
    /// clump in its records (records put back from before the curves were added to the set); true when
    /// there were any.
    bool adoptCurvesWithoutClumps();
    void updateClumpCurveOriginalLength(const MDagPath& curve, double length);
    int numberOfBoundStrandsForCurve(const MDagPath& curve) const;
    double longestStrandLength(const MObject& curve) const;
    void updateFreezing();
    void collectClumpIDs(const MDagPathArray& curves, std::vector<std::uint64_t>& ids);
    void updateClumpCurves(const MDagPathArray& curves);
    void updateClumpMapForCurves(const MDagPathArray& curves, const MDoubleArray& values);
    void setClumpStrandMemberShip(const std::vector<MIntArray>& lists);
    void updateUnClumpStrands();
    void clearClumpsInManager();
    void getEmptyClumps(MDagPathArray& curves) const;
    unsigned getNumberOfUnClumpedStrands() const;
    void getClumpMembership(std::vector<MIntArray>& lists) const;
    void retrieveOriginalStrand(YMavoStrand* strand) const;
    static bool isCurveExistedInArray(const MDagPath& curve, const MDagPathArray& curves);
    /// Per clump in ascending id: its curve's set id (-1 where the curve carries none) and its control
    /// points in world space.
    void getClumpCurves(std::vector<MVectorArray>& cvLists, MIntArray& setIds) const;
    /// Clumps the clumps of the curves with the parameters the set node keeps for `setId`.
    void updateClumpsForCurves(const MDagPathArray& curves, int setId);
    /// True when the curve's first control point is driven by a rod that is selected.
    static bool isAttachedRodSelected(const MDagPath& curvePath);

    static const MTypeId id;
    static const MString typeName;

    /// After this node wrote strands of its groom (applied, returned, froze or thawed clumps), every
    /// clump node stacked after it on the groom clumps again, from the shapes and lengths this node gave
    /// them, the strands both hold: a later clump is applied over the earlier ones, as when it was made.
    void restackLaterClumpNodes();
    /// The clump nodes stacked after this one on its groom, first to last: the nodes connected to the
    /// same fur node, in the order `stackOrder` gives them, then by their element of `furChanged`.
    std::vector<YmMavoClumpToolNode*> laterClumpNodes() const;
    /// The groom was put back whole from a record taken before this node was made (the undo or redo of an
    /// earlier action): this node and every node stacked after it clump again, each from the shapes and
    /// lengths the groom now gives every strand, as when an earlier node rewrites them all.
    void followRestoredGroom();
    /// Each strand record's length scale by strand index, and a change of them: what a jitter or a reset of
    /// lengths (the clump command's, which are no undo steps) wrote.
    using LengthScales = std::map<std::uint64_t, double>;
    LengthScales lengthScales() const;
    /// The length scales that went from `was` to `now` while the groom held them, kept over what an undo
    /// or redo of the tool put back: with `putBack` (the records were put back too) a jitter scales the
    /// record put back by the same factor and a reset sets its scale to 1; the clumps of those strands
    /// clump again, with every node after this one.
    void keepLengthChanges(const LengthScales& was, const LengthScales& now, bool putBack);
    /// The `stackOrder` a clump node connected to the fur node now takes: one above every clump node
    /// it already has.
    static int nextStackOrder(const MObject& furNode);
    /// The node takes its clumps off the groom when it is disconnected from its fur node (deleted), and
    /// puts them on again when it is connected back (the deletion undone).
    MStatus connectionMade(const MPlug& plug, const MPlug& otherPlug, bool asSrc) override;
    MStatus connectionBroken(const MPlug& plug, const MPlug& otherPlug, bool asSrc) override;

    static MObject ia_stackOrder;
    static MObject ia_originalRootNormals, ia_originalLengthScales, ia_unscaledFurStrand,
        ia_originalKeptShapes, ia_keptShapes, ia_clumpedShapes, ia_originalResetLengths;
    static MObject oa_clumpChanged, ia_clumpConsistent, ia_inputClumpCurve, ia_freezeAllSets, ia_freezeActiveSet,
        ia_fixIngrown, ia_preserveLength, ia_trim, ia_originalFurIndex, ia_originalFurStrand, ia_clumpIds,
        ia_originalFur, ia_originalCurveLengths, ia_clumpEdited, ia_attrChanged, ia_color, ia_rootColour,
        ia_tipColour, ia_fixLength, ia_unboundStrands, ia_clumpSetMap;

    YMavoFur* fur = nullptr;                   // not owned
    YmMavoFurNode* boundFurNode = nullptr;     // not owned
    std::uint64_t lastVertexCount = 12;
    double lastDensity = 10.0;
    bool originalDataLoaded = false;
    std::shared_ptr<YmMavoClumpDataManager> dataManager;
    MDagPathArray editedCurves;
    /// One shot: the next evaluation neither re-clumps nor copies the set node's parameters back.
    bool skipNextClumping = false;
    /// Set by the clump tool while it makes the node's first clump with its own brush: until then the
    /// node's evaluations build no clump from its curves.
    bool awaitingToolClump = false;
    bool freezeAllSetsValue = true;
    bool freezeActiveSetValue = true;
    short colourModeValue = 2;
    float tipColourValue[3] = {0, 0, 0};
    float rootColourValue[3] = {0.8f, 0.5f, 0.2f};
    bool fixLengthValue = true;
    bool activeSetDirty = true;
    bool unboundHighlightValue = false;
    float membershipRadius = -1.0f;
    /// Worker threads for clump application; 0 for one per hardware thread.
    unsigned applicationThreads = 0;

private:
    /// A warning naming the node about the clump data it read from the scene: what was left out.
    void warnOfStoredData(const std::string& what) const;
    static void beforeSave(void* node);
    static void afterRead(void* node);
    /// A set's visibility is no input of the node: a change of it, on the set's shape or its transform,
    /// dirties the node, so that the clumping a hidden set paused comes when the set is shown. A change
    /// that hides a shown set first settles the fur with the node taken as shown: what was edited while the
    /// set was shown is clumped before the pause, as an evaluation before the hide would have clumped it.
    static void setVisibilityChanged(MNodeMessage::AttributeMessage message, MPlug& plug, MPlug&, void* node);
    void watchSetVisibility(const MObject& setNode);
    void settleAsShown();
    std::vector<MCallbackId> m_sceneCallbacks, m_setCallbacks;
    /// Whether the set showed at the last change of its visibility (or when it was connected).
    bool setShown = true;
    /// The evaluation `settleAsShown` pulls: the set counts as shown in it.
    bool settlingAsShown = false;
    /// A hidden set's evaluation met an edit of the set (or the node's first evaluation), which the
    /// evaluation that first finds the set shown clumps.
    bool pausedActiveSet = false;
    /// The clumps whose curves a hidden set's evaluation found moved, which the evaluation that first finds
    /// the set shown takes as moved.
    std::set<std::uint64_t> pausedCurveClumps;
    /// `followFur` took a change of the groom's strands in that the node's clumps have not been clumped
    /// again for.
    bool followedUnapplied = false;
    /// What furGroomKept keeps: the data manager's records and what the node followed of the groom.
    struct KeptRecords;
    std::map<std::uint64_t, std::shared_ptr<KeptRecords>> keptRecords;
    std::shared_ptr<YMavoClumpAttrData> setData(int setId) const;
    /// The nodes after the place (`stackOrder`, element) on the fur node's `furChanged`.
    std::vector<YmMavoClumpToolNode*> clumpNodesAfter(const MObject& furNode, int order, unsigned element) const;
    void restackAfter(const MObject& furNode, int order, unsigned element);
    /// Every bound node on this node's fur, first to last.
    std::vector<YmMavoClumpToolNode*> stackOnFur() const;
    /// Writes the shapes this node clumps from back into the groom for every member of its clumps, or
    /// clumps them all again: the node's clumps taken off or put on.
    /// Tells the data manager which strands the later nodes clump, before an edit reads the groom.
    void noteLaterMembers();
    /// The node's clumps taken off the groom (`on` false) or put on again when its connection to the fur
    /// node breaks or is made, and the later nodes re-applied.
    void stackChanged(const MPlug& plug, const MPlug& otherPlug, bool asSrc, bool on);
    void takeClumpsOff();
    void putClumpsOn();
    void followEarlierClumpNode(const std::vector<std::uint64_t>& strands);
    /// The clumps clumped again from their records with their sets' parameters, the freezing put back over
    /// them; the nodes after this one are not re-applied.
    void clumpAgain(const std::vector<std::uint64_t>& clumpIds);
    /// The stored freeze values put on the groom, as `updateFreezing` does, without re-applying the nodes
    /// after this one.
    void applyFreezing();
    /// The first evaluation after the records were read from the scene: the saved freezing and length
    /// settings become the node's own, and the active set's weight profiles and colours are assigned.
    void takeLoadedSettings(MDataBlock& data, const std::shared_ptr<YMavoClumpAttrData>& attrData);
    void clumpIdsOfSetElement(const MObject& setNode, unsigned setId, std::vector<std::uint64_t>& ids) const;
    std::vector<std::uint64_t> curveListPattern(const MDagPathArray& curves);
};
