#pragma once
// Reader of PDB particle files.

#include <orvo/Yprop/ObjectVector.h>
#include <orvo/Yprop/PropertyContainer.h>

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

namespace Yprop {
namespace internal {
class InputBytes;
}

/// Reads a PDB file into a list holding one particle object named "pdb". Files are little-endian;
/// one whose magic number reads byte-reversed comes from a big-endian writer and is read reversed.
class PdbReader {
public:
    /// Attribute types that are read; every other type is passed over.
    enum AttrType : int { Vector = 1, Float = 2, Integer = 3 };

    /// Opens `path` for binary input and reads it.
    static std::unique_ptr<ObjectVector> read(const std::string& path);
    /// Reads a whole PDB stream; a truncated or corrupt one throws.
    static std::unique_ptr<ObjectVector> read(std::istream& in);
    /// Reads the `count` values of `size` bytes each of one attribute into the "points" column
    /// `name` of `container`, or passes over them when `type` is not an AttrType.
    static void readAttribute(internal::InputBytes& in, PropertyContainer& container, std::int32_t type,
                              const std::string& name, std::int32_t count, std::int32_t size);
};

}  // namespace Yprop
