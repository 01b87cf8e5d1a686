#pragma once

// The clone-stamp tool's context. In stamp mode (reflect 0) the strands around the target spot take the
// shapes of the strands at the corresponding place around a source spot, turned with the surface and by
// the user's extra turn, optionally flipped, blended by the brush strength; each stamp is a preview until
// Enter commits it. In mirror mode (reflect 1, 2, 3) strokes paint onto the strands under the brush the
// shapes of the strands at the mirror-image spot across a world axis plane, and a flood rewrites a whole
// side of the groom from the other.

#include <maya/MApiNamespace.h>
#include <maya/MObject.h>
#include <maya/MObjectHandle.h>
#include <maya/MObjectArray.h>
#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>

#include <orvo/Ymat3.h>
#include <orvo/Yvec3.h>

#include <cstdint>
#include <map>
#include <vector>

#include "YMavoVertexBuffer.h"
#include "YmContextOptions.h"
#include "YmMavoToolContextCommand.h"

class YMavoFur;
class YMavoStrand;
class YmMavoFurNode;
class YmMavoBrushManip;
class YmMavoCloneStampManip;
class YmMavoCloneStampToolCommand;
class YmMavoStrandPoses;

namespace YmMavoCloneStampContext_NS {

inline constexpr const char* YmContextName = "YmMavoCloneStampContext";

void opacityUpdated(MPxContext* context);
void radiusUpdated(MPxContext* context);
void fallOffUpdated(MPxContext* context);
void fallOffRampUpdated(MPxContext* context);
void reflectUpdated(MPxContext* context);
void sourceRadiusUpdated(MPxContext* context);
void rotateUpdated(MPxContext* context);
void lockRadiusUpdated(MPxContext* context);
void scaleStrandsUpdated(MPxContext* context);
void flipUpdated(MPxContext* context);
void floodAction(MPxContext* context);
void resetAction(MPxContext* context);

YM_CONTEXT_OPTION(Double, opacity, "-o", "-opacity", 1.0, opacityUpdated)
YM_CONTEXT_OPTION(Double, radius, "-r", "-radius", 2.0, radiusUpdated)
YM_CONTEXT_OPTION(Double, fallOff, "-f", "-fallOff", 0.5, fallOffUpdated)
YM_CONTEXT_STRING_OPTION(fallOffRamp, "-fr", "-fallOffRamp", "1,0,2,0,1,2", fallOffRampUpdated)
YM_CONTEXT_OPTION(Long, reflect, "-re", "-reflect", 0, reflectUpdated)
YM_CONTEXT_OPTION(Double, sourceRadius, "-sr", "-sourceRadius", 2.5, sourceRadiusUpdated)
YM_CONTEXT_OPTION(Double, rotate, "-rt", "-rotate", 0.0, rotateUpdated)
YM_CONTEXT_OPTION(Boolean, lockRadius, "-lr", "-lockRadius", true, lockRadiusUpdated)
YM_CONTEXT_OPTION(Boolean, scaleStrands, "-ss", "-scaleStrands", true, scaleStrandsUpdated)
YM_CONTEXT_OPTION(Boolean, flip, "-fp", "-flip", false, flipUpdated)
YM_CONTEXT_OPTION(Long, mirror, "-mr", "-mirror", 0, nullptr)
YM_CONTEXT_ACTION(flood, "-fl", "-flood", floodAction)
YM_CONTEXT_ACTION(reset, "-rs", "-reset", resetAction)
YM_CONTEXT_ACTION(help, "-h", "-help", nullptr)

class Options : public YmContextOptionsManager,
                public Option_opacity,
                public Option_radius,
                public Option_fallOff,
                public Option_fallOffRamp,
                public Option_reflect,
                public Option_sourceRadius,
                public Option_rotate,
                public Option_lockRadius,
                public Option_scaleStrands,
                public Option_flip,
                public Option_mirror,
                public Option_flood,
                public Option_reset,
                public Option_help {
public:
    Options() {
        YM_CONTEXT_REGISTER(opacity)
        YM_CONTEXT_REGISTER(radius)
        YM_CONTEXT_REGISTER(fallOff)
        YM_CONTEXT_REGISTER(fallOffRamp)
        YM_CONTEXT_REGISTER(reflect)
        YM_CONTEXT_REGISTER(sourceRadius)
        YM_CONTEXT_REGISTER(rotate)
        YM_CONTEXT_REGISTER(lockRadius)
        YM_CONTEXT_REGISTER(scaleStrands)
        YM_CONTEXT_REGISTER(flip)
        YM_CONTEXT_REGISTER(mirror)
        YM_CONTEXT_REGISTER(flood)
        YM_CONTEXT_REGISTER(reset)
        YM_CONTEXT_REGISTER(help)
    }
};

}  // namespace YmMavoCloneStampContext_NS

class YmMavoCloneStampContext : public MPxContext {
public:
    YmMavoCloneStampContext();
    ~YmMavoCloneStampContext() override;

    void toolOnSetup(MEvent& event) override;
    void toolOffCleanup() override;
    MStatus doPress(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                    const MHWRender::MFrameContext& context) override;
    MStatus doRelease(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                      const MHWRender::MFrameContext& context) override;
    MStatus doDrag(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                   const MHWRender::MFrameContext& context) override;
    MStatus doPress(MEvent& event) override;
    MStatus doRelease(MEvent& event) override;
    MStatus doDrag(MEvent& event) override;
    MStatus doEnterRegion(MEvent& event) override;
    void completeAction() override;
    void abortAction() override;
    void getClassName(MString& name) const override;
    MStatus doEnterRegion(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                          const MHWRender::MFrameContext& context) override;

    /// The first object becomes the target when it is a fur node; uncommitted stamps go back first.
    void setObjects(const MObjectArray& objects);
    /// The stamp (or mirror-stroke step) for the current source, target and turn.
    MStatus updateClone();
    void updateBrushParameters();
    static void updateMayaWidgets();
    // A fur node deleted (a new scene, an undone create) leaves its object set: the handle says it is gone.
    bool hasTarget() const { return !m_furNodeObject.isNull() && m_furNodeHandle.isValid(); }
    /// Empties the stored strands and the stroke state without writing anything back.
    MStatus clearStoredStrandData();
    /// The undo queue undid (or redid) a stamp command; its poses are on the groom.
    void queueStepped(const YmMavoCloneStampToolCommand& step, bool undone);

    /// Stamping: puts every stored strand back; stores the untouched strands of the target area; stamps.
    MStatus applyStoredStrandData();
    MStatus storeStrandLengthData();
    MStatus cloneStrandData();
    /// Mirror strokes: records the strands under the brush with their mirrored shapes and strongest
    /// weights; writes every strand of the stroke as the blend of its records.
    MStatus brushCloneStrandData();
    MStatus brushApplyStoredStrandData();
    /// Rewrites one side of the groom from the other (mirror 0 to 5); any other value rewrites nothing.
    void flood(int mirror);

    /// The stamp's frame change (for row vectors): an offset in the target's frame times it is the offset in
    /// the source's frame, and a source offset times its transpose comes back. The target normal goes onto
    /// +y, the turn by theta about y (flipped: followed by negating z), +y onto the source normal.
    static Ymat3<double> sourceFrameRotation(const Yvec3<double>& targetNormal, const Yvec3<double>& sourceNormal,
                                             double theta, bool flip);

    static void opacityUpdated(MPxContext* context);
    static void radiusUpdated(MPxContext* context);
    static void fallOffUpdated(MPxContext* context);
    static void fallOffRampUpdated(MPxContext* context);
    static void reflectUpdated(MPxContext* context);
    static void sourceRadiusUpdated(MPxContext* context);
    static void rotateUpdated(MPxContext* context);
    static void lockRadiusUpdated(MPxContext* context);
    static void scaleStrandsUpdated(MPxContext* context);
    static void flipUpdated(MPxContext* context);
    static void resetAction(MPxContext* context);
    static void floodAction(MPxContext* context);

    static constexpr const char* kCommandSource = "src/maya/tools/cloneStamp/YmMavoCloneStampContextCommand";
    static MStatus _appendSyntax(MSyntax& syntax);
    MStatus _doEditFlags(MArgParser& parser) { return m_options.doEditFlags(parser); }
    MStatus _doQueryFlags(MArgParser& parser, MPxContextCommand& command) {
        return m_options.doQueryFlags(parser, command);
    }

    YmMavoCloneStampContext_NS::Options& options() { return m_options; }
    YmMavoBrushManip* brushManip() const { return m_brushManip; }
    YmMavoCloneStampManip* cloneStampManip() const { return m_cloneStampManip; }
    int actionState() const { return m_actionState; }
    double rotationOffset() const { return m_rotationOffset; }
    const std::map<std::uint64_t, YMavoVertexBuffer>& storedStrands() const { return m_storedStrands; }
    const std::map<std::uint64_t, std::uint64_t>& strokeSlots() const { return m_strokeSlots; }

private:
    MStatus pressImpl(MEvent& event);
    MStatus dragImpl(MEvent& event);
    MStatus releaseImpl(MEvent& event);
    /// Restores the stored strands (one step on the undo queue when that changes any), then empties them with
    /// the stroke state.
    void restoreAndClear();
    /// Empties the stored strands when the stamp that first stored them is undone.
    void dropSuspendedRecords();
    /// A left-button stamp, source move or source turn between its press and its release.
    bool stampUnderWay() const;
    /// Puts every strand the stamp under way or an unconfirmed stamp before it changed back as the press
    /// found it (the tool command of the stroke keeps those shapes).
    void putBackToPress();
    /// A queue step wrote `poses` under the stamp being dragged: the strands it wrote that the stamp keeps
    /// take those shapes as the ones the stamp gives back and undoes to.
    void takeStepUnderStamp(const YmMavoStrandPoses& poses);
    void hideManipulators();
    /// With lockRadius on, the source ring and sourceRadius follow radius + fallOff.
    void lockSourceToBrush();
    bool rayCast(short x, short y, MPoint& point, MVector& normal);
    /// The ray through the pixel onto the growth mesh; on a hit the manipulator moves there.
    bool moveBrushTo(short x, short y);
    bool moveSourceTo(short x, short y);
    /// Middle-button press or drag: picks the brush edit from the modifiers (and the state with it).
    void editBrushFromModifiers(bool ctrl, bool shift);
    /// The brush's radius and fall-off from the options, offset by the drag since the press.
    void resizedBrush(float& radius, float& fallOff) const;
    /// The stamp's weighted target area: strands whose roots lie within R world units of the target point and
    /// whose weight is above 0 (appended to the target strands, which `clearFirst` empties first).
    void findTargetArea(const MPoint& target, float R, bool clearFirst, std::vector<YMavoStrand*>& inArea);
    /// Points and directions between world and fur space.
    Yvec3<float> toFur(const MPoint& world) const;
    MPoint toWorld(const Yvec3<float>& local) const;
    /// The world distance from a groom-space point to a world point, the brush's measure.
    float worldDistance(const Yvec3<float>& local, const Yvec3<float>& world) const;
    static Yvec3<float> cartesian(const MPoint& world);
    Yvec3<double> normalToFur(const MVector& world) const;
    /// A fur-space point or direction mirrored by the brush's reflect across its world plane.
    Yvec3<float> mirrorPoint(const Yvec3<float>& local) const;
    Yvec3<double> mirrorDirection(const Yvec3<double>& local) const;

    YmMavoCloneStampContext_NS::Options m_options;
    double m_rotationOffset = 0.0;
    int m_actionState = 0;
    YmMavoBrushManip* m_brushManip = nullptr;
    MObject m_brushManipObject;
    YmMavoCloneStampManip* m_cloneStampManip = nullptr;
    MObject m_cloneStampManipObject;
    short m_pressX = 0, m_pressY = 0;
    short m_dragX = 0, m_dragY = 0;
    short m_releaseX = 0, m_releaseY = 0;
    bool m_hitSurface = false;
    MObject m_furNodeObject;
    // Tells whether the fur node is still in the scene: a new or opened scene takes it, and its groom, away
    // while the tool stays current.
    MObjectHandle m_furNodeHandle;
    YmMavoFurNode* m_furNode = nullptr;
    YMavoFur* m_fur = nullptr;
    // Keyed by strand index: a regrowth while the tool is active leaves no dangling key.
    std::map<std::uint64_t, std::uint64_t> m_strokeSlots;
    std::vector<float> m_startLengths;
    std::vector<float> m_clonedLengths;
    std::vector<Yvec3<float>> m_startPositions;
    std::vector<float> m_strokeWeights;
    std::vector<Yvec3<float>> m_clonedPositions;
    std::vector<YMavoStrand*> m_targetStrands;
    YmMavoCloneStampToolCommand* m_toolCommand = nullptr;
    std::map<std::uint64_t, YMavoVertexBuffer> m_storedStrands;
    // Per strand index, its record in m_storedStrands or null (kept with the map: every key has its slot).
    std::vector<YMavoVertexBuffer*> m_storedAt;
    // The serial of the stamp command that first stored the kept strands (0: none), and whether the queue
    // has undone it and not redone it since.
    std::uint64_t m_recordsOrigin = 0;
    bool m_recordsSuspended = false;
    // The flood's per-strand scratch shape, reused from strand to strand (the stamp's workers keep their own).
    std::vector<Yvec3<double>> m_carried;
};

class YmMavoCloneStampContextCommand : public YmMavoToolContextCommand<YmMavoCloneStampContext> {
public:
    static void* creator() { return new YmMavoCloneStampContextCommand; }
};
