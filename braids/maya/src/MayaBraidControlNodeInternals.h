#pragma once
// The braid-library side of the braid controller node: the root control node of a layout tree.
#include <cstdint>
#include <vector>

#include <maya/MApiNamespace.h>
#include <maya/MDataHandle.h>

#include "MayaBraidControlNode.h"
#include "core/BraidNode.h"
#include "core/SampledCurve.h"

/// The root's interface as the graph nodes see it.
class MayaBraidControlInternals : public orvo::trelix::BraidControlNode {
public:
    ~MayaBraidControlInternals() override = default;
};

class MayaBraidControlNode::Internals : public MayaBraidControlInternals {
public:
    explicit Internals(MayaBraidControlNode* owner);
    ~Internals() override;

    /// Samples the cached curve into the root strand; 0 samples without a curve.
    void initializeRootStrand(orvo::trelix::Strand& strand) override;
    /// Samples a Maya curve into `curve`: uniform in parameter, then re-spread by chord length over
    /// the frame sizes and sampled again.
    void generateCurveSamples(orvo::trelix::SampledCurve& curve, MFnNurbsCurve& source);
    void copyCurveAttributes(MDataHandle& normalValues, MDataHandle& normalParams, MDataHandle& radiusValues,
                             MDataHandle& radiusParams);
    void updateWorldTransform(const MMatrix& matrix);

    float worldTransform[4][4];
    /// Samples of the root strand (tangents need at least 5).
    std::uint32_t numSamples = 64;
    std::vector<double> normalValues;
    std::vector<double> normalParams;
    std::vector<double> radiusValues;
    std::vector<double> radiusParams;
    float radiusStart = 1.0f;
    float radiusEnd = 1.0f;
    float twistAngleStart = 0.0f;
    bool hasCurve = false;
    MayaBraidControlNode* owner;
};
