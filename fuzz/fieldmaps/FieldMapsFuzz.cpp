// The first byte is the number of triangle counts, the second the proxy's vertex count, the third
// the painted map's length; the rest are the ints of the counts and then the triangle vertex list.
// A triangulation that does not fit must be refused with the mesh emptied; an accepted one must name
// only its vertices. A painted map of any length is used only when it covers the paint mesh, and the
// grooming pass must stay within it.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FurTestSupport.h"
#include "FuzzQuiet.h"
#include "YMavoFieldGroom.h"
#include "YMavoFieldProxy.h"
#include "YMavoFur.h"
#include "YMavoMesh.h"
#include "YMavoStrand.h"
#include "FuzzSeeds.h"

namespace {

// A fur of eight strands grown on a 2 x 2 grid, made once.
YMavoFur& fur() {
    static std::unique_ptr<YMavoFur> made;
    if (!made) {
        made = std::make_unique<YMavoFur>(nullptr, 4);
        furtest::setGrid(*made, 2, 2);
        furtest::grow(*made, 8);
    }
    return *made;
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = fuzzquiet::silence();
    (void)quiet;
    if (size < 3) return false;
    std::size_t countCount = data[0];
    const std::size_t vertices = data[1];
    const std::size_t mapLength = data[2];
    data += 3;
    size -= 3;
    std::vector<int> ints(size / sizeof(int));
    if (!ints.empty()) std::memcpy(ints.data(), data, ints.size() * sizeof(int));
    if (countCount > ints.size()) countCount = ints.size();
    const std::vector<int> counts(ints.begin(), ints.begin() + long(countCount));
    const std::vector<int> triangles(ints.begin() + long(countCount), ints.end());
    std::vector<float> points(3 * vertices);
    for (std::size_t i = 0; i < points.size(); ++i) points[i] = float(i % 7) * 0.25f;

    YMavoMesh::Mesh mesh;
    std::string why;
    const bool filled = YMavoFieldProxy::fillMesh(mesh, points.data(), vertices, counts.data(), counts.size(),
                                                  triangles.data(), triangles.size(), why);
    if (filled) {
        if (mesh.numVertices() != vertices || mesh.numTriangles() * 3 != triangles.size()) __builtin_trap();
        for (std::uint32_t v : mesh.triangles)
            if (v >= vertices) __builtin_trap();
    } else if (mesh.numVertices() != 0 || mesh.numTriangles() != 0 || why.empty()) {
        __builtin_trap();
    }

    // The paint mesh is the proxy's points; the map is as long as the input says.
    YMavoFieldGroom::Groomer groomer;
    std::vector<Yvec3<float>> paint;
    for (std::size_t i = 0; i < vertices; ++i) paint.emplace_back(points[3 * i], points[3 * i + 1], points[3 * i + 2]);
    YMavoFur& f = fur();
    std::vector<Yvec3<float>> roots;
    for (std::size_t k = 0; k < f.numStrands(); ++k) roots.push_back(f.strand(k)->vertices()[0]);
    groomer.buildRootVertexMap(roots, paint);
    std::vector<double> map(mapLength);
    for (std::size_t i = 0; i < mapLength; ++i) map[i] = double(i % 5) * 0.25;
    for (int w = 0; w < YMavoFieldGroom::PaintedMapCount; ++w)
        groomer.setPaintedMap(YMavoFieldGroom::PaintedMap(w), map);
    const bool usable = groomer.mapUsable(YMavoFieldGroom::PaintedFollicleAngle, f.numStrands());
    if (usable && mapLength < vertices) __builtin_trap();
    YMavoFieldGroom::Settings& s = groomer.settings;
    s.follicleAngle = true;
    s.follicleAngleMax = 30.0;
    s.useFollicleMap = s.useAmplitudeMap = s.useWaveLengthMap = s.useHelixMap = true;
    s.useNormalRotationMap = s.useSelfRotationMap = s.useNormalFlowMap = s.useStrandLengthMap = true;
    s.normalRotate = s.selfRotation = s.normalFlowRotation = s.wavyControl = true;
    s.waveLengthMin = 0.5;
    s.amplitudeMin = 0.1;
    YMavoFieldGroom::Directions d;
    for (std::size_t k = 0; k < f.numStrands(); ++k) d[k] = Yvec3<double>(1.0, 0.0, 0.0);
    groomer.recordSolvedLengths(f);
    groomer.restoreStrands(f);
    groomer.updateStrandLength(f);
    groomer.groom(f, d);
    for (std::size_t k = 0; k < f.numStrands(); ++k)
        for (std::size_t i = 0; i < f.strand(k)->numVertices(); ++i) {
            const Yvec3<float> p = f.strand(k)->vertices()[i];
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) __builtin_trap();
        }
    return filled;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
