#pragma once
// The fibers of a braid set as cubic curves with per-vertex widths in a new Alembic archive, under
// one "transform" object that carries the set's parent frame.
#include <string>
#include <vector>

namespace orvo::trelix {
class BraidSet;
namespace alembic {

enum FiberExportOptions : unsigned int {
    /// Only fiber stretches that start at the fiber's root.
    SkipUnrooted = 0x1,
    /// One curves object per braid with all its curves; otherwise one per curve.
    PackedCurves = 0x2,
    /// All braids' curves in one group.
    FlattenScene = 0x4,
    /// No effect on this export.
    AsBasisCurves = 0x8,
    /// The groom properties: group and curve ids, version and tool.
    ForUnrealEngine = 0x10,
};

/// Writes the fibers of every braid of `braids` to `path`; false, with a line on standard error,
/// for a null or empty path or when the archive cannot be created or written (nothing half
/// written stays then). A braid whose fibers are refused (past its bound, or past what the
/// process may still take for the whole export) is written without fibers, the others as they
/// are; each refusal is appended to `refusals` when given, else written to standard error. With
/// `error` given, the reason the archive could not be written goes there instead of standard
/// error.
bool ExportFibers(const char* path, const BraidSet& braids, unsigned int options,
                  std::vector<std::string>* refusals = nullptr, std::string* error = nullptr);

}  // namespace alembic
}  // namespace orvo::trelix
