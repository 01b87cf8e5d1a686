#pragma once
// The parameters of one clump-detection run, as the command's flags set them. Maya-free, so that the
// detection stages run headless.

#include <cstdint>
#include <string>

namespace YmMavoDetectClumps {

/// Which vertex positions of a strand make its feature vector.
enum VertexPositionSubset {
    kRoots = 0,
    kTips = 1,
    kBoth = 2,
    kTriple = 3,
    kLowerThird = 4,
    kUpperThird = 5,
    kLowerHalf = 6,
    kUpperHalf = 7,
    kAll = 8,
    kNone = 9,
};

/// The subset a comparison-method keyword names (exact, case-sensitive); false when it names none.
bool PositionSubsetFromKeyword(const std::string& keyword, int& subset);

/// The parameter record of one run. Each accessor of a field's own name returns a writable
/// reference, except the desired count and fraction, which only the matching process reads.
class Context {
public:
    /// 0 clear, 1 by count, 2 by fraction, 3 glove; 4 none chosen.
    int& process() { return m_process; }
    int process() const { return m_process; }
    int& seed() { return m_seed; }
    int seed() const { return m_seed; }
    int& strandVertexPositionSubset() { return m_subset; }
    int strandVertexPositionSubset() const { return m_subset; }
    int& numIterations() { return m_numIterations; }
    int numIterations() const { return m_numIterations; }
    bool& doMakeNurbsCurves() { return m_makeCurves; }
    bool doMakeNurbsCurves() const { return m_makeCurves; }
    bool& doColour() { return m_colour; }
    bool doColour() const { return m_colour; }
    bool& doSubdivideExistingClumps() { return m_subdivide; }
    bool doSubdivideExistingClumps() const { return m_subdivide; }
    /// Empty for the default region.
    std::string& clumpRegionName() { return m_region; }
    const std::string& clumpRegionName() const { return m_region; }

    void desiredStrandCount(std::uint64_t count) { m_desiredCount = count; }
    /// The maximum clump count; complains on standard error outside the count process.
    std::uint64_t desiredStrandCount() const;
    void desiredStrandFraction(float fraction) { m_desiredFraction = fraction; }
    /// The maximum clumps per strand; complains on standard error outside the fraction process.
    float desiredStrandFraction() const;

    float& gloveRadius() { return m_gloveRadius; }
    float gloveRadius() const { return m_gloveRadius; }
    int& gloveNumSubSamples() { return m_gloveSubSamples; }
    int gloveNumSubSamples() const { return m_gloveSubSamples; }
    float& glovePenetration() { return m_glovePenetration; }
    float glovePenetration() const { return m_glovePenetration; }

    bool& useMinTipToRootDistanceFilter() { return m_useTipToRoot; }
    bool useMinTipToRootDistanceFilter() const { return m_useTipToRoot; }
    /// Stores the square of the distance: the filter compares squared lengths.
    void minTipToRootDistance(float distance) { m_minTipToRootSq = distance * distance; }
    float minTipToRootDistanceSq() const { return m_minTipToRootSq; }
    bool& useMinStrandLengthFilter() { return m_useLength; }
    bool useMinStrandLengthFilter() const { return m_useLength; }
    void minStrandLength(float length) { m_minLength = length; }
    float& minStrandLength() { return m_minLength; }
    float minStrandLength() const { return m_minLength; }
    /// Wanted spacing of clump curve points; 0 keeps copies of the representative strands.
    void curveSegmentLen(float length) { m_curveSegmentLen = length; }
    float& curveSegmentLen() { return m_curveSegmentLen; }
    float curveSegmentLen() const { return m_curveSegmentLen; }

private:
    int m_process = 4;
    int m_seed = 0;
    int m_subset = kBoth;
    int m_numIterations = 20;
    bool m_makeCurves = false;
    bool m_colour = false;
    bool m_subdivide = false;
    std::string m_region;
    std::uint64_t m_desiredCount = ~std::uint64_t(0);
    float m_desiredFraction = -1.0f;
    float m_gloveRadius = 1.0f;
    int m_gloveSubSamples = 1;
    float m_glovePenetration = 0.0f;
    bool m_useTipToRoot = false;
    float m_minTipToRootSq = 0.0f;
    bool m_useLength = false;
    float m_minLength = 0.0f;
    float m_curveSegmentLen = 0.0f;
};

}  // namespace YmMavoDetectClumps
