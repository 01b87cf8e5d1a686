#ifndef MAVO_USD_SDF_FILE_IO_H
#define MAVO_USD_SDF_FILE_IO_H

// Whole-file reads and writes shared by the file formats and the layer registry.

#include "pxr/pxr.h"

#include <string>

PXR_NAMESPACE_OPEN_SCOPE

/// Writes through a temporary file renamed over the target, so a failed write never leaves a
/// half-written file behind.
bool Sdf_WriteFileAtomically(const std::string &path, const std::string &text);

/// The whole file; false when it cannot be read or is larger than maxBytes.
bool Sdf_ReadFile(const std::string &path, std::string *text, size_t maxBytes);

/// Drops a dying anonymous layer from the registry that finds anonymous layers by identifier.
void Sdf_ForgetAnonymousLayer(const std::string &identifier);

class SdfLayer;
class SdfPath;
/// The spec at path as usda text at indent levels; false when it is no prim, attribute or
/// relationship spec or cannot be written.
bool Sdf_WriteSpecAsUsda(const SdfLayer &layer, const SdfPath &path, size_t indent, std::string *out);
/// The whole layer as usda text.
bool Sdf_WriteLayerAsUsda(const SdfLayer &layer, std::string *out);
/// Replaces the layer's content with what the usda text holds; a refused text leaves it untouched.
bool Sdf_ReadUsdaIntoLayer(SdfLayer &layer, const std::string &text);

PXR_NAMESPACE_CLOSE_SCOPE

#endif
