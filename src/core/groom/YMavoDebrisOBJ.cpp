// Filling a debris prototype from its OBJ file.
#include "YMavoDebrisOBJ.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "YMavoDebrisSubdKit.h"

namespace {

// One OBJ index (1-based, or negative counting back from the last element read so far) as a
// 0-based index below `count`; false for 0, a number that does not fit, or one out of range.
bool objIndex(const char* text, std::size_t count, std::uint32_t& out) {
    // strtoll stops at the first character that is not part of the number, so a whole corner such
    // as 7/3/2 can be passed and yields 7.
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (end == text || errno == ERANGE || v == 0) return false;
    // With 8 elements read, 8 and -1 both become 7, while 9 becomes 8 and -9 becomes -1, which the
    // range test refuses.
    const long long resolved = v > 0 ? v - 1 : static_cast<long long>(count) + v;
    if (resolved < 0 || resolved >= static_cast<long long>(count)) return false;
    out = static_cast<std::uint32_t>(resolved);
    return true;
}

// Returns false so that the parser can report and leave in one statement.
bool fail(std::string& reason, std::size_t line, const std::string& what) {
    reason = "line " + std::to_string(line) + ": " + what;
    return false;
}

}  // namespace

// Everything is gathered in local arrays and a separate surface, and the kit is written only after
// the last check, so a failure at any line leaves it as it was.
bool YMavoReadDebrisPrototypeOBJ(const std::string& path, YMavoDebrisSubdKit& kit, std::string& reason) {
    std::ifstream in(path);
    if (!in) {
        reason = "cannot open " + path;
        return false;
    }
    std::vector<float> points;
    std::vector<float> us, vs;
    std::vector<std::uint32_t> counts, indices, uvIndices;
    bool allCornersHaveUVs = true;
    std::string text;
    for (std::size_t line = 1; std::getline(in, text); ++line) {
        std::istringstream words(text);
        std::string key;
        if (!(words >> key)) continue;
        if (key == "v" || key == "vt") {
            double c[3] = {0.0, 0.0, 0.0};
            // Extra numbers, such as a fourth on a v line or a third on a vt line, are not read.
            const int needed = key == "v" ? 3 : 2;
            for (int i = 0; i < needed; ++i) {
                std::string w;
                char* end = nullptr;
                if (!(words >> w)) return fail(reason, line, "too few coordinates");
                c[i] = std::strtod(w.c_str(), &end);
                // The whole word has to be the number: 1.5x is refused. The finite test that
                // follows works on the float, since 1e300 is finite as a double but not once
                // narrowed.
                if (end == w.c_str() || *end != '\0')
                    return fail(reason, line, "a coordinate is not a number");
                // Non-finite points would poison every level-1 point they touch.
                if (!std::isfinite(static_cast<float>(c[i])))
                    return fail(reason, line, "a coordinate is not finite");
            }
            if (key == "v") {
                points.insert(points.end(), {float(c[0]), float(c[1]), float(c[2])});
            } else {
                us.push_back(float(c[0]));
                vs.push_back(float(c[1]));
            }
        } else if (key == "f") {
            std::uint32_t corners = 0;
            for (std::string corner; words >> corner; ++corners) {
                std::uint32_t v = 0, t = 0;
                // Only vertices read so far count, so a face has to come after the points it
                // names.
                if (!objIndex(corner.c_str(), points.size() / 3, v))
                    return fail(reason, line, "a face names a vertex that does not exist");
                indices.push_back(v);
                const std::size_t slash = corner.find('/');
                // True for 1/2 and 1/2/3, false for 1, 1/ and 1//3.
                const bool hasUV =
                    slash != std::string::npos && slash + 1 < corner.size() && corner[slash + 1] != '/';
                if (hasUV && !objIndex(corner.c_str() + slash + 1, us.size(), t))
                    return fail(reason, line, "a face names a texture coordinate that does not exist");
                allCornersHaveUVs = allCornersHaveUVs && hasUV;
                // A corner without a texture coordinate still adds a 0, which keeps this list in
                // step with indices. Those zeros are not used, because one such corner drops the
                // texture coordinates of the whole surface.
                uvIndices.push_back(t);
            }
            if (corners < YMavoSubd::MinFaceCorners || corners > YMavoSubd::MaxFaceCorners)
                return fail(reason, line,
                            "a face has " + std::to_string(corners) + " corners (3 to 15 are allowed)");
            counts.push_back(corners);
        }
        // Normals, groups, materials and smoothing are not needed: the surface is subdivided.
    }
    if (counts.empty()) {
        reason = "no faces in " + path;
        return false;
    }
    YMavoSubd filled;
    if (!filled.rebuildTopology(counts.data(), indices.data(), counts.size())) {
        reason = "the faces do not make a subdivision surface";
        return false;
    }
    // The surface sizes its hull by the largest index used: points beyond it are not read.
    filled.updateVertices(points.data(), 3, static_cast<const float*>(nullptr));
    if (allCornersHaveUVs && !us.empty())
        filled.updateUVs(uvIndices.data(), us.size(), us.data(), vs.data(), 1, 1);
    // The surface has to be in place first, since the box is computed from the kit's own surface.
    kit.surface = std::move(filled);
    kit.computeBoundingBox();
    return true;
}
