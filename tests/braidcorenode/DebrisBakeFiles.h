#pragma once
// Debris prototype files for the core node's tests, written with the bake library's own writer.
#include <string>

/// `chips` mesh nodes, "chip" then "chip1", "chip2", ..., each one triangle (0, 0, 0),
/// (0.2 (k + 1), 0, 0), (0, 0.1, 0) for chip k.
void WriteChipsBakeFile(const std::string& path, unsigned chips = 1);
