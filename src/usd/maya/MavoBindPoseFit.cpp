#include "MavoBindPoseFit.h"

#include <maya/MFileIO.h>
#include <maya/MFileObject.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>

#include <orvo/Ymat.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "YMavoGroomFileIO.h"

void MavoBindPoseSums::add(const Yvec3<float>& bind, const Yvec3<float>& groom) {
    const double b[4] = {double(bind.x), double(bind.y), double(bind.z), 1.0};
    const double g[3] = {double(groom.x), double(groom.y), double(groom.z)};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) S[r][c] += b[r] * b[c];
        for (int a = 0; a < 3; ++a) C[a][r] += g[a] * b[r];
    }
    ++pairs;
}

Yhmat3<double> MavoFitBindPose(const MavoBindPoseSums& sums) {
    if (sums.pairs == 0) return Yhmat3<double>::identity();
    Ymat<double> inverse(4, 4);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) inverse(r, c) = sums.S[r][c];
    // Gauss-Jordan refuses a singular S (bind-pose vertices that do not span space); the
    // homogeneous inverse would divide by zero or fall back to a pseudo-inverse instead.
    try {
        inverse.c_gaussjordan();
    } catch (const Ygmath_singular&) {
        return Yhmat3<double>::identity();
    }
    Yhmat3<double> m = Yhmat3<double>::identity();
    for (int a = 0; a < 3; ++a)
        for (int r = 0; r < 4; ++r) {
            double v = 0.0;
            for (int c = 0; c < 4; ++c) v += inverse(r, c) * sums.C[a][c];
            if (!std::isfinite(v)) return Yhmat3<double>::identity();
            m(r, a) = v;
        }
    for (int r = 0; r < 3; ++r) m(r, 3) = 0.0;
    m(3, 3) = 1.0;
    return m;
}

bool MavoReadFurNodeGroom(const MObject& furNode, YMavoFur& groom) {
    if (furNode.isNull()) return false;
    MStatus status;
    MFnDependencyNode fn(furNode, &status);
    if (!status) return false;
    const MPlug plug = fn.findPlug("groomFilePath", true, &status);
    if (!status) return false;
    const MString value = plug.asString();
    std::string path = value.asChar();
    if (!path.empty() && !MFileObject::isAbsolutePath(value)) {
        const std::filesystem::path scene(MFileIO::currentFile().asChar());
        path = (scene.parent_path() / path).string();
    }
    return YMavoGroomFileIO::read(groom, path, 1.0f) == 0;
}
