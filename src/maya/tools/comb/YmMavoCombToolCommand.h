#pragma once

// One comb stroke: the screen path of the mouse, the comb settings copied from the context at the press,
// the targets (NURBS curves or fur nodes) and the undo data of everything the stroke changed. Each drag
// and the release comb one path segment; undo and redo exchange the current positions with the stored.

#include <maya/M3dView.h>
#include <maya/MDagPathArray.h>
#include <maya/MObjectArray.h>
#include <maya/MObjectHandle.h>
#include <maya/MPoint.h>
#include <maya/MPxToolCommand.h>

#include <orvo/Yvec3.h>

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "YAlignedAllocator.h"
#include "YmMavoCombManip.h"

class YMavoStrand;

class YmMavoFurNode;

class YmMavoCombToolCommand : public MPxToolCommand {
public:
    struct Sample {
        short x = 0;
        short y = 0;
    };
    struct SmoothSample {
        float dx = 0.0f;
        float dy = 0.0f;
    };

    YmMavoCombToolCommand();
    ~YmMavoCombToolCommand() override;
    static void* creator();

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override { return true; }
    MStatus finalize() override;
    virtual MString commandString() const;

    void setView(M3dView view);
    M3dView view() const { return m_view; }
    void setFlooding(bool v) { m_flooding = v; }
    bool isFlooding() const { return m_flooding; }
    void setRootLocked(bool v) { m_rootLocked = v; }
    bool isRootLocked() const { return m_rootLocked; }
    void setPreserveLength(bool v) { m_preserveLength = v; }
    bool isPreserveLength() const { return m_preserveLength; }
    void setBackFaceCull(bool v) { m_backFaceCull = v; }
    bool isBackFaceCull() const { return m_backFaceCull; }
    void setCollideWithGeo(bool v) { m_collideWithGeo = v; }
    bool doCollideWithGeo() const { return m_collideWithGeo; }
    void setStrength(float v) { m_strength = v; }
    float strength() const { return m_strength; }
    void setRootFloat(float v) { m_rootFloat = v; }
    float rootFloat() const { return m_rootFloat; }
    void setRadius(float v) { m_radius = v; }
    float radius() const { return m_radius; }
    void setFallOff(float v) { m_fallOff = v; }
    float FallOff() const { return m_fallOff; }
    void setAlongCurveStrength(float v) { m_alongCurveStrength = v; }
    float alongCurveStrength() const { return m_alongCurveStrength; }
    void setReactivity(float v) { m_reactivity = v; }
    float reactivity() const { return m_reactivity; }
    void setActionMode(YmMavoCombManip::ActionMode m) { m_actionMode = m; }
    int actionMode() const { return m_actionMode; }
    void setPullMode(YmMavoCombManip::PullMode m) { m_pullMode = m; }
    int pullMode() const { return m_pullMode; }
    void setElementMode(int m) { m_elementMode = m; }
    int elementMode() const { return m_elementMode; }

    void setTargetCurves(MDagPathArray& curves, MObjectArray& components);
    void setTargetFurNodes(MObjectArray& nodes);

    void addPointToPath(short x, short y);
    void addPointToPathAndExecute(short x, short y);
    /// As addPointToPathAndExecute on a stroke of one fur node, combing the strands `found` instead of those
    /// the step's screen search finds (what a benchmark times apart from the search).
    void addPointToPathAndExecuteOn(short x, short y, const std::vector<YMavoStrand*>& found);
    void execute(Sample& previous, Sample& current);
    /// A step's screen search failed (said to the user): the stroke combs no more, and its context puts
    /// back what the steps before did instead of finalizing it.
    bool searchFailed() const { return m_searchFailed; }

    /// The nearest point to `p` on a target fur node's surface: false, `out` = `p`, when no target has
    /// a surface to search.
    bool closestPointOnAFurNode(const MPoint& p, MPoint& out) const;
    bool segmentIntersectsAFurNode(const MPoint& p0, const MPoint& p1, double* t) const;

    const std::vector<SmoothSample>& smoothedDeltas() const { return m_smoothedDeltas; }
    /// Bytes the stroke's undo records hold.
    std::size_t undoBytes() const;

    /// Everything one element's new position needs from a step, read-only while the workers comb.
    struct StepFrame;

private:
    struct FurTarget {
        MObject object;
        MObjectHandle handle;
        YmMavoFurNode* node = nullptr;
    };
    // The live fur node of a target, or null (with a message) when it has been deleted since.
    YmMavoFurNode* liveNode(const FurTarget& target, const char* who) const;
    void setBrush(StepFrame& frame, bool curves) const;
    // One step on one fur node target; `found`, when given, stands for the step's screen search.
    void combFurNode(std::size_t target, const Sample& cursor, const SmoothSample& delta,
                     const std::vector<YMavoStrand*>* found = nullptr);
    /// Brings the target fur nodes' surface searches up to date.
    void updateSurfaces();
    void combCurves(const Sample& cursor, const SmoothSample& delta);
    void exchange();

    bool m_viewIsSet = false;
    bool m_searchFailed = false;
    M3dView m_view;
    MDagPathArray m_targetCurves;
    MObjectArray m_targetCurveComponents;
    int m_actionMode = 0;
    int m_pullMode = 0;
    int m_elementMode = 0;
    bool m_flooding = false;
    bool m_rootLocked = false;
    bool m_preserveLength = true;
    bool m_backFaceCull = false;
    bool m_collideWithGeo = false;
    float m_strength = 1.0f;
    float m_rootFloat = 0.001f;
    float m_radius = 50.0f;
    float m_fallOff = 0.0f;
    float m_alongCurveStrength = 0.05f;
    float m_reactivity = 0.0f;
    std::vector<Sample> m_path;
    std::vector<SmoothSample> m_smoothedDeltas;
    std::vector<std::vector<double>> m_curveRestLengths;
    std::vector<std::vector<MPoint>> m_curveUndoPositions;
    std::vector<FurTarget> m_targetFurNodes;
    // The positions of a fur node's strands before the stroke first moved them: one record per strand in
    // first-touch order over one array, and per strand index its record number + 1 (0: none yet).
    struct StrandUndo {
        struct Record {
            std::uint64_t index = 0;
            std::size_t offset = 0;
            std::size_t count = 0;
        };
        std::vector<Record> records;
        // Left unset when grown: the undo positions are written in full on the workers right after.
        std::vector<Yvec3<float>, YDefaultInitAllocator<Yvec3<float>>> positions;
        std::vector<std::uint32_t> slots;
    };
    std::vector<StrandUndo> m_strandUndoPositions;
    std::uint64_t m_steps = 0;
};
