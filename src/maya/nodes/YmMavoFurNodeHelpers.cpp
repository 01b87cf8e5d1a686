// Groom file paths relative to scenes, and the rigid frame in which a play-phase groom follows its mesh.
#include "YmMavoFurNodeHelpers.h"

#include <maya/MFileIO.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>
#include <orvo/Ymat3.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string YmMavoFurNodeHelpers::absolutePathAgainst(const std::string& sceneFile, const std::string& path) {
    const fs::path p(path);
    if (p.has_root_directory()) return path;
    return (fs::path(sceneFile).parent_path() / p).lexically_normal().string();
}

std::string YmMavoFurNodeHelpers::getAbsoluteFilePath(const std::string& path) {
    return absolutePathAgainst(MFileIO::currentFile().asChar(), path);
}

std::string YmMavoFurNodeHelpers::pathFromOtherScene(const std::string& sourceSceneFile,
                                                     const std::string& sceneFile, const std::string& path) {
    if (path.empty() || fs::path(path).has_root_directory()) return path;
    const fs::path full = fs::path(sourceSceneFile).parent_path() / path;
    const fs::path base = fs::path(sceneFile).parent_path();
    std::error_code error;
    const fs::path relative = fs::relative(full, base, error);
    if (error) return full.string();
    // The "./" is kept in front so that the value reads as relative to the scene even when it starts
    // with a name.
    return "./" + relative.lexically_normal().string();
}

MStatus YmMavoFurNodeHelpers::adjustGroomFilePathFromScene(MObject& node, const MString& sourceSceneFile) {
    MStatus status;
    MFnDependencyNode fn(node, &status);
    if (!status) return status;
    MPlug plug = fn.findPlug(MString("groomFilePath"), true, &status);
    if (!status) return status;
    const std::string path = plug.asString().asChar();
    if (path.empty() || fs::path(path).has_root_directory()) return MStatus::kSuccess;
    const std::string adjusted =
        pathFromOtherScene(sourceSceneFile.asChar(), MFileIO::currentFile().asChar(), path);
    if (adjusted != path) status = plug.setString(MString(adjusted.c_str()));
    return status;
}

namespace {

using M3 = double[3][3];

// The dominant eigenvector of a symmetric positive matrix by repeated squaring, scaled now and then
// so that the entries stay finite.
void principalAxis(const M3 g, double e[3]) {
    double n[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) n[i][j] = g[i][j];
    for (int step = 1; step <= 8; ++step) {
        double s[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = i; j < 3; ++j) {
                double v = 0.0;
                for (int k = 0; k < 3; ++k) v += n[i][k] * n[k][j];
                s[i][j] = s[j][i] = v;
            }
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) n[i][j] = s[i][j];
        if (step == 2 || step == 4 || step == 6) {
            const double scale = 3.0 / (n[0][0] + n[1][1] + n[2][2]);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) n[i][j] *= scale;
        }
    }
    int c = 2;
    if (n[0][0] >= n[1][1] && n[0][0] >= n[2][2])
        c = 0;
    else if (n[1][1] >= n[2][2])
        c = 1;
    const double length = std::sqrt(n[0][c] * n[0][c] + n[1][c] * n[1][c] + n[2][c] * n[2][c]) + DBL_MIN;
    for (int i = 0; i < 3; ++i) e[i] = n[i][c] / length;
}

void cross(const double a[3], const double b[3], double out[3]) {
    const double x = a[1] * b[2] - a[2] * b[1], y = a[2] * b[0] - a[0] * b[2], z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

double dot(const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Makes b a unit vector orthogonal to the unit vector a, when it is not parallel to it.
void orthonormalise(const double a[3], double b[3]) {
    const double along = dot(a, b);
    double c[3] = {b[0] - along * a[0], b[1] - along * a[1], b[2] - along * a[2]};
    const double length = std::sqrt(dot(c, c));
    if (!(length > 1e-12)) return;
    for (int i = 0; i < 3; ++i) b[i] = c[i] / length;
}

// Row vector times the 3x3 block a.
void rowTimes(const double v[3], const M3 a, double out[3]) {
    for (int j = 0; j < 3; ++j) out[j] = v[0] * a[0][j] + v[1] * a[1][j] + v[2] * a[2][j];
}

}  // namespace

YmMavoFurNodeHelpers::RigidFrame YmMavoFurNodeHelpers::rigidFrame(const double m[4][4],
                                                                  const float firstPoint[3]) {
    double a[3][3], t[3], c[3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) a[i][j] = m[i][j];
        t[i] = m[3][i];
        c[i] = m[i][3];
    }
    const double m33 = m[3][3];

    double g[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) g[i][j] = dot(a[i], a[j]);
    double epsilon = 0.001 * std::max(g[0][0], std::max(g[1][1], g[2][2]));
    if (!(epsilon > 0.0)) epsilon = 1.0;
    for (int i = 0; i < 3; ++i) g[i][i] += epsilon;

    double e1[3], e2[3], e3[3];
    principalAxis(g, e1);
    double ge1[3];
    for (int i = 0; i < 3; ++i) ge1[i] = dot(g[i], e1);
    double deflated[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j) deflated[i][j] = deflated[j][i] = g[i][j] - ge1[j] * e1[i];
    principalAxis(deflated, e2);
    // Close singular values leave the power iterations short of exact axes; keeping the axes (and their
    // images below) orthonormal keeps the frame a rotation, while the vertex transform absorbs the rest.
    orthonormalise(e1, e2);
    cross(e1, e2, e3);

    double u1[3], u2[3], f1[3], f2[3], f3[3];
    rowTimes(e1, a, u1);
    rowTimes(e2, a, u2);
    const double l1 = dot(u1, u1), l2 = dot(u2, u2);
    for (int i = 0; i < 3; ++i) f1[i] = l1 > 0.0 ? u1[i] / std::sqrt(l1) : e1[i];
    if (l2 > 0.0) {
        for (int i = 0; i < 3; ++i) f2[i] = u2[i] / std::sqrt(l2);
        orthonormalise(f1, f2);
    } else {
        // The smallest rotation that takes e1 onto f1, applied to e2.
        double k[3], q[3], kq[3];
        cross(e1, f1, k);
        cross(k, e2, q);
        cross(k, q, kq);
        const double s = 1.0 / (dot(e1, f1) + 1.0);
        for (int i = 0; i < 3; ++i) f2[i] = e2[i] + q[i] + s * kq[i];
    }
    cross(f1, f2, f3);

    RigidFrame frame{};
    const double* es[3] = {e1, e2, e3};
    const double* fs[3] = {f1, f2, f3};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double v = 0.0;
            for (int k = 0; k < 3; ++k) v += es[k][i] * fs[k][j];
            frame.rotation[i][j] = static_cast<float>(v);
        }
    const double p0[3] = {firstPoint[0], firstPoint[1], firstPoint[2]};
    double o[3];
    rowTimes(p0, a, o);
    for (int i = 0; i < 3; ++i) frame.origin[i] = static_cast<float>(o[i] + t[i]);
    frame.h = static_cast<float>(dot(p0, c) + m33);

    Ymat3<double> r(frame.rotation[0][0], frame.rotation[0][1], frame.rotation[0][2], frame.rotation[1][0],
                    frame.rotation[1][1], frame.rotation[1][2], frame.rotation[2][0], frame.rotation[2][1],
                    frame.rotation[2][2]);
    Ymat3<double> inverse;
    inverse.assign_inverse(r);
    const double origin[3] = {frame.origin[0], frame.origin[1], frame.origin[2]};
    double b[3];
    for (int j = 0; j < 3; ++j) {
        b[j] = 0.0;
        for (int k = 0; k < 3; ++k) b[j] -= origin[k] * inverse(k, j);
    }
    double gw = 1.0;
    const double h = frame.h;
    if (h != 1.0) {
        for (double& v : b) v /= h;
        gw = 1.0 / h;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double v = c[i] * b[j];
            for (int k = 0; k < 3; ++k) v += a[i][k] * inverse(k, j);
            frame.vertexMatrix[i][j] = static_cast<float>(v);
        }
    for (int j = 0; j < 3; ++j) {
        double v = m33 * b[j];
        for (int k = 0; k < 3; ++k) v += t[k] * inverse(k, j);
        frame.vertexOffset[j] = static_cast<float>(v / (m33 * gw));
    }
    return frame;
}
