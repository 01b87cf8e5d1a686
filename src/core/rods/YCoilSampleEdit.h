#pragma once
// Edits of a curve's coil scale samples as the coil manipulator makes them, on the flat array the curve
// keeps (parameter, radius scale, pitch scale per sample, in ascending parameter order): where its
// widgets go along the curve, inserting, deleting and sliding a sample, and the curve parameter nearest
// to the pointer's ray. Values after the last whole triple are ignored by the layout and dropped by
// every edit.
#include <orvo/Yvec3.h>

#include <cstddef>
#include <functional>
#include <vector>

namespace YCoilSampleEdit {

/// Where the widgets of the samples go on a curve of knot domain [start, end]: one group per sample
/// that lies on the curve, from the first sample at or after start (`sampleIndices` and their
/// `sampleParams`), and one creator at the middle of every non-empty gap between the curve's ends and
/// those samples (`creatorParams`). A curve without samples has one creator, at the middle.
struct Layout {
    std::vector<std::size_t> sampleIndices;
    std::vector<double> sampleParams;
    std::vector<double> creatorParams;
};
void layout(const std::vector<double>& samples, double start, double end, Layout& out);

/// Inserts a sample at creator parameter p, the k-th creator (the gap before sample k): with the mean
/// radius and pitch scales of samples k − 1 and k (the outer sample's alone at either end; (1, 1) on an
/// empty array), after every sample whose parameter is at most p.
void addSample(std::vector<double>& samples, std::size_t k, double p);

/// Deletes sample k; false, and nothing changed, when there is no sample k.
bool deleteSample(std::vector<double>& samples, std::size_t k);

/// Moves sample i to parameter `target`, keeping its scales, past every neighbour strictly on the other
/// side so that the array stays sorted (a neighbour of equal parameter stops it). Returns the sample's
/// new index; `samples.size() / 3` when there is no sample i.
std::size_t slideSample(std::vector<double>& samples, std::size_t i, double target);

/// A curve position at a parameter; false when the curve cannot be evaluated there.
using CurvePoint = std::function<bool(double, Yvec3<double>&)>;

/// The curve parameter nearest to the ray (origin, unit direction). The polyline of four equal
/// parameter steps per non-empty knot span (knots as Maya keeps them: CVs + degree − 1) picks the
/// stretch of curve, on ties the lowest parameter; a search on the curve itself within one step
/// either side then refines it, kept only when strictly nearer. A step whose end cannot be evaluated
/// is passed over. 0 for a curve without a span.
double closestParamToRay(const std::vector<double>& knots, unsigned degree, const CurvePoint& position,
                         const Yvec3<double>& origin, const Yvec3<double>& direction);

}  // namespace YCoilSampleEdit
