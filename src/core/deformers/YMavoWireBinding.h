#pragma once

// What the wire-pin tool's nodes do to a groom, apart from Maya: the per-strand binding records, brushing
// influence in and out, putting strands back at rest, following a wire's displacement, taking a wire's
// shape, the pin colours, and the flat form in which the bindings are kept with a scene.
//
// Every pass runs over the binding map in ascending strand index and skips entries whose index names no
// strand of the groom; positions are restored only where the record covers the strand's vertices. None of
// these functions opens or closes an edit batch: they return the strands they changed, and the caller
// closes its batch with them.

#include <orvo/Yhmat3.h>
#include <orvo/Yvec3.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "YMavoColour3.h"
#include "YMavoVertexBuffer.h"

class YMavoFur;
class YMavoStrand;

/// What a wire remembers of one strand it holds.
struct YmMavoWirePinStrandInfo {
    /// How strongly the wire moves and tints the strand, in [0, 1].
    double influence = 0.0;
    /// The strand's polyline length when it was bound (0 where the binding does not record it).
    double pinnedLength = 0.0;
    /// The strand's vertices in the groom's space, root first, when it was bound: its rest pose.
    std::vector<Yvec3<float>> pinnedPositions;
};

/// Strand index -> its binding.
using YmMavoWireBindings = std::map<unsigned long, YmMavoWirePinStrandInfo>;

namespace YmMavoWireMode {
/// A brush dab pins (raising influence) or releases (lowering it); other values do nothing.
enum AddOrRemoveMode : int { kAdd = 0, kRemove = 1 };
}  // namespace YmMavoWireMode

namespace YMavoWireBinding {

/// The inverse of a groom's local-to-world matrix; false (and `inverse` untouched) when the matrix has no
/// inverse: a zero or non-finite determinant, or an inverse with non-finite elements.
bool invertGroomMatrix(const Yhmat3<double>& matrix, Yhmat3<double>& inverse);

/// The brush weight at distance d from the dab's centre: 1 inside the radius, falling linearly to 0 across
/// the fall-off band, 0 beyond it. A fall-off of 0 (or less) is a hard edge at the radius.
double brushWeight(double distance, double radius, double fallOff);

/// A float colour channel as a vertex colour byte: 255 at or above 1 (and for NaN), 0 at or below 0,
/// otherwise the integer part of c·255 + 0.5.
unsigned char colourByte(float c);
/// Writes the three colour bytes of a vertex; its distance byte is left alone.
void setVertexColour(YMavoVertexBuffer::ColourAndDist& vertex, const YMavoColour3<float>& colour);
/// root·(1 − t) + tip·t, per channel, in float.
YMavoColour3<float> gradient(const YMavoColour3<float>& root, const YMavoColour3<float>& tip, float t);
/// The root-to-tip blend parameter of vertex i of n: i/(n − 1), and 0 for a strand of one vertex.
float vertexFraction(std::size_t i, std::size_t n);

/// The strand of the groom at `index`, or null when there is none.
YMavoStrand* strandAt(YMavoFur& fur, unsigned long index);

/// A binding of the strand's current vertices with the given influence; with `recordLength` its
/// polyline length too.
YmMavoWirePinStrandInfo bindingOf(const YMavoStrand& strand, double influence, bool recordLength);

/// Binds each strand not bound yet with influence 1 (strands already bound keep their record). Moves nothing.
void bindStrands(YMavoFur& fur, YmMavoWireBindings& bindings, const std::vector<unsigned long>& strands,
                 bool recordLength);

/// Brush settings of one dab; the centre is in the groom's own space, or in the world with `toWorld`.
struct BrushDab {
    YmMavoWireMode::AddOrRemoveMode mode = YmMavoWireMode::kAdd;
    Yvec3<float> centre{0.0f, 0.0f, 0.0f};
    /// The groom's local-to-world matrix when the centre is a world point: each root is carried into the world
    /// before it is measured, so that radius and fall-off are the world units of the search that found the
    /// strands (a groom under a scale would otherwise weigh a world radius in its own units).
    const Yhmat3<double>* toWorld = nullptr;
    float radius = 1.0f;
    float fallOff = 0.0f;
    /// A remove dab that brings a strand below this releases it.
    double releaseBelow = 0.001;
    /// New bindings record the strand's length.
    bool recordLength = false;
    /// Released strands also get the groom's display gradient back.
    bool restoreColours = false;
};

/// One dab over the given strands (by index): add raises influence to the dab's weight (binding unbound
/// strands at it), remove lowers it to 1 − weight and releases strands that fall below the threshold,
/// every vertex back at rest. Returns the released strands.
std::vector<YMavoStrand*> brush(YMavoFur& fur, YmMavoWireBindings& bindings, const BrushDab& dab,
                                const std::vector<unsigned long>& strands);

/// Puts the bound strands back at rest: vertices 1 … n − 1, or every vertex with `withRoot`; with
/// `withColours` also the display gradient. Returns every existing bound strand.
std::vector<YMavoStrand*> restore(YMavoFur& fur, const YmMavoWireBindings& bindings, bool withRoot, bool withColours);

/// Gives the strand the groom's display gradient, every vertex.
void displayColours(YMavoStrand& strand);

/// The bindings laid out for one pass over them: strand indices, influences and the rest vertices of the
/// strands whose record covers `n` vertices, contiguous, in ascending strand index.
struct PackedBindings {
    std::size_t verticesPerStrand = 0;
    std::vector<unsigned long> strands;
    std::vector<double> influences;
    std::vector<Yvec3<float>> rest;  ///< verticesPerStrand per strand
};
PackedBindings pack(const YmMavoWireBindings& bindings, std::size_t verticesPerStrand);

/// The wire's displacement at each vertex fraction i/(n − 1) of a groom of n vertices per strand, already
/// in the groom's space: the caller measures it once per evaluation. Vertex i of every bound, enabled strand
/// of at least 2 vertices becomes rest[i] + influence·offset[i]; the root never moves. Returns the moved strands.
std::vector<YMavoStrand*> followWire(YMavoFur& fur, const YmMavoWireBindings& bindings,
                                     const std::vector<Yvec3<double>>& offsets);
/// The same over packed bindings (made for the groom's vertex count), which an evaluation keeps between
/// passes while the bindings do not change.
std::vector<YMavoStrand*> followWire(YMavoFur& fur, const PackedBindings& bindings,
                                     const std::vector<Yvec3<double>>& offsets);

/// Pin colours and the switches of one pass that shapes strands after one wire.
struct PinShape {
    /// The wire in the groom's space, first point first, Cartesian.
    std::vector<Yvec3<double>> wire;
    /// The same wire resampled at n equal arc-length steps, used for strands longer now than when pinned;
    /// empty when there is none.
    std::vector<Yvec3<double>> resampled;
    /// The wire's normal in the groom's space (unit, or zero before the wire was first moved).
    Yvec3<double> wireNormal{0.0, 0.0, 0.0};
    bool tint = true;
    YMavoColour3<float> pinRoot{0.3f, 0.6f, 1.0f};
    YMavoColour3<float> pinTip{1.0f, 1.0f, 1.0f};
};

/// Shapes one pinned strand after the wire: the wire seen from its first point, turned from the wire normal
/// onto the strand's root normal, hung from the pinned root and blended into the rest pose by the
/// influence, then scaled back to the strand's length. False (nothing changed) when the strand's vertex
/// count differs from its record's or from the wire's.
bool shapeAfterWire(YMavoStrand& strand, const YmMavoWirePinStrandInfo& binding, const PinShape& shape);

/// Pin tint of one bound strand: the display gradient blended with the pin gradient by the influence
/// (only the display gradient when `pinColours` is off).
void pinColours(YMavoStrand& strand, double influence, bool pinColours, const YMavoColour3<float>& pinRoot,
                const YMavoColour3<float>& pinTip);

/// Vertices 1 … n − 1 of the strand on the given groom-space points (one per vertex, the first unused);
/// false when the count differs from the strand's.
bool placeOnPoints(YMavoStrand& strand, const std::vector<Yvec3<double>>& points);

/// The bindings as one flat list of doubles, kept hidden with the scene: a format number and the entry
/// count, then per entry its strand index, influence, pinned length, vertex count and the x, y, z of each
/// rest vertex.
std::vector<double> serialize(const YmMavoWireBindings& bindings);
/// Reads that list back. A list that is not of this form (a count or index that does not fit, a size that
/// does not match, a non-finite value) leaves `bindings` empty, says why and answers false.
bool deserialize(const double* values, std::size_t count, YmMavoWireBindings& bindings, std::string& why);

}  // namespace YMavoWireBinding
