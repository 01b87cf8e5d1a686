#pragma once
// The Maya-free half of ymMavoCreate's proxy fur: strands of source grooms handed to the destination
// groom whose surface lies nearest their roots, the destinations' settings averaged from what they
// received, their densities chosen to state their strand counts, and the strands resampled into
// their new surfaces' space.
#include <orvo/Yhmat3.h>
#include <orvo/Yvec3.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "YSubdF1Index.h"

class YMavoFur;

namespace YmMavoProxy {

/// The order in which n items are visited when they are to be spread: 0 first, then steps of an odd
/// stride modulo the next power of two, passing over values from n on; every item once.
std::vector<std::uint32_t> strideOrder(std::uint32_t n);

/// An affine map of row vectors, p' = p A + t, from a homogeneous 4 x 4 transformation.
struct Affine {
    double a[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double t[3] = {0, 0, 0};

    static Affine from(const Yhmat3<double>& m);
    /// False (the result the identity) for a map that cannot be inverted.
    bool inverse(Affine& out) const;
    Yvec3<double> point(const Yvec3<double>& p) const;
    /// A direction through the linear part alone.
    Yvec3<double> direction(const Yvec3<double>& d) const;
    /// A normal of this map's source space carried through the transposed inverse of the linear part.
    Yvec3<double> normal(const Yvec3<double>& n) const;
    /// This map followed by `next`.
    Affine then(const Affine& next) const;
};

/// One source groom as the proxy reads it.
struct Source {
    const YMavoFur* fur = nullptr;
    Affine toWorld;
};

/// One accepted source strand on its destination.
struct Record {
    std::uint32_t source = 0;
    std::uint32_t strand = 0;
    YSubdF1Index face;
    float u = 0.0f, v = 0.0f;
    float width = 0.0f;
    float length = 0.0f;
};

/// One destination groom: its surface partition must be up to date.
struct Destination {
    YMavoFur* fur = nullptr;
    Affine toWorld, toLocal;
    std::vector<Record> records;
};

/// Takes `ratio` (from 0 to 1, anything else meaning all) of the enabled strands of source `s`, in list
/// order or spread when `shuffle`, and hands each to the destination whose surface is nearest its root
/// when its distance along that surface is within the limit (only a hundredth of its height above the
/// surface counts). Returns how many taken strands were refused.
std::size_t distribute(const std::vector<Source>& sources, std::size_t s, std::vector<Destination>& destinations,
                       double ratio, float squaredRerootLimit, bool shuffle);

/// A destination's settings, averaged over the strands it received.
struct Settings {
    std::size_t vertexCount = 4;
    float width = 0.0f;
    float widthResizingScale = 1.0f;
    float tipScale = 0.0f;
    float tipScaleOffset = 0.0f;
};

/// The vertex count of a proxy from the sum of its sources' vertex counts over `count` strands: their
/// mean rounded, plus one, down to a multiple of four, and never below four.
std::size_t averagedVertexCount(double sumOfCounts, std::size_t count);

/// The averaged settings; false, `out` untouched, for a destination that received nothing.
bool averagedSettings(const std::vector<Source>& sources, const Destination& destination, Settings& out);

/// The single-precision density whose product with `area`, truncated, gives `count`, or the nearest
/// count below it where none does; 0 for a surface without area.
float densityForCount(float area, std::size_t count);

/// `numNew` points along the polyline of `numSource` points at even parameter steps, each carried by
/// `map`.
void resample(const Yvec3<float>* points, std::size_t numSource, std::size_t numNew, const Affine& map,
              std::vector<Yvec3<float>>& out);

/// Replaces the destination's strands by its records, in spread order, each resampled to
/// `vertexCount` vertices in the destination's space; one edit batch (0x3).
void addStrands(const std::vector<Source>& sources, Destination& destination, std::size_t vertexCount);

}  // namespace YmMavoProxy
