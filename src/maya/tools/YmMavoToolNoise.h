#pragma once

// The noise lattice the bend and length tools sample: 256^3 values in [-1, 1) drawn from the process-wide
// drand48 sequence (not reseeded) when the plug-in loads, freed when it unloads. Strokes only read it,
// each at offsets of its own.

class YNoiseField3D;

namespace YmMavoToolNoise {

void create();
void destroy();
/// Null while the plug-in is not loaded.
const YNoiseField3D* lattice();

}  // namespace YmMavoToolNoise
