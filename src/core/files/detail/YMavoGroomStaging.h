#pragma once
// What a groom file holds, read completely and checked before anything of the fur changes, so
// that a damaged or truncated file leaves the groom as it was.

#include <orvo/Yvec2.h>
#include <orvo/Yvec3.h>
#include <zlib.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "YAlignedAllocator.h"
#include "YMavoColour3.h"
#include "YMavoGzInput.h"
#include "YMavoStrandAttributes.h"
#include "YMavoSubd.h"
#include "YSubdF1Index.h"

class YMavoFur;

namespace YMavoFilesInternal {

/// The fur's vertex position array type, so that staged positions move in without a copy.
using PositionArray = std::vector<Yvec3<float>, YAlignedAllocator<Yvec3<float>>>;

/// The most vertices a fur can hold: its strands address their first vertex in 32 bits.
constexpr unsigned long kMaxVertices = 0xFFFFFFFFul;
/// The most vertices per strand a file may ask for (far beyond any groom; it bounds the one
/// record buffer a reader allocates before the stream has shown it holds the data).
constexpr unsigned long kMaxVerticesPerStrand = 1ul << 16;

/// One attribute record of a format 24 file that is to be read into the fur.
struct StagedAttribute {
    std::string name;
    unsigned int typeId = 0;
    unsigned int flags = 0;
    unsigned int dim = 0;
    /// The default value and the values read (an attribute object outside any table).
    std::unique_ptr<YMavoStrandAttributes::AttributeInterface> data;
};

/// A groom file's content. The per-strand lists are filled by the formats that store strand
/// records; format 24 fills `attributes` instead.
struct StagedGroom {
    YMavoSubd surface;
    int mapUDim = 10;
    double density = 0.0;
    double renderDensity = 0.0;
    long seed = 0;
    bool hasWidth = false;
    float width = 0.0f;
    bool hasTipScale = false;
    float tipScale = 0.0f;
    bool hasColoured = false;
    bool coloured = false;
    std::size_t verticesPerStrand = 2;
    std::size_t numStrands = 0;

    std::vector<unsigned char> flags;
    std::vector<float> densityScales;
    std::vector<float> widthScales;
    std::vector<YSubdF1Index> rootFaces;
    std::vector<Yvec2<double>> rootParams;
    std::vector<Yvec2<float>> rootUVs;
    /// Per vertex, strand after strand; colours stay empty for formats without them.
    PositionArray positions;
    std::vector<YMavoColour3<unsigned char>> colours;

    std::vector<StagedAttribute> attributes;
};

/// "YMavoGroomFileNN" for a format number.
std::string formatClassName(long version);

/// Writes "<who>::read() - <what>; the groom is left as it was" at the error level; returns 1.
int reportDamage(const std::string& who, const std::string& what);

/// The vertices per strand the fur takes for a stored count (below 3 gives 2); false, with a
/// damage report, for a negative or absurd count or one that does not fit with `numStrands`.
bool checkCounts(const std::string& who, long storedVerticesPerStrand, long storedStrands,
                 std::size_t& verticesPerStrand, std::size_t& numStrands);

/// True when the surface has faces and every root face names a level-1 face of it; otherwise
/// reports which check failed.
bool checkSurfaceAndRoots(const std::string& who, const YMavoSubd& surface, const YSubdF1Index* faces,
                          std::size_t count);

/// The body's last value was read: the data must end here, its last member's length and checksum
/// checked. False, with a damage report, when the compressed stream is damaged or cut short or
/// when any byte follows the body.
bool checkStreamEnd(const std::string& who, YMavoGzInput& stream);

/// Moves the staged surface into the fur and rebuilds its surface data.
void commitSurface(YMavoFur& fur, StagedGroom& staged);

/// The fur's strand bounding box over its enabled strands: minimum x, y, z, then maximum x, y, z;
/// without enabled strands the empty box (+FLT_MAX three times, then -FLT_MAX).
void strandBoundingBox(const YMavoFur& fur, float box[6]);

/// Calls f with a null pointer of the value type of an attribute type id that has an attribute
/// class (0, 1 and 5 to 15); false for the others.
template <class F>
bool withAttributeType(unsigned int typeId, F&& f);

}  // namespace YMavoFilesInternal

template <class F>
bool YMavoFilesInternal::withAttributeType(unsigned int typeId, F&& f) {
    using S = YMavoStrandAttributes;
    switch (typeId) {
        case S::TypeInt:
            f(static_cast<int*>(nullptr));
            return true;
        case S::TypeUInt:
            f(static_cast<unsigned int*>(nullptr));
            return true;
        case S::TypeUChar:
            f(static_cast<unsigned char*>(nullptr));
            return true;
        case S::TypeFloat:
            f(static_cast<float*>(nullptr));
            return true;
        case S::TypeDouble:
            f(static_cast<double*>(nullptr));
            return true;
        case S::TypeVec2f:
            f(static_cast<Yvec2<float>*>(nullptr));
            return true;
        case S::TypeVec2d:
            f(static_cast<Yvec2<double>*>(nullptr));
            return true;
        case S::TypeVec3f:
            f(static_cast<Yvec3<float>*>(nullptr));
            return true;
        case S::TypeVec3d:
            f(static_cast<Yvec3<double>*>(nullptr));
            return true;
        case S::TypeFraction:
            f(static_cast<YFraction1*>(nullptr));
            return true;
        case S::TypeSubdF1Index:
            f(static_cast<YSubdF1Index*>(nullptr));
            return true;
        case S::TypeColour:
            f(static_cast<YMavoColour3<unsigned char>*>(nullptr));
            return true;
        case S::TypeAffineMatrix:
            f(static_cast<YMavoAffineMatrix<float>*>(nullptr));
            return true;
        default:
            return false;
    }
}
