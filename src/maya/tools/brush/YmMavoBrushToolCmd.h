#pragma once

// One brush stroke: the path the brush has drawn on the surface so far becomes a trace curve; every strand
// whose root the brush reaches is caught and from then on laid along the part of the trace beyond its catch
// point (turned about its root normal by a small random angle), lifted off the surface, blended with its
// shape at the catch and given back its segment lengths. Keeps whole strand poses for undo and redo.

#include <maya/MApiNamespace.h>
#include <maya/MArgList.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MPxToolCommand.h>
#include <maya/MString.h>
#include <maya/MVector.h>
#include <maya/MVectorArray.h>

#include <orvo/Yhmat3.h>
#include <orvo/Yvec3.h>

#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "YRandomizer.h"
#include "YmMavoToolCommand.h"
#include "YsplineAttr.h"

class YMavoStrand;

// What a stroke keeps of one caught strand beside its vertices' records.
struct YMavoBrushStrand {
    std::uint64_t index = 0;
    double maxWeight = -1.0;
    MPoint catchPoint;
    double tangentAngle = 0.0;
    double startLength = 0.0;
};

// What a stroke keeps of one vertex of a caught strand: its segment length, its world position at the catch
// (rest), where the trace lays it (base and lift normal, of vertex i + 1 at slot i), its state (0 free, 1
// given a target on the trace, 2 attached) and that target.
struct YMavoBrushVertex {
    float segmentLength = 0.0f;
    std::uint8_t state = 0;
    Yvec3<float> restPosition;
    Yvec3<float> layerBase;
    Yvec3<float> layerNormal;
    MPoint target;
};

// Storage a step fills on its workers: growing it leaves the new records unmade, so that each is made (and
// its memory first touched) by the worker that fills it, not all of them beforehand on the calling thread.
template <class T>
struct YMavoBrushStorage : std::allocator<T> {
    static_assert(std::is_trivially_copyable<T>::value && std::is_trivially_destructible<T>::value,
                  "records left unmade must be plain data");
    template <class U>
    struct rebind {
        using other = YMavoBrushStorage<U>;
    };
    YMavoBrushStorage() = default;
    template <class U>
    YMavoBrushStorage(const YMavoBrushStorage<U>&) noexcept {}
    template <class U>
    void construct(U*) noexcept {}
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

class YmMavoBrushToolCmd : public MPxToolCommand, public YmMavoToolCommand {
public:
    static constexpr unsigned int kNumArgs = 16;
    static const char* const typeName;
    static const MPoint YMavoBrushInfPoint;

    YmMavoBrushToolCmd();
    ~YmMavoBrushToolCmd() override;
    static void* creator();

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override { return true; }
    MStatus finalize() override;

    bool handleClickOnSelectedFurObjects(const MPoint& rayPoint, const MVector& rayDirection, MPoint& point,
                                         MVector& normal);
    void storeUndoStrandPose(const std::vector<YMavoStrand*>& strands);
    void storeRedoStrandPose(const std::vector<YMavoStrand*>& strands);
    void applyStrandPose(const YmMavoStrandPoses& poses);
    MStatus applyBrushing(const MPoint& previous, const MPoint& current);

    static void evaluateRampAttr(const MString& ramp, YsplineAttr& spline);
    /// The trace curve through the stroke points, resampled to one edit point per strand vertex, as curve
    /// data of its own (no node of the scene); false with fewer than two points or a path shorter than 0.1.
    bool buildTracesCurve(MObject& curveData);
    /// The trace's length beyond the point of it nearest to `catchPoint`, measured along 50 chords.
    double validCurveLength(const MPoint& catchPoint, const MFnNurbsCurve& trace) const;

    /// Strands the stroke has caught so far.
    std::size_t caughtStrands() const { return m_records.size(); }

    /// The context appends the brush's surface point and normal at every step.
    MPointArray& strokePoints() { return m_strokePoints; }
    MVectorArray& strokeNormals() { return m_strokeNormals; }
    const YmMavoStrandPoses& brushUndoPoses() const { return m_undoPoses; }
    const YmMavoStrandPoses& brushRedoPoses() const { return m_redoPoses; }

private:
    MArgList m_args;
    YmMavoStrandPoses m_undoPoses;
    YmMavoStrandPoses m_redoPoses;
    double m_radius = 1.0;
    double m_fallOff = 0.0;
    MString m_fallOffRampText;
    YsplineAttr m_fallOffRamp;
    bool m_firstStep = true;
    // The caught strands in catch order, each with m_vertexCount vertex records from record * m_vertexCount,
    // found by strand index through its slot (record + 1, 0 for none), visited in strand-index order.
    std::vector<YMavoBrushStrand> m_records;
    std::vector<YMavoBrushVertex, YMavoBrushStorage<YMavoBrushVertex>> m_vertices;
    std::vector<std::uint32_t> m_slots;
    std::vector<std::uint32_t> m_order;
    // The strand index of each record of m_order, in the same order.
    std::vector<std::uint64_t> m_orderIndex;
    std::size_t m_vertexCount = 0;
    MPointArray m_strokePoints;
    MVectorArray m_strokeNormals;
    double m_offsetAngle = 0.0;
    MString m_offsetRampText;
    YsplineAttr m_offsetRamp;
    float m_opacity = 0.0f;
    MString m_opacityRampText;
    YsplineAttr m_opacityRamp;
    float m_startBend = 0.0f;
    float m_tangentVariationMin = 0.0f, m_tangentVariationMax = 0.0f;
    bool m_mirror = false;
    YRandomizer m_randomizer{0};
    // Within one step: the trace's length, the reach R, the current point C and its fur-space copy.
    double m_traceLength = 0.0;
    double m_reach = 0.0;
};
