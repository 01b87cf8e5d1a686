#pragma once

// The pelt's description for RenderMan's procedural: one line of "key=value" fields joined by
// ":", binary data as base64 (no padding, no line breaks), numbers in decimal text that reads back
// to the same value. The time-independent fields describe the topology, the reference mesh and the
// texture coordinates; each motion sample the shape mesh, the parameters and the three maps.

#include "pelt/Ypelt.h"

#include <string>

namespace YpeltArgs {

/// Decimal text of a float or a double that reads back (strtof, strtod) to the same value.
std::string number(float v);
std::string number(double v);
/// Base64 of bytes, as the argument string carries binary data.
std::string base64(const std::string& bytes);

/// Appends the fields subd, r0, mnuv, mxuv and uv (with a leading ":" when s is not empty).
void appendStatic(std::string& s, Ypelt& pelt);
/// Appends one motion sample's fields: s0, the parameters and the three maps. False, with the
/// reason in error and s unchanged, when a map's field cannot be written.
bool appendSample(std::string& s, Ypelt& pelt, std::string& error);
/// Appends one map's field. A texture file name holding ":" cannot travel in the ":"-joined
/// string: false, with a reason that names the map, and s unchanged.
bool appendMap(std::string& s, YtypedPeltMap<1>& map, std::string& error);

}  // namespace YpeltArgs
