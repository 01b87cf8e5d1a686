#pragma once

// The geometry of the bend tool. One bender is made for one strand in one drag step: it rewrites the
// strand's vertices 1 to n-1 (the root never moves) by a follicle tilt, a progressive bend over a
// parameter range, an alignment to the drag direction, a turn and a sideways curl about the root
// normal and a polar spin, or lays it along a curve. It neither opens nor closes an edit batch, nor
// blends by weight, nor restores segment lengths: the stroke does those around it.

#include <maya/MQuaternion.h>
#include <maya/MVector.h>

#include <orvo/Yvec3.h>

#include <cstdint>
#include <vector>

#include "YmMavoBendStrandData.h"
#include "YmMavoBendStroke.h"

class YMavoFur;
class YMavoStrand;

class YmMavoStrandBender {
public:
    static constexpr std::uint64_t kNoStrand = ~std::uint64_t(0);

    YmMavoStrandBender() = default;
    YmMavoStrandBender(YMavoFur* fur, std::uint64_t strandIndex, YmMavoBendStrandData* data,
                       const MVector& direction, const YmMavoBendStroke* stroke);
    virtual ~YmMavoStrandBender();

    /// What one bend(reshape) does, fixed before any vertex moves: the random angles it uses are drawn, in
    /// the order bend draws them, and the record's flags are left as bend leaves them (no draw depends on
    /// the strand's shape, only on the record and the root).
    struct Plan {
        bool reshape = false;
        bool tangentTurn = false;  ///< turn about the root normal by tangentTurnAngle
        double tangentTurnAngle = 0.0;
        bool tangentBend = false;  ///< bend over the tangent range by the record's tangentBendAngle
    };

    /// Bends the strand by angles; `reshape` prepares its shape again first (first touch, or a weight
    /// above the last one). The same as planBend followed by bendAsPlanned.
    virtual void bend(bool reshape) = 0;
    /// The draws and flags of bend(reshape); false (and nothing drawn) when there is no work or no strand.
    bool planBend(bool reshape, Plan& plan);
    /// The geometry of a planned bend; it draws nothing.
    void bendAsPlanned(const Plan& plan);
    /// Two planned bends of different strands of one stroke, their progressive bends run side by side (the
    /// per-vertex bend is a chain of square roots and divisions from vertex to vertex; two independent
    /// chains keep the core busy). Each strand ends exactly as bendAsPlanned would leave it.
    static void bendAsPlanned(YmMavoStrandBender& a, const Plan& planA, YmMavoStrandBender& b, const Plan& planB);
    /// Up to four planned bends of different strands (and records) of one stroke side by side, one lane
    /// each, where the processor has four-lane kernels and the strands share a vertex count of 3 to 64;
    /// otherwise, or for more than four, two at a time. Each strand ends exactly as bendAsPlanned would
    /// leave it (four strands' chains in flight instead of two).
    static void bendAsPlanned(YmMavoStrandBender* const* benders, const Plan* plans, std::size_t count);
    /// Whether strands bent side by side use four-lane (AVX2) kernels: where the processor has them, unless
    /// allowWideLanes(false) keeps them on the two-lane forms (both give the same bits; a process-wide
    /// switch for tests and comparisons, not to be changed while a bend runs).
    static bool wideLanes();
    static void allowWideLanes(bool allow);
    /// Curve mode: lays the strand along the stroke's curve (on reshape), then aligns and curls it.
    void curveBend(bool reshape);

    /// The axis N x D of the main bend (not normalised); draws the cached bend angle.
    void getBendAngleAndAxis(MVector& axis);
    /// Turns the rest of the strand about each in-range vertex in turn.
    void bendStrand(const MVector& axis, double angle, bool tangent);
    /// The rotation by `angle` in the strand's own bending plane at vertex i.
    MQuaternion updateSegmentBendingRotation(std::size_t i, double angle) const;
    void follicleRotation();
    void polarRotation();
    void bendInTangentSpace();
    /// The strand's direction within the root's tangent plane (zero along the normal).
    void averageDirection(MVector& v) const;
    /// The same over the first-touch shape, measured from the current root.
    void originalAverageDirection(MVector& v) const;
    /// A rotation taking a to +X and b to +Y as far as they allow (row vectors).
    static void transformToTangentSpace(const MVector& a, const MVector& b, MMatrix& m);
    void rotateFromAverageToTarget(const MVector& normal, const MVector& average, const MVector& target);
    void rotateToBendDirection(const MVector& target);
    void rotateToDirectionWithCurve(const MVector& target);
    void getStrandCVIndexWithLength(double length, std::size_t& index, std::vector<float>& lengths) const;
    void getStrandOrigDeviation(std::vector<MVector>& axes, std::vector<double>& angles) const;
    void shapeStrandWithCurve();

    const MVector& direction() const { return m_direction; }

protected:
    /// The bent strand, looked up once when the bender is made (a bender lives for one strand's step).
    YMavoStrand* strand() const { return m_strand; }
    /// The root normal as stored (second row of the root frame), in double precision.
    MVector rootNormal(const YMavoStrand& s) const;
    /// The axis of updateSegmentBendingRotation for a strand of n vertices at hand (zero: no turn).
    MVector segmentBendingAxis(const YMavoStrand& s, std::size_t n, std::size_t i) const;
    /// Every vertex past the root turned about the root by `angle` about `axis` (zero: no turn).
    void rotateAboutRoot(YMavoStrand& s, const MVector& axis, double angle) const;
    /// rotateAboutRoot of two strands, their rotations made side by side.
    static void rotateAboutRoots(YmMavoStrandBender& a, const MVector& axisA, double angleA, YmMavoStrandBender& b,
                                 const MVector& axisB, double angleB);
    /// tilt and finishBend of two strands, side by side.
    static void tilt(YmMavoStrandBender& a, MVector& bendAxisA, YmMavoStrandBender& b, MVector& bendAxisB);
    static void finishBend(YmMavoStrandBender& a, const Plan& planA, YmMavoStrandBender& b, const Plan& planB);
    bool hasWork() const { return m_strandIndex != kNoStrand && m_stroke && m_data; }
    /// On reshape, first: whether the direction is replaced by the strand's average direction.
    virtual bool averagesDirection() const { return false; }
    /// On reshape, after that and before the tilt: the strand's shape prepared again, as each bender does it.
    virtual void reshapeStrand() = 0;
    /// averageDirection of two strands of the same vertex count side by side, one lane each.
    static void averageDirection(const YmMavoStrandBender& a, MVector& va, const YmMavoStrandBender& b, MVector& vb);
    /// On reshape: the follicle tilt by the cached angle; answers the main bend's axis N x D.
    MVector tilt();
    /// The cached angles, drawn when still unset.
    void drawFollicleAngle();
    void drawBendAngle(const YMavoStrand& s);
    void drawPolarAngle();
    /// The draws and flag changes of bendInTangentSpace, and its geometry.
    void planTangentSpace(Plan& plan);
    void applyTangentSpace(const Plan& plan);
    /// The progressive bend's geometry (bendStrand without its flag changes), one vertex at a time.
    struct RangeBend;
    void bendRange(const MVector& axis, double angle, bool tangent);
    /// The progressive bends of two strands of a pair, side by side: four lanes where the processor has
    /// them (false when it has not, or the strands do not fit them), else two.
    static bool bendRangesWide(RangeBend& a, RangeBend& b);
    static void bendRangesNarrow(RangeBend& a, RangeBend& b);
    /// Whole planned bends of up to four strands of one vertex count, one lane each, where the processor has
    /// the lanes; false (nothing done) where it has not or the strands do not fit them.
    static bool bendLanes(YmMavoStrandBender* const* benders, const Plan* plans, std::size_t count);
    /// What every bend ends with after the main bend: the alignment to the drag (along the brush), the tangent
    /// turn and curl, and the polar spin.
    void finishBend(const Plan& plan);

    YMavoFur* m_fur = nullptr;
    std::uint64_t m_strandIndex = kNoStrand;
    YmMavoBendStrandData* m_data = nullptr;
    MVector m_direction = MVector(0.0, 0.0, 0.0);
    const YmMavoBendStroke* m_stroke = nullptr;
    YMavoStrand* m_strand = nullptr;
};

/// Starts every re-bend from a straight strand along the root normal.
class YmMavoDeformStrandBender : public YmMavoStrandBender {
public:
    using YmMavoStrandBender::YmMavoStrandBender;
    void bend(bool reshape) override;
    void returnToOriginalShape();

protected:
    void reshapeStrand() override;
};

/// Bends the current shape further; goes back to the first-touch shape only while its weight is below 1.
class YmMavoAccumulateStrandBender : public YmMavoStrandBender {
public:
    using YmMavoStrandBender::YmMavoStrandBender;
    void bend(bool reshape) override;
    void returnToOriginalShape();
    bool isStrandBent() const;

protected:
    bool averagesDirection() const override { return m_stroke->allStrands; }
    void reshapeStrand() override;
};
