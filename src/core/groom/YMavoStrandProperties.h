#pragma once
// Named per-strand properties of a groom handled as the strand attribute command offers them: values
// exchanged as flat numbers, values read from a flat text, cloning, flooding, the strand length, the
// ranking behind masks and the transfer of properties between grooms. Maya-free, so that headless
// tests reach it; the Maya side finds the grooms and reports.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "YMavoStrandAttributes.h"

class YMavoFur;

namespace YMavoStrandProperties {

using Attribute = YMavoStrandAttributes::AttributeInterface;

/// How values of a type id cross as numbers.
enum class Form { None, Integer, Real, Triple };
Form exchangeForm(unsigned int typeId);
/// Numbers one value takes in its exchange form (3 for triples, 0 without a form).
unsigned int numbersPerValue(unsigned int typeId);

/// The type id of a type name of -type: "int" 0, "float" 6, "double" 7, "vector" 10. False for
/// any other text (the match is exact).
bool typeIdFromName(const std::string& name, unsigned int& typeId);

/// The largest dimension a property may be made with: a groom of a million strands then stays
/// within a gigabyte of values.
constexpr unsigned int kMaxDimension = 256;

/// Adds the property to the table with value 0 on every one of `numStrands` strands, flags
/// GroomFile | Paintable and the type's default interpolation. Null when the name exists.
Attribute* addProperty(YMavoStrandAttributes& table, const std::string& name, unsigned int typeId,
                       unsigned int dim, std::size_t numStrands);

/// Every value of the attribute in its exchange form: integers in `ints` for the integer form,
/// doubles in `reals` otherwise (three per value for triples). False for a type without a form.
bool exportValues(const Attribute& attribute, std::vector<int>& ints, std::vector<double>& reals);

/// `count` numbers read from a flat text one after the other as strtod reads them (integers
/// truncated towards zero and refused outside 32 bits when `integer`); numbers after the count
/// are ignored. False, `out` emptied, when the text ends early or holds something that is no number.
bool parseNumbers(const std::string& text, std::size_t count, bool integer, std::vector<double>& out);

/// Sets every value of the attribute from numbers in its exchange form (strand after strand);
/// false, the attribute unchanged, for too few numbers or a type without a form.
bool importValues(Attribute& attribute, const std::vector<double>& numbers);

/// Why a clone did not happen.
enum class CloneResult { Done, DimensionMismatch, TypeMismatch, CopyFailed };
/// Copies the source's values onto `destination` (same dimension, same exchange form), sized to
/// the source's strands.
CloneResult cloneValues(const Attribute& source, Attribute& destination);

/// Writes the value read from `text` (up to three numbers, missing ones 0) into every value of
/// each enabled strand's own slot of an int, float or float three-vector attribute; other types
/// are left. Returns whether the type was one that floods.
bool flood(const YMavoFur& fur, Attribute& attribute, const std::string& text);

/// The float property "Length" made or refreshed with every strand's length (parallel over the
/// strands); false, nothing changed, when "Length" exists with another type.
bool computeLength(YMavoFur& fur);

/// The enabled strands ranked by a float property, lowest first (or highest first when `low` is
/// false, equal values by strand index), cut to the first ratio x count (a ratio below 0 gives
/// none, above 1 all). False when the property is missing or not a float property.
bool rankByProperty(const YMavoFur& fur, const std::string& name, double ratio, bool low,
                    std::vector<unsigned int>& strands);

/// The names of a transfer list: split at runs of commas, semicolons, blanks, tabs and newlines.
std::vector<std::string> splitNames(const std::string& text);
/// The most names one transfer handles: each fur's holdings are one bit per name of a 64-bit word.
constexpr std::size_t kMaxTransferNames = 63;

/// Why a transfer did not happen.
enum class TransferResult { Done, TooFewFurs, TooManyNames };
/// Gives every groom that lacks a listed property the property (dimension 1, type and flags of the
/// first groom holding it) and, on each enabled strand, the value its vertices' nearest strands of
/// the grooms holding it vote for most. Values of every type move with their own width.
TransferResult transfer(const std::vector<YMavoFur*>& furs, const std::vector<std::string>& names);

/// The float property "FlyAwayness" of every enabled strand: the mean weight of its links in the
/// similarity graph of the enabled strands within `radius` (a fly-away gets a low value). False,
/// nothing written, when "FlyAwayness" exists with another type.
bool findFlyAways(YMavoFur& fur, float radius);

/// "LocalDensity" (float) and "LocalDensityGradient" (float three-vector), one value per vertex,
/// made anew: the normalised strand material within `radius` of every vertex of the enabled strands
/// and its unit gradient; disabled strands keep 0.
void computeLocalDensities(YMavoFur& fur, float radius);

/// The light of the simple lighting bake, towards which it shines: a fixed world-space direction.
Yvec3<float> simpleLightingDirection();
/// "Lighting" (float three-vector, one value per vertex, flags Interpolated and Displayable), made
/// anew from "LocalDensity" and "LocalDensityGradient": a Kajiya-Kay diffuse term of each vertex's
/// tangent against a fixed light and a specular term that reflects the light in the negated density
/// gradient towards `eye` (world space) with the given exponent. The groom's own positions, tangents
/// and gradients are carried through its surface transformation first, so a moved groom meets the
/// eye and the light where they are. Disabled strands keep 0. False, nothing written, when the local
/// densities are missing or of other types.
bool bakeSimpleLighting(YMavoFur& fur, const Yvec3<float>& eye, float exponent);

/// The most neighbours a strand's saliency looks at.
constexpr std::int32_t kMaxSaliencyNeighbours = 512;
/// The float property "Saliency" of every enabled strand of the grooms: the weighted rank of its
/// length among the enabled strands of all the grooms rooted within `radius` of it in world space
/// (near 0 when they are longer, 1 when shorter or alone). Grooms whose "Saliency" has another type
/// are passed over.
void computeSaliencies(const std::vector<YMavoFur*>& furs, float radius);

/// The eight per-strand properties of a strand as an elastic rod, in the order they are made and
/// removed: natural curvature and twist, bending and twisting stiffness, the root frame's angle, its
/// tangent and its two material normals.
extern const char* const kIntrinsicPropertyNames[8];

/// Makes the intrinsic properties a groom lacks (an existing name, of any type, is left as it is),
/// sizes every property to the strands, and writes every strand's root frame from its shape: the
/// tangent at the root, the surface frame about it turned by the stored angle. With
/// `updateRootCurvature` the angle is first derived from the strand's curvature (see
/// rootCurvatureAngle). A property of one of these names but another type is neither written nor
/// read.
void addIntrinsicProperties(YMavoFur& fur, bool updateRootCurvature);
/// Deletes the intrinsic properties the groom holds.
void removeIntrinsicProperties(YMavoFur& fur);

/// The angle that turns the surface frame (m1, m2) about the root tangent so that m1 points along the
/// strand's dominant bending direction: the curvature vectors of consecutive segments, measured in a
/// frame carried down the strand without twist, give a 2 x 2 second-moment matrix whose dominant axis
/// (signed by the summed curvature) is taken back to the root. False, the angle untouched, for a strand
/// of fewer than three vertices or one that does not bend.
bool rootCurvatureAngle(const Yvec3<float>* p, std::size_t n, const Yvec3<float>& m1, const Yvec3<float>& m2,
                        float& angle);

}  // namespace YMavoStrandProperties
