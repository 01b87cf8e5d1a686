#pragma once
// The meshes TinyUSDZ's stage loader (`loadFromBinary`, an independent USD implementation) gives for
// a usda file, through platform/usd/tools/tinyusdz/stage_meshes.mjs, and the triangles it makes of a
// mesh's own faces. For the USD test areas only: this header needs USD's JSON reader.
#include <gtest/gtest.h>
#include <mavotest/Process.h>
#include <pxr/base/js/json.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace mavotest {

/// One mesh as the loader gives it: triangles only, matrices in USD's row order.
struct TinyUsdzMesh {
    std::string path;
    std::vector<float> points;  ///< x, y, z per point
    std::vector<int> faceVertexCounts, faceVertexIndices;
    std::array<double, 16> localMatrix{}, globalMatrix{};
};

namespace detail {

inline double jsNumber(const PXR_NS::JsValue& v) {
    if (v.IsReal()) return v.GetReal();
    if (v.IsUInt64()) return double(v.GetUInt64());
    return v.IsInt() ? double(v.GetInt64()) : 0.0;
}

template <class T>
bool jsNumbers(const PXR_NS::JsObject& o, const char* key, std::vector<T>& out) {
    const auto it = o.find(key);
    if (it == o.end() || !it->second.IsArray()) return false;
    for (const PXR_NS::JsValue& v : it->second.GetJsArray()) {
        if (!v.IsReal() && !v.IsInt() && !v.IsUInt64()) return false;
        out.push_back(static_cast<T>(jsNumber(v)));
    }
    return true;
}

}  // namespace detail

/// Runs the stage loader on `usda` (with `adapt`, adapted for TinyUSDZ's gaps first) into `meshes`.
/// Fails the current test when the tool fails or its output is not what it promises.
inline void tinyUsdzStageMeshes(const std::string& usda, std::vector<TinyUsdzMesh>& meshes, bool adapt = false) {
    meshes.clear();
    const char* source = std::getenv("MAVO_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "MAVO_SOURCE_DIR is not set";
    std::vector<std::string> argv{"/usr/bin/node", std::string(source) + "/platform/usd/tools/tinyusdz/stage_meshes.mjs"};
    if (adapt) argv.push_back("--adapt");
    argv.push_back(usda);
    const ProcessResult run = runProcess(argv);
    ASSERT_EQ(run.exitCode, 0) << run.out.substr(0, 2000);
    PXR_NS::JsParseError error;
    const PXR_NS::JsValue root = PXR_NS::JsParseString(run.out, &error);
    ASSERT_TRUE(root.IsObject()) << error.reason << "\n" << run.out.substr(0, 2000);
    const auto list = root.GetJsObject().find("meshes");
    ASSERT_TRUE(list != root.GetJsObject().end() && list->second.IsArray()) << run.out.substr(0, 2000);
    for (const PXR_NS::JsValue& m : list->second.GetJsArray()) {
        ASSERT_TRUE(m.IsObject());
        const PXR_NS::JsObject& o = m.GetJsObject();
        TinyUsdzMesh mesh;
        const auto path = o.find("path");
        ASSERT_TRUE(path != o.end() && path->second.IsString());
        mesh.path = path->second.GetString();
        std::vector<double> local, global;
        ASSERT_TRUE(detail::jsNumbers(o, "points", mesh.points)) << mesh.path;
        ASSERT_TRUE(detail::jsNumbers(o, "faceVertexCounts", mesh.faceVertexCounts)) << mesh.path;
        ASSERT_TRUE(detail::jsNumbers(o, "faceVertexIndices", mesh.faceVertexIndices)) << mesh.path;
        ASSERT_TRUE(detail::jsNumbers(o, "localMatrix", local) && local.size() == 16) << mesh.path;
        ASSERT_TRUE(detail::jsNumbers(o, "globalMatrix", global) && global.size() == 16) << mesh.path;
        ASSERT_EQ(mesh.points.size() % 3, 0u) << mesh.path;
        for (int k = 0; k < 16; ++k) {
            mesh.localMatrix[std::size_t(k)] = local[std::size_t(k)];
            mesh.globalMatrix[std::size_t(k)] = global[std::size_t(k)];
        }
        meshes.push_back(std::move(mesh));
    }
}

/// The mesh of prim `path`, or null.
inline const TinyUsdzMesh* findMesh(const std::vector<TinyUsdzMesh>& meshes, const std::string& path) {
    for (const TinyUsdzMesh& m : meshes)
        if (m.path == path) return &m;
    return nullptr;
}

/// The triangles the loader makes of faces of three or four vertices, in face order: (v0, v1, v2)
/// and, for a quad, (v0, v2, v3). Fails the current test on any other face or a short index list.
inline void loaderTriangles(const std::vector<int>& counts, const std::vector<int>& indices, std::vector<int>& triangles) {
    triangles.clear();
    std::size_t at = 0;
    for (std::size_t f = 0; f < counts.size(); ++f) {
        const int c = counts[f];
        ASSERT_TRUE(c == 3 || c == 4) << "face " << f << " has " << c << " vertices";
        ASSERT_LE(at + std::size_t(c), indices.size()) << "face " << f;
        for (int k = 1; k + 1 < c; ++k)
            for (int v : {0, k, k + 1}) triangles.push_back(indices[at + std::size_t(v)]);
        at += std::size_t(c);
    }
}

}  // namespace mavotest
