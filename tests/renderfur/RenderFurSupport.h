#pragma once
// A groom on a grid written to a groom file, and its archive string, for the render-fur tests.
#include <string>
#include <vector>

#include "YNameValueMap.h"
#include "YxMavoArchive.h"
#include "YxMavoFur.h"

namespace renderfurtest {

/// A render fur with no host attributes, as a procedural without any.
class PlainRenderFur : public YxMavoFur {
public:
    bool getAttributes() override { return false; }
    bool getFloatAttribute(std::string, float&, float, float) override { return false; }
    bool getIntAttribute(std::string, int&, int, int) override { return false; }
    bool getBoolAttribute(std::string, bool&) override { return false; }
    bool getStringAttribute(std::string, std::string&) override { return false; }
};

/// Writes `strands` straight-ish strands of `vertices` vertices on a 4 x 3 grid to `path`;
/// returns the strands' vertices, strand after strand, and the fur's density.
std::vector<Yvec3<float>> writeGroom(const std::string& path, std::size_t strands, std::size_t vertices,
                                     float& density);

/// An archive of the groom at `path`: groom phase, one motion sample, the groom's own density.
std::string archiveString(const std::string& groomPath, float density, const std::string& interpolation,
                          int cvStep, const std::string& name = "furShape1");

/// An archive of the groom at `path` in the play phase with `keys` motion samples (times 1, 2 ...)
/// that keep the groom pose: one points key each.
std::string playArchiveString(const std::string& groomPath, float density, const std::string& interpolation,
                              int keys);

/// The entries of an archive string but `keys` (and its version, which a new map writes itself), for
/// edited archives.
YNameValueMap withoutKeys(const std::string& args, const std::vector<std::string>& keys);

/// `args` with the value of `key` replaced by `value` (the text between its braces), or with
/// ":key={value}" added when it holds no such key.
std::string withValue(const std::string& args, const std::string& key, const std::string& value);

}  // namespace renderfurtest
