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

    /// Bends the strand by angles; `reshape` prepares its shape again first (first touch, or a weight
    /// above the last one).
    virtual void bend(bool reshape) = 0;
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
    bool hasWork() const { return m_strandIndex != kNoStrand && m_stroke && m_data; }
    /// What every angle bend ends with: the alignment to the drag (along the brush), the tangent turn and
    /// curl, and the polar spin.
    void alignAndSpin();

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
};

/// Bends the current shape further; goes back to the first-touch shape only while its weight is below 1.
class YmMavoAccumulateStrandBender : public YmMavoStrandBender {
public:
    using YmMavoStrandBender::YmMavoStrandBender;
    void bend(bool reshape) override;
    void returnToOriginalShape();
    bool isStrandBent() const;
};
