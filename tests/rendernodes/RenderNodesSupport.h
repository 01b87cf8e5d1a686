#pragma once
// A play-phase groom written to a groom file, its archive, and the archive rendered through
// MavoArnoldProcedural in the Arnold host, for the tests of the connected nodes at render time.
#include <orvo/Yhmat3.h>
#include <orvo/Yvec3.h>

#include <string>
#include <vector>

#include "RenderFurSupport.h"
#include "YxMavoArchive.h"
#include "YxMavoFur.h"

class YMavoFur;
class YMavoSubd;

namespace rendernodes {

using V3 = Yvec3<float>;

/// A render fur with no host attributes, as a procedural without any.
using renderfurtest::PlainRenderFur;

/// Vertices per strand of the test groom.
constexpr std::size_t kVertices = 10;
/// Height step between a strand's vertices: vertex i of every strand lies at y = i * kStep.
constexpr float kStep = 0.2f;

/// Writes 28 upright strands, rooted on a 7 x 4 lattice of a 4 x 3 grid surface, to `path`;
/// returns the strands' vertices strand after strand and the groom's density.
std::vector<V3> writeGroom(const std::string& path, float& density);

/// An archive of the groom at `path` in the play phase with `samples` motion samples at times
/// 1, 2, ...: the surface stays, linear curves at CV step 1 (every strand vertex is a CV).
void playArchive(YxMavoArchive& a, const std::string& groomPath, float density, int samples);

/// The archive's string.
std::string flatString(const YxMavoArchive& a);

/// Base64 texts of a surface's topology and of its hull vertices carried by `transform`.
std::string topologyText(const YMavoSubd& surface);
std::string verticesText(const YMavoSubd& surface, const Yhmat3<double>& transform);

/// Row-vector matrix of a rotation by `angle` about the unit axis and a translation.
Yhmat3<double> rigidMatrix(const V3& axis, double angle, const V3& translation);
/// p carried by a row-vector matrix.
V3 transform(const Yhmat3<double>& m, const V3& p);

/// What MavoArnoldProcedural emitted for one archive string.
struct Rendered {
    bool ok = false;
    std::vector<std::vector<V3>> keys;  ///< the points of every motion key
    std::vector<unsigned> numPoints;
    std::vector<std::string> setParameters;  ///< the curves node's parameters that were set
    std::string standardError;
    std::vector<std::string> loggedErrors;  ///< error lines of the renderer's log
};

/// Loads the procedural (once per process) and renders one procedural node of `args`.
Rendered render(const std::string& args);

/// A render fur built from `args` in this process (its messages reach this process's message
/// stream), posed at every motion sample in turn: the strands of each sample.
std::vector<std::vector<V3>> poseEverySample(const std::string& args);

/// The vertices of every strand of a fur, strand after strand.
std::vector<V3> positions(const YMavoFur& fur);

/// Largest distance between two point lists of the same length (infinity otherwise).
float largestDistance(const std::vector<V3>& a, const std::vector<V3>& b);

}  // namespace rendernodes
