#pragma once
// The smoothing after a guide-curve deformation: every bound strand takes the weighted average
// shape of the strands whose key points lay near its own in the bind pose.

#include <orvo/Yvec3.h>

#include <cstdint>
#include <vector>

#include "YMavoBVH.h"
#include "YParallelTask.h"

class YMavoGuideCurveDeformer;

/// The smoothed shapes of some strands, ascending by strand index: per strand its weight sum and
/// its accumulated shape (vertices relative to the root, vertex 0 zero).
struct YMavoGuideCurveSmoothingResult {
    std::vector<int> strands;
    std::vector<float> weightSums;
    std::vector<Yvec3<float>> shapes;  ///< n per strand, strand after strand
};

/// A parallel task over strand indices: workers accumulate the neighbours' shapes from the
/// deformed vertices, and done() writes the averages once every worker has been joined.
class YMavoGuideCurveSmoothingTask
    : public YParallelTask<std::vector<int>::const_iterator, YMavoGuideCurveSmoothingResult> {
public:
    using Iterator = std::vector<int>::const_iterator;

    /// Gathers the enabled bound strands' bind key points and builds the search over them.
    explicit YMavoGuideCurveSmoothingTask(YMavoGuideCurveDeformer* deformer);

    YMavoGuideCurveSmoothingResult evaluate(Iterator begin, Iterator end) override;
    void combine(const YMavoGuideCurveSmoothingResult& partial) override;
    void done() override;

private:
    bool m_enabled = true;
    YMavoGuideCurveDeformer* m_deformer;
    YMavoBVH::PointsPartition m_keys;
    YMavoGuideCurveSmoothingResult m_result;
};
