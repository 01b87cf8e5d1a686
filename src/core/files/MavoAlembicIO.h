#pragma once

#include <orvo/Yvec2.h>
#include <orvo/Yvec3.h>

#include <cstdint>
#include <functional>
#include <vector>

class YMavoFur;
class YMavoStrand;

/// Grooms as Alembic curves archives: the export of one or more grooms (with external guide
/// curves) and the import of an archive's curves into a groom. Errors of the archive library are
/// caught here and reported on the message stream; they never reach the caller as exceptions.
namespace MavoAlembicIO {

/// Export flags.
enum ExportFlags : std::uint32_t {
    kEnabledStrandsOnly = 0x1,
    kWidthPerVertex = 0x2,
    kPackCurves = 0x4,
    kForUnrealEngine = 0x8,
    kExportClumpCurves = 0x10,
    kTagGuideCurves = 0x20,
    kOverrideGroupId = 0x40,
};

/// External guide curves in world space: guide k holds points[offsets[k]] up to, not including,
/// points[offsets[k + 1]]; `offsets` has count + 1 entries.
struct ExtraGuides {
    const Yvec3<float>* points = nullptr;
    const std::uint32_t* offsets = nullptr;
    std::uint64_t count = 0;
};

/// The external guides one groom received: V points each (V the groom's vertices per strand) in
/// world space, and a root texture coordinate each.
struct FurExtraGuides {
    std::vector<Yvec3<float>> points;
    std::vector<Yvec2<float>> rootUVs;
    std::uint64_t count = 0;
};

/// Gives each guide to the groom whose surface lies nearest its first point (measured in the
/// groom's own space), resampled to that groom's vertex count, with its root texture coordinate.
/// `list` gets one entry per groom. Guides of fewer than two points, or that no groom wins, are
/// dropped. The result does not depend on the number of threads.
void AssignExtraGuidesToFurNodes(std::vector<FurExtraGuides>& list, const ExtraGuides& extraGuides,
                                 const YMavoFur* const* furs, std::uint64_t numFurs);

/// The clump strands the export needs for kExportClumpCurves and for guide tags without external
/// guides. Clumps are computed by the deformer library, which builds on this one, so the caller
/// hands an implementation in (YMavoClumpAlembicCurves in that library). `attrName` is the clump-id
/// attribute (null or empty: "ClumpID"). Every strand returned belongs to the groom passed.
class ClumpStrands {
public:
    virtual ~ClumpStrands() = default;
    /// The groom's clump representative strands, exported instead of its strands under
    /// kExportClumpCurves; empty (with a message) when the groom has no clump ids.
    virtual std::vector<const YMavoStrand*> representatives(const YMavoFur& fur,
                                                            const char* attrName) const = 0;
    /// The strands to tag as guides: the representatives, thinned to the share `guideRatio` of
    /// them when it is given (null keeps them all).
    virtual std::vector<const YMavoStrand*> guides(const YMavoFur& fur, const char* attrName,
                                                   const float* guideRatio) const = 0;
};

/// Writes the grooms' strands as curves into a new archive at `fileName` (see ExportFlags);
/// `numExported[i]` receives the number of curves written for groom i. Null grooms are skipped.
/// False, with an error message and no archive left behind, when the archive cannot be written
/// or the flags ask for clump curves or clump guide tags and no `clumps` is given.
bool ExportFurNodes(const YMavoFur* const* furs, std::uint64_t numFurs, const char* const* names,
                    const float* exportRatios, const float* guideRatios, const char* fileName,
                    std::uint32_t flags, const char* clumpAttributeName, const ExtraGuides* extraGuides,
                    std::uint64_t* numExported, const ClumpStrands* clumps = nullptr);

/// Adds every curve of every curves object of the archive at `path` to the fur as a strand in
/// world space, after telling `callback` (density, vertices per strand) once. False, fur and
/// callback untouched, when the archive does not open. `count` is not used.
bool ImportFurNode(const char* path, unsigned int count, std::function<void(float, int)>& callback,
                   YMavoFur& fur);

}  // namespace MavoAlembicIO
