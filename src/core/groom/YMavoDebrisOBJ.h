#pragma once

#include <string>

class YMavoDebrisSubdKit;

/// Fills the prototype's surface (faces of 3 to 15 corners, their points, and texture coordinates
/// when every corner names one) and its bounding box from an OBJ file. False, with the reason and
/// the prototype unchanged, for a file that cannot be read, names missing points, has faces of
/// other sizes, holds coordinates that are not finite numbers or has no face.
bool YMavoReadDebrisPrototypeOBJ(const std::string& path, YMavoDebrisSubdKit& kit, std::string& reason);
