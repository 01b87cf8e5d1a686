#pragma once
// The groom's per-strand attributes as array attributes "mavoFur:groomPose:<name>" on the fur-node
// prim, beside "mavoFur:groomPose:points". The groom-pose reader of the USD library reads them
// back, so the names, the value types and the strand-major order are fixed.
#include <pxr/pxr.h>
#include <pxr/usd/usd/prim.h>

#include <cstdint>

class YMavoFur;
class YMavoStrandAttributes;

namespace MavoUsd {

// The half-precision value of a fraction byte: byte × (the float nearest 1/255), rounded to the
// nearest half.
float fractionByteAsHalf(std::uint8_t byte);

// The half-precision value of one colour byte: byte / 255 in single precision, rounded to the
// nearest half.
float colourByteAsHalf(std::uint8_t byte);

// Writes every attribute of the table that belongs to the groom file, in the table's (name) order,
// at the default time. Attributes of value types without a USD counterpart are left out.
void ExportStrandAttributes(const YMavoStrandAttributes& attributes, PXR_NS::UsdPrim& prim);

/// The bytes the text of `fur`'s groom pose takes while the layer is written out as usda, at most: up to
/// 40 characters a point and 12 a stored byte, in a text that grows by doubling (up to three times its
/// length while it grows). Every pose in the layer is in that text at once.
std::uint64_t GroomPoseTextBytes(const YMavoFur& fur);

/// The bytes the groom pose of `fur` takes while it is exported, at most: each value in the array made
/// of it and in the layer's copy (a stored byte, a fraction or a colour channel, becomes a half of 2
/// bytes), and its text (GroomPoseTextBytes).
std::uint64_t GroomPoseExportBytes(const YMavoFur& fur);

// The groom pose at the default time: the groom file's strand attributes, then the vertex positions
// as "mavoFur:groomPose:points", strand after strand.
void ExportGroomPose(const YMavoFur& fur, PXR_NS::UsdPrim& prim);

}  // namespace MavoUsd
