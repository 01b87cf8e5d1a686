#pragma once
// The read-back check of what the braid render paths hand Arnold: the braid procedural's arguments
// (plain arrays on its node, not an archive) and the curves nodes of fibers (the interactive
// translator's node, the procedural's expansion). Both are read through the Arnold layer's nodes and
// arrays, as the procedural and the renderer read them.
//
// The procedural's arguments: `num_braids` slots; per slot one entry of every count array, fiber
// property and shaping property array, and one world transform; the value arrays of the main and the
// reference curves hold exactly what their counts add up to (three values a normal); the main
// control points carry one motion key or more, every other array one. Counts are not negative, a
// curve's control points come in fours (x, y, z, weight), a braid's curve has at least four control
// points and the cubic curve's knots (control points + 2, not decreasing), every weight is above 0,
// every value is finite. The seed and shaping arrays may be empty (nodes written before they
// travelled), never short. Its objects are "<node>: braid N" for every slot whose main curve holds
// control points.
//
// A curves node: points of one key or more whose count is the sum of `num_points`, every curve long
// enough for its basis (4 points for a cubic one, 2 for a linear one), one radius or one per point
// the basis spans (a cubic curve's two end points carry none), finite points and radii of 0 or more.
// Its object is the node's name.
#include <initializer_list>
#include <string>
#include <vector>

#include "mavotest/ReadBack.h"

struct AtNode;

namespace mavotest {

/// Checks the braid arrays of the TrelixArnoldProcedural node `node`.
ReadBack readBackBraidArguments(const AtNode* node);

/// The objects readBackBraidArguments names for the braid slots `slots` of the node named `node`.
std::vector<std::string> braidObjects(const std::string& node, std::initializer_list<int> slots);

/// Checks the curves node `node`.
ReadBack readBackArnoldCurves(const AtNode* node);

/// The braid procedural's sixteen fiber property arrays (FLOAT, one entry a braid), in the node's
/// order of declaration.
const std::vector<std::string>& braidFiberPropertyArrays();

}  // namespace mavotest
