#pragma once
// The braids of a braid core node as plain array parameters of an Arnold node: per braid its main
// and reference curves (six arrays each, concatenated over the braids with per-braid counts), its
// world transform and its fiber properties; the main curve's control points carry one motion key
// per motion step. The MtoA braid translator writes them, the braid procedural reads them back
// into a fresh braid set and turns its fibers into one curves node.
#include <ai.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/BraidInput.h"
#include "core/BraidSet.h"
#include "core/FiberBundle.h"

/// The braid procedural's working record: the braid set and, with main curves of several motion
/// keys, per braid one curve record per key (empty lists otherwise).
struct BraidSetAndMotionSamples {
    orvo::trelix::BraidSet braids;
    std::vector<std::vector<orvo::trelix::CurveData>> motionSamples;
};

/// Writes the ten curve arrays of `prefix` ("mainCurve" the main curves, any other the reference
/// curves) for every slot of the set; a slot without a braid writes zero counts. The control
/// points get `numKeys` motion keys and this call fills key `key`. False, writing nothing, for a
/// key count outside 1..255 or a key past it.
bool serialize_braid_curvedata(AtNode* node, const std::string& prefix, const orvo::trelix::BraidSet& braids,
                               int numKeys, int key);

/// Stores the set's main control points as key `key` of the node's `mainCurve_cvs`, which an
/// earlier serialize_braid_curvedata sized: refused, with the reason and nothing written, when the
/// set's braid count or a braid's control-point count is not the one the node's counts announce,
/// or when the key is past the array's keys.
bool store_braid_cv_key(AtNode* node, const orvo::trelix::BraidSet& braids, int key, std::string& why);

/// Reads the ten curve arrays of `prefix` and `worldXforms` into the set, whose slot count
/// (`num_braids`) is already set, and with several keys of main control points into the motion
/// samples. Counts that do not fit the arrays they index make the whole node read as no braids,
/// with one message; false then.
bool deserialize_braid_curvedata(AtNode* node, BraidSetAndMotionSamples& data, const std::string& prefix);

/// Writes the world transforms, the fiber property arrays, the curves' random seeds
/// (`random_seed`) and the curve, tuft, hull, scalp and layout properties of every slot (0 fibers,
/// zero fiber properties, seed 0, the identity and the library's defaults for a slot without a
/// braid).
void serialize_braid_properties(AtNode* node, const orvo::trelix::BraidSet& braids);
/// Reads the fiber property arrays and the random seeds into every slot; false, with one message,
/// when a fiber property array has fewer entries than there are slots. Without seeds (an empty
/// `random_seed`, as nodes written before it carry) every braid gets seed 0; a seed array of the
/// wrong type or with fewer entries than slots gives seed 0 too, with a warning. The curve, tuft,
/// hull, scalp and layout properties are read the same way: an absent array leaves every braid the
/// library's default, one of the wrong type or too short does so with a warning.
bool deserialize_braid_properties(AtNode* node, orvo::trelix::BraidSet& braids);

/// The names and element types (AI_TYPE_INT or AI_TYPE_FLOAT) of the braids' curve, tuft, hull,
/// scalp and layout property arrays, one entry per braid each, in declaration order.
std::vector<std::pair<const char*, uint8_t>> braid_shape_parameters();

/// True when `values` is empty or every value equals the first, which is not NaN.
bool all_same_value(const std::vector<float>& values);

/// The fibers of every motion key's bundles as catmull-rom ribbons on `node`: each fiber cut at its
/// zero tangents into runs, runs of at least 4 vertices kept; points per key, counts and radii
/// (half the widths without each curve's ends) from key 0. Later keys are cut by key 0's runs.
/// Nothing is written without fibers.
void createFibersGuts(AtNode* node, std::vector<std::vector<std::unique_ptr<orvo::trelix::FiberBundle>>>& keys);
/// The fibers of the set in its current state, one key.
void createFibers(AtNode* node, const orvo::trelix::BraidSet& braids);
/// The fibers over the record's motion samples (the set's strands rebuilt per key), or of its
/// current state without motion samples.
void createFibers(AtNode* node, BraidSetAndMotionSamples& data);
