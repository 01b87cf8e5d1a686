/*
 * Ties groom strands to a wire by keeping a copy of each strand's vertices and computing new
 * positions from that copy. bindStrands and brush fill a map owned by the caller; followWire,
 * shapeAfterWire and restore read it, and serialize and deserialize turn it into a flat list and
 * back. A strand has to be bound before it is moved, because the record takes the vertices as they
 * stand at that moment. Since the wire passes start from the record and not from the current
 * positions, running one twice does not add its displacement twice. They write from vertex 1 on,
 * so the root stays as the anchor.
 */
#include "YMavoWireBinding.h"

#include <orvo/Ymat3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "YMavoFur.h"
#include "YMavoFurGrowth.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"

namespace YMavoWireBinding {

namespace {

// The determinant of the 4x4 matrix by cofactors of its first two rows.
double determinant4(const double* m) {
    // The s terms are 2x2 minors of the first two rows, the c terms those of the last two. Each
    // product pairs complementary columns: s0 uses columns 0 and 1, c5 columns 2 and 3. The signs
    // in the sum belong to that pairing, so the terms cannot be reordered on their own.
    const double s0 = m[0] * m[5] - m[4] * m[1], s1 = m[0] * m[6] - m[4] * m[2], s2 = m[0] * m[7] - m[4] * m[3];
    const double s3 = m[1] * m[6] - m[5] * m[2], s4 = m[1] * m[7] - m[5] * m[3], s5 = m[2] * m[7] - m[6] * m[3];
    const double c5 = m[10] * m[15] - m[14] * m[11], c4 = m[9] * m[15] - m[13] * m[11];
    const double c3 = m[9] * m[14] - m[13] * m[10], c2 = m[8] * m[15] - m[12] * m[11];
    const double c1 = m[8] * m[14] - m[12] * m[10], c0 = m[8] * m[13] - m[12] * m[9];
    return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

// A record longer than the strand still counts as covering it; the surplus vertices are ignored.
bool covers(const YMavoStrand& strand, const YmMavoWirePinStrandInfo& binding) {
    return binding.pinnedPositions.size() >= strand.numVertices();
}

// Vertices from `first` on back at rest.
void putBack(YMavoStrand& strand, const YmMavoWirePinStrandInfo& binding, std::size_t first) {
    // A record that is too short leaves the whole strand alone instead of restoring part of it.
    // Callers are not told, so brush and restore list the strand either way.
    if (!covers(strand, binding)) return;
    Yvec3<float>* v = strand.vertices();
    for (std::size_t i = first; i < strand.numVertices(); ++i) v[i] = binding.pinnedPositions[i];
}

// The format number of the flat list: bump it when the layout changes.
constexpr double kFormat = 1.0;
// More vertices per strand than any groom holds: a guard against counts that would allocate wildly.
constexpr double kMaxVertices = 1 << 20;
// Kept as a double so that an index from a stored list can be compared with it before being cast
// to an integer.
const double kLastStrandIndex = static_cast<double>(YMavoFurGrowth::maxStrands(1) - 1);

}  // namespace

bool invertGroomMatrix(const Yhmat3<double>& matrix, Yhmat3<double>& inverse) {
    for (double v : matrix.m)
        if (!std::isfinite(v)) return false;
    // Only an exact zero is refused here; a tiny determinant passes and is left to the element
    // check further down.
    const double det = determinant4(matrix.m);
    if (!std::isfinite(det) || det == 0.0) return false;
    // The inverse is built in a local and copied out last, so a failure leaves the caller's matrix
    // untouched and both arguments may be the same object.
    Yhmat3<double> result;
    result.assign_inverse(matrix);
    // With a nearly singular matrix the elements can overflow to infinity even though the
    // determinant was finite and not zero.
    for (double v : result.m)
        if (!std::isfinite(v)) return false;
    inverse = result;
    return true;
}

// With radius 2 and fall-off 4, distance 3 gives 1 - 1/4 = 0.75, and distance 7 gives -0.25, which
// is clamped to 0.
double brushWeight(double distance, double radius, double fallOff) {
    if (distance <= radius) return 1.0;
    // Keeps a zero fall-off out of the division below; the negated form catches NaN as well.
    if (!(fallOff > 0.0)) return 0.0;
    return std::clamp(1.0 - (distance - radius) / fallOff, 0.0, 1.0);
}

unsigned char colourByte(float c) {
    // Written as a negated test so that NaN leaves here and never reaches the cast, where
    // converting it would be undefined.
    if (!(c < 1.0f)) return 255;
    if (c <= 0.0f) return 0;
    // As c is below 1, the sum stays under 256 and fits the byte. For example, 0.5 gives 127.5 +
    // 0.5 = 128.
    return static_cast<unsigned char>(c * 255.0f + 0.5f);
}

void setVertexColour(YMavoVertexBuffer::ColourAndDist& vertex, const YMavoColour3<float>& colour) {
    vertex.r = colourByte(colour.r);
    vertex.g = colourByte(colour.g);
    vertex.b = colourByte(colour.b);
}

// t is not clamped, so callers keep it in 0 to 1. Besides running from root to tip, this also
// blends two finished colours by influence.
YMavoColour3<float> gradient(const YMavoColour3<float>& root, const YMavoColour3<float>& tip, float t) {
    return YMavoColour3<float>(root.r * (1.0f - t) + tip.r * t, root.g * (1.0f - t) + tip.g * t,
                               root.b * (1.0f - t) + tip.b * t);
}

float vertexFraction(std::size_t i, std::size_t n) {
    // The test avoids dividing by zero for a single vertex. In a strand of 5, vertex 1 gets 1/4 =
    // 0.25.
    return n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
}

YMavoStrand* strandAt(YMavoFur& fur, unsigned long index) {
    return index < fur.numStrands() ? fur.strand(index) : nullptr;
}

YmMavoWirePinStrandInfo bindingOf(const YMavoStrand& strand, double influence, bool recordLength) {
    YmMavoWirePinStrandInfo b;
    b.influence = influence;
    b.pinnedLength = recordLength ? static_cast<double>(strand.length()) : 0.0;
    const Yvec3<float>* v = strand.vertices();
    // The vertices are copied, so moving the strand later does not alter its rest pose.
    b.pinnedPositions.assign(v, v + strand.numVertices());
    return b;
}

void bindStrands(YMavoFur& fur, YmMavoWireBindings& bindings, const std::vector<unsigned long>& strands,
                 bool recordLength) {
    for (unsigned long index : strands) {
        const YMavoStrand* s = strandAt(fur, index);
        // Skipping bound strands matters: a new record would take the already displaced vertices
        // as the rest pose. It also makes repeated indices in the list harmless.
        if (!s || bindings.count(index)) continue;
        bindings.emplace(index, bindingOf(*s, 1.0, recordLength));
    }
}

void displayColours(YMavoStrand& strand) {
    const YMavoFur& fur = strand.fur();
    const std::size_t n = strand.numVertices();
    YMavoVertexBuffer::ColourAndDist* c = strand.colours();
    for (std::size_t i = 0; i < n; ++i)
        setVertexColour(c[i], gradient(fur.displayRootColour(), fur.displayTipColour(), vertexFraction(i, n)));
}

std::vector<YMavoStrand*> brush(YMavoFur& fur, YmMavoWireBindings& bindings, const BrushDab& dab,
                                const std::vector<unsigned long>& strands) {
    std::vector<YMavoStrand*> released;
    for (unsigned long index : strands) {
        YMavoStrand* s = strandAt(fur, index);
        // The root vertex is read next, so a strand without vertices has to be passed over.
        if (!s || s->numVertices() == 0) continue;
        const Yvec3<float>& r = s->vertices()[0];
        // The product is taken in double and narrowed to float only afterwards, which limits
        // rounding for grooms far from the origin.
        const Yvec3<float> root = dab.toWorld ? Yvec3<float>(Yvec3<double>(r) * *dab.toWorld) : r;
        const float d = (root - dab.centre).length();
        const double weight = brushWeight(d, dab.radius, dab.fallOff);
        auto found = bindings.find(index);
        if (found != bindings.end()) {
            YmMavoWirePinStrandInfo& b = found->second;
            if (dab.mode == YmMavoWireMode::kAdd) {
                // Taking the maximum keeps overlapping dabs from adding up: a strand at 0.6 stays
                // there under a dab of weight 0.4.
                b.influence = std::max(b.influence, weight);
            } else if (dab.mode == YmMavoWireMode::kRemove) {
                // A weight of 0.75 caps the influence at 0.25, while a weight of 0 gives a cap of
                // 1 and so lowers nothing.
                b.influence = std::min(b.influence, 1.0 - weight);
                if (b.influence < dab.releaseBelow) {
                    // The rest pose has to be written back before the erase, because b refers to
                    // the map entry that the erase destroys.
                    putBack(*s, b, 0);
                    if (dab.restoreColours) displayColours(*s);
                    bindings.erase(found);
                    released.push_back(s);
                }
            }
        } else if (dab.mode == YmMavoWireMode::kAdd && weight > 0.0) {
            // A strand the dab does not reach is not bound at weight 0.
            bindings.emplace(index, bindingOf(*s, weight, dab.recordLength));
        }
    }
    return released;
}

std::vector<YMavoStrand*> restore(YMavoFur& fur, const YmMavoWireBindings& bindings, bool withRoot, bool withColours) {
    std::vector<YMavoStrand*> changed;
    for (const auto& [index, b] : bindings) {
        YMavoStrand* s = strandAt(fur, index);
        if (!s) continue;
        // Without the root, a strand of one vertex has nothing to put back. The bindings
        // themselves stay, so the strands remain bound.
        if (withRoot || s->numVertices() > 1) putBack(*s, b, withRoot ? 0 : 1);
        if (withColours) displayColours(*s);
        changed.push_back(s);
    }
    return changed;
}

PackedBindings pack(const YmMavoWireBindings& bindings, std::size_t n) {
    PackedBindings p;
    p.verticesPerStrand = n;
    p.strands.reserve(bindings.size());
    p.influences.reserve(bindings.size());
    p.rest.reserve(bindings.size() * n);
    for (const auto& [index, b] : bindings) {
        // Skipping the whole entry keeps the three arrays in step: entry k's rest vertices start
        // at k * n. With n = 4, entry 2 occupies 8 to 11. Longer records are cut to their first n
        // vertices.
        if (b.pinnedPositions.size() < n) continue;
        p.strands.push_back(index);
        p.influences.push_back(b.influence);
        p.rest.insert(p.rest.end(), b.pinnedPositions.begin(), b.pinnedPositions.begin() + std::ptrdiff_t(n));
    }
    return p;
}

std::vector<YMavoStrand*> followWire(YMavoFur& fur, const YmMavoWireBindings& bindings,
                                     const std::vector<Yvec3<double>>& offsets) {
    // Packing for the groom's current vertex count is what lets the overload's count check pass.
    return followWire(fur, pack(bindings, fur.numVerticesPerStrand()), offsets);
}

std::vector<YMavoStrand*> followWire(YMavoFur& fur, const PackedBindings& bindings,
                                     const std::vector<Yvec3<double>>& offsets) {
    std::vector<YMavoStrand*> moved;
    const std::size_t n = bindings.verticesPerStrand;
    // A pack made for another vertex count would read the wrong rest vertices, so nothing is moved
    // in that case.
    if (n < 2 || n != fur.numVerticesPerStrand() || offsets.size() < n) return moved;
    // The groom's arrays read directly, strand k's vertices at k * n as every strand keeps them: the loop
    // touches no strand object, only the bytes it reads and writes.
    const std::size_t count = fur.numStrands();
    const auto* flagsAttr = fur.attributes().flagsAttr();
    if (!flagsAttr) return moved;
    const std::vector<unsigned char>& flags = flagsAttr->values();
    auto& positions = fur.vertexBuffer().positions;
    // The loop indexes these arrays without further checks, so their sizes are settled here.
    if (flags.size() < count || positions.size() < count * n) return moved;
    constexpr unsigned char kEnabled = YMavoStrand::RootEnabled | YMavoStrand::MaskEnabled;
    const auto usable = [&](unsigned long index) {
        // The range test comes first because it guards the read of flags. Both enable bits must be
        // set, not just one.
        return index < count && (flags[index] & kEnabled) == kEnabled && fur.strand(index) != nullptr;
    };
    // Each strand writes only its own vertices, so the threads' results are those of one thread.
    const long total = static_cast<long>(bindings.strands.size());
#pragma omp parallel for schedule(static) if (total >= 4096)
    for (long k = 0; k < total; ++k) {
        const unsigned long index = bindings.strands[std::size_t(k)];
        if (!usable(index)) continue;
        const double f = bindings.influences[std::size_t(k)];
        const Yvec3<float>* rest = bindings.rest.data() + std::size_t(k) * n;
        // Rest vertices are found by pack position k, groom vertices by strand index. With n = 4
        // and packed strands 3 and 10, k = 1 reads rest from 4 and writes positions from 40.
        Yvec3<float>* v = positions.data() + index * n;
        // A rest coordinate of 2 with influence 0.5 and offset 4 becomes 4, whatever the vertex
        // held before.
        for (std::size_t i = 1; i < n; ++i)
            v[i] = Yvec3<float>(static_cast<float>(rest[i].x + f * offsets[i].x),
                                static_cast<float>(rest[i].y + f * offsets[i].y),
                                static_cast<float>(rest[i].z + f * offsets[i].z));
    }
    // The result is gathered after the parallel loop, since threads appending to one vector would
    // race. This also keeps it in the order of the pack.
    moved.reserve(bindings.strands.size());
    for (const unsigned long index : bindings.strands)
        if (usable(index)) moved.push_back(fur.strand(index));
    return moved;
}

bool shapeAfterWire(YMavoStrand& strand, const YmMavoWirePinStrandInfo& binding, const PinShape& shape) {
    const std::size_t n = binding.pinnedPositions.size();
    // The count must match exactly here, unlike in covers, because wire point i shapes vertex i.
    if (n == 0 || strand.numVertices() != n || shape.wire.size() != n) return false;
    // Read before the vertices are overwritten, as this is the length handed back to the strand at
    // the end.
    const float before = strand.length();
    const bool longer = binding.pinnedLength > static_cast<double>(before);
    // The resampled wire is taken only when it has n points, so the loop can index either list up
    // to n - 1.
    const std::vector<Yvec3<double>>& source = longer && shape.resampled.size() == n ? shape.resampled : shape.wire;

    Yvec3<double> normal(strand.rootSubdMatrix().yAxis);
    // Guards against dividing by the length of a zero or nearly zero axis.
    if (normal.length2() > 1e-20) normal /= normal.length();
    Ymat3<double> turn;
    turn.r_rotate(shape.wireNormal, normal);

    const YMavoFur& fur = strand.fur();
    const Yvec3<float> root = binding.pinnedPositions[0];
    const float f = static_cast<float>(binding.influence);
    Yvec3<float>* v = strand.vertices();
    YMavoVertexBuffer::ColourAndDist* c = strand.colours();
    for (std::size_t i = 1; i < n; ++i) {
        const Yvec3<float> d(Yvec3<double>(source[i] - source[0]) * turn);
        // Both arms are measured from the root and blended before the root is added back. A rest
        // arm of 2 and a wire arm of 6 at influence 0.25 give 1.5 + 1.5 = 3 from the root.
        v[i] = (binding.pinnedPositions[i] - root) * (1.0f - f) + d * f + root;
        if (shape.tint) {
            const float t = vertexFraction(i, n);
            // The inner gradients run along the strand by t; the outer one mixes display and pin
            // colour by influence.
            setVertexColour(c[i], gradient(gradient(fur.displayRootColour(), fur.displayTipColour(), t),
                                           gradient(shape.pinRoot, shape.pinTip, t), f));
        }
    }
    // The loop starts at vertex 1, so the root is tinted here; at t = 0 both gradients reduce to
    // their root colours.
    if (shape.tint) setVertexColour(c[0], gradient(fur.displayRootColour(), shape.pinRoot, f));
    strand.length(before);
    return true;
}

void pinColours(YMavoStrand& strand, double influence, bool pin, const YMavoColour3<float>& pinRoot,
                const YMavoColour3<float>& pinTip) {
    const YMavoFur& fur = strand.fur();
    const std::size_t n = strand.numVertices();
    const float f = static_cast<float>(influence);
    YMavoVertexBuffer::ColourAndDist* c = strand.colours();
    for (std::size_t i = 0; i < n; ++i) {
        const float t = vertexFraction(i, n);
        YMavoColour3<float> colour = gradient(fur.displayRootColour(), fur.displayTipColour(), t);
        // The same mix as in shapeAfterWire, so a strand tinted by either gets matching colours.
        // Without pin the influence plays no part.
        if (pin) colour = gradient(colour, gradient(pinRoot, pinTip, t), f);
        setVertexColour(c[i], colour);
    }
}

bool placeOnPoints(YMavoStrand& strand, const std::vector<Yvec3<double>>& points) {
    const std::size_t n = strand.numVertices();
    // The count is checked before any write, so a refused list leaves the strand unchanged.
    if (points.size() != n) return false;
    Yvec3<float>* v = strand.vertices();
    for (std::size_t i = 1; i < n; ++i) v[i] = Yvec3<float>(points[i]);
    return true;
}

std::vector<double> serialize(const YmMavoWireBindings& bindings) {
    // One strand of 2 vertices makes 2 + 4 + 6 = 12 numbers. deserialize reads the fields in
    // exactly this order, so both must change together.
    std::vector<double> out{kFormat, static_cast<double>(bindings.size())};
    for (const auto& [index, b] : bindings) {
        out.push_back(static_cast<double>(index));
        out.push_back(b.influence);
        out.push_back(b.pinnedLength);
        out.push_back(static_cast<double>(b.pinnedPositions.size()));
        for (const Yvec3<float>& p : b.pinnedPositions) {
            // A float widens to a double without loss, so finite coordinates come back unchanged.
            out.push_back(p.x);
            out.push_back(p.y);
            out.push_back(p.z);
        }
    }
    return out;
}

bool deserialize(const double* values, std::size_t count, YmMavoWireBindings& bindings, std::string& why) {
    bindings.clear();
    // Every refusal goes through here, so entries read before the fault do not stay behind in the
    // map.
    auto fail = [&](const std::string& text) {
        bindings.clear();
        why = text;
        return false;
    };
    // A whole number in [0, limit].
    // Any finite whole value, however large: a cast to an integer type would overflow past 2^64.
    auto wholeNumberText = [](double v) {
        // The largest finite double has 309 digits before the point, so the text fits.
        char text[400];
        std::snprintf(text, sizeof text, "%.0f", v);
        return std::string(text);
    };
    auto numberText = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", v);
        return std::string(text);
    };
    auto whole = [](double v, double limit) { return std::isfinite(v) && v >= 0.0 && v <= limit && v == std::floor(v); };
    // An empty list means no bindings and succeeds, even with a null pointer.
    if (count == 0) return true;
    if (count < 2 || !values) return fail("the binding list has no header");
    if (values[0] != kFormat) return fail("the binding list is of an unknown format");
    // The count is at least 2 here, so the subtraction cannot wrap. With 10 numbers left the limit
    // is 2.5, and at most 2 entries are accepted.
    const double remaining = static_cast<double>(count - 2);
    // Every entry takes at least four numbers.
    if (!whole(values[1], remaining / 4.0)) return fail("the binding count does not fit the list");
    const std::size_t entries = static_cast<std::size_t>(values[1]);
    std::size_t at = 2;
    for (std::size_t e = 0; e < entries; ++e) {
        // at never passes count, which keeps this unsigned subtraction from wrapping.
        if (count - at < 4) return fail("the binding list ends inside an entry");
        const double index = values[at], influence = values[at + 1], length = values[at + 2], n = values[at + 3];
        // No groom indexes more strands than one of a single vertex each.
        if (!whole(index, kLastStrandIndex))
            return fail(std::isfinite(index) && index == std::floor(index) && index > kLastStrandIndex
                            ? "a binding names strand " + wholeNumberText(index) +
                                  ", beyond the last strand index a groom holds (" +
                                  std::to_string(static_cast<unsigned long long>(kLastStrandIndex)) + ")"
                            : std::string("a binding names no strand index"));
        // Checked before the range tests, so their messages only ever print finite numbers.
        if (!std::isfinite(influence) || !std::isfinite(length)) return fail("a binding holds a value that is not finite");
        // Binding gives 1, a brush its weight, both within [0, 1]; a length is a strand's, 0 when not taken.
        if (!(influence >= 0.0 && influence <= 1.0))
            return fail("a binding's influence " + numberText(influence) + " is outside 0 to 1");
        if (length < 0.0) return fail("a binding's pinned length " + numberText(length) + " is negative");
        // Both bounds are tested before the reserve below, so a bad count cannot trigger a huge
        // allocation or a read past the list.
        if (!whole(n, kMaxVertices) || static_cast<double>(count - at - 4) < 3.0 * n)
            return fail("a binding's vertex count does not fit the list");
        at += 4;
        YmMavoWirePinStrandInfo b;
        b.influence = influence;
        b.pinnedLength = length;
        b.pinnedPositions.reserve(static_cast<std::size_t>(n));
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i, at += 3) {
            const Yvec3<float> p(static_cast<float>(values[at]), static_cast<float>(values[at + 1]),
                                 static_cast<float>(values[at + 2]));
            // Tested after narrowing, because a finite double such as 1e39 is too large for a
            // float.
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                return fail("a rest vertex is not finite");
            b.pinnedPositions.push_back(p);
        }
        // emplace reports false when the index is already in the map, which reveals a repeated
        // strand.
        if (!bindings.emplace(static_cast<unsigned long>(index), std::move(b)).second)
            return fail("a strand is bound twice");
    }
    // Leftover numbers mean the counts and the data disagree, so the whole list is refused.
    if (at != count) return fail("the binding list runs on past its entries");
    return true;
}

}  // namespace YMavoWireBinding
