#pragma once
// Twist curves: a plain NURBS curve beside a braid curve steers the braid's orientation. Element i
// of a node's twist-curve input goes with element i of its source-curve array; the set computes
// one normal per span boundary of the source curve, pointing at the twist curve and perpendicular
// to the source's tangent, into element i of `outNormalValues`, with the parameters in
// `outNormalParams`. Those feed the braid curve's normal samples.
#include <maya/MApiNamespace.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

/// `samplesPerSpan` uniform parameters per non-empty span of the curve, then the end of its range.
void ComputeNormalSampleParams(MDoubleArray& params, const MFnNurbsCurve& curve, unsigned int samplesPerSpan);
/// Stores the braid curve's full DAG path in the twist curve's `twistedCurvePath` (created when
/// missing), through the modifier when one is given.
MStatus UpdateSrcCurvePath(MObject& twistCurve, const MString& path, MDGModifier* modifier);

class TwistCurveNodeAttr {
public:
    /// With an attribute of the host node as the source curves; with null the set makes and owns
    /// `inSrcCurves`.
    explicit TwistCurveNodeAttr(MObject* sourceCurves);
    ~TwistCurveNodeAttr();
    TwistCurveNodeAttr(const TwistCurveNodeAttr&) = delete;
    TwistCurveNodeAttr& operator=(const TwistCurveNodeAttr&) = delete;

    MStatus initialize();
    /// Adds the normal outputs a source or twist curve plug dirties; kFailure (nothing added) for
    /// any other plug.
    MStatus setDependentsDirty(const MPlug& plug, MPlugArray& affected, const MObject& node) const;
    /// Computes an element of the normal outputs; kFailure for any other plug.
    MStatus compute(const MPlug& plug, MDataBlock& data) const;
    MStatus updateNormalValues(MDataBlock& data, unsigned int index) const;
    MStatus updateNormalParams(MDataBlock& data, unsigned int index) const;
    bool plugIsAffectingNormals(unsigned int& index, MPlug plug, const MObject& node) const;
    /// The curve connected into source element `index` (left as it is when none is).
    MStatus findSrcCurve(MObject& sourceCurve, MObject node, unsigned int index) const;
    /// Wires the twist curve into element `index` and the normal outputs into the braid curve's
    /// normal samples; kFailure when no braid curve feeds that element.
    MStatus connectTwistCurve(MObject twistCurve, MObject node, unsigned int index, MDGModifier& modifier) const;
    /// A new twist curve `offset` away from the source curve, a sibling of its transform.
    static MStatus GenerateNewTwistCurve(MObject& twistCurve, MObject sourceCurve, double offset,
                                         MDagModifier& modifier);
    MStatus generateTwistCurve(MObject& twistCurve, MObject node, unsigned int index, double offset,
                               MDagModifier& modifier) const;
    MStatus generateAllTwistCurves(MStringArray* names, MObject node, double offset, MDagModifier& modifier) const;

    const MObject& getTwistCurvesAttr() const { return m_twistCurves; }
    const MObject& getNormalValuesAttr() const { return m_normalValues; }
    const MObject& getNormalParamsAttr() const { return m_normalParams; }
    const MObject& getSourceCurvesAttr() const { return *m_sourceCurves; }

private:
    MObject* m_sourceCurves;
    MObject m_twistCurves;
    MObject m_normalValues;
    MObject m_normalParams;
    unsigned m_samplesPerSpan = 1;
    /// Bit 0: the set owns the source-curve attribute.
    unsigned m_flags = 0;
};
